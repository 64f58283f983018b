#pragma once

#include <QImage>
#include <QJsonObject>
#include <QObject>
#include <QProcess>
#include <QSize>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

class QWebSocket;

// Debian's Chromium without a screen, driven through its DevTools protocol, for tests that look
// at what a web browser shows: open a page, take screenshots of it for as long as the page needs
// to draw (a page that draws later, over a connection of its own, is not caught by Chromium's
// one-shot --screenshot). Each browser has a profile folder of its own and ends with the object.
// Link Qt5::WebSockets.
class HeadlessBrowser : public QObject
{
public:
    static constexpr int timeoutMs = 30000;

    explicit HeadlessBrowser(const QSize& p_window = QSize(1280, 800));
    ~HeadlessBrowser() override;

    // Starts Chromium and connects to its page; false with the reason in error() when it could not.
    bool start();
    // Opens the page and waits until it has loaded.
    bool open(const QUrl& p_url);
    // What the page shows now; a null image (and error()) when none came.
    QImage screenshot();
    // The value of a JavaScript expression in the page, as a string; a null string (and error())
    // when it could not be evaluated.
    QString evaluate(const QString& p_expression);
    // Ends Chromium; also done by the destructor.
    void close();

    QString error() const { return m_error; }
    qint64 processId() const { return m_process.processId(); }

private:
    // Sends one command and waits for its answer ("result"); an empty object on failure.
    QJsonObject command(const QString& p_method, const QJsonObject& p_params = QJsonObject());
    QJsonObject waitForEvent(const QString& p_method);

    QSize m_window;
    QTemporaryDir m_profile;
    QProcess m_process;
    std::unique_ptr<QWebSocket> m_socket;
    QList<QJsonObject> m_messages;
    int m_nextId = 1;
    QString m_error;
};
