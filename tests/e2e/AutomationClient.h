#pragma once

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QTest>
#include <functional>

// The test's end of the program's automation hook (bridge/automation/AutomationHook.h): one JSON
// request per line, one answer per line. A request that gets no answer or an error fails the
// running test function; the caller checks QTest::currentTestFailed() where it goes on.
class AutomationClient
{
public:
    bool connectTo(const QString& p_path, int p_timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < p_timeoutMs) {
            // What is left of a connection to a program that has ended.
            m_socket.abort();
            m_socket.connectToServer(p_path);
            if (m_socket.waitForConnected(1000))
                return true;
            QTest::qWait(200);
        }
        return false;
    }

    bool connected() const { return m_socket.state() == QLocalSocket::ConnectedState; }

    // The answer's value; on an error or no answer the test function fails.
    QJsonValue request(const QJsonObject& p_request)
    {
        m_socket.write(QJsonDocument(p_request).toJson(QJsonDocument::Compact) + '\n');
        m_socket.flush();
        QElapsedTimer timer;
        timer.start();
        while (!m_socket.canReadLine() && timer.elapsed() < 30000) {
            if (!m_socket.waitForReadyRead(100) && m_socket.state() != QLocalSocket::ConnectedState)
                break;
        }
        if (!m_socket.canReadLine()) {
            QTest::qFail(
                qPrintable("no answer to " + QJsonDocument(p_request).toJson(QJsonDocument::Compact)),
                __FILE__, __LINE__);
            return {};
        }
        const QJsonObject reply = QJsonDocument::fromJson(m_socket.readLine()).object();
        if (!reply.value("ok").toBool()) {
            QTest::qFail(qPrintable(reply.value("error").toString() + " in " +
                                    QJsonDocument(p_request).toJson(QJsonDocument::Compact)),
                         __FILE__, __LINE__);
            return {};
        }
        return reply.value("value");
    }

    void click(const QString& p_item) { request({{"cmd", "click"}, {"item", p_item}}); }
    void type(const QString& p_text) { request({{"cmd", "type"}, {"text", p_text}}); }
    void key(const QString& p_key) { request({{"cmd", "key"}, {"key", p_key}}); }
    void grab(const QString& p_path, bool p_screen = false)
    {
        request({{"cmd", "grab"}, {"path", p_path}, {"screen", p_screen}});
    }
    // Standard buttons as QPlatformDialogHelper numbers them.
    enum Button
    {
        Ok = 0x400,
        Yes = 0x4000,
        No = 0x10000
    };
    // Waits for the dialog to be open, clicks, and waits for it to be gone (a closing dialog still
    // takes the clicks meant for the page behind it).
    void dialogButton(const QString& p_dialog, Button p_button, bool p_waitForClose = true)
    {
        if (!waitFor([&] { return read(p_dialog, "opened").toBool(); }, 10000)) {
            QTest::qFail(qPrintable(p_dialog + " did not open"), __FILE__, __LINE__);
            return;
        }
        request({{"cmd", "dialogButton"}, {"item", p_dialog}, {"button", int(p_button)}});
        if (p_waitForClose && !waitFor([&] { return !read(p_dialog, "visible").toBool(); }, 10000))
            QTest::qFail(qPrintable(p_dialog + " did not close"), __FILE__, __LINE__);
    }
    QJsonValue read(const QString& p_item, const QString& p_path)
    {
        return request({{"cmd", "read"}, {"item", p_item}, {"path", p_path}});
    }
    QJsonValue context(const QString& p_object, const QString& p_path)
    {
        return request({{"cmd", "read"}, {"context", p_object}, {"path", p_path}});
    }
    QJsonObject item(const QString& p_item)
    {
        return request({{"cmd", "item"}, {"item", p_item}}).toObject();
    }
    QJsonObject messageBox() { return request({{"cmd", "messageBox"}}).toObject(); }

    // Asks p_check every 100 ms until it holds or the time is up; false then.
    static bool waitFor(const std::function<bool()>& p_check, int p_timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!p_check()) {
            if (QTest::currentTestFailed() || timer.elapsed() > p_timeoutMs)
                return false;
            QTest::qWait(100);
        }
        return true;
    }

private:
    QLocalSocket m_socket;
};
