#pragma once

#include <QMap>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

// A small HTTP server on 127.0.0.1 for tests: answers GET requests from a table of paths and
// records the paths asked for. Silent, it never answers; stalled, it sends the headers and half of
// the body and then nothing more, so the reply never ends. Link Qt5::Network.
class LocalHttpServer : public QObject
{
public:
    struct Reply
    {
        int status = 200;
        QByteArray body;
    };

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

private:
    void onReadyRead(QTcpSocket* p_socket)
    {
        QByteArray& request = m_pending[p_socket];
        request += p_socket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        const QList<QByteArray> requestLine = request.left(request.indexOf("\r\n")).split(' ');
        const QString path = QString::fromLatin1(requestLine.value(1));
        requested.append(path);
        if (silent)
            return;
        const Reply reply = replies.value(path, Reply{404, QByteArray()});
        p_socket->write(
            "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\nContent-Type: text/plain\r\n" +
            "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n");
        if (stalled) {
            p_socket->write(reply.body.left(reply.body.size() / 2));
            return;
        }
        p_socket->write(reply.body);
        p_socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QMap<QTcpSocket*, QByteArray> m_pending;
};
