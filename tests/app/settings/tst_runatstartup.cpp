/*
 * Tests how the store's run-at-startup setting follows the autostart entry file at
 * FreshStore::autostartEntry(). Building a store for the first time creates the entry.
 * setRunAtStartup writes or removes the entry, stores the "General/RunAtStartup" key and emits
 * runAtStartupChanged. The getter reads the state from the entry and copies it into the key
 * without a signal. Each test builds a fresh store in init and destroys the instance in cleanup.
 */
#include "FreshStore.h"
#include "TestEnvironment.h"
#include "autostart/Autostart.h"
#include "autostart/XdgAutostart.h"
#include "settings/ApplicationSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Returns empty bytes when the entry cannot be opened, so a missing entry reads as having no
// content.
QByteArray entryContent()
{
    QFile file(FreshStore::autostartEntry());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class TestRunAtStartup : public QObject
{
    Q_OBJECT

private:
    ApplicationSettings* m_store = nullptr;

    QVariant storedFlag() const { return m_store->settings()->value(QStringLiteral("General/RunAtStartup")); }

private slots:
    void init() { m_store = FreshStore::start(); }
    void cleanup() { ApplicationSettings::destroyInstance(); }

    void firstStartCreatesTheEntry()
    {
        // Created while the store was built: the entry starts this very executable.
        QVERIFY(QFileInfo(FreshStore::autostartEntry()).isFile());
        // The canonical path resolves links, so it can be compared with what Autostart reports as
        // the running program.
        const QString executable = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
        QCOMPARE(Autostart::runningExecutable(), executable);
        // Newlines on both sides require a whole Exec line, so a longer line that merely starts
        // the same way does not pass.
        const QByteArray exec = "\nExec=" + XdgAutostart::execProgram(executable).toUtf8() + '\n';
        QVERIFY2(entryContent().contains(exec), entryContent().constData());
        QVERIFY(m_store->runAtStartup());
        QCOMPARE(storedFlag(), QVariant(true));
    }

    void disableRemovesTheEntryAndEnableBringsItBack()
    {
        QSignalSpy spy(m_store, &ApplicationSettings::runAtStartupChanged);
        m_store->setRunAtStartup(false);
        QVERIFY(!QFileInfo::exists(FreshStore::autostartEntry()));
        QVERIFY(!m_store->runAtStartup());
        QCOMPARE(storedFlag(), QVariant(false));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.last().first(), QVariant(false));

        // Switched off, the next start leaves it off.
        m_store = FreshStore::restart();
        QVERIFY(!QFileInfo::exists(FreshStore::autostartEntry()));

        QSignalSpy again(m_store, &ApplicationSettings::runAtStartupChanged);
        m_store->setRunAtStartup(true);
        QVERIFY(QFileInfo(FreshStore::autostartEntry()).isFile());
        QVERIFY(m_store->runAtStartup());
        QCOMPARE(again.count(), 1);
        QCOMPARE(again.last().first(), QVariant(true));
    }

    void secondEnableLeavesTheEntryAndStillSignals()
    {
        // An entry the user edited (for example in the desktop's start-up settings) is kept.
        QFile file(FreshStore::autostartEntry());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[Desktop Entry]\nType=Application\nName=VELMIRA\nExec=velmira --edited\n");
        file.close();
        const QByteArray edited = entryContent();
        // The key goes off while the entry stays, so enabling has an off-to-on change to store and
        // report. The entry is left byte for byte as edited.
        m_store->settings()->setValue(QStringLiteral("General/RunAtStartup"), false);

        QSignalSpy spy(m_store, &ApplicationSettings::runAtStartupChanged);
        m_store->setRunAtStartup(true);
        QCOMPARE(entryContent(), edited);
        QCOMPARE(storedFlag(), QVariant(true));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first(), QVariant(true));
    }

    // The desktop's start-up settings switch the entry off without removing it: that is off, and
    // switching on again writes an enabled entry.
    void entryDisabledByTheDesktop()
    {
        QFile file(FreshStore::autostartEntry());
        QVERIFY(file.open(QIODevice::Append));
        // With this line, the entry still exists but reads as off, and the getter writes false
        // into the key.
        file.write("X-GNOME-Autostart-enabled=false\n");
        file.close();
        QVERIFY(!m_store->runAtStartup());
        QCOMPARE(storedFlag(), QVariant(false));

        m_store->setRunAtStartup(true);
        // Switching on again rewrites the entry without the disabling line.
        QVERIFY(!entryContent().contains("X-GNOME-Autostart-enabled"));
        QVERIFY(m_store->runAtStartup());
        QCOMPARE(storedFlag(), QVariant(true));
    }

    void theGetterReportsTheEntryAndMirrorsItSilently()
    {
        QSignalSpy spy(m_store, &ApplicationSettings::runAtStartupChanged);
        // The key still says on after the entry is removed. Only the getter call brings it to
        // false, and no signal fires.
        QVERIFY(QFile::remove(FreshStore::autostartEntry()));
        QCOMPARE(storedFlag(), QVariant(true));
        QVERIFY(!m_store->runAtStartup());
        QCOMPARE(storedFlag(), QVariant(false));
        QCOMPARE(m_store->property("runAtStartup"), QVariant(false));
        QCOMPARE(spy.count(), 0);
    }

    void removedKeySwitchesItOnAgain()
    {
        QVERIFY(QFile::remove(FreshStore::autostartEntry()));
        // With the key gone, the next start treats the setting as on and recreates the entry.
        m_store = FreshStore::editFileWhileStopped(
            [](QSettings& p_file) { p_file.remove(QStringLiteral("General/RunAtStartup")); });
        QVERIFY(QFileInfo(FreshStore::autostartEntry()).isFile());
        QCOMPARE(storedFlag(), QVariant(true));
    }

    void withoutAPlaceForTheEntryOnlyTheKeyChanges()
    {
        QVERIFY(QFile::remove(FreshStore::autostartEntry()));
        // The config folder is a file: the autostart folder cannot exist.
        const QString blocked = FreshStore::caseRoot() + QStringLiteral("/blocked");
        QFile file(blocked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // XDG_CONFIG_HOME now points at a regular file, so no autostart folder can be made under
        // it.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(blocked));

        QSignalSpy spy(m_store, &ApplicationSettings::runAtStartupChanged);
        // Without an entry written, the key and the signal still say on. The getter then finds no
        // entry and turns the key back to off.
        m_store->setRunAtStartup(true);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first(), QVariant(true));
        QCOMPARE(storedFlag(), QVariant(true));
        QVERIFY(!m_store->runAtStartup());
        QCOMPARE(storedFlag(), QVariant(false));
    }
};

VELMIRA_TEST_MAIN(TestRunAtStartup)
#include "tst_runatstartup.moc"
