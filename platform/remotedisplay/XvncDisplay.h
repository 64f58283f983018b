#pragma once

#include "OwnedTemporaryFolder.h"

#include <QString>
#include <QtGlobal>

// The screen remote mode serves: an X display of its own with a VNC server, TigerVNC's Xvnc
// (Debian package tigervnc-standalone-server). The program's window is shown on it through Qt's
// xcb platform, as on a desktop. Nothing of it listens on the network: the VNC server listens on
// a Unix socket only (mode 0600, in a private folder, mode 0700), which the browser gateway carries
// the page's connection to; the X server has no TCP port, and its own Unix socket asks for a cookie
// that only this program knows (an authority file in the same folder). The browser gateway is
// thereby the only way to the interface from another computer.
// Started before the application object exists (Qt connects to the display as it is created);
// stopped after it has gone. Xvnc is killed when this program ends in any other way
// (PR_SET_PDEATHSIG). The private folder records its owner like the gateway's folders
// (OwnedTemporaryFolder), under the same name, so that what a killed program left is removed at a
// next start.
class XvncDisplay
{
public:
    // How long Xvnc may take to accept connections.
    static constexpr int startTimeoutMs = 20000;
    static constexpr int stopTimeoutMs = 5000;

    // p_program: the Xvnc executable; empty: looked for on this system.
    explicit XvncDisplay(const QString& p_program = QString());
    ~XvncDisplay();
    XvncDisplay(const XvncDisplay&) = delete;
    XvncDisplay& operator=(const XvncDisplay&) = delete;

    // What this system lacks, in words for the log; empty when nothing is missing.
    QString missing() const;

    // Starts Xvnc with a screen of p_width x p_height named p_name (what VNC clients show, the
    // browser page's title among them), its folder named p_folderPrefix followed by random
    // characters in the temporary folder, and waits until it accepts connections. False, with the
    // reason in p_error, when it could not start.
    bool start(int p_width, int p_height, const QString& p_name, const QString& p_folderPrefix,
               QString* p_error);
    // Ends Xvnc and removes its folder.
    void stop();

    // ":N" while it runs.
    QString displayName() const;
    // The file of the display's cookie (XAUTHORITY), while it runs.
    QString authorityFile() const;
    // The VNC server's Unix socket, while it runs.
    QString vncSocket() const;
    // The process id of Xvnc while it runs, else 0.
    qint64 processId() const;
    // How Xvnc ended by itself ("killed by signal 9"), waiting up to p_waitMs for it to end; empty
    // while it runs and when none was started. Once it has ended, the display counts as stopped
    // (stop() still removes its folder).
    QString ending(int p_waitMs);

private:
    bool prepareFolder(const QString& p_folderPrefix, QString* p_error);
    QString lastOutput() const;

    QString m_program;
    OwnedTemporaryFolder m_folder;
    qint64 m_pid = 0;
    int m_display = -1;
};
