#pragma once

#include "InstanceChannel.h"

#include <QLockFile>
#include <QString>
#include <memory>

class QLocalServer;
class QLocalSocket;

// The channel over a lock file and a local socket, both in a folder private to the user, so that
// each user runs one instance of their own. The folder is <user's data folder>/<key>/instance
// (PrivateFolder.h), beside the settings: one place whatever the start's runtime or temporary
// folder (XDG_RUNTIME_DIR differs between sessions, TMPDIR between shells, and a folder in /tmp can
// be created first by another user), created with mode 0700 and checked for its owner and mode
// before every use; a folder that fails the check is not used and the claim is Unsafe.
//   <folder>/<key>.lock     held by the running instance; a lock left by a killed instance is
//                           recognised as stale (its process is gone) and taken over
//   <folder>/<key>.socket   where the running instance listens (on Windows a named pipe whose
//                           name is made from the key and the folder)
// A message travels as a 4-byte big-endian length and that many bytes of UTF-8; the receiver
// answers with one byte once it has the whole text. Texts longer than maxMessageBytes are refused.
class LocalInstanceChannel : public InstanceChannel
{
    Q_OBJECT

public:
    static constexpr int maxMessageBytes = 64 * 1024;

    // p_folder: where the lock and the socket live; empty for the user's own folder. It is made
    // when missing (its parent must exist) and must pass the same checks.
    explicit LocalInstanceChannel(const QString& p_key, const QString& p_folder = QString());
    ~LocalInstanceChannel() override;

    Claim claim() override;
    QString problem() const override;
    bool listen() override;
    bool sendMessage(const QString& p_message, int p_timeoutMs) override;

    QString folder() const;
    QString lockFilePath() const;
    QString serverName() const;

private:
    void onNewConnection();
    void readMessage(QLocalSocket* p_socket);

    QString m_key;
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    bool m_decided = false;
    Claim m_claim = Claim::Unsafe;
    QString m_problem;
};
