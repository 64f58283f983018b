#pragma once

#include "BrowserGateway.h"

#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <memory>

class QTemporaryDir;

// The gateway on Linux: websockify (Debian package websockify) serves a folder of web pages on
// the remote-mode port and carries the browsers' WebSocket connections to the VNC server; the
// pages are noVNC's (Debian package novnc). The folder served is a temporary one holding an
// index.html that opens noVNC's client, connected at once and scaled to the browser's window,
// beside links to noVNC's own files: http://<host>:<port>/ shows the interface.
// Qt's VNC server sends its 32-bit pixels as they are, whatever pixel format the client asked
// for, and noVNC takes them for another order: it would show red and blue swapped. The folder's
// copy of noVNC's page (vnc.html) swaps them back with a colour filter on the picture.
// websockify runs in a process group of its own, which stop() ends as a whole; it is killed
// when this program ends in any other way (PR_SET_PDEATHSIG).
class WebsockifyGateway : public BrowserGateway
{
    Q_OBJECT

public:
    // How long websockify may take to listen before the start counts as failed.
    static constexpr int startTimeoutMs = 30000;
    // Lines of websockify's output kept for the report of its end.
    static constexpr int keptOutputLines = 8;

    // p_program: the websockify executable, p_clientFolder: noVNC's folder (holding vnc.html);
    // empty ones are looked for on this system.
    explicit WebsockifyGateway(const QString& p_program = QString(),
                               const QString& p_clientFolder = QString());
    ~WebsockifyGateway() override;

    QString missing() const override;
    void start(int p_webPort, int p_vncPort) override;
    void stop() override;
    bool isServing() const override;

    // The page the browsers open first: it goes on to noVNC's client with its options.
    static QByteArray indexPage(const QString& p_title);
    // noVNC's page p_original with the filter that swaps red and blue on the picture; unchanged
    // when it is not a page of the expected shape.
    static QByteArray clientPage(const QByteArray& p_original);
    // The folder the browsers are served: index.html and links to noVNC's files.
    QString webFolder() const;
    // The process id of websockify while it runs, else 0.
    qint64 processId() const;

private:
    void fail(const QString& p_reason);
    bool prepareWebFolder(QString* p_error);
    void onOutput();
    void onFinished(int p_exitCode, QProcess::ExitStatus p_status);
    void onErrorOccurred(QProcess::ProcessError p_error);
    void onProbe();
    QString lastOutput() const;

    QString m_program;
    QString m_clientFolder;
    std::unique_ptr<QTemporaryDir> m_webFolder;
    std::unique_ptr<QProcess> m_process;
    QTimer m_probe;
    int m_webPort = 0;
    int m_probes = 0;
    bool m_serving = false;
    QStringList m_output;
};
