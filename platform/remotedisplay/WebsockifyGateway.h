#pragma once

#include "BrowserGateway.h"
#include "LineBudget.h"
#include "OwnedTemporaryFolder.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <memory>

// The gateway on Linux: websockify (Debian package websockify) serves a folder of web pages on
// the remote-mode port and carries the browsers' WebSocket connections to the VNC server's Unix
// socket (--unix-target), so that the gateway's port is the only one open to the network; the
// pages are noVNC's (Debian package novnc). http://<host>:<port>/ shows the interface.
// The folder served is a temporary one holding only what the page loads: an index.html that opens
// noVNC's client, connected at once and scaled to the browser's window, the client's page and
// links to the scripts, styles, pictures, sounds and translations it loads. noVNC's other pages
// and tools are not served, nor are folders listed.
// A WebSocket is let through only from that page (its Origin is the address the browser asked for,
// the Host header): a page of another site, opened in any browser of the network, cannot drive the
// interface. Clients without an Origin (not browsers) are refused too. The rules are a module of
// ours that websockify loads (velmira_gate.py).
// websockify runs in a process group of its own, which stop() ends as a whole; it is killed
// when this program ends in any other way (PR_SET_PDEATHSIG). The temporary folder records its
// owner (OwnedTemporaryFolder): what a killed owner left is removed by removeLeftovers().
// websockify writes a line per connection; the log takes at most a few of them in a while
// (LineBudget), each cut to a bounded length, and says how many it did not take when the while
// ends.
class WebsockifyGateway : public BrowserGateway
{
    Q_OBJECT

public:
    // How long websockify may take to listen before the start counts as failed.
    static constexpr int startTimeoutMs = 30000;
    // Lines of websockify's output kept for the report of its end.
    static constexpr int keptOutputLines = 8;
    // websockify's lines in the log: at most this many every ten minutes.
    static constexpr int logLines = 20;
    static constexpr int logWindowMs = 10 * 60 * 1000;
    // A line of websockify's longer than this is cut (a request line may be 64 KiB long).
    static constexpr int loggedLineLength = 300;

    // p_program: the websockify executable, p_clientFolder: noVNC's folder (holding vnc.html);
    // empty ones are looked for on this system. p_logBudget: how many of websockify's lines reach
    // the log.
    explicit WebsockifyGateway(const QString& p_program = QString(),
                               const QString& p_clientFolder = QString(),
                               const LineBudget& p_logBudget = LineBudget(logLines, logWindowMs));
    ~WebsockifyGateway() override;

    QString missing() const override;
    void start(int p_webPort, const QString& p_vncSocket) override;
    void stop() override;
    bool isServing() const override;

    // The page the browsers open first: it goes on to noVNC's client with its options.
    static QByteArray indexPage(const QString& p_title);
    // The files of noVNC's folder p_clientFolder that its page loads, relative to it, beside the
    // page itself (vnc.html).
    static QStringList clientFiles(const QString& p_clientFolder);
    // Removes the gateway folders in p_temporaryFolder that belong to this user and whose owner
    // has ended without removing it (killed); a folder whose owner runs stays, and so do those of
    // other users and anything that is not a folder. Returns how many were removed.
    static int removeLeftovers(const QString& p_temporaryFolder);
    // "<application name in lower case>-browser-": the beginning of the gateway folders' names.
    static QString folderPrefix();

    // p_line cut to loggedLineLength characters, saying how many more it had.
    static QString cutLine(const QString& p_line);

    // The folder the browsers are served: index.html, vnc.html and links to noVNC's files.
    QString webFolder() const;
    // The process id of websockify while it runs, else 0.
    qint64 processId() const;

private:
    void fail(const QString& p_reason);
    bool prepareFolder(QString* p_error);
    void onOutput();
    void logLine(const QString& p_line);
    void logRefusedLines(int p_refused);
    void scheduleLogWindowEnd();
    void onLogWindowEnd();
    void onFinished(int p_exitCode, QProcess::ExitStatus p_status);
    void onErrorOccurred(QProcess::ProcessError p_error);
    void onProbe();
    QString lastOutput() const;

    QString m_program;
    QString m_clientFolder;
    OwnedTemporaryFolder m_folder;
    std::unique_ptr<QProcess> m_process;
    QTimer m_probe;
    int m_webPort = 0;
    int m_probes = 0;
    bool m_serving = false;
    QStringList m_output;
    LineBudget m_logBudget;
    QElapsedTimer m_clock;
    QTimer m_logSummary;
};
