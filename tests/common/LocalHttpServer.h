#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

// A small HTTP server on 127.0.0.1 for tests: answers GET requests from a table of paths and
// records the paths and requests asked for. Silent, it never answers; stalled, it sends the headers
// and half of the body and then nothing more, so the reply never ends. A reply may carry a
// Content-Encoding, or be endless (no length, the body sent again and again). Link Qt5::Network.
class LocalHttpServer : public QObject
{
public:
    struct Reply
    {
        Reply(int p_status = 200, const QByteArray& p_body = QByteArray(),
              const QByteArray& p_contentEncoding = QByteArray(), bool p_endless = false)
            : status(p_status), body(p_body), contentEncoding(p_contentEncoding), endless(p_endless)
        {
        }

        int status = 200;
        QByteArray body;
        QByteArray contentEncoding; // sent as Content-Encoding when not empty
        // No length and no end: the body is sent again and again (up to endlessLimit bytes, then
        // the connection stays open without a further byte).
        bool endless = false;
    };
    static constexpr qint64 endlessLimit = 64 * 1024 * 1024;

    LocalHttpServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
            }
        });
        if (!m_server.listen(QHostAddress::LocalHost))
            qFatal("the local HTTP server cannot listen: %s", qPrintable(m_server.errorString()));
    }

    QUrl url(const QString& p_path = QString()) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(p_path));
    }

    QMap<QString, Reply> replies; // by request path; other paths get 404 with an empty body
    bool silent = false;
    bool stalled = false;
    QStringList requested;
    QList<QByteArray> requestHeaders; // each request as received

private:
    void onReadyRead(QTcpSocket* p_socket)
    {
        QByteArray& request = m_pending[p_socket];
        request += p_socket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        requestHeaders.append(request);
        const QList<QByteArray> requestLine = request.left(request.indexOf("\r\n")).split(' ');
        const QString path = QString::fromLatin1(requestLine.value(1));
        requested.append(path);
        if (silent)
            return;
        const Reply reply = replies.value(path, Reply{404, QByteArray()});
        QByteArray head =
            "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\nContent-Type: text/plain\r\n";
        if (!reply.contentEncoding.isEmpty())
            head += "Content-Encoding: " + reply.contentEncoding + "\r\n";
        if (reply.endless) {
            p_socket->write(head + "Connection: close\r\n\r\n");
            sendAgain(p_socket, reply.body);
            connect(p_socket, &QTcpSocket::bytesWritten, this,
                    [this, p_socket, reply] { sendAgain(p_socket, reply.body); });
            return;
        }
        p_socket->write(head + "Content-Length: " + QByteArray::number(reply.body.size()) +
                        "\r\nConnection: close\r\n\r\n");
        if (stalled) {
            p_socket->write(reply.body.left(reply.body.size() / 2));
            return;
        }
        p_socket->write(reply.body);
        p_socket->disconnectFromHost();
    }

    void sendAgain(QTcpSocket* p_socket, const QByteArray& p_body)
    {
        while (p_socket->bytesToWrite() < 1024 * 1024 && m_sent[p_socket] < endlessLimit) {
            p_socket->write(p_body);
            m_sent[p_socket] += p_body.size();
        }
    }

    QTcpServer m_server;
    QMap<QTcpSocket*, QByteArray> m_pending;
    QMap<QTcpSocket*, qint64> m_sent;
};
