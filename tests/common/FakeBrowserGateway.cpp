/*
 * Records each start and stop in public fields and answers start() with failed or serving, as the
 * test set it up. The constructor and destructor keep a file-level pointer to the newest live
 * instance, which last() returns.
 */
#include "FakeBrowserGateway.h"

namespace {
FakeBrowserGateway* s_last = nullptr;
} // namespace

FakeBrowserGateway::FakeBrowserGateway()
{
    s_last = this;
}

FakeBrowserGateway::~FakeBrowserGateway()
{
    if (s_last == this)
        s_last = nullptr;
}

// The port and socket are recorded even when start fails. lacking is checked before startFailure,
// so the missing text wins when both are set.
void FakeBrowserGateway::start(int p_webPort, const QString& p_vncSocket)
{
    ++starts;
    webPort = p_webPort;
    vncSocket = p_vncSocket;
    if (!lacking.isEmpty()) {
        emit failed(lacking);
        return;
    }
    if (!startFailure.isEmpty()) {
        emit failed(startFailure);
        return;
    }
    servingNow = true;
    emit serving();
}

void FakeBrowserGateway::stop()
{
    ++stops;
    servingNow = false;
}

// Unlike stop(), this is not counted in stops.
void FakeBrowserGateway::end(const QString& p_reason)
{
    servingNow = false;
    emit failed(p_reason);
}

void FakeBrowserGateway::install()
{
    BrowserGateway::setFactory([] { return std::make_unique<FakeBrowserGateway>(); });
}

void FakeBrowserGateway::uninstall()
{
    BrowserGateway::setFactory({});
}

FakeBrowserGateway* FakeBrowserGateway::last()
{
    return s_last;
}
