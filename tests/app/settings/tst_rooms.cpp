/*
 * Tests the room list of ApplicationSettings. Names are stored without accents in the
 * "General/Rooms" key, in the order they were added, and the same list sits behind a
 * FilterProxyModel that sorts by the default locale's collation and filters through filterRooms.
 * The selection has two forms: roomIndex and setRoomIndex speak in proxy rows, while the
 * "General/RoomIndex" key holds a position in the stored list. Each test starts from FreshStore
 * under a French default locale and checks signals with QSignalSpy. QAbstractItemModelTester
 * instances, reattached at every start or restart, check each model change as it happens.
 */
#include "FreshStore.h"
#include "TestEnvironment.h"
#include "settings/ApplicationSettings.h"
#include "settings/FilterProxyModel.h"
#include "settings/RoomModel.h"

#include <QAbstractItemModelTester>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

class TestRooms : public QObject
{
    Q_OBJECT

private:
    // The store under test; start() replaces it at every start or restart.
    ApplicationSettings* m_store = nullptr;
    // Watch the proxy and its source model and fail the running test on any inconsistent model
    // change.
    std::unique_ptr<QAbstractItemModelTester> m_proxyTester;
    std::unique_ptr<QAbstractItemModelTester> m_roomsTester;

    // The old testers are released before the store is swapped, so they are not left watching the
    // previous store's models. New ones are then attached to whatever proxy the new store exposes.
    void start(ApplicationSettings* p_store)
    {
        m_proxyTester.reset();
        m_roomsTester.reset();
        m_store = p_store;
        m_proxyTester = std::make_unique<QAbstractItemModelTester>(
            proxy(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        m_roomsTester = std::make_unique<QAbstractItemModelTester>(
            proxy()->sourceModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    // Read again on every call, because setRoomsModel can replace the store's proxy while a test
    // runs.
    FilterProxyModel* proxy() const { return m_store->roomsModel(); }

    // The rows as displayed, top to bottom, after the proxy has sorted and filtered them.
    QStringList shown() const
    {
        QStringList names;
        for (int row = 0; row < proxy()->rowCount(); ++row)
            names.append(proxy()->index(row, 0).data().toString());
        return names;
    }

    // The unsorted, unfiltered list behind the proxy. The tests expect it to equal the stored key
    // at all times.
    QStringList inModel() const
    {
        return qobject_cast<QStringListModel*>(proxy()->sourceModel())->stringList();
    }

    // Read straight from the settings object, without going through any getter of the store.
    QStringList stored() const
    {
        return m_store->settings()->value(QStringLiteral("General/Rooms")).toStringList();
    }

    // A position in the stored list, not a proxy row. For example, rooms added as B then A show as
    // A, B, so row 1 selects B, whose stored position is 0.
    QVariant storedIndex() const { return m_store->settings()->value(QStringLiteral("General/RoomIndex")); }

    void addRooms(const QStringList& p_names)
    {
        for (const QString& name : p_names)
            m_store->addRoom(name);
    }

    // Returns -1 when the name is not among the shown rows.
    int shownRow(const QString& p_name) const { return shown().indexOf(p_name); }

private slots:
    void init()
    {
        // The program's locale: rooms are sorted by its collation.
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        // Every test begins with no room, no selection and no filter.
        start(FreshStore::start());
    }

    void cleanup()
    {
        // Testers go first, before the store that owns the models they watch is destroyed.
        m_proxyTester.reset();
        m_roomsTester.reset();
        ApplicationSettings::destroyInstance();
    }

    // With no room, the selection reads -1 in both forms. Both models expose only the display
    // role, named "display".
    void firstStartHasNoRoom()
    {
        QCOMPARE(proxy()->rowCount(), 0);
        QCOMPARE(m_store->roomIndex(), -1);
        QCOMPARE(m_store->currentRoom(), QString());
        QCOMPARE(storedIndex().toInt(), -1);
        QCOMPARE(proxy()->sourceModel()->roleNames(), (QHash<int, QByteArray>{{Qt::DisplayRole, "display"}}));
        QCOMPARE(proxy()->roleNames(), (QHash<int, QByteArray>{{Qt::DisplayRole, "display"}}));
    }

    void shownInCollationOrder_data()
    {
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("case ignored") << QStringList{"b", "A", "c"} << QStringList{"A", "b", "c"};
        // In code order 'Z' (90) comes before 'b' (98), which would give Alpha, Zinc, bar. The
        // collation instead gives Alpha, bar, Zinc.
        QTest::newRow("upper case after lower in code order")
            << QStringList{"Zinc", "bar", "Alpha"} << QStringList{"Alpha", "bar", "Zinc"};
        // Ł is not in the accent table; the collation sorts it as an L, not after Z.
        QTest::newRow("letters beyond ASCII")
            << QStringList{"Mars", "Lyon", "Łódź", "Zoo"} << QStringList{"Łodź", "Lyon", "Mars", "Zoo"};
        // The collation compares digits one by one, not as numbers. "Salle 10" therefore falls
        // between "Salle 1" and "Salle 2", because '1' < '2' at the seventh character.
        QTest::newRow("numbers") << QStringList{"Salle 2", "Salle 10", "Salle 1"}
                                 << QStringList{"Salle 1", "Salle 10", "Salle 2"};
    }

    void shownInCollationOrder()
    {
        QFETCH(QStringList, added);
        QFETCH(QStringList, expected);
        addRooms(added);
        QCOMPARE(shown(), expected);

        // The list itself keeps the order of adding; the model and the key are one list.
        QStringList storedForm;
        for (const QString& name : added)
            storedForm.append(ApplicationSettings::removeAccents(name));
        QCOMPARE(stored(), storedForm);
        QCOMPARE(inModel(), storedForm);

        // The next start shows the same order.
        start(FreshStore::restart());
        QCOMPARE(shown(), expected);
        QCOMPARE(inModel(), storedForm);
    }

    // Under the C locale, "Lyon" comes first because 'Ł' lies beyond ASCII. Only the default
    // locale changes between the two checks. After the empty filter call, the proxy orders the
    // rooms by the French collation.
    void collationFollowsALaterChangeOfTheDefaultLocale()
    {
        // The program sets its locale after the store exists.
        QLocale::setDefault(QLocale::c());
        addRooms({"Łódź", "Lyon"});
        QCOMPARE(shown(), (QStringList{"Lyon", "Łodź"}));
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        m_store->filterRooms(QString());
        QCOMPARE(shown(), (QStringList{"Łodź", "Lyon"}));
    }

    void removeAccents_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("French") << QStringLiteral("Salle été") << QStringLiteral("Salle ete");
        // ß becomes a single "s", not "ss".
        QTest::newRow("sharp s is one letter") << QStringLiteral("Straße") << QStringLiteral("Strase");
        // Œ becomes the two letters "OE".
        QTest::newRow("ligature") << QStringLiteral("Œuvre") << QStringLiteral("OEuvre");
        QTest::newRow("letters outside the table") << QStringLiteral("Łódź") << QStringLiteral("Łodź");
        // Only precomposed characters are replaced. A letter followed by a combining acute accent
        // passes through unchanged.
        QTest::newRow("combining accent kept")
            << QStringLiteral("Cafe\u0301") << QStringLiteral("Cafe\u0301");
        // A null string stays null.
        QTest::newRow("empty") << QString() << QString();
        // Every character of the replacement table, in table order. The expected text is split
        // into the piece that each character or run of characters gives; for example, "YY" is Ÿ
        // followed by ¥.
        QTest::newRow("whole table")
            << QStringLiteral("ŠŒŽšœžŸ¥µÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝßàáâãäåæçèéêëìíîïðñòóôõöøùúûüýÿ")
            << QStringLiteral("S"
                              "OE"
                              "Z"
                              "s"
                              "oe"
                              "z"
                              "YY"
                              "u"
                              "AAAAAA"
                              "AE"
                              "C"
                              "EEEE"
                              "IIII"
                              "D"
                              "N"
                              "OOOOOO"
                              "UUUU"
                              "Y"
                              "s"
                              "aaaaaa"
                              "ae"
                              "c"
                              "eeee"
                              "iiii"
                              "o"
                              "n"
                              "oooooo"
                              "uuuu"
                              "yy");
    }

    void removeAccents()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(ApplicationSettings::removeAccents(text), expected);
    }

    // A successful add emits roomsModelChanged exactly once. The key and the shown row both hold
    // the unaccented form.
    void addRoomStoresTheUnaccentedName()
    {
        QSignalSpy changed(m_store, &ApplicationSettings::roomsModelChanged);
        m_store->addRoom(QStringLiteral("Salle été"));
        QCOMPARE(stored(), QStringList{"Salle ete"});
        QCOMPARE(shown(), QStringList{"Salle ete"});
        QCOMPARE(changed.count(), 1);
    }

    void duplicateNamesAreRefused_data()
    {
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        // The existing room is stored as "Salle ete", which is exactly the typed text.
        QTest::newRow("same text") << QStringLiteral("Salle été") << QStringLiteral("Salle ete")
                                   << QStringLiteral("Room or configuration Salle ete already exists !");
        // The existing "Salle Ete" and the typed "Salle Été" match once accents are removed. The
        // error message still quotes the name as typed.
        QTest::newRow("same once unaccented, message with the typed name")
            << QStringLiteral("Salle Ete") << QStringLiteral("Salle Été")
            << QStringLiteral("Room or configuration Salle Été already exists !");
    }

    void duplicateNamesAreRefused()
    {
        QFETCH(QString, existing);
        QFETCH(QString, name);
        QFETCH(QString, message);
        // The form that addRoom stored for the existing name.
        const QString room = ApplicationSettings::removeAccents(existing);
        addRooms({existing, "Bar"});
        // Select it, so the test can check that a refused add leaves the selection where it was.
        m_store->setRoomIndex(shownRow(room));
        const QVariant selection = storedIndex();

        QSignalSpy error(m_store, &ApplicationSettings::error);
        QSignalSpy changed(m_store, &ApplicationSettings::roomsModelChanged);
        QSignalSpy index(m_store, &ApplicationSettings::roomIndexChanged);
        // A refused name emits only error. The list, the model, the row count and the stored
        // selection stay as they were, and neither change signal fires.
        m_store->addRoom(name);
        QCOMPARE(error.count(), 1);
        QCOMPARE(error.first().first().toString(), message);
        QCOMPARE(stored(), (QStringList{room, "Bar"}));
        QCOMPARE(inModel(), stored());
        QCOMPARE(proxy()->rowCount(), 2);
        QCOMPARE(storedIndex(), selection);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(index.count(), 0);
    }

    // Spaces at the ends of a typed name are not kept, and a name made of spaces adds nothing.
    void namesAreTrimmed_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("rooms");
        QTest::newRow("space after") << QStringLiteral("Salle 1 ") << QStringList{"Salle 1"};
        QTest::newRow("spaces around, accents")
            << QStringLiteral("  Salle été  ") << QStringList{"Salle ete"};
        QTest::newRow("spaces inside kept")
            << QStringLiteral("Grande  salle") << QStringList{"Grande  salle"};
        // A name made only of spaces adds no room and raises no error.
        QTest::newRow("only spaces") << QStringLiteral("   ") << QStringList{};
    }

    void namesAreTrimmed()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, rooms);
        QSignalSpy error(m_store, &ApplicationSettings::error);
        QSignalSpy changed(m_store, &ApplicationSettings::roomsModelChanged);
        m_store->addRoom(typed);
        QCOMPARE(stored(), rooms);
        QCOMPARE(inModel(), rooms);
        QCOMPARE(shown(), rooms);
        // One change signal per room actually added, so zero for a blank name.
        QCOMPARE(changed.count(), rooms.size());
        QCOMPARE(error.count(), 0);
    }

    // A name that differs from a room only by spaces at its ends is that room: refused with the
    // duplicate message. Names stored with such spaces by an older version stay as they are, since
    // their calibration files carry them.
    void namesDifferingOnlyBySpacesAreRefused_data()
    {
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("new name with a space")
            << QStringLiteral("Salle 1") << QStringLiteral(" Salle 1  ")
            << QStringLiteral("Room or configuration Salle 1 already exists !");
        // The old entry "Salle 1 " keeps its space, yet the typed "Salle 1" matches it once both
        // are trimmed.
        QTest::newRow("older name with a space")
            << QStringLiteral("Salle 1 ") << QStringLiteral("Salle 1")
            << QStringLiteral("Room or configuration Salle 1 already exists !");
        // " Salle ete" and "Salle été " both become "Salle ete" after trimming and accent removal.
        // The message quotes the trimmed typed name, "Salle été".
        QTest::newRow("older name with a space, accents typed")
            << QStringLiteral(" Salle ete") << QStringLiteral("Salle été ")
            << QStringLiteral("Room or configuration Salle été already exists !");
    }

    void namesDifferingOnlyBySpacesAreRefused()
    {
        QFETCH(QString, existing);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        // The list as an older version stored it, read at the next start.
        start(FreshStore::editFileWhileStopped([&existing](QSettings& p_file) {
            p_file.setValue(QStringLiteral("General/Rooms"), QStringList{existing, "Bar"});
        }));
        // Loading keeps the spaces at the ends of stored names.
        QCOMPARE(stored(), (QStringList{existing, "Bar"}));

        QSignalSpy error(m_store, &ApplicationSettings::error);
        QSignalSpy changed(m_store, &ApplicationSettings::roomsModelChanged);
        m_store->addRoom(typed);
        QCOMPARE(error.count(), 1);
        QCOMPARE(error.first().first().toString(), message);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(stored(), (QStringList{existing, "Bar"}));
        QCOMPARE(inModel(), stored());

        // After a restart the key is still untrimmed, so the refused add did not rewrite it.
        start(FreshStore::restart());
        QCOMPARE(stored(), (QStringList{existing, "Bar"}));
    }

    // Names that differ only by case are both accepted: the duplicate check is case-sensitive,
    // even though the sorting ignores case.
    void duplicatesAreCaseSensitive()
    {
        QSignalSpy error(m_store, &ApplicationSettings::error);
        addRooms({"Salle ete", "Salle Ete"});
        QCOMPARE(error.count(), 0);
        QCOMPARE(stored(), (QStringList{"Salle ete", "Salle Ete"}));
        QCOMPARE(proxy()->rowCount(), 2);
    }

    void filterHidesButKeepsTheSelection()
    {
        addRooms({"Grande salle", "Salle 1", "Bar"});
        m_store->setRoomIndex(shownRow(QStringLiteral("Salle 1")));
        const QVariant selection = storedIndex();
        // Added as Grande salle, Salle 1, Bar and shown as Bar, Grande salle, Salle 1. "Salle 1"
        // is therefore shown row 2 but stored position 1.
        QCOMPARE(selection.toInt(), 1);

        QSignalSpy index(m_store, &ApplicationSettings::roomIndexChanged);
        QSignalSpy changed(m_store, &ApplicationSettings::roomsModelChanged);
        // The filter matches part of the name, ignoring case: "sa" keeps "Grande salle" and "Salle
        // 1".
        m_store->filterRooms(QStringLiteral("sa"));
        QCOMPARE(shown(), (QStringList{"Grande salle", "Salle 1"}));
        // roomIndex is the proxy row of the stored room, so it is 1 under this filter.
        QCOMPARE(m_store->roomIndex(), 1);

        m_store->filterRooms(QStringLiteral("bar"));
        QCOMPARE(shown(), QStringList{"Bar"});
        // With the selected room hidden, roomIndex reads -1. currentRoom and the key still name
        // "Salle 1".
        QCOMPARE(m_store->roomIndex(), -1);
        QCOMPARE(m_store->currentRoom(), QStringLiteral("Salle 1"));
        QCOMPARE(storedIndex(), selection);

        m_store->filterRooms(QString());
        QCOMPARE(shown(), (QStringList{"Bar", "Grande salle", "Salle 1"}));
        QCOMPARE(m_store->roomIndex(), 2);
        // roomIndex went 2, 1, -1, 2 through the filters without a single roomIndexChanged.
        QCOMPARE(index.count(), 0);
        QCOMPARE(changed.count(), 0);
    }

    void addRoomUnderAFilter()
    {
        addRooms({"Grande salle", "Salle 1", "Bar"});
        m_store->filterRooms(QStringLiteral("sa"));

        // A new name is appended to the stored list even when the filter hides it.
        m_store->addRoom(QStringLiteral("Bar 2"));
        QVERIFY(stored().contains(QStringLiteral("Bar 2")));
        QVERIFY(inModel().contains(QStringLiteral("Bar 2")));
        QCOMPARE(shown(), (QStringList{"Grande salle", "Salle 1"}));

        m_store->addRoom(QStringLiteral("Sas"));
        // A new name that passes the filter is shown at once, in its sorted place.
        QCOMPARE(shown(), (QStringList{"Grande salle", "Salle 1", "Sas"}));
        QCOMPARE(stored(), (QStringList{"Grande salle", "Salle 1", "Bar", "Bar 2", "Sas"}));
        QCOMPARE(inModel(), stored());

        // A name that sorts first and passes the filter.
        m_store->addRoom(QStringLiteral("Ancienne salle"));
        QCOMPARE(shown(), (QStringList{"Ancienne salle", "Grande salle", "Salle 1", "Sas"}));
    }

    void addRoomKeepsTheSelectedRoom()
    {
        // "Scène" is stored as "Scene". Shown as Bar, Scene, it is selected at row 1 with stored
        // position 0.
        addRooms({"Scène", "Bar"});
        m_store->setRoomIndex(shownRow(QStringLiteral("Scene")));
        QCOMPARE(m_store->roomIndex(), 1);
        const QVariant selection = storedIndex();

        QSignalSpy index(m_store, &ApplicationSettings::roomIndexChanged);
        QSignalSpy changed(m_store, &ApplicationSettings::roomsModelChanged);
        // "Annexe" sorts first and pushes "Scene" to row 2. The stored position does not move, but
        // roomIndexChanged reports the new row.
        m_store->addRoom(QStringLiteral("Annexe"));
        QCOMPARE(storedIndex(), selection);
        QCOMPARE(m_store->currentRoom(), QStringLiteral("Scene"));
        QCOMPARE(m_store->roomIndex(), 2);
        QCOMPARE(index.count(), 1);
        QCOMPARE(index.first().first().toInt(), 2);
        QCOMPARE(changed.count(), 1);

        // With the selected room hidden, adding says nothing about the selection.
        m_store->filterRooms(QStringLiteral("an"));
        m_store->addRoom(QStringLiteral("Antre"));
        QCOMPARE(index.count(), 1);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(m_store->currentRoom(), QStringLiteral("Scene"));
    }

    void removeRoomSelectsTheRoomNowAtThatRow()
    {
        // Added in another order than shown, so that shown rows and list positions differ.
        addRooms({"C", "A", "B"});
        m_store->setRoomIndex(0);
        QCOMPARE(m_store->currentRoom(), QStringLiteral("A"));

        QSignalSpy index(m_store, &ApplicationSettings::roomIndexChanged);
        QSignalSpy changed(m_store, &ApplicationSettings::roomsModelChanged);
        // Removes shown row 1, "B", whose stored position is 2. The selection then moves to the
        // room now at row 1, "C", even though "A" was selected.
        m_store->removeRoom(1);
        QCOMPARE(shown(), (QStringList{"A", "C"}));
        QCOMPARE(stored(), (QStringList{"C", "A"}));
        QCOMPARE(inModel(), stored());
        QCOMPARE(m_store->currentRoom(), QStringLiteral("C"));
        QCOMPARE(m_store->roomIndex(), 1);
        QCOMPARE(index.count(), 1);
        QCOMPARE(index.last().first().toInt(), 1);
        QCOMPARE(changed.count(), 1);

        // Removing the last shown row leaves nothing at that row: no selection.
        m_store->removeRoom(1);
        QCOMPARE(shown(), QStringList{"A"});
        QCOMPARE(stored(), QStringList{"A"});
        QCOMPARE(index.count(), 2);
        QCOMPARE(index.last().first().toInt(), -1);
        QCOMPARE(storedIndex().toInt(), -1);
        QCOMPARE(m_store->currentRoom(), QString());
        QCOMPARE(changed.count(), 2);

        m_store->removeRoom(0);
        QCOMPARE(proxy()->rowCount(), 0);
        QCOMPARE(stored(), QStringList());
        // The empty list is stored as such, and the next start has no room.
        start(FreshStore::restart());
        QCOMPARE(proxy()->rowCount(), 0);
    }

    void removeRoomUnderAFilter()
    {
        addRooms({"Grande salle", "Bar", "Salle 1"});
        m_store->filterRooms(QStringLiteral("sa"));
        // The row is a proxy row under the filter: row 1 of Grande salle, Salle 1 is "Salle 1", so
        // "Bar" stays.
        m_store->removeRoom(1);
        QCOMPARE(shown(), QStringList{"Grande salle"});
        QCOMPARE(stored(), (QStringList{"Grande salle", "Bar"}));
        m_store->filterRooms(QString());
        QCOMPARE(shown(), (QStringList{"Bar", "Grande salle"}));
    }

    void removeRoomOfARowNotShownDoesNothing_data()
    {
        QTest::addColumn<int>("row");
        QTest::newRow("negative") << -1;
        // Row 2 is past the end of even the unfiltered list.
        QTest::newRow("past the end") << 2;
        // The filter "a" shows only "A", so row 1 ("B") exists in the list but is not shown.
        QTest::newRow("hidden by the filter") << 1;
    }

    void removeRoomOfARowNotShownDoesNothing()
    {
        QFETCH(int, row);
        addRooms({"A", "B"});
        // Selects "B", stored at position 1, before the filter hides it.
        m_store->setRoomIndex(1);
        m_store->filterRooms(QStringLiteral("a"));
        QSignalSpy index(m_store, &ApplicationSettings::roomIndexChanged);
        QSignalSpy changed(m_store, &ApplicationSettings::roomsModelChanged);
        m_store->removeRoom(row);
        QCOMPARE(stored(), (QStringList{"A", "B"}));
        QCOMPARE(inModel(), stored());
        QCOMPARE(storedIndex().toInt(), 1);
        QCOMPARE(index.count(), 0);
        QCOMPARE(changed.count(), 0);
    }

    void setRoomIndex()
    {
        addRooms({"B", "A"});
        QSignalSpy index(m_store, &ApplicationSettings::roomIndexChanged);

        // Shown as A, B, row 1 is "B", whose stored position is 0.
        m_store->setRoomIndex(1);
        QCOMPARE(storedIndex().toInt(), 0);
        QCOMPARE(m_store->currentRoom(), QStringLiteral("B"));
        QCOMPARE(index.count(), 1);
        QCOMPARE(index.last().first().toInt(), 1);

        // A negative row is stored as it is, silently.
        m_store->setRoomIndex(-5);
        QCOMPARE(storedIndex().toInt(), -5);
        // -5 stays in the key, yet both getters report no selection.
        QCOMPARE(m_store->roomIndex(), -1);
        QCOMPARE(m_store->currentRoom(), QString());
        QCOMPARE(index.count(), 1);

        // A row that is not shown clears the selection and says so.
        m_store->setRoomIndex(7);
        // Unlike a negative row, a row past the shown ones writes -1 and emits roomIndexChanged
        // with -1.
        QCOMPARE(storedIndex().toInt(), -1);
        QCOMPARE(index.count(), 2);
        QCOMPARE(index.last().first().toInt(), -1);
    }

    void selectionOutsideTheListIsNotCorrected()
    {
        addRooms({"A", "B"});
        // A key written directly, outside the list, makes both getters report no selection. The
        // key itself is not rewritten to -1.
        m_store->settings()->setValue(QStringLiteral("General/RoomIndex"), 10);
        QCOMPARE(m_store->currentRoom(), QString());
        QCOMPARE(m_store->roomIndex(), -1);
        QCOMPARE(storedIndex().toInt(), 10);
    }

    void roomsAndSelectionPersist()
    {
        // Names with the list separator and quotes survive the file.
        addRooms({"Salle, bar", "Le \"Club\"", "Cave"});
        m_store->setRoomIndex(shownRow(QStringLiteral("Le \"Club\"")));
        start(FreshStore::restart());
        QCOMPARE(stored(), (QStringList{"Salle, bar", "Le \"Club\"", "Cave"}));
        // Sorted by collation, "Le "Club"" is row 1, and the restart restores it as the selection.
        QCOMPARE(shown(), (QStringList{"Cave", "Le \"Club\"", "Salle, bar"}));
        QCOMPARE(m_store->currentRoom(), QStringLiteral("Le \"Club\""));
        QCOMPARE(m_store->roomIndex(), 1);
    }

    // The interface may write the property: a null proxy is ignored, and a proxy it sets and
    // later deletes leaves the store working on its own one again.
    void proxySetFromTheInterface()
    {
        addRooms({"B", "A"});
        FilterProxyModel* const own = proxy();
        QSignalSpy changed(m_store, &ApplicationSettings::roomsModelChanged);

        // A null proxy keeps the store's own proxy and emits nothing.
        m_store->setRoomsModel(nullptr);
        QCOMPARE(proxy(), own);
        QCOMPARE(changed.count(), 0);

        // A second proxy over the same source list. Once set, filterRooms acts on it.
        auto* other = new FilterProxyModel;
        other->setSourceModel(own->sourceModel());
        m_store->setRoomsModel(other);
        QCOMPARE(proxy(), other);
        QCOMPARE(changed.count(), 1);
        m_store->filterRooms(QStringLiteral("B"));
        QCOMPARE(other->rowCount(), 1);

        // Deleting the proxy that was set emits roomsModelChanged again and makes the store's own
        // proxy current.
        delete other;
        QCOMPARE(changed.count(), 2);
        QCOMPARE(m_store->roomsModel(), own);
        // The own proxy still filters, takes new rooms and selects: row 2 of A, B, C is "C".
        m_store->filterRooms(QString());
        m_store->addRoom(QStringLiteral("C"));
        m_store->setRoomIndex(2);
        QCOMPARE(m_store->currentRoom(), QStringLiteral("C"));
        QCOMPARE(shown(), (QStringList{"A", "B", "C"}));
    }
};

VELMIRA_TEST_MAIN(TestRooms)
#include "tst_rooms.moc"
