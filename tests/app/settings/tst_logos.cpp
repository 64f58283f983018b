/*
 * Tests how ApplicationSettings finds logo files in a folder, names them, keeps a stored logo
 * index in range and signals changes. Before each test, init starts a fresh store; cleanup
 * destroys it afterwards. Each test lays out files on disk, often plants a raw index in the
 * settings, then checks the values read back, the index written back and the signals counted by
 * QSignalSpy.
 */
#include "FreshStore.h"
#include "TestEnvironment.h"
#include "settings/ApplicationSettings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Creates the folder with any missing parents, then writes a few bytes to each named file; a
// failed open returns from this helper and marks the test failed.
void createFiles(const QString& p_folder, const QStringList& p_names)
{
    QDir().mkpath(p_folder);
    for (const QString& name : p_names) {
        QFile file(p_folder + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("image");
    }
}

// Builds the file URL that currentLogo is expected to return for a file in the logos folder.
QUrl logoUrl(const QString& p_name)
{
    return QUrl::fromLocalFile(FreshStore::logosFolder() + QLatin1Char('/') + p_name);
}
} // namespace

class TestLogos : public QObject
{
    Q_OBJECT

private:
    // Replaced for every test by init; it is released through destroyInstance, never deleted here.
    ApplicationSettings* m_store = nullptr;

    // Reads the persisted key directly, bypassing the store's correction, so a test can see
    // whether a read wrote a clamped value back.
    QVariant storedIndex() const
    {
        return m_store->settings()->value(QStringLiteral("General/Establishment/LogoIndex"));
    }
    // Writes the key directly so a test can plant out-of-range values that setLogoIndex would not
    // be used for.
    void setStoredIndex(int p_index)
    {
        m_store->settings()->setValue(QStringLiteral("General/Establishment/LogoIndex"), p_index);
    }

private slots:
    // QtTest calls init before and cleanup after every test function, so no state carries over
    // between tests.
    void init() { m_store = FreshStore::start(); }
    void cleanup() { ApplicationSettings::destroyInstance(); }

    void desktopFolder()
    {
        QCOMPARE(ApplicationSettings::desktopDir().absolutePath(), FreshStore::desktop());
    }

    void missingFolderIsCreatedAndHoldsNoLogo()
    {
        QVERIFY(!QFileInfo::exists(FreshStore::logosFolder()));
        QSignalSpy logos(m_store, &ApplicationSettings::logosChanged);
        QSignalSpy index(m_store, &ApplicationSettings::logoIndexChanged);

        // This read alone creates the missing folder, as the next line checks.
        QCOMPARE(m_store->logoIndex(), -1);
        QVERIFY(QFileInfo(FreshStore::logosFolder()).isDir());
        QCOMPARE(storedIndex().toInt(), -1);
        QCOMPARE(m_store->currentLogo(), QUrl());
        QCOMPARE(m_store->logos(), QStringList());
        QCOMPARE(logos.count(), 2); // one scan per read while the folder is empty
        QCOMPARE(logos.first().first().toStringList(), QStringList());
        QCOMPARE(index.count(), 0);
    }

    void emptyFolderResetsAStoredIndexOnce()
    {
        QDir().mkpath(FreshStore::logosFolder());
        setStoredIndex(2);
        QSignalSpy logos(m_store, &ApplicationSettings::logosChanged);
        QSignalSpy index(m_store, &ApplicationSettings::logoIndexChanged);
        QSignalSpy current(m_store, &ApplicationSettings::currentLogoChanged);

        // With no files, the stored 2 reads back as 0; in the previous test nothing was planted
        // and the read gave -1.
        QCOMPARE(m_store->logoIndex(), 0);
        QCOMPARE(storedIndex().toInt(), 0);
        QCOMPARE(logos.count(), 1); // one scan, no loop
        QCOMPARE(index.count(), 1);
        QCOMPARE(index.first().first().toInt(), 0);
        QCOMPARE(current.count(), 1);

        // Later reads scan the empty folder again, and change nothing: no signal.
        QCOMPARE(m_store->currentLogo(), QUrl());
        QCOMPARE(m_store->logoIndex(), 0);
        // One scan from the first read plus one each from currentLogo and logoIndex gives 3.
        QCOMPARE(logos.count(), 3);
        QCOMPARE(index.count(), 1);
        QCOMPARE(current.count(), 1);
    }

    // A view reads the property again when it is signalled, as a binding does: the read must not
    // signal once more, or the view loops (here, the slot would recurse without end).
    void readingOnTheSignalDoesNotLoop()
    {
        QDir().mkpath(FreshStore::logosFolder());
        setStoredIndex(2);
        // depth counts nested handler calls and deepest records the maximum; the cap of 5 stops
        // the recursion if a read re-signals, so the test fails instead of overflowing the stack.
        int depth = 0;
        int deepest = 0;
        const auto readAgain = [&] {
            ++depth;
            deepest = qMax(deepest, depth);
            if (depth < 5) {
                m_store->logoIndex();
                m_store->currentLogo();
            }
            --depth;
        };
        connect(m_store, &ApplicationSettings::logoIndexChanged, this, readAgain);
        connect(m_store, &ApplicationSettings::currentLogoChanged, this, readAgain);

        QCOMPARE(m_store->logoIndex(), 0);
        // A depth of 1 means the reads inside the handler emitted nothing further.
        QCOMPARE(deepest, 1);
        QCOMPARE(m_store->currentLogo(), QUrl());
        QCOMPARE(deepest, 1);
    }

    void everyFileIsALogoNamedUpToItsFirstDot()
    {
        createFiles(FreshStore::logosFolder(),
                    {"b.png", "A.jpg", "readme.txt", "logo.dark.png", ".hidden.png"});
        // A directory whose name looks like an image, which must not be listed.
        QDir().mkpath(FreshStore::logosFolder() + QStringLiteral("/folder.png"));
        QSignalSpy logos(m_store, &ApplicationSettings::logosChanged);
        m_store->refreshLogos();
        // From the files above, ".hidden.png" and the directory are left out, and "logo.dark.png"
        // is cut at its first dot to "logo".
        const QStringList expected{"A", "b", "logo", "readme"};
        QCOMPARE(m_store->logos(), expected);
        QCOMPARE(logos.count(), 1);
        QCOMPARE(logos.first().first().toStringList(), expected);
    }

    void storedIndexAgainstTheList_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("read");
        QTest::addColumn<QString>("file");
        QTest::newRow("last") << 2 << 2 << QStringLiteral("c.png");
        QTest::newRow("first") << 0 << 0 << QStringLiteral("A.png");
        // Three files give valid indices 0 to 2, so 3 and 40 both fall back to 0, which is A.png.
        QTest::newRow("one past the end") << 3 << 0 << QStringLiteral("A.png");
        QTest::newRow("far past the end") << 40 << 0 << QStringLiteral("A.png");
        // Negative values are kept as stored and give no current logo.
        QTest::newRow("none") << -1 << -1 << QString();
        QTest::newRow("other negative") << -3 << -3 << QString();
    }

    void storedIndexAgainstTheList()
    {
        QFETCH(int, stored);
        QFETCH(int, read);
        QFETCH(QString, file);
        const QUrl logo = file.isEmpty() ? QUrl() : logoUrl(file);
        // Created out of order; index 0 resolving to A.png and index 2 to c.png shows the list
        // order is A, b, c.
        createFiles(FreshStore::logosFolder(), {"c.png", "A.png", "b.png"});
        setStoredIndex(stored);
        QSignalSpy index(m_store, &ApplicationSettings::logoIndexChanged);

        QCOMPARE(m_store->logoIndex(), read);
        QCOMPARE(storedIndex().toInt(), read);
        // The index signal fires only when the read had to correct the stored value.
        QCOMPARE(index.count(), stored == read ? 0 : 1);
        QCOMPARE(m_store->currentLogo(), logo);
        QCOMPARE(m_store->currentLogo().isLocalFile(), !logo.isEmpty());
    }

    void refreshSeesDeletedFiles()
    {
        createFiles(FreshStore::logosFolder(), {"a.png", "b.png", "c.png"});
        m_store->setLogoIndex(2);
        QCOMPARE(m_store->currentLogo(), logoUrl(QStringLiteral("c.png")));

        // Files change on disk; the list only after a scan.
        QVERIFY(QFile::remove(FreshStore::logosFolder() + QStringLiteral("/c.png")));
        // The list is still cached at three names until refreshLogos runs.
        QCOMPARE(m_store->logos().size(), 3);

        QSignalSpy logos(m_store, &ApplicationSettings::logosChanged);
        QSignalSpy index(m_store, &ApplicationSettings::logoIndexChanged);
        m_store->refreshLogos();
        // After the scan only two files remain, so the stored 2 is past the end and falls back to
        // 0, which is a.png.
        QCOMPARE(storedIndex().toInt(), 0);
        QCOMPARE(index.count(), 1);
        QCOMPARE(index.first().first().toInt(), 0);
        QCOMPARE(logos.count(), 1);
        QCOMPARE(logos.first().first().toStringList(), (QStringList{"a", "b"}));
        QCOMPARE(m_store->currentLogo(), logoUrl(QStringLiteral("a.png")));
    }

    void setLogoIndex()
    {
        createFiles(FreshStore::logosFolder(), {"a.png", "b.png"});
        QSignalSpy index(m_store, &ApplicationSettings::logoIndexChanged);
        QSignalSpy current(m_store, &ApplicationSettings::currentLogoChanged);

        m_store->setLogoIndex(1);
        QCOMPARE(index.count(), 1);
        QCOMPARE(index.last().first().toInt(), 1);
        QCOMPARE(current.count(), 1);
        QCOMPARE(m_store->currentLogo(), logoUrl(QStringLiteral("b.png")));

        // Clearing the index emits logoIndexChanged again, while currentLogoChanged stays at one.
        m_store->setLogoIndex(-1);
        QCOMPARE(index.count(), 2);
        QCOMPARE(index.last().first().toInt(), -1);
        QCOMPARE(current.count(), 1);
        QCOMPARE(storedIndex().toInt(), -1);
        QCOMPARE(m_store->currentLogo(), QUrl());
    }

    void writingCurrentLogoOnlySignals()
    {
        createFiles(FreshStore::logosFolder(), {"a.png", "b.png"});
        m_store->setLogoIndex(0);
        QSignalSpy current(m_store, &ApplicationSettings::currentLogoChanged);
        // The property accepts the write and emits its signal, but the index and the logo read
        // back stay on a.png.
        QVERIFY(m_store->setProperty("currentLogo", logoUrl(QStringLiteral("b.png"))));
        QCOMPARE(current.count(), 1);
        QCOMPARE(m_store->currentLogo(), logoUrl(QStringLiteral("a.png")));
        QCOMPARE(storedIndex().toInt(), 0);
    }

    void folderThatCannotBeCreatedGivesNoLogo()
    {
        // A file where the program's desktop folder should be.
        createFiles(FreshStore::desktop(), {"VELMIRA"});
        // When the logos folder cannot be created, every read falls back to no index, no names and
        // an empty URL.
        QCOMPARE(m_store->logoIndex(), -1);
        QCOMPARE(m_store->logos(), QStringList());
        QCOMPARE(m_store->currentLogo(), QUrl());
    }
};

VELMIRA_TEST_MAIN(TestLogos)
#include "tst_logos.moc"
