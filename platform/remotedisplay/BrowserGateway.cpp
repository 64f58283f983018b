/*
 * Makes gateways through a factory that tests can replace, falling back to the websockify one.
 * Answers port questions by trying to listen: the probe server closes when the function returns,
 * so each answer holds only for that moment.
 */
#include "BrowserGateway.h"

#include "WebsockifyGateway.h"

#include <QDir>
#include <QTcpServer>

namespace {
BrowserGateway::Factory& replacement()
{
    // A function-local static exists on first use, also before the application object, and stays
    // empty until setFactory() fills it.
    static BrowserGateway::Factory factory;
    return factory;
}
} // namespace

BrowserGateway::BrowserGateway(QObject* p_parent) : QObject(p_parent) {}

BrowserGateway::~BrowserGateway() = default;

std::unique_ptr<BrowserGateway> BrowserGateway::create()
{
    if (replacement())
        return replacement()();
    return std::make_unique<WebsockifyGateway>();
}

void BrowserGateway::setFactory(Factory p_factory)
{
    replacement() = std::move(p_factory);
}

bool BrowserGateway::portFree(int p_port)
{
    if (p_port <= 0 || p_port > 65535)
        return false;
    // Both servers listen on every interface: a listener on any of them takes the port.
    QTcpServer probe;
    // Another server may take the port right after the probe closes it.
    return probe.listen(QHostAddress::Any, static_cast<quint16>(p_port));
}

int BrowserGateway::freePort()
{
    QTcpServer probe;
    // Port 0 lets the system choose; serverPort() reads back which port it chose.
    if (!probe.listen(QHostAddress::Any, 0))
        return 0;
    return probe.serverPort();
}

int BrowserGateway::removeLeftovers()
{
    return WebsockifyGateway::removeLeftovers(QDir::tempPath());
}
