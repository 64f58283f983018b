#include "LocalInstanceChannel.h"

#include "PrivateFolder.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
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
    : m_key(p_key), m_folder(p_folder.isEmpty() ? PrivateFolder::forUser(p_key) : p_folder)
{
}

LocalInstanceChannel::~LocalInstanceChannel()
{
    // The server closes (and removes its socket file) before the lock is released.
    delete m_server;
    m_server = nullptr;
}

QString LocalInstanceChannel::folder() const
{
    return m_folder;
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

InstanceChannel::Claim LocalInstanceChannel::claim()
{
    if (m_decided)
        return m_claim;
    m_decided = true;
    // Checked at every start: a folder that another user could change could hold a lock or a
    // socket of theirs. Its parent (the settings' folder) is the user's own and may not exist yet
    // at the first start.
    QDir().mkpath(QFileInfo(m_folder).absolutePath());
    m_problem = PrivateFolder::make(m_folder);
    if (!m_problem.isEmpty())
        return m_claim = Claim::Unsafe;
    m_lock = std::make_unique<QLockFile>(lockFilePath());
    // Held for the whole run, however long: only a lock whose process is gone is stale.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return m_claim = Claim::Holder;
    if (m_lock->error() == QLockFile::LockFailedError)
        return m_claim = Claim::Taken;
    // Not even the user's own folder takes the lock: no start can know whether another runs.
    m_problem = QStringLiteral("cannot create the lock file %1").arg(lockFilePath());
    m_lock.reset();
    return m_claim = Claim::Unsafe;
}

QString LocalInstanceChannel::problem() const
{
    return m_problem;
}

bool LocalInstanceChannel::listen()
{
    if (claim() != Claim::Holder)
        return false;
    if (m_server)
        return m_server->isListening();
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // The lock is ours, so a socket file left behind belongs to a killed instance.
    QLocalServer::removeServer(serverName());
    if (!m_server->listen(serverName())) {
        qWarning() << "Single instance: cannot listen on" << serverName() << ":" << m_server->errorString();
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &LocalInstanceChannel::onNewConnection);
    return true;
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
    // Only to the instance that holds the lock in the private folder: never to a socket of a
    // folder that failed the checks.
    if (claim() != Claim::Taken)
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
