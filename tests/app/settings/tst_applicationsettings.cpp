/*
 * Tests the settings store against its INI file in folders made fresh for each case. The areas
 * covered are the defaults a first start writes and the types it stores them with, the reset of
 * the fast integration time at a second start, setters that write a key and emit their notify
 * signal, and reads of absent or non-numeric keys. It also covers a file that is damaged, emptied,
 * deleted, edited or replaced by a folder while the store runs. init starts a new store through
 * FreshStore::start and cleanup destroys it, so each case and each data row begins at a first
 * start. Many cases stop and restart the store to see what actually reached the file.
 */
#include "FileSystemFaults.h"
#include "FreshStore.h"
#include "TestEnvironment.h"
#include "inifile/IniFileCheck.h"
#include "settings/ApplicationSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaProperty>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Every key that has a default: its stored type, the default and a value a user could have set.
struct DefaultedKey
{
    // Path as "Group/Sub/Name". In the INI text, a subkey inside a group is written with a
    // backslash, so "General/Adult/MaxdBC" becomes the line "Adult\MaxdBC=" under [General].
    const char* key;
    // QMetaType id that the value must have in memory after a first start, and to which the file's
    // text must convert back after a restart.
    int type;
    // What a first start writes. A removed key comes back with this value at the next start.
    QVariant defaultValue;
    // Differs from the default in each row, so a check can tell whether the store kept the file's
    // value or replaced it with the default.
    QVariant edited;
};

// The single table behind the first-start rows, the second-start loop and the removed-key rows, so
// a key added here is checked by all three.
const QVector<DefaultedKey>& defaultedKeys()
{
    // Function-local static, built on the first call and shared afterwards. It holds 23 rows.
    // RoomIndex and LogoIndex default to -1, and the two timer times are stored as text.
    static const QVector<DefaultedKey> keys = {
        {"General/RecordIntegrationTime", QMetaType::Int, 60, 30},
        {"General/FastIntegrationTime", QMetaType::Double, 1.0, 3.0},
        {"General/SlowIntegrationTime", QMetaType::Int, 900, 600},
        {"General/Adult/MaxdBC", QMetaType::Double, 118.0, 110.5},
        {"General/Adult/MaxdBA", QMetaType::Double, 102.0, 99.5},
        {"General/Child/MaxdBC", QMetaType::Double, 104.0, 100.0},
        {"General/Child/MaxdBA", QMetaType::Double, 94.0, 90.0},
        {"General/AdultModeEnabled", QMetaType::Bool, true, false},
        {"General/RunAtStartup", QMetaType::Bool, true, false},
        {"General/DisplayMeasurementWidget", QMetaType::Bool, true, false},
        {"General/RunMaximized", QMetaType::Bool, false, true},
        {"General/DisplayOriginalLACeq", QMetaType::Bool, false, true},
        {"General/CompatModeEnabled", QMetaType::Bool, false, true},
        {"General/RemoteModeEnabled", QMetaType::Bool, false, true},
        {"General/RemoteModePort", QMetaType::Int, 8080, 9090},
        {"General/RoomIndex", QMetaType::Int, -1, 0},
        {"General/Establishment/LogoIndex", QMetaType::Int, -1, 1},
        {"ContinuousMode/TriggerValue", QMetaType::Int, 75, 80},
        {"ContinuousMode/TriggerTime", QMetaType::Int, 5, 10},
        {"ConcertMode/Enabled", QMetaType::Bool, true, false},
        {"ConcertMode/TimerEnabled", QMetaType::Bool, false, true},
        {"ConcertMode/TimerStartTime", QMetaType::QString, QStringLiteral("00:00"), QStringLiteral("21:00")},
        {"ConcertMode/TimerEndTime", QMetaType::QString, QStringLiteral("00:00"), QStringLiteral("23:30")},
    };
    return keys;
}

// A value as the store reads it: typed in memory, or the text of the file converted back.
QVariant storedAs(ApplicationSettings* p_store, const char* p_key, int p_type)
{
    // value() gives whatever the handle holds: the typed value the store set during this run, or
    // the QString parsed from the file after a restart. It gives an invalid QVariant when the key
    // is absent.
    QVariant value = p_store->settings()->value(QLatin1String(p_key));
    // A failed conversion returns an invalid QVariant instead of the type's zero. A missing key or
    // text like "abc" for an Int therefore never passes as a stored 0, while "60" converts to 60
    // and "true" to true.
    if (!value.isValid() || !value.convert(p_type))
        return QVariant();
    return value;
}

// Values that QSettings would turn into objects, in its INI escapes: a list of 0x7fffffff items
// (reading it ended the process with bad_alloc), and the same image behind "@DateTime(" in a group
// the store never reads (it ended the process at the next write).
const QByteArray damagedGroups = "[ContinuousMode]\nHistory=@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n"
                                 "[Window]\nLastShown=@DateTime(\\0\\0\\0\\t\\0\\x7f\\xff\\xff\\xff)\n";

// A missing or unreadable file gives an empty array, the same as an empty file. Tests that expect
// text in the file still fail in that case.
QByteArray content(const QString& p_path)
{
    QFile file(p_path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Adds the damaged groups to the settings file while no store runs; returns the file's text.
QByteArray damageFileWhileStopped()
{
    // Stops the store first so that its final save is done before the append. A later save by a
    // running store could otherwise overwrite the damage.
    ApplicationSettings::destroyInstance();
    QFile file(FreshStore::settingsFile());
    // The empty result on failure makes the caller's contains("History=") check fail, instead of
    // the case running on an undamaged file.
    if (!file.open(QIODevice::Append))
        return QByteArray();
    file.write(damagedGroups);
    file.close();
    // The returned bytes are exactly what the case later expects to find in the kept bad copy.
    return content(FreshStore::settingsFile());
}

// What another program, or a user in an editor, may append to the settings file while the
// program runs: a list of 0x7fffffff items, which QSettings reads back when it saves next.
const QByteArray damagedLine = "x=@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n";

// True only when the whole text was written. The QFile destructor closes and flushes before the
// next read.
bool append(const QString& p_path, const QByteArray& p_text)
{
    QFile file(p_path);
    return file.open(QIODevice::Append) && file.write(p_text) == p_text.size();
}

// Text mode turns CRLF into LF, and SkipEmptyParts drops blank lines, including the one after a
// final newline. A missing file gives an empty list.
QStringList lines(const QString& p_path)
{
    QFile file(p_path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
} // namespace

// QtTest runs each private slot as a test, with init before and cleanup after each one, and per
// data row for the slots that have a _data companion.
class TestApplicationSettings : public QObject
{
    Q_OBJECT

private:
    // The store of the current case. It is reassigned after each restart so that it names the
    // object that instance() now returns.
    ApplicationSettings* m_store = nullptr;

private slots:
    void init()
    {
        // Cleared before the store starts, so the first-start test can show that the store itself
        // sets the variable to "1".
        qunsetenv("QML_DISABLE_DISTANCEFIELD");
        // New HOME and XDG folders with a higher case number each time, so no file from an earlier
        // case is seen.
        m_store = FreshStore::start();
    }

    void cleanup()
    {
        // Destroying the store ends the case with its file saved. The pointer is cleared so that
        // it is not used after the object goes away.
        ApplicationSettings::destroyInstance();
        m_store = nullptr;
    }

    void instanceIsOneStore()
    {
        // Two calls to instance() within a run give the same object as init received.
        QCOMPARE(ApplicationSettings::instance(), m_store);
        QCOMPARE(ApplicationSettings::instance(), ApplicationSettings::instance());
    }

    void firstStartCreatesTheFileAndSetsTheEnvironment()
    {
        // The folder is created with its missing parents before the file is opened.
        QVERIFY(QFileInfo(QFileInfo(FreshStore::settingsFile()).path()).isDir());
        // Both sides are made absolute, so a relative and an absolute form of the same path still
        // compare equal.
        QCOMPARE(QFileInfo(m_store->settings()->fileName()).absoluteFilePath(),
                 QFileInfo(FreshStore::settingsFile()).absoluteFilePath());
        QCOMPARE(m_store->settings()->format(), QSettings::IniFormat);
        QCOMPARE(qgetenv("QML_DISABLE_DISTANCEFIELD"), QByteArray("1"));

        // The file exists on disk once the store is destroyed. Before that, QSettings may still
        // hold its write in a queued save.
        ApplicationSettings::destroyInstance();
        QVERIFY(QFileInfo(FreshStore::settingsFile()).isFile());
    }

    void firstStartWritesExactlyTheDefaultedKeys()
    {
        // Destroys the store first so every queued value is on disk before the key list is read.
        ApplicationSettings::destroyInstance();
        QSettings file(FreshStore::settingsFile(), QSettings::IniFormat);
        QStringList written = file.allKeys();
        // The expected keys are read from a text file in the source folder, one key per line. The
        // non-empty check keeps an unreadable list from matching a file that has no keys.
        QStringList expected = lines(QStringLiteral(TEST_SOURCE_DIR "/first-start-keys.txt"));
        QVERIFY(!expected.isEmpty());
        // allKeys() gives no order that matches the list file, so both lists are sorted before
        // comparing.
        written.sort();
        expected.sort();
        QCOMPARE(written, expected);
    }

    // One row per defaulted key, named after its key path.
    void firstStartValuesAndStoredTypes_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("value");
        for (const DefaultedKey& row : defaultedKeys())
            QTest::newRow(row.key) << QByteArray(row.key) << row.type << row.defaultValue;
    }

    void firstStartValuesAndStoredTypes()
    {
        QFETCH(QByteArray, key);
        QFETCH(int, type);
        QFETCH(QVariant, value);
        // In memory the handle still holds what the store handed it: the stored type shows.
        const QVariant inMemory = m_store->settings()->value(QString::fromLatin1(key));
        // The stored type is checked before the value. For example, FastIntegrationTime holds
        // Double 1.0 even though its property is an int.
        QCOMPARE(inMemory.userType(), type);
        QCOMPARE(inMemory, value);
        // And the file's text reads back as the same value.
        FreshStore::restart();
        QCOMPARE(storedAs(ApplicationSettings::instance(), key.constData(), type), value);
    }

    // Writes every edited value into the file and restarts. Only FastIntegrationTime goes back to
    // its default of 1.0; every other key keeps its edit, for example RecordIntegrationTime 30
    // instead of 60.
    void secondStartResetsOnlyTheFastIntegrationTime()
    {
        m_store = FreshStore::editFileWhileStopped([](QSettings& p_file) {
            for (const DefaultedKey& row : defaultedKeys())
                p_file.setValue(QLatin1String(row.key), row.edited);
        });

        QCOMPARE(m_store->fastIntegrationTime(), 1);
        const QVariant fast = m_store->settings()->value(QStringLiteral("General/FastIntegrationTime"));
        QCOMPARE(fast.userType(), int(QMetaType::Double));
        QCOMPARE(fast.toDouble(), 1.0);
        for (const DefaultedKey& row : defaultedKeys()) {
            // The reset key is left out because its expected value is the default, which the
            // checks above cover.
            if (qstrcmp(row.key, "General/FastIntegrationTime") != 0)
                QVERIFY2(storedAs(m_store, row.key, row.type) == row.edited, row.key);
        }
        // The getters agree with the kept edits: 30, 110.5 and "23:30".
        QCOMPARE(m_store->recordIntegrationTime(), 30);
        QCOMPARE(m_store->adultMaxdBC(), 110.5);
        QCOMPARE(m_store->recordTimerEndTime(), QStringLiteral("23:30"));
    }

    // One row per defaulted key; each row removes that key from a file that is otherwise fully
    // edited.
    void removedKeyComesBackWithItsDefault_data()
    {
        QTest::addColumn<QByteArray>("key");
        for (const DefaultedKey& row : defaultedKeys())
            QTest::newRow(row.key) << QByteArray(row.key);
    }

    // After the restart, the removed key and FastIntegrationTime read their defaults and the rest
    // keep their edits. For example, removing General/RoomIndex gives -1 back while
    // General/RunMaximized stays true.
    void removedKeyComesBackWithItsDefault()
    {
        QFETCH(QByteArray, key);
        m_store = FreshStore::editFileWhileStopped([&key](QSettings& p_file) {
            for (const DefaultedKey& row : defaultedKeys())
                p_file.setValue(QLatin1String(row.key), row.edited);
            p_file.remove(QString::fromLatin1(key));
        });

        for (const DefaultedKey& row : defaultedKeys()) {
            // key is a QByteArray; its operator== against row.key compares the text, not the
            // pointers.
            const bool comesBack = key == row.key || qstrcmp(row.key, "General/FastIntegrationTime") == 0;
            const QVariant expected = comesBack ? row.defaultValue : row.edited;
            QVERIFY2(storedAs(m_store, row.key, row.type) == expected, row.key);
        }
    }

    // Keys that the store gives no default. Neither the first start nor a second start may create
    // them in the file.
    void keysWithoutDefaultStayAbsent()
    {
        const char* absent[] = {"General/InputDeviceId",
                                "General/InputDeviceSampleRate",
                                "General/InputDeviceSampleSize",
                                "General/Rooms",
                                "General/Establishment",
                                "General/Establishment/Address",
                                "General/Establishment/AdditionalAddress",
                                "General/Establishment/PostalCode",
                                "General/Establishment/City",
                                "General/Establishment/Country",
                                "General/SilenceUpdate",
                                "General/InvertDBValues"};
        // Restarting makes the first start's save and the second start's checks both happen before
        // the key checks.
        FreshStore::restart();
        for (const char* key : absent)
            QVERIFY2(!ApplicationSettings::instance()->settings()->contains(QLatin1String(key)), key);
    }

    // Per row: value is written through the property, stored is what the handle must then hold in
    // both type and value, read is the property read back, and arguments are the notify signal's
    // arguments with their types. arguments is empty for signals without parameters.
    void setterWritesKeyAndSignals_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("read");
        QTest::addColumn<QVariantList>("arguments");

        auto row = [](const char* p_property, const char* p_key, const QVariant& p_value,
                      const QVariant& p_stored, const QVariant& p_read, const QVariantList& p_arguments) {
            QTest::newRow(p_property) << QByteArray(p_property) << QString::fromLatin1(p_key) << p_value
                                      << p_stored << p_read << p_arguments;
        };
        // Device id and venue text for the string rows. The text has a non-ASCII letter, so its
        // round trip through the key and the signal is checked too.
        const QString id = QStringLiteral("alsa_input.usb-mic");
        const QString text = QStringLiteral("Le Grand Café");

        row("recordIntegrationTime", "General/RecordIntegrationTime", 30, 30, 30, {30});
        row("slowIntegrationTime", "General/SlowIntegrationTime", 600, 600, 600, {600});
        // An int property whose key and signal hold a double.
        row("fastIntegrationTime", "General/FastIntegrationTime", 2, 2.0, 2, {2.0});
        // The dB limits keep their fraction in the key and the getter, but the notify signal
        // carries an int, so 117.9 arrives as 117 and 101.7 as 101.
        row("adultMaxdBC", "General/Adult/MaxdBC", 117.9, 117.9, 117.9, {117});
        row("adultMaxdBA", "General/Adult/MaxdBA", 101.7, 101.7, 101.7, {101});
        row("childMaxdBC", "General/Child/MaxdBC", 100.0, 100.0, 100.0, {100});
        // A negative limit is stored as given. The conversion to the signal's int goes toward
        // zero, so -3.7 is emitted as -3, not -4.
        row("childMaxdBA", "General/Child/MaxdBA", -3.7, -3.7, -3.7, {-3});
        row("adultModeEnabled", "General/AdultModeEnabled", false, false, false, {false});
        row("inputDeviceId", "General/InputDeviceId", id, id, id, {id});
        row("inputDeviceSampleRate", "General/InputDeviceSampleRate", 48000, 48000, 48000, {48000});
        row("inputDeviceSampleSize", "General/InputDeviceSampleSize", 24, 24, 24, {24});
        row("displayMeasurementWidget", "General/DisplayMeasurementWidget", false, false, false, {false});
        row("runMaximized", "General/RunMaximized", true, true, true, {true});
        row("displayOrigLALCeq", "General/DisplayOriginalLACeq", true, true, true, {true});
        row("compatModeEnabled", "General/CompatModeEnabled", true, true, true, {true});
        row("remoteModeEnabled", "General/RemoteModeEnabled", true, true, true, {true});
        // remoteModePortChanged carries a bool: port 0 emits false and 8081 emits true. These two
        // rows are written out with their own names because row() names a row after its property,
        // and two rows cannot share a name.
        QTest::newRow("remoteModePort 0")
            << QByteArray("remoteModePort") << QStringLiteral("General/RemoteModePort") << QVariant(0)
            << QVariant(0) << QVariant(0) << QVariantList{false};
        QTest::newRow("remoteModePort 8081")
            << QByteArray("remoteModePort") << QStringLiteral("General/RemoteModePort") << QVariant(8081)
            << QVariant(8081) << QVariant(8081) << QVariantList{true};
        row("establishment", "General/Establishment", text, text, text, {text});
        row("address", "General/Establishment/Address", text, text, text, {text});
        row("addAddress", "General/Establishment/AdditionalAddress", text, text, text, {text});
        row("postalCode", "General/Establishment/PostalCode", QStringLiteral("75011"),
            QStringLiteral("75011"), QStringLiteral("75011"), {QStringLiteral("75011")});
        row("city", "General/Establishment/City", text, text, text, {text});
        row("country", "General/Establishment/Country", text, text, text, {text});
        row("silenceUpdate", "General/SilenceUpdate", true, true, true, {true});
        row("invertDBValues", "General/InvertDBValues", true, true, true, {true});
        row("continuousModeTriggerValue", "ContinuousMode/TriggerValue", 80, 80, 80, {80});
        row("continuousModeTriggerTime", "ContinuousMode/TriggerTime", 10, 10, 10, {10});
        // The ConcertMode properties notify without arguments, so the expected argument list is
        // empty.
        row("recordModeEnabled", "ConcertMode/Enabled", false, false, false, {});
        row("recordTimerEnabled", "ConcertMode/TimerEnabled", true, true, true, {});
        row("recordTimerStartTime", "ConcertMode/TimerStartTime", QStringLiteral("21:30"),
            QStringLiteral("21:30"), QStringLiteral("21:30"), {});
        row("recordTimerEndTime", "ConcertMode/TimerEndTime", QStringLiteral("23:45"),
            QStringLiteral("23:45"), QStringLiteral("23:45"), {});
    }

    void setterWritesKeyAndSignals()
    {
        QFETCH(QByteArray, property);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(QVariant, stored);
        QFETCH(QVariant, read);
        QFETCH(QVariantList, arguments);

        const QMetaObject* meta = m_store->metaObject();
        // The property is found by name, so one test body serves every row. An unknown name gives
        // index -1, and the isValid check below catches it.
        const QMetaProperty metaProperty = meta->property(meta->indexOfProperty(property.constData()));
        QVERIFY(metaProperty.isValid());
        QSignalSpy spy(m_store, metaProperty.notifySignal());
        QVERIFY(spy.isValid());

        // The same value twice: each write stores it again and signals again.
        for (int write = 1; write <= 2; ++write) {
            QVERIFY(metaProperty.write(m_store, value));
            const QVariant inFile = m_store->settings()->value(key);
            // The type is compared first because QVariant's == treats 2 and 2.0 as equal. Without
            // it, a key holding an int where a double is expected would pass.
            QCOMPARE(inFile.userType(), stored.userType());
            QCOMPARE(inFile, stored);
            // The read-back value can differ in type from the key: fastIntegrationTime reads int 2
            // while the key holds 2.0.
            QCOMPARE(metaProperty.read(m_store), read);
            // The count equals the write number, so the second write of the same value signals
            // again; no equality check suppresses it.
            QCOMPARE(spy.count(), write);
            const QVariantList emitted = spy.at(write - 1);
            QCOMPARE(emitted.size(), arguments.size());
            for (int i = 0; i < arguments.size(); ++i) {
                // Each argument's type is checked so that an int cannot stand in for a double or a
                // bool where the table expects another type.
                QCOMPARE(emitted.at(i).userType(), arguments.at(i).userType());
                QCOMPARE(emitted.at(i), arguments.at(i));
            }
        }
    }

    void fastIntegrationTimeTakesADouble()
    {
        QSignalSpy spy(m_store, &ApplicationSettings::fastIntegrationTimeChanged);
        // 2.5 is kept whole in the key and in the signal, and only the int getter truncates it to
        // 2.
        m_store->setFastIntegrationTime(2.5);
        QCOMPARE(m_store->settings()->value(QStringLiteral("General/FastIntegrationTime")), QVariant(2.5));
        QCOMPARE(m_store->fastIntegrationTime(), 2);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first(), QVariant(2.5));
        // Read back from the file the value is a text, which converts the same way.
        m_store->settings()->setValue(QStringLiteral("General/FastIntegrationTime"), QStringLiteral("2.5"));
        // The text "2.5", as a restart would leave it, also reads as 2 through the getter.
        QCOMPARE(m_store->fastIntegrationTime(), 2);
    }

    // Per row: the C++ type name, the normalized notify signature, and the setter signature, which
    // is empty for read-only properties.
    void interfaceTypesAndSignals_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("notify");
        QTest::addColumn<QByteArray>("setter");

        auto row = [](const char* p_property, const char* p_type, const char* p_notify,
                      const char* p_setter) {
            QTest::newRow(p_property) << QByteArray(p_property) << QByteArray(p_type) << QByteArray(p_notify)
                                      << QByteArray(p_setter);
        };
        row("recordIntegrationTime", "int", "recordIntegrationTimeChanged(int)",
            "setRecordIntegrationTime(int)");
        row("slowIntegrationTime", "int", "slowIntegrationTimeChanged(int)", "setSlowIntegrationTime(int)");
        row("fastIntegrationTime", "int", "fastIntegrationTimeChanged(double)",
            "setFastIntegrationTime(double)");
        row("adultMaxdBC", "double", "adultMaxdBCChanged(int)", "setAdultMaxdBC(double)");
        row("adultMaxdBA", "double", "adultMaxdBAChanged(int)", "setAdultMaxdBA(double)");
        row("childMaxdBC", "double", "childMaxdBCChanged(int)", "setChildMaxdBC(double)");
        row("childMaxdBA", "double", "childMaxdBAChanged(int)", "setChildMaxdBA(double)");
        row("adultModeEnabled", "bool", "adultModeEnabledChanged(bool)", "setAdultModeEnabled(bool)");
        row("inputDeviceId", "QString", "inputDeviceIdChanged(QString)", "setInputDeviceId(QString)");
        row("inputDeviceSampleRate", "int", "inputDeviceSampleRateChanged(int)",
            "setInputDeviceSampleRate(int)");
        row("inputDeviceSampleSize", "int", "inputDeviceSampleSizeChanged(int)",
            "setInputDeviceSampleSize(int)");
        row("runAtStartup", "bool", "runAtStartupChanged(bool)", "setRunAtStartup(bool)");
        row("displayMeasurementWidget", "bool", "displayMeasurementWidgetChanged(bool)",
            "setDisplayMeasurementWidget(bool)");
        row("runMaximized", "bool", "runMaximizedChanged(bool)", "setRunMaximized(bool)");
        row("displayOrigLALCeq", "bool", "displayOrigLALCeqChanged(bool)", "setDisplayOrigLALCeq(bool)");
        row("compatModeEnabled", "bool", "compatModeEnabledChanged(bool)", "setCompatModeEnabled(bool)");
        row("remoteModeEnabled", "bool", "remoteModeEnabledChanged(bool)", "setRemoteModeEnabled(bool)");
        // An int property whose notify signal takes a bool, matching the setter rows above.
        row("remoteModePort", "int", "remoteModePortChanged(bool)", "setRemoteModePort(int)");
        row("roomIndex", "int", "roomIndexChanged(int)", "setRoomIndex(int)");
        row("establishment", "QString", "establishmentChanged(QString)", "setEstablishment(QString)");
        row("address", "QString", "addressChanged(QString)", "setAddress(QString)");
        row("addAddress", "QString", "addAddressChanged(QString)", "setAddAddress(QString)");
        row("postalCode", "QString", "postalCodeChanged(QString)", "setPostalCode(QString)");
        row("city", "QString", "cityChanged(QString)", "setCity(QString)");
        row("country", "QString", "countryChanged(QString)", "setCountry(QString)");
        row("logoIndex", "int", "logoIndexChanged(int)", "setLogoIndex(int)");
        row("silenceUpdate", "bool", "silenceUpdateChanged(bool)", "setSilenceUpdate(bool)");
        row("invertDBValues", "bool", "invertDBValuesChanged(bool)", "setInvertDBValues(bool)");
        row("continuousModeTriggerValue", "int", "continuousModeTriggerValueChanged(int)",
            "setContinuousModeTriggerValue(int)");
        row("continuousModeTriggerTime", "int", "continuousModeTriggerTimeChanged(int)",
            "setContinuousModeTriggerTime(int)");
        // The ConcertMode properties notify without parameters. The timer's signal is named
        // recordTimerEnableChanged, without the "d".
        row("recordModeEnabled", "bool", "recordModeEnabledChanged()", "setRecordModeEnabled(bool)");
        row("recordTimerEnabled", "bool", "recordTimerEnableChanged()", "setRecordTimerEnabled(bool)");
        row("recordTimerStartTime", "QString", "recordTimerStartTimeChanged()",
            "setRecordTimerStartTime(QString)");
        row("recordTimerEndTime", "QString", "recordTimerEndTimeChanged()", "setRecordTimerEndTime(QString)");
        row("roomsModel", "FilterProxyModel*", "roomsModelChanged()", "setRoomsModel(FilterProxyModel*)");
        // currentRoom has no setter and is notified through roomIndexChanged(int). logos on the
        // next row is also read-only.
        row("currentRoom", "QString", "roomIndexChanged(int)", "");
        row("logos", "QStringList", "logosChanged(QStringList)", "");
        row("currentLogo", "QUrl", "currentLogoChanged()", "setCurrentLogo(QUrl)");
    }

    void interfaceTypesAndSignals()
    {
        QFETCH(QByteArray, property);
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, notify);
        QFETCH(QByteArray, setter);

        // The static meta-object describes the class without touching the running store.
        const QMetaObject* meta = &ApplicationSettings::staticMetaObject;
        const QMetaProperty metaProperty = meta->property(meta->indexOfProperty(property.constData()));
        QVERIFY(metaProperty.isValid());
        QCOMPARE(QByteArray(metaProperty.typeName()), type);
        // methodSignature() gives the normalized "name(types)" form, which is the form the table
        // uses.
        QCOMPARE(metaProperty.notifySignal().methodSignature(), notify);
        // A property counts as writable exactly when the table lists a setter for it.
        QCOMPARE(metaProperty.isWritable(), !setter.isEmpty());
        // Getters and setters are slots too, so that QML can call them as functions.
        const int getter = meta->indexOfMethod(QByteArray(property + "()").constData());
        QVERIFY(getter >= 0);
        QCOMPARE(meta->method(getter).methodType(), QMetaMethod::Slot);
        if (!setter.isEmpty()) {
            const int index = meta->indexOfMethod(setter.constData());
            QVERIFY(index >= 0);
            QCOMPARE(meta->method(index).methodType(), QMetaMethod::Slot);
        }
    }

    // The value each getter falls back on when its key is missing: 0, 0.0, false or an empty
    // string, except for the sample rate and size.
    void absentKeyReadsAsTheTableSays_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");

        auto row = [](const char* p_property, const char* p_key, const QVariant& p_value) {
            QTest::newRow(p_property) << QByteArray(p_property) << QString::fromLatin1(p_key) << p_value;
        };
        row("recordIntegrationTime", "General/RecordIntegrationTime", 0);
        row("slowIntegrationTime", "General/SlowIntegrationTime", 0);
        row("fastIntegrationTime", "General/FastIntegrationTime", 0);
        row("adultMaxdBC", "General/Adult/MaxdBC", 0.0);
        row("adultMaxdBA", "General/Adult/MaxdBA", 0.0);
        row("childMaxdBC", "General/Child/MaxdBC", 0.0);
        row("childMaxdBA", "General/Child/MaxdBA", 0.0);
        row("adultModeEnabled", "General/AdultModeEnabled", false);
        row("inputDeviceId", "General/InputDeviceId", QString());
        // The sample rate and size are the two absent keys in this table that read as -1 rather
        // than 0.
        row("inputDeviceSampleRate", "General/InputDeviceSampleRate", -1);
        row("inputDeviceSampleSize", "General/InputDeviceSampleSize", -1);
        row("displayMeasurementWidget", "General/DisplayMeasurementWidget", false);
        row("runMaximized", "General/RunMaximized", false);
        row("displayOrigLALCeq", "General/DisplayOriginalLACeq", false);
        row("compatModeEnabled", "General/CompatModeEnabled", false);
        row("remoteModeEnabled", "General/RemoteModeEnabled", false);
        row("remoteModePort", "General/RemoteModePort", 0);
        row("establishment", "General/Establishment", QString());
        row("address", "General/Establishment/Address", QString());
        row("addAddress", "General/Establishment/AdditionalAddress", QString());
        row("postalCode", "General/Establishment/PostalCode", QString());
        row("city", "General/Establishment/City", QString());
        row("country", "General/Establishment/Country", QString());
        row("silenceUpdate", "General/SilenceUpdate", false);
        row("invertDBValues", "General/InvertDBValues", false);
        row("continuousModeTriggerValue", "ContinuousMode/TriggerValue", 0);
        row("continuousModeTriggerTime", "ContinuousMode/TriggerTime", 0);
        row("recordModeEnabled", "ConcertMode/Enabled", false);
        row("recordTimerEnabled", "ConcertMode/TimerEnabled", false);
        row("recordTimerStartTime", "ConcertMode/TimerStartTime", QString());
        row("recordTimerEndTime", "ConcertMode/TimerEndTime", QString());
    }

    void absentKeyReadsAsTheTableSays()
    {
        QFETCH(QByteArray, property);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        // The key is removed from the live handle without a restart, so the first start's default
        // is gone and only the getter's own fallback remains.
        m_store->settings()->remove(key);
        QVERIFY(!m_store->settings()->contains(key));
        QCOMPARE(m_store->property(property.constData()), value);
    }

    void inputDeviceKeysArePresenceTested()
    {
        // Present but empty or not a number: the stored text is converted, not replaced by -1.
        m_store->settings()->setValue(QStringLiteral("General/InputDeviceSampleRate"),
                                      QStringLiteral("fast"));
        m_store->settings()->setValue(QStringLiteral("General/InputDeviceId"), QString());
        // "fast" is present, so it converts to 0 instead of falling back to -1. The empty id stays
        // empty.
        QCOMPARE(m_store->inputDeviceSampleRate(), 0);
        QCOMPARE(m_store->inputDeviceId(), QString());
        // The sample size was never written and has no default, so it is absent and reads -1,
        // unlike the rate above.
        QCOMPARE(m_store->inputDeviceSampleSize(), -1);
    }

    void textThatIsNoNumberReadsAsZero()
    {
        // The text "http" written into the file for the port reads as 0 through the getter, not as
        // the default 8080.
        m_store = FreshStore::editFileWhileStopped([](QSettings& p_file) {
            p_file.setValue(QStringLiteral("General/RemoteModePort"), QStringLiteral("http"));
        });
        QCOMPARE(m_store->remoteModePort(), 0);
    }

    // A limit edited by hand into something else than a number reads as its default, not as 0 dB
    // (every second an overrun), and the file keeps what it holds.
    void limitThatIsNoNumberReadsAsItsDefault_data()
    {
        // Per row: the key below General, the text written to the file, and the expected reading.
        // "90,5", "inf" and "nan" all fall back to the default, while "99.5" still reads as 99.5.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("adult dBC, letters") << "Adult/MaxdBC"
                                            << "abc" << 118.0;
        QTest::newRow("adult dBA, letters") << "Adult/MaxdBA"
                                            << "abc" << 102.0;
        QTest::newRow("child dBC, empty") << "Child/MaxdBC"
                                          << "" << 104.0;
        QTest::newRow("child dBA, decimal comma") << "Child/MaxdBA"
                                                  << "90,5" << 94.0;
        QTest::newRow("adult dBA, infinity") << "Adult/MaxdBA"
                                             << "inf" << 102.0;
        QTest::newRow("adult dBA, not a number") << "Adult/MaxdBA"
                                                 << "nan" << 102.0;
        QTest::newRow("adult dBA, a number") << "Adult/MaxdBA"
                                             << "99.5" << 99.5;
    }

    void limitThatIsNoNumberReadsAsItsDefault()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(double, value);
        // Adult mode is set to match the row, so the current-limit getter below returns the limit
        // that was edited.
        const bool adult = key.startsWith(QStringLiteral("Adult"));
        m_store = FreshStore::editFileWhileStopped([&](QSettings& p_file) {
            p_file.setValue(QStringLiteral("General/") + key, text);
            p_file.setValue(QStringLiteral("General/AdultModeEnabled"), adult);
        });
        // In the INI text a subkey of General is written with a backslash: "Adult/MaxdBC" becomes
        // a line starting "Adult\MaxdBC=". The leading newline anchors the match at the start of a
        // line.
        const QByteArray line = "\n" + key.toLatin1().replace('/', "\\") + '=';
        QVERIFY(content(FreshStore::settingsFile()).contains(line));

        // Builds the property name from the key, for example "Adult/MaxdBC" gives "adultMaxdBC"
        // and "Child/MaxdBA" gives "childMaxdBA".
        const QByteArray property = (adult ? "adult" : "child") + key.mid(key.indexOf('/') + 1).toLatin1();
        QCOMPARE(m_store->property(property.constData()).toDouble(), value);
        // A dBA key is compared with currentMaxdBA and a dBC key with currentMaxdBC.
        QCOMPARE(key.endsWith(QStringLiteral("dBA")) ? m_store->currentMaxdBA() : m_store->currentMaxdBC(),
                 value);

        // Nothing is written back: the file still holds the text.
        m_store = FreshStore::restart();
        QSettings file(FreshStore::settingsFile(), QSettings::IniFormat);
        // The file still holds the row's text, "abc" for example, so the fallback default was
        // never saved in its place.
        QCOMPARE(file.value(QStringLiteral("General/") + key).toString(), text);
    }

    // The venue's name is stored without spaces at its ends; one stored with them by an older
    // version, whose calibration files carry the same name, reads as it is.
    void establishmentIsTrimmed()
    {
        // The setter trims before storing, and the signal carries the trimmed name as well.
        QSignalSpy changed(m_store, &ApplicationSettings::establishmentChanged);
        m_store->setEstablishment(QStringLiteral("  Le Club "));
        QCOMPARE(m_store->establishment(), QStringLiteral("Le Club"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().toString(), QStringLiteral("Le Club"));

        // Written straight into the file, the trailing space passes no setter. The getter returns
        // it as stored, now and after another restart.
        m_store = FreshStore::editFileWhileStopped([](QSettings& p_file) {
            p_file.setValue(QStringLiteral("General/Establishment"), QStringLiteral("Club "));
        });
        QCOMPARE(m_store->establishment(), QStringLiteral("Club "));
        m_store = FreshStore::restart();
        QCOMPARE(m_store->establishment(), QStringLiteral("Club "));
    }

    void writesThroughTheHandleAreSeenWithoutSignal()
    {
        // Writes through settings() bypass the setters: the getter reads the key as it now is, and
        // no notify signal is sent.
        QSignalSpy spy(m_store, &ApplicationSettings::remoteModeEnabledChanged);
        m_store->settings()->setValue(QStringLiteral("General/RemoteModeEnabled"), true);
        QVERIFY(m_store->remoteModeEnabled());
        m_store->settings()->setValue(QStringLiteral("General/RemoteModeEnabled"), false);
        QVERIFY(!m_store->remoteModeEnabled());
        QCOMPARE(spy.count(), 0);
    }

    void currentLimitsFollowTheMode()
    {
        // The defaults in adult mode are 102 and 118, and in child mode 94 and 104. The current
        // getters follow the mode and each later limit change.
        QCOMPARE(m_store->currentMaxdBA(), 102.0);
        QCOMPARE(m_store->currentMaxdBC(), 118.0);
        m_store->setAdultModeEnabled(false);
        QCOMPARE(m_store->currentMaxdBA(), 94.0);
        QCOMPARE(m_store->currentMaxdBC(), 104.0);
        m_store->setChildMaxdBA(90.5);
        QCOMPARE(m_store->currentMaxdBA(), 90.5);
        // The mode is switched through the handle with no setter involved, and the current limit
        // follows at once, back to 102.
        m_store->settings()->setValue(QStringLiteral("General/AdultModeEnabled"), true);
        QCOMPARE(m_store->currentMaxdBA(), 102.0);
        m_store->setAdultMaxdBC(120.25);
        QCOMPARE(m_store->currentMaxdBC(), 120.25);
    }

    void establishmentAndAddressAreIndependent()
    {
        // Establishment is both a key and the parent of the address keys. The INI file then holds
        // "Establishment=" and "Establishment\Address=" side by side under [General].
        m_store->setAddress(QStringLiteral("12 rue Oberkampf"));
        m_store->setAddAddress(QStringLiteral("Bâtiment B"));
        m_store->setPostalCode(QStringLiteral("75011"));
        m_store->setCity(QStringLiteral("Paris"));
        m_store->setCountry(QStringLiteral("France"));
        m_store->setEstablishment(QStringLiteral("Le Club"));
        // The second setCity replaces the first, so the restart must read the last value.
        m_store->setCity(QStringLiteral("Lyon"));

        // The venue name is a key and the parent of the address keys: both survive the file.
        m_store = FreshStore::restart();
        QCOMPARE(m_store->establishment(), QStringLiteral("Le Club"));
        QCOMPARE(m_store->address(), QStringLiteral("12 rue Oberkampf"));
        QCOMPARE(m_store->addAddress(), QStringLiteral("Bâtiment B"));
        QCOMPARE(m_store->postalCode(), QStringLiteral("75011"));
        QCOMPARE(m_store->city(), QStringLiteral("Lyon"));
        QCOMPARE(m_store->country(), QStringLiteral("France"));

        // Clearing the venue name leaves the address subkeys in place, and clearing the address
        // leaves the venue name and the country as they were.
        m_store->setEstablishment(QString());
        QCOMPARE(m_store->address(), QStringLiteral("12 rue Oberkampf"));
        m_store->setAddress(QString());
        QCOMPARE(m_store->establishment(), QString());
        QCOMPARE(m_store->country(), QStringLiteral("France"));
    }

    // The expected value of each constant colour property. The warning colour is given with an
    // explicit alpha of 0xff.
    void constantColours_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("idle") << QByteArray("idleColor") << QColor(255, 255, 255);
        QTest::newRow("low") << QByteArray("lowLevelColor") << QColor(0x3d, 0xff, 0x33);
        QTest::newRow("middle") << QByteArray("middleLevelColor") << QColor(0xff, 0xc0, 0x00);
        QTest::newRow("high") << QByteArray("highLevelColor") << QColor(0xff, 0x00, 0x00);
        QTest::newRow("warning, alpha first")
            << QByteArray("settingChangeWarningColor") << QColor(0xeb, 0, 0, 0xff);
        QTest::newRow("button") << QByteArray("buttonColor") << QColor(173, 216, 230);
    }

    void constantColours()
    {
        QFETCH(QByteArray, property);
        QFETCH(QColor, colour);
        const QMetaObject* meta = m_store->metaObject();
        // The property must be CONSTANT and must read the listed colour.
        QVERIFY(meta->property(meta->indexOfProperty(property.constData())).isConstant());
        QCOMPARE(m_store->property(property.constData()).value<QColor>(), colour);
    }

    // The damaged values are dropped before QSettings sees the file; the user's settings stay.
    void damagedValuesAreDroppedAtStart()
    {
        // A user value set before the damage. It must come through the repair.
        m_store->setContinuousModeTriggerValue(82);
        const QByteArray damaged = damageFileWhileStopped();
        QVERIFY(damaged.contains("History="));

        // The new store reads the damaged file; the damaged groups are dropped and the user's 82
        // stays.
        m_store = ApplicationSettings::instance();
        QCOMPARE(m_store->continuousModeTriggerValue(), 82);
        m_store->setAdultMaxdBA(100.5);
        ApplicationSettings::destroyInstance();

        // badCopies lists the kept originals. Its first entry must hold the damaged bytes exactly.
        // With no copy, value(0) is an empty path and content gives nothing, so the compare fails.
        QCOMPARE(content(IniFileCheck::badCopies(FreshStore::settingsFile()).value(0)), damaged);
        QSettings file(FreshStore::settingsFile(), QSettings::IniFormat);
        QCOMPARE(file.value(QStringLiteral("ContinuousMode/TriggerValue")).toInt(), 82);
        QCOMPARE(file.value(QStringLiteral("General/Adult/MaxdBA")).toDouble(), 100.5);
        // Both damaged keys are gone from the saved file, including the one in a group the store
        // never reads.
        QVERIFY(!file.contains(QStringLiteral("ContinuousMode/History")));
        QVERIFY(!file.contains(QStringLiteral("Window/LastShown")));
    }

    // The file damaged while the program runs, then a setting changed (on the Settings page, say):
    // before QSettings reads the changed file to save, the damaged value is dropped, as at start.
    void damagedWhileRunning()
    {
        const QString path = FreshStore::settingsFile();
        m_store->setContinuousModeTriggerValue(82);
        // QTRY_VERIFY polls with a timeout because QSettings saves later, from a posted event, not
        // at setValue.
        QTRY_VERIFY(content(path).contains("TriggerValue=82"));
        QVERIFY(append(path, damagedLine));
        const QByteArray damaged = content(path);
        // ignoreMessage both accepts an expected warning and fails the case if it never arrives.
        // The bad copy's name ends in a timestamp of eight, six and three digits before ".bad".
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QString("Settings file %1: damaged values dropped: "
                                                              "%General/x")
                                                          .arg(path)));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^Settings file %1: the damaged original is "
                                                               "kept as %1\\.\\d{8}-\\d{6}-\\d{3}\\.bad$")
                                                    .arg(QRegularExpression::escape(path))));

        // This setter leads to a save. Before QSettings reads the changed file for it, the damaged
        // line is dropped and the original is kept aside.
        m_store->setAdultMaxdBA(100.5);
        QTRY_VERIFY(content(path).contains("MaxdBA=100.5"));
        QCOMPARE(content(IniFileCheck::badCopies(path).value(0)), damaged);
        QVERIFY(!content(path).contains("@Variant"));
        QCOMPARE(m_store->continuousModeTriggerValue(), 82);
        QCOMPARE(m_store->adultMaxdBA(), 100.5);

        // Damaged again: checked again.
        QVERIFY(append(path, damagedLine));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("damaged values dropped: %General/x$"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the damaged original is kept as"));
        m_store->setChildMaxdBA(90.0);
        // A double 90.0 is written as "90", under [General] as "Child\MaxdBA".
        QTRY_VERIFY(content(path).contains("Child\\MaxdBA=90"));
        QVERIFY(!content(path).contains("@Variant"));
    }

    // The same with a full disk: the file cannot be repaired, so QSettings must not read it. The
    // save waits with the values in memory, changes included, and the file is left alone; once
    // the disk has room again, the next save repairs the file and saves them.
    void damagedWhileRunningOnAFullDisk()
    {
        const QString path = FreshStore::settingsFile();
        m_store->setContinuousModeTriggerValue(82);
        QTRY_VERIFY(content(path).contains("TriggerValue=82"));
        QVERIFY(append(path, damagedLine));
        const QByteArray damaged = content(path);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("damaged values dropped: %General/x$"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the damaged original could not be kept"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be rewritten without its damaged "
                                                              "values; it is not used$"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("damaged and not repaired; changes are kept in "
                                                              "memory until it can be$"));
        {
            // fullDisk is the condition the comment above describes, in force until the closing
            // brace. isActive must hold, or the case would run on a disk with room.
            FileSizeLimit fullDisk(16);
            QVERIFY(fullDisk.isActive());
            m_store->setAdultMaxdBA(99.0);
            // The save QSettings asks for after a write, delivered now.
            QCoreApplication::sendPostedEvents(m_store->settings(), QEvent::UpdateRequest);
            // The change 99 and the earlier 82 are still read from memory, though the file could
            // not be repaired or saved.
            QCOMPARE(m_store->adultMaxdBA(), 99.0);
            QCOMPARE(m_store->continuousModeTriggerValue(), 82);
            m_store->setChildMaxdBA(90.0);
            QCoreApplication::sendPostedEvents(m_store->settings(), QEvent::UpdateRequest);
            QCOMPARE(m_store->childMaxdBA(), 90.0);
        }
        // After the limited block the file is byte-for-byte the damaged text, so nothing was
        // written into it.
        QCOMPARE(content(path), damaged);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("damaged values dropped: %General/x$"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the damaged original is kept as"));
        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression("repaired, the changes kept in memory are saved$"));
        // The explicit sync after the limit ends repairs the file, keeps the bad copy and saves
        // the changes held in memory.
        m_store->sync();
        QCOMPARE(content(IniFileCheck::badCopies(path).value(0)), damaged);
        QVERIFY(!content(path).contains("@Variant"));
        // The store is destroyed, and the file is then read through a separate QSettings to see
        // what is actually on disk.
        ApplicationSettings::destroyInstance();
        QSettings file(path, QSettings::IniFormat);
        QCOMPARE(file.value("General/Adult/MaxdBA").toDouble(), 99.0);
        QCOMPARE(file.value("General/Child/MaxdBA").toDouble(), 90.0);
        QCOMPARE(file.value("ContinuousMode/TriggerValue").toInt(), 82);
    }

    // With a full disk the file cannot be repaired: the run keeps its settings in memory, leaves
    // the file alone, and the next start repairs it.
    void damagedFileThatCannotBeRepaired()
    {
        m_store->setContinuousModeTriggerValue(82);
        const QByteArray damaged = damageFileWhileStopped();
        {
            FileSizeLimit fullDisk(16);
            QVERIFY(fullDisk.isActive());
            // A start under the limit reads the damaged file without being able to repair it.
            m_store = ApplicationSettings::instance();
            // 102 is the first start's default, still in the file next to the damage.
            QCOMPARE(m_store->adultMaxdBA(), 102.0);
            m_store->setAdultMaxdBA(99.0);
            QCOMPARE(m_store->adultMaxdBA(), 99.0);
            ApplicationSettings::destroyInstance();
        }
        // The run under the limit left the damaged file untouched, even after its own change and
        // its destruction.
        QCOMPARE(content(FreshStore::settingsFile()), damaged);

        // The next start, with room on the disk, repairs the file: 82 stays and the damaged
        // History key is gone.
        m_store = ApplicationSettings::instance();
        QCOMPARE(m_store->continuousModeTriggerValue(), 82);
        QVERIFY(!m_store->settings()->contains(QStringLiteral("ContinuousMode/History")));
    }

    // Emptied (`: > VELMIRA.ini`, a cleaning tool) or deleted while the program runs, then a box
    // ticked on the Settings page: the settings in memory are written back with the change, rather
    // than the file's nothing taken for venue "", no rooms, every limit 0 and child mode.
    void emptiedOrDeletedWhileRunning_data()
    {
        // The shell command gets the path as $1 through sh -c, so the path never becomes part of
        // the script text. ": >" cuts the file to zero bytes and rm deletes it.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("logged");
        QTest::newRow("emptied") << QStringLiteral(": > \"$1\"") << QStringLiteral("emptied");
        QTest::newRow("deleted") << QStringLiteral("rm \"$1\"") << QStringLiteral("deleted");
    }

    void emptiedOrDeletedWhileRunning()
    {
        QFETCH(QString, command);
        QFETCH(QString, logged);
        const QString path = FreshStore::settingsFile();
        m_store->setEstablishment(QStringLiteral("Le Petit Bain"));
        m_store->addRoom(QStringLiteral("Grande salle"));
        m_store->setContinuousModeTriggerValue(82);
        QTRY_VERIFY(content(path).contains("TriggerValue=82"));
        QTRY_VERIFY(content(path).contains("Grande salle"));

        // execute() returns the command's exit code, which must be 0 for the file to be changed as
        // intended.
        QCOMPARE(QProcess::execute(QStringLiteral("sh"),
                                   {QStringLiteral("-c"), command, QStringLiteral("sh"), path}),
                 0);
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("^Settings file .*: %1 by another program; the "
                                                            "settings in memory are written back$")
                                                 .arg(logged)));
        // A change made after the file was emptied or deleted. The store writes back the whole set
        // it holds in memory, not just this key.
        m_store->setInvertDBValues(true);
        QTRY_VERIFY(content(path).contains("InvertDBValues=true"));

        // Run 0 checks this process and run 1 a restart that reads only the file.
        for (int run = 0; run < 2; ++run) {
            // This run, then the next start.
            if (run == 1)
                m_store = FreshStore::restart();
            QVERIFY(m_store->invertDBValues());
            QCOMPARE(m_store->establishment(), QStringLiteral("Le Petit Bain"));
            // The rooms are read as a string list straight from the key.
            QCOMPARE(m_store->settings()->value(QStringLiteral("General/Rooms")).toStringList(),
                     QStringList{QStringLiteral("Grande salle")});
            QCOMPARE(m_store->continuousModeTriggerValue(), 82);
            // Adult mode and its limits 102 and 118 stay, where the emptied file alone would have
            // given child mode and limits of 0.
            QVERIFY(m_store->adultModeEnabled());
            QCOMPARE(m_store->currentMaxdBA(), 102.0);
            QCOMPARE(m_store->currentMaxdBC(), 118.0);
        }
    }

    // The settings file edited while the program runs, saved as an editor saves (a new file renamed
    // over the old one), twice: the values are taken at once, not at the next save, and announced,
    // so that the pages and the limits counted follow; each change is logged. The rooms and the
    // chosen room, which a running record relies on, are kept and written back.
    void editedWhileRunning()
    {
        const QString path = FreshStore::settingsFile();
        m_store->setEstablishment(QStringLiteral("Le Petit Bain"));
        m_store->addRoom(QStringLiteral("Grande salle"));
        m_store->setRoomIndex(0);
        QTRY_VERIFY(content(path).contains("Grande salle"));
        QTRY_VERIFY(content(path).contains("RoomIndex=0"));
        // Spies on the signals of the three edited keys and on the room index, which must not be
        // announced.
        QSignalSpy adultA(m_store, &ApplicationSettings::adultMaxdBAChanged);
        QSignalSpy venue(m_store, &ApplicationSettings::establishmentChanged);
        QSignalSpy room(m_store, &ApplicationSettings::roomIndexChanged);
        QSignalSpy timer(m_store, &ApplicationSettings::recordTimerEnableChanged);

        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral(
                                            "changed on disk : General/Adult/MaxdBA = 95, was 102$")));
        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression(QStringLiteral("changed on disk : General/Establishment "
                                                               "= Chez Marcel, was Le Petit Bain$")));
        QTest::ignoreMessage(
            QtInfoMsg, QRegularExpression(
                           QStringLiteral("changed on disk : ConcertMode/TimerEnabled = true, was false$")));
        // Each pair replaces a whole line. editAsAnEditor returns false when a line is not in the
        // file followed by a newline, so the expected INI text is checked as well.
        QVERIFY(FreshStore::editAsAnEditor({{"Adult\\MaxdBA=102", "Adult\\MaxdBA=95"},
                                            {"Establishment=Le Petit Bain", "Establishment=Chez Marcel"},
                                            {"TimerEnabled=false", "TimerEnabled=true"}}));
        // The change is noticed through a file watch, which is asynchronous, hence the polling
        // with a 10-second timeout.
        QTRY_COMPARE_WITH_TIMEOUT(adultA.count(), 1, 10000);
        // The notify signal carries an int, so 95 dB arrives as 95.
        QCOMPARE(adultA.first().first().toInt(), 95);
        QCOMPARE(m_store->adultMaxdBA(), 95.0);
        QCOMPARE(m_store->currentMaxdBA(), 95.0);
        // Each edited key is announced once, and the getters already give the new values.
        QCOMPARE(venue.count(), 1);
        QCOMPARE(m_store->establishment(), QStringLiteral("Chez Marcel"));
        QCOMPARE(timer.count(), 1);
        QVERIFY(m_store->recordTimerEnabled());

        // Again, now that the file watched before was replaced; the room is not taken.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral(
                                            "changed on disk : General/Adult/MaxdBA = 96, was 95$")));
        // The edit setting RoomIndex to -1 is refused with a warning. 0 is kept and written back,
        // and roomIndexChanged stays silent.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("changed on disk : General/RoomIndex = -1 not "
                                                               "taken, 0 kept and written back$")));
        // The file watched at the first edit was replaced by a rename. A second edit that is
        // noticed shows that the watch follows the new file.
        QVERIFY(FreshStore::editAsAnEditor(
            {{"Adult\\MaxdBA=95", "Adult\\MaxdBA=96"}, {"RoomIndex=0", "RoomIndex=-1"}}));
        QTRY_COMPARE_WITH_TIMEOUT(adultA.count(), 2, 10000);
        QCOMPARE(m_store->adultMaxdBA(), 96.0);
        QCOMPARE(m_store->currentRoom(), QStringLiteral("Grande salle"));
        // The written-back room index reaches the file through a later save, hence the polling.
        QTRY_VERIFY(content(path).contains("RoomIndex=0\n"));
        QCOMPARE(room.count(), 0);
        // The venue name was not edited this time and is not announced again.
        QCOMPARE(venue.count(), 1);
        QVERIFY(content(path).contains("Adult\\MaxdBA=96\n"));
        // As the next start reads it.
        m_store = FreshStore::restart();
        QCOMPARE(m_store->adultMaxdBA(), 96.0);
        QCOMPARE(m_store->currentRoom(), QStringLiteral("Grande salle"));
    }

    // A folder in the file's place: the saves wait with the settings in memory, the user is told
    // once, and once the folder is gone the settings are saved.
    void replacedByAFolderWhileRunning()
    {
        const QString path = FreshStore::settingsFile();
        m_store->setContinuousModeTriggerValue(82);
        QTRY_VERIFY(content(path).contains("TriggerValue=82"));
        // The error signal is how the user is told. Its count shows whether they are told once or
        // at each save.
        QSignalSpy told(m_store, &ApplicationSettings::error);
        QVERIFY(QFile::remove(path));
        // A folder is created at the path of the removed file.
        QVERIFY(QDir().mkdir(path));

        const QRegularExpression notAFile(QStringLiteral("^Settings file .*: not a file any more"));
        QTest::ignoreMessage(QtWarningMsg, notAFile);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("changes are kept in memory")));
        m_store->setAdultMaxdBA(99.0);
        // Polled because the error comes from the save that follows the setter, not from the
        // setter itself.
        QTRY_COMPARE(told.count(), 1);
        // The message names the path with the platform's native separators.
        QVERIFY(told.first().first().toString().contains(QDir::toNativeSeparators(path)));
        m_store->setChildMaxdBA(90.0);
        m_store->sync();
        // Still 1 after another change and an explicit sync, so the user is told only once.
        QCOMPARE(told.count(), 1);
        QCOMPARE(m_store->adultMaxdBA(), 99.0);
        QCOMPARE(m_store->continuousModeTriggerValue(), 82);
        // The store left the folder in place and did not remove it.
        QVERIFY(QFileInfo(path).isDir());

        // Once the folder is gone the path looks like a deleted file. The next sync logs it as
        // deleted and writes memory back.
        QVERIFY(QDir(path).removeRecursively());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("deleted by another program")));
        m_store->sync();
        QSettings file(path, QSettings::IniFormat);
        QCOMPARE(file.value(QStringLiteral("ContinuousMode/TriggerValue")).toInt(), 82);
        QCOMPARE(file.value(QStringLiteral("General/Adult/MaxdBA")).toDouble(), 99.0);
        QCOMPARE(file.value(QStringLiteral("General/Child/MaxdBA")).toDouble(), 90.0);
    }
};

VELMIRA_TEST_MAIN(TestApplicationSettings)
#include "tst_applicationsettings.moc"
