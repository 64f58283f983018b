#pragma once

#include "InstanceChannel.h"

#include <QLockFile>
#include <QString>
#include <memory>

class QLocalServer;
class QLocalSocket;

// The channel over a lock file and a local socket, both in the user's runtime folder (on Linux
// $XDG_RUNTIME_DIR, private to the user), so that each user runs one instance of their own.
//   <runtime>/<key>.lock     held by the running instance; a lock left by a killed instance is
//                            recognised as stale (its process is gone) and taken over
//   <runtime>/<key>.socket   where the running instance listens (on Windows a named pipe whose
//                            name is made from the key and the runtime folder)
// A message travels as a 4-byte big-endian length and that many bytes of UTF-8; the receiver
// answers with one byte once it has the whole text. Texts longer than maxMessageBytes are refused.
class LocalInstanceChannel : public InstanceChannel
{
    Q_OBJECT

public:
    static constexpr int maxMessageBytes = 64 * 1024;

    // p_folder: where the lock and the socket live; empty for the user's runtime folder.
    explicit LocalInstanceChannel(const QString& p_key, const QString& p_folder = QString());
    ~LocalInstanceChannel() override;

    bool isRunning() override;
    bool sendMessage(const QString& p_message, int p_timeoutMs) override;

    QString lockFilePath() const;
    QString serverName() const;

private:
    void listen();
    void onNewConnection();
    void readMessage(QLocalSocket* p_socket);

    QString m_key;
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    bool m_decided = false;
    bool m_running = false;
};
