/*
 * Tests ServerSettingsRepoModel, a string list of update host names. addServer appends a host
 * unless it is already present, and removeServer drops a row. repositories expands each host into
 * an https address followed by an http address. readSettings and writeSettings use the
 * "General/UpdateRepositories/Entries" key of the QSettings given by setSettings. init fills the
 * model with two hosts, and a QAbstractItemModelTester checks every change.
 */
#include "TestEnvironment.h"
#include "update/ServerSettingsRepoModel.h"

#include <QAbstractItemModelTester>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {
const QString hostA = QStringLiteral("update-a.example.org");
const QString hostB = QStringLiteral("update-b.example.org");

QString repository(const char* p_scheme, const QString& p_host)
{
    return QLatin1String(p_scheme) + p_host + QLatin1String("/VELMIRA/velmira-windows-x86_64-repository");
}
} // namespace

class TestServerSettingsRepoModel : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ServerSettingsRepoModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;

private slots:
    void init()
    {
        m_model = std::make_unique<ServerSettingsRepoModel>();
        m_tester = std::make_unique<QAbstractItemModelTester>(
            m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        m_model->addServer(hostA);
        m_model->addServer(hostB);
    }

    void cleanup()
    {
        // The tester is dropped before the model it watches.
        m_tester.reset();
        m_model.reset();
    }

    void repositoriesListBothSchemesPerHostInRowOrder()
    {
        QCOMPARE(m_model->stringList(), QStringList({hostA, hostB}));
        // Both schemes of one host come before the next host, https first.
        QCOMPARE(m_model->repositories(),
                 QStringList({repository("https://", hostA), repository("http://", hostA),
                              repository("https://", hostB), repository("http://", hostB)}));
    }

    void emptyModelHasNoRepository()
    {
        ServerSettingsRepoModel empty;
        QVERIFY(empty.repositories().isEmpty());
    }

    void addServerAppendsWithOneReset()
    {
        QSignalSpy resets(m_model.get(), &QAbstractItemModel::modelReset);
        // This differs from hostA only by case and is still added, so the presence check is
        // case-sensitive. The append costs exactly one model reset.
        m_model->addServer(QStringLiteral("Update-A.example.org"));
        QCOMPARE(resets.count(), 1);
        QCOMPARE(m_model->stringList(), QStringList({hostA, hostB, QStringLiteral("Update-A.example.org")}));
    }

    void addServerAlreadyPresentLeavesModelUntouched()
    {
        QSignalSpy aboutToReset(m_model.get(), &QAbstractItemModel::modelAboutToBeReset);
        QSignalSpy inserted(m_model.get(), &QAbstractItemModel::rowsInserted);
        // A host already present causes neither a reset nor an insertion.
        m_model->addServer(hostB);
        QCOMPARE(aboutToReset.count(), 0);
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(m_model->stringList(), QStringList({hostA, hostB}));
    }

    void removeServer_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("first") << 0 << QStringList({hostB});
        QTest::newRow("last") << 1 << QStringList({hostA});
        // Rows -1 and 2 lie outside the two-row list and leave it unchanged.
        QTest::newRow("-1") << -1 << QStringList({hostA, hostB});
        QTest::newRow("past the end") << 2 << QStringList({hostA, hostB});
    }

    void removeServer()
    {
        QFETCH(int, index);
        QFETCH(QStringList, expected);
        QSignalSpy resets(m_model.get(), &QAbstractItemModel::modelReset);
        m_model->removeServer(index);
        QCOMPARE(m_model->stringList(), expected);
        // The list is replaced as a whole, also when nothing was removed.
        QCOMPARE(resets.count(), 1);
    }

    void withoutStoreSettingsDoNothing()
    {
        QSignalSpy resets(m_model.get(), &QAbstractItemModel::modelReset);
        // No settings object has been set, so neither call touches the list or resets the model.
        m_model->writeSettings();
        m_model->readSettings();
        QCOMPARE(resets.count(), 0);
        QCOMPARE(m_model->stringList(), QStringList({hostA, hostB}));
    }

    void settingsKeepTheHostList()
    {
        QTemporaryDir folder(TestEnvironment::root() + QStringLiteral("/repo-XXXXXX"));
        QVERIFY(folder.isValid());
        QSettings store(folder.filePath(QStringLiteral("store.ini")), QSettings::IniFormat);
        m_model->setSettings(&store);
        m_model->writeSettings();
        QCOMPARE(store.value(QStringLiteral("General/UpdateRepositories/Entries")).toStringList(),
                 QStringList({hostA, hostB}));
        // The model leaves the QSettings outside any group after writing, and again after reading.
        QCOMPARE(store.group(), QString());

        store.setValue(QStringLiteral("General/UpdateRepositories/Entries"),
                       QStringList({QStringLiteral("only.example.org")}));
        m_model->readSettings();
        QCOMPARE(m_model->stringList(), QStringList({QStringLiteral("only.example.org")}));
        QCOMPARE(store.group(), QString());

        // With the whole group removed, reading yields an empty list.
        store.remove(QStringLiteral("General/UpdateRepositories"));
        m_model->readSettings();
        QCOMPARE(m_model->rowCount(), 0);
    }
};

VELMIRA_TEST_MAIN(TestServerSettingsRepoModel)
#include "tst_serversettingsrepomodel.moc"
