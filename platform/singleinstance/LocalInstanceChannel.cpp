#include "LocalInstanceChannel.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QtEndian>

namespace {
constexpr char acknowledgement = '\1';

QByteArray frame(const QString& p_message)
{
    const QByteArray text = p_message.toUtf8();
    QByteArray bytes(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(text.size()), bytes.data());
    return bytes + text;
}
} // namespace

LocalInstanceChannel::LocalInstanceChannel(const QString& p_key, const QString& p_folder)
    : m_key(p_key),
      m_folder(p_folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
                                  : p_folder)
{
}

LocalInstanceChannel::~LocalInstanceChannel()
{
    // The server closes (and removes its socket file) before the lock is released.
    delete m_server;
    m_server = nullptr;
}

QString LocalInstanceChannel::lockFilePath() const
{
    return m_folder + QLatin1Char('/') + m_key + QLatin1String(".lock");
}

QString LocalInstanceChannel::serverName() const
{
#ifdef Q_OS_WIN
    // Pipe names are machine-wide: the runtime folder (the user's own) makes it the user's.
    const QByteArray folder = QCryptographicHash::hash(m_folder.toUtf8(), QCryptographicHash::Sha1).toHex();
    return m_key + QLatin1Char('-') + QString::fromLatin1(folder.left(16));
#else
    return m_folder + QLatin1Char('/') + m_key + QLatin1String(".socket");
#endif
}

bool LocalInstanceChannel::isRunning()
{
    if (m_decided)
        return m_running;
    m_decided = true;
    QDir().mkpath(m_folder);
    m_lock = std::make_unique<QLockFile>(lockFilePath());
    // Held for the whole run, however long: only a lock whose process is gone is stale.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        listen();
        return m_running = false;
    }
    if (m_lock->error() == QLockFile::LockFailedError)
        return m_running = true;
    // The folder cannot be written: better one instance too many than a program that never starts.
    qWarning() << "Single instance: cannot create the lock file" << lockFilePath();
    return m_running = false;
}

void LocalInstanceChannel::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // The lock is ours, so a socket file left behind belongs to a killed instance.
    QLocalServer::removeServer(serverName());
    if (!m_server->listen(serverName())) {
        qWarning() << "Single instance: cannot listen on" << serverName() << ":" << m_server->errorString();
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, &LocalInstanceChannel::onNewConnection);
}

void LocalInstanceChannel::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readMessage(socket); });
        readMessage(socket);
    }
}

void LocalInstanceChannel::readMessage(QLocalSocket* p_socket)
{
    if (p_socket->bytesAvailable() < 4)
        return;
    QByteArray header = p_socket->peek(4);
    const quint32 length = qFromBigEndian<quint32>(header.constData());
    if (length > static_cast<quint32>(maxMessageBytes)) {
        p_socket->abort();
        return;
    }
    if (p_socket->bytesAvailable() < 4 + static_cast<qint64>(length))
        return;
    p_socket->skip(4);
    const QString message = QString::fromUtf8(p_socket->read(length));
    p_socket->write(&acknowledgement, 1);
    p_socket->flush();
    p_socket->disconnectFromServer();
    emit messageReceived(message);
}

bool LocalInstanceChannel::sendMessage(const QString& p_message, int p_timeoutMs)
{
    if (m_server)
        return false;
    const QByteArray bytes = frame(p_message);
    if (bytes.size() - 4 > maxMessageBytes)
        return false;
    QDeadlineTimer deadline(p_timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return false;
    socket.write(bytes);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            return false;
    }
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    char answer = 0;
    return socket.getChar(&answer) && answer == acknowledgement;
}
