#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// Remote mode shows the interface in a web browser. Where it runs on a display with a VNC server
// (XvncDisplay), a gateway does the browser's part: a web server on the remote-mode port hands
// browsers a VNC client page and carries the page's connection to the VNC server's Unix socket. The gateway
// is a program of its own, started and stopped by this one; nothing of it outlives this program, even one
// that crashes.
// Used on the GUI thread only; missing(), portFree() and freePort() also before the application
// object exists, removeLeftovers() once it exists (the folders are named after the application).
class BrowserGateway : public QObject
{
    Q_OBJECT

public:
    using Factory = std::function<std::unique_ptr<BrowserGateway>()>;

    // This system's gateway, unless a test installed another factory.
    static std::unique_ptr<BrowserGateway> create();
    // Replaces the gateways create() makes (tests install a fake); an empty factory restores the
    // system's own.
    static void setFactory(Factory p_factory);

    // Whether a server could listen on TCP port p_port of every interface now (false for 0 and
    // for ports out of range).
    static bool portFree(int p_port);
    // A port that no server listens on now, chosen by the system; 0 when none could be had.
    static int freePort();
    // Removes what gateways of this user left in the temporary folder when their program was
    // killed; what a running gateway uses stays. Returns how many folders went.
    static int removeLeftovers();

    ~BrowserGateway() override;

    // What this system lacks to serve browsers, in words for the log ("websockify is not
    // installed"); empty when nothing is missing.
    virtual QString missing() const = 0;

    // Starts serving the page on p_webPort, for the VNC server on the Unix socket p_vncSocket.
    // serving() follows once browsers can connect, failed() when the gateway could not start.
    virtual void start(int p_webPort, const QString& p_vncSocket) = 0;
    // Stops the gateway and waits until nothing of it runs any more. failed() is not emitted.
    virtual void stop() = 0;
    // Between serving() and stop() or failed().
    virtual bool isServing() const = 0;

signals:
    void serving();
    // The gateway could not start, or it ended by itself: why, in words for the log.
    void failed(const QString& p_reason);

protected:
    explicit BrowserGateway(QObject* p_parent = nullptr);
};
