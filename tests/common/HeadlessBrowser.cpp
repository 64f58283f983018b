/*
 * Drives a headless Chromium through its DevTools protocol. start launches it with a private
 * profile, reads the browser's WebSocket address from its error output, asks /json/list for the
 * page target and connects a QWebSocket to that page. Every incoming message is parsed and queued
 * in m_messages: command sends a request with a fresh id and waits for the message carrying that
 * id, while waitForEvent takes the first queued message with a given method. open, screenshot and
 * evaluate are built on command, and close, also called by the destructor, drops the socket and
 * ends the process.
 */
#include "HeadlessBrowser.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>
#include <QWebSocket>

namespace {
// Runs the event loop until p_done answers true or the deadline passes.
template <typename Done> bool waitUntil(Done p_done, int p_timeoutMs)
{
    // Polls rather than blocks: each round spins a nested event loop for 20 ms so that socket,
    // process and network signals get delivered, then checks again; a 30000 ms timeout allows
    // about 1500 rounds.
    QDeadlineTimer deadline(p_timeoutMs);
    while (!p_done()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}
} // namespace

HeadlessBrowser::HeadlessBrowser(const QSize& p_window) : m_window(p_window) {}

HeadlessBrowser::~HeadlessBrowser()
{
    close();
}

bool HeadlessBrowser::start()
{
    if (!m_profile.isValid()) {
        m_error = "no profile folder";
        return false;
    }
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // --remote-debugging-port=0 lets Chromium choose a free port, which is why its address has to
    // be read from its output below.
    m_process.start(
        "chromium",
        {"--headless", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", "--no-first-run",
         "--mute-audio", "--remote-debugging-port=0", "--user-data-dir=" + m_profile.path(),
         QStringLiteral("--window-size=%1,%2").arg(m_window.width()).arg(m_window.height()), "about:blank"});
    if (!m_process.waitForStarted()) {
        m_error = "chromium could not be started: " + m_process.errorString();
        return false;
    }
    // "DevTools listening on ws://127.0.0.1:PORT/devtools/browser/ID" on its error output.
    const QRegularExpression listening("DevTools listening on (ws://[^\\s]+)");
    QByteArray output;
    QString browserUrl;
    // Error output is collected across rounds because the line may arrive in pieces; the wait also
    // ends when the process exits.
    waitUntil(
        [&] {
            output += m_process.readAllStandardError();
            const QRegularExpressionMatch match = listening.match(QString::fromLocal8Bit(output));
            if (match.hasMatch())
                browserUrl = match.captured(1);
            return !browserUrl.isEmpty() || m_process.state() == QProcess::NotRunning;
        },
        timeoutMs);
    if (browserUrl.isEmpty()) {
        m_error = "chromium did not open its DevTools port: " + QString::fromLocal8Bit(output.right(2000));
        return false;
    }
    // The page's own connection, from the list of targets.
    QUrl listUrl(browserUrl);
    listUrl.setScheme("http");
    listUrl.setPath("/json/list");
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(listUrl));
    waitUntil([reply] { return reply->isFinished(); }, timeoutMs);
    // An unfinished or unparsable reply gives an empty array, so start then fails with "chromium
    // has no page".
    const QJsonArray targets = QJsonDocument::fromJson(reply->readAll()).array();
    delete reply;
    QString pageUrl;
    // With several page targets, the last one listed is used.
    for (const QJsonValue& target : targets) {
        if (target["type"].toString() == "page")
            pageUrl = target["webSocketDebuggerUrl"].toString();
    }
    if (pageUrl.isEmpty()) {
        m_error = "chromium has no page";
        return false;
    }
    m_socket = std::make_unique<QWebSocket>();
    // Messages are only queued here; command and waitForEvent pick theirs out, so events arriving
    // while a command waits are kept.
    connect(m_socket.get(), &QWebSocket::textMessageReceived, this, [this](const QString& p_message) {
        m_messages << QJsonDocument::fromJson(p_message.toUtf8()).object();
    });
    m_socket->open(QUrl(pageUrl));
    if (!waitUntil([this] { return m_socket->state() == QAbstractSocket::ConnectedState; }, timeoutMs)) {
        m_error = "no connection to chromium's page: " + m_socket->errorString();
        return false;
    }
    // Page.enable makes Chromium send Page events, which open waits for.
    return !command("Page.enable").isEmpty();
}

QJsonObject HeadlessBrowser::command(const QString& p_method, const QJsonObject& p_params)
{
    if (!m_socket)
        return {};
    // Ids rise from 1, so each answer matches one request.
    const int id = m_nextId++;
    m_socket->sendTextMessage(
        QString::fromUtf8(QJsonDocument(QJsonObject{{"id", id}, {"method", p_method}, {"params", p_params}})
                              .toJson(QJsonDocument::Compact)));
    QJsonObject answer;
    waitUntil(
        [&] {
            for (int i = 0; i < m_messages.size(); ++i) {
                if (m_messages[i]["id"].toInt() == id) {
                    answer = m_messages.takeAt(i);
                    return true;
                }
            }
            // Stops waiting once the socket drops; the answer then stays empty, has no "result"
            // and counts as a failure.
            return m_socket->state() != QAbstractSocket::ConnectedState;
        },
        timeoutMs);
    if (answer.contains("error") || !answer.contains("result")) {
        m_error =
            p_method + " failed: " + QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact));
        return {};
    }
    // An empty result still counts as an answer.
    QJsonObject result = answer["result"].toObject();
    // Callers treat an empty object as failure, so the marker keeps a real empty result apart:
    // Page.enable's {} becomes {"_answered":true}.
    result.insert("_answered", true);
    return result;
}

QJsonObject HeadlessBrowser::waitForEvent(const QString& p_method)
{
    QJsonObject event;
    waitUntil(
        [&] {
            for (int i = 0; i < m_messages.size(); ++i) {
                if (m_messages[i]["method"].toString() == p_method) {
                    event = m_messages.takeAt(i);
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return event;
}

bool HeadlessBrowser::open(const QUrl& p_url)
{
    // Clears older messages so that a load event of an earlier page cannot be taken for this one.
    m_messages.clear();
    const QJsonObject navigated = command("Page.navigate", {{"url", p_url.toString()}});
    if (navigated.isEmpty())
        return false;
    if (navigated.contains("errorText")) {
        m_error = "cannot open " + p_url.toString() + ": " + navigated["errorText"].toString();
        return false;
    }
    // waitForEvent returns an empty object when the event did not come before the timeout.
    if (waitForEvent("Page.loadEventFired").isEmpty()) {
        m_error = p_url.toString() + " did not load";
        return false;
    }
    return true;
}

QImage HeadlessBrowser::screenshot()
{
    const QJsonObject shot = command("Page.captureScreenshot", {{"format", "png"}});
    if (shot.isEmpty())
        return {};
    // The screenshot comes as base64 text in "data", decoded to PNG bytes and then to an image.
    return QImage::fromData(QByteArray::fromBase64(shot["data"].toString().toLatin1()), "PNG");
}

QString HeadlessBrowser::evaluate(const QString& p_expression)
{
    const QJsonObject evaluated =
        command("Runtime.evaluate", {{"expression", p_expression}, {"returnByValue", true}});
    if (evaluated.isEmpty())
        return {};
    if (evaluated.contains("exceptionDetails")) {
        m_error = p_expression + " failed: " +
                  QString::fromUtf8(
                      QJsonDocument(evaluated["exceptionDetails"].toObject()).toJson(QJsonDocument::Compact));
        return {};
    }
    // returnByValue sends the value itself as JSON; toVariant().toString() turns numbers and
    // booleans into text, so 42 becomes "42".
    return evaluated["result"].toObject()["value"].toVariant().toString();
}

void HeadlessBrowser::close()
{
    if (m_socket) {
        m_socket->close();
        m_socket.reset();
    }
    if (m_process.state() != QProcess::NotRunning) {
        // terminate asks Chromium to end; if it has not ended after 10 s it is killed.
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
}
