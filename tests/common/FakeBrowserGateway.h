#pragma once

#include "remotedisplay/BrowserGateway.h"

#include <QString>

// A browser gateway that runs nothing: it records what it was asked and answers as the test
// sets it up. Install with FakeBrowserGateway::install(); the gateways create() makes then are
// fakes, reachable through last(). uninstall() restores the system's gateway.
class FakeBrowserGateway : public BrowserGateway
{
    Q_OBJECT

public:
    FakeBrowserGateway();
    ~FakeBrowserGateway() override;

    QString missing() const override { return lacking; }
    void start(int p_webPort, const QString& p_vncSocket) override;
    void stop() override;
    bool isServing() const override { return servingNow; }

    // Ends the gateway as if it had stopped by itself.
    void end(const QString& p_reason);

    static void install();
    static void uninstall();
    // The gateway create() made last, while it exists.
    static FakeBrowserGateway* last();

    // Set up by the test: what missing() answers, whether start() serves or fails.
    QString lacking;
    QString startFailure;
    // Seen by the test.
    int webPort = 0;
    QString vncSocket;
    int starts = 0;
    int stops = 0;
    bool servingNow = false;
};
