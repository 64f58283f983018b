#include "TestEnvironment.h"
#include "automation/AutomationHook.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QQmlApplicationEngine>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// The names the automation hook is asked for: a window like the program's, whose page and whose
// audience window (a window the main one loads) hold items of the same name. A bare name that
// several objects bear reaches none of them: the hook says so, and the request names the one it
// means by an object it lies in.
class TestAutomationNames : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QLocalSocket m_socket;

    static constexpr char document[] = R"(
        import QtQuick 2.15
        import QtQuick.Window 2.15
        Window {
            visible: true
            width: 300; height: 200
            Item {
                objectName: "measurementPage"
                Text { objectName: "slowNumberA"; text: "98" }
                Text { objectName: "alone"; text: "only one" }
            }
            Loader {
                sourceComponent: Window {
                    objectName: "measurementWidget"
                    visible: true
                    width: 200; height: 100
                    Text { objectName: "slowNumberA"; text: "audience" }
                }
            }
        }
    )";

    QString socketPath() const { return m_folder.filePath(QStringLiteral("hook")); }

    // One request and its answer; the hook answers in this process, so the wait turns the event
    // loop.
    QJsonObject request(const QJsonObject& p_request)
    {
        m_socket.write(QJsonDocument(p_request).toJson(QJsonDocument::Compact) + '\n');
        m_socket.flush();
        if (!QTest::qWaitFor([this] { return m_socket.canReadLine(); }, 30000))
            return {};
        return QJsonDocument::fromJson(m_socket.readLine()).object();
    }

    QJsonObject ask(const QString& p_name)
    {
        return request({{"cmd", "read"}, {"item", p_name}, {"path", "text"}});
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        QVERIFY(
            QFile::setPermissions(m_folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv(AutomationHook::variable, socketPath().toLocal8Bit());
        m_engine = std::make_unique<QQmlApplicationEngine>();
        AutomationHook::attachIfRequested(*m_engine);
        m_engine->loadData(document);
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_socket.connectToServer(socketPath());
        QTRY_VERIFY_WITH_TIMEOUT(m_socket.state() == QLocalSocket::ConnectedState, 10000);
    }

    void cleanupTestCase()
    {
        m_socket.disconnectFromServer();
        m_engine.reset();
        qunsetenv(AutomationHook::variable);
    }

    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("answer");
        QTest::newRow("a name two windows bear")
            << "slowNumberA" << false << "more than one object named slowNumberA";
        QTest::newRow("the page's") << "measurementPage/slowNumberA" << true << "98";
        QTest::newRow("the audience window's") << "measurementWidget/slowNumberA" << true << "audience";
        QTest::newRow("a name one object bears") << "alone" << true << "only one";
        QTest::newRow("no such name") << "measurementPage/missing" << false << "no item named";
    }

    void names()
    {
        QFETCH(QString, name);
        QFETCH(bool, ok);
        QFETCH(QString, answer);
        const QJsonObject reply = ask(name);
        QCOMPARE(reply.value("ok").toBool(), ok);
        if (ok)
            QCOMPARE(reply.value("value").toString(), answer);
        else
            QVERIFY2(reply.value("error").toString().startsWith(answer),
                     qPrintable(reply.value("error").toString()));
    }

    // Asking whether an ambiguous item exists is an error too, not an answer about one of them.
    void itemOfAnAmbiguousName()
    {
        const QJsonObject reply = request({{"cmd", "item"}, {"item", "slowNumberA"}});
        QVERIFY(!reply.value("ok").toBool());
        QCOMPARE(request({{"cmd", "item"}, {"item", "missing"}}).value("value").toObject().value("exists"),
                 QJsonValue(false));
    }
};

VELMIRA_TEST_MAIN_IMPL(QApplication, TestAutomationNames)
#include "tst_automationnames.moc"
