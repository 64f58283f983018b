#include "CaptureEndpoints.h"

// Systems without an endpoint layer of their own: no endpoint is ever found, so devices keep no
// store group and their volume stays unknown.
namespace {

class NoCaptureEndpoints : public CaptureEndpoints
{
public:
    QVector<Endpoint> activeEndpoints() override { return {}; }
    std::optional<int> systemEffectsValue(const QString&) override { return std::nullopt; }
    std::optional<Volume> volume(const QString&) override { return std::nullopt; }
    std::optional<VolumeRange> volumeRange(const QString&) override { return std::nullopt; }
    bool setVolumeDb(const QString&, double) override { return false; }
    std::optional<OsVersion> osVersion() override { return std::nullopt; }
    void runCompanionTool(const QString&, const QStringList&) override {}
};

} // namespace

CaptureEndpoints* CaptureEndpoints::systemEndpoints()
{
    static NoCaptureEndpoints endpoints;
    return &endpoints;
}
