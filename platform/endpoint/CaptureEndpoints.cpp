/*
 * Chooses the implementation in use. A replacement stored atomically by setInstance comes before
 * the system's own. The base class gives the defaults for layers that neither capture nor tell a
 * default endpoint.
 */
#include "CaptureEndpoints.h"

#include <atomic>

namespace {
std::atomic<CaptureEndpoints*> s_replacement{nullptr};
} // namespace

CaptureEndpoints::~CaptureEndpoints() = default;

bool CaptureEndpoints::listsCaptureDevices() const
{
    return false;
}

std::optional<QVector<CaptureEndpoints::Endpoint>> CaptureEndpoints::answeredEndpoints()
{
    return activeEndpoints();
}

QString CaptureEndpoints::defaultEndpointId()
{
    return QString();
}

std::unique_ptr<CaptureStream> CaptureEndpoints::openCapture(const QString&, const CaptureFormat&)
{
    return nullptr;
}

CaptureEndpoints* CaptureEndpoints::instance()
{
    if (CaptureEndpoints* replacement = s_replacement.load())
        return replacement;
    return systemEndpoints();
}

CaptureEndpoints* CaptureEndpoints::setInstance(CaptureEndpoints* p_endpoints)
{
    // exchange returns the previous replacement in the same step, so restoring it later puts back
    // exactly what was in use.
    return s_replacement.exchange(p_endpoints);
}
