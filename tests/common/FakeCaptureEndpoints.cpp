/*
 * Keeps capture endpoints in memory behind one std::mutex and answers the CaptureEndpoints queries
 * from them. It also counts and records the reads, volume sets and tool runs a test checks later.
 * Construction installs the object as the instance and keeps the one it replaced, which the
 * destructor restores. Streams from openCapture are tracked by QPointer, so removeEndpoint can end
 * the live ones while deleted ones drop out. Descriptions and formats are kept in a separate table
 * keyed by id.
 */
#include "FakeCaptureEndpoints.h"

#include <mutex>

// setInstance returns the instance being replaced. The previous instance is restored only if fakes
// are destroyed in the reverse order of their construction.
FakeCaptureEndpoints::FakeCaptureEndpoints() : m_previous(CaptureEndpoints::setInstance(this)) {}

FakeCaptureEndpoints::~FakeCaptureEndpoints()
{
    CaptureEndpoints::setInstance(m_previous);
}

CaptureFormat FakeCaptureEndpoints::defaultFormat()
{
    return {48000, 16, CaptureFormat::SampleType::SignedInt, 1};
}

// Replacing keeps the endpoint's place in the list; its details are overwritten either way.
void FakeCaptureEndpoints::addEndpoint(const FakeEndpoint& p_endpoint, const QString& p_description,
                                       const CaptureFormat& p_format)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (FakeEndpoint* existing = find(p_endpoint.id))
        *existing = p_endpoint;
    else
        m_endpoints.append(p_endpoint);
    m_details.insert(p_endpoint.id, {p_description, p_format});
}

// Walks backwards so that removeAt does not skip the element after a removed one. Streams are
// ended after the lock is released, because openedCaptures takes the same mutex.
void FakeCaptureEndpoints::removeEndpoint(const QString& p_id)
{
    QList<FakeCaptureStream*> ending;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (int i = m_endpoints.size() - 1; i >= 0; --i) {
            if (m_endpoints.at(i).id == p_id)
                m_endpoints.removeAt(i);
        }
    }
    for (FakeCaptureStream* stream : openedCaptures(p_id))
        stream->end(QStringLiteral("the endpoint %1 was removed").arg(p_id));
}

void FakeCaptureEndpoints::setCaptures(bool p_captures)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_captures = p_captures;
}

// Turning listing on also turns captures on; turning it off leaves captures as they were.
void FakeCaptureEndpoints::setListsCaptureDevices(bool p_lists)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_listsDevices = p_lists;
    if (p_lists)
        m_captures = true;
}

bool FakeCaptureEndpoints::listsCaptureDevices() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_listsDevices;
}

int FakeCaptureEndpoints::listings() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_listings;
}

// Skips the null QPointers of deleted streams; m_streams itself never shrinks.
QList<FakeCaptureStream*> FakeCaptureEndpoints::openedCaptures(const QString& p_id) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    QList<FakeCaptureStream*> streams;
    for (const QPointer<FakeCaptureStream>& stream : m_streams) {
        if (stream && stream->id() == p_id)
            streams.append(stream);
    }
    return streams;
}

// Returns null while captures are off. A stream for an id not listed at this moment fails once
// started, and the requested format is ignored. The caller owns the stream; only a QPointer is
// kept here.
std::unique_ptr<CaptureStream> FakeCaptureEndpoints::openCapture(const QString& p_id, const CaptureFormat&)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_captures)
        return nullptr;
    auto stream = std::make_unique<FakeCaptureStream>(p_id, find(p_id) == nullptr);
    m_streams.append(stream.get());
    return stream;
}

// Details and opened streams are left alone, and unlike removeEndpoint no stream is ended.
void FakeCaptureEndpoints::removeAllEndpoints()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_endpoints.clear();
    m_defaultId.clear();
}

// Unknown ids are ignored. Unlike setVolumeDb, the change is not recorded in volumeSets.
void FakeCaptureEndpoints::setSystemVolume(const QString& p_id, double p_levelDb, double p_scalar)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (FakeEndpoint* endpoint = find(p_id)) {
        endpoint->levelDb = p_levelDb;
        endpoint->scalar = p_scalar;
    }
}

void FakeCaptureEndpoints::setRange(const VolumeRange& p_range)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_range = p_range;
}

void FakeCaptureEndpoints::setOsVersion(std::optional<OsVersion> p_version)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_osVersion = p_version;
}

void FakeCaptureEndpoints::setDefaultEndpoint(const QString& p_id)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_defaultId = p_id;
}

QString FakeCaptureEndpoints::defaultEndpointId()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_defaultId;
}

int FakeCaptureEndpoints::volumeReads() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_volumeReads;
}

QList<QPair<QString, double>> FakeCaptureEndpoints::volumeSets() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_volumeSets;
}

QList<FakeCaptureEndpoints::ToolRun> FakeCaptureEndpoints::toolRuns() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_toolRuns;
}

// The caller must hold m_mutex. The pointer stays valid only until m_endpoints changes.
FakeCaptureEndpoints::FakeEndpoint* FakeCaptureEndpoints::find(const QString& p_id)
{
    for (FakeEndpoint& endpoint : m_endpoints) {
        if (endpoint.id == p_id)
            return &endpoint;
    }
    return nullptr;
}

// Counts each call, even when the list is empty. Endpoints come in the order they were first
// added.
QVector<CaptureEndpoints::Endpoint> FakeCaptureEndpoints::activeEndpoints()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    ++m_listings;
    QVector<Endpoint> result;
    for (const FakeEndpoint& endpoint : qAsConst(m_endpoints)) {
        const Details details = m_details.value(endpoint.id);
        result.append({endpoint.id, endpoint.name, details.description, details.format});
    }
    return result;
}

// nullopt both for an unknown id and for an endpoint without an effects switch.
std::optional<int> FakeCaptureEndpoints::systemEffectsValue(const QString& p_id)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    const FakeEndpoint* endpoint = find(p_id);
    return endpoint ? endpoint->effectsValue : std::nullopt;
}

// Counts the read even for an unknown id.
std::optional<CaptureEndpoints::Volume> FakeCaptureEndpoints::volume(const QString& p_id)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    ++m_volumeReads;
    const FakeEndpoint* endpoint = find(p_id);
    if (!endpoint)
        return std::nullopt;
    return Volume{endpoint->levelDb, endpoint->scalar};
}

// All known endpoints share one range.
std::optional<CaptureEndpoints::VolumeRange> FakeCaptureEndpoints::volumeRange(const QString& p_id)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (!find(p_id))
        return std::nullopt;
    return m_range;
}

// Unknown ids return false and are not recorded.
bool FakeCaptureEndpoints::setVolumeDb(const QString& p_id, double p_levelDb)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    FakeEndpoint* endpoint = find(p_id);
    if (!endpoint)
        return false;
    m_volumeSets.append({p_id, p_levelDb});
    // The scalar follows from the level. With the default range of -10 to 30 dB, 10 dB gives (10 +
    // 10) / 40 = 0.5. The ends of the range must differ.
    endpoint->levelDb = p_levelDb;
    // A linear control between the ends of the range.
    endpoint->scalar = (p_levelDb - m_range.minimumDb) / (m_range.maximumDb - m_range.minimumDb);
    return true;
}

std::optional<CaptureEndpoints::OsVersion> FakeCaptureEndpoints::osVersion()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_osVersion;
}

// Only records the program and its arguments; nothing is run.
void FakeCaptureEndpoints::runCompanionTool(const QString& p_program, const QStringList& p_arguments)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_toolRuns.append({p_program, p_arguments});
}
