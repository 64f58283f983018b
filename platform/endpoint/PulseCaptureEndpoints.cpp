#include "PulseCaptureEndpoints.h"

#include "PulseCaptureStream.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDebug>
#include <QElapsedTimer>
#include <QProcess>

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cmath>
#include <mutex>

const double PulseCaptureEndpoints::minimumDb = -100.0;
const double PulseCaptureEndpoints::maximumDb = pa_sw_volume_to_dB(PA_VOLUME_UI_MAX);
const double PulseCaptureEndpoints::incrementDb = 0.01;

namespace {

// Time allowed for connecting and for all requests of one call together.
constexpr int callTimeoutMs = 5000;
// While the server stays away, how often the count of failed connections is logged.
constexpr qint64 outageReportMs = 60 * 60 * 1000;

// Failed connections in a row, process-wide. While the server is away the program asks it about
// once a second (the microphone's return, the look for a device): one line per failure would push
// the evening out of the log files within hours. The first failure is logged, then a count every
// hour and when the server answers again.
class ConnectionOutage
{
public:
    void failed(const QString& p_line)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_failures++ == 0) {
            m_since = QDateTime::currentDateTime();
            m_sinceReport.start();
            qDebug().noquote() << p_line;
        } else if (m_sinceReport.hasExpired(outageReportMs)) {
            m_sinceReport.start();
            qDebug().noquote() << QStringLiteral("PulseAudio connection failed %1 times since %2")
                                      .arg(m_failures)
                                      .arg(m_since.toString(Qt::ISODate));
        }
    }

    void connected()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_failures == 0)
            return;
        qDebug().noquote() << QStringLiteral("PulseAudio answers again, after %1 failed connections since %2")
                                  .arg(m_failures)
                                  .arg(m_since.toString(Qt::ISODate));
        m_failures = 0;
    }

private:
    std::mutex m_mutex;
    qint64 m_failures = 0;
    QDateTime m_since;
    QElapsedTimer m_sinceReport;
};

ConnectionOutage& outage()
{
    static ConnectionOutage s_outage;
    return s_outage;
}

// One short-lived connection to the PulseAudio server, on a main loop that the calling thread runs
// itself, so that nothing is shared between calls or threads.
class PulseConnection
{
public:
    PulseConnection() : m_deadline(callTimeoutMs)
    {
        m_loop = pa_mainloop_new();
        m_context = pa_context_new(pa_mainloop_get_api(m_loop), "VELMIRA");
        if (!m_context || pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            outage().failed(failureLine("connection failed"));
            return;
        }
        const bool settled = run([this] {
            const pa_context_state_t state = pa_context_get_state(m_context);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        });
        m_ready = settled && pa_context_get_state(m_context) == PA_CONTEXT_READY;
        if (m_ready)
            outage().connected();
        else
            outage().failed(failureLine(settled ? "connection failed" : "connection timed out"));
    }

    ~PulseConnection()
    {
        if (m_context) {
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
        }
        pa_mainloop_free(m_loop);
    }

    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    bool isReady() const { return m_ready; }
    pa_context* context() const { return m_context; }

    // Runs the request until it has completed; false when it failed to start, the connection
    // broke or the time ran out (the request is then cancelled). Releases the operation.
    bool complete(pa_operation* p_operation)
    {
        if (!p_operation) {
            logFailure("request failed");
            return false;
        }
        const bool done = run([this, p_operation] {
            return pa_operation_get_state(p_operation) != PA_OPERATION_RUNNING ||
                   pa_context_get_state(m_context) != PA_CONTEXT_READY;
        });
        const bool finished = done && pa_operation_get_state(p_operation) == PA_OPERATION_DONE;
        if (pa_operation_get_state(p_operation) == PA_OPERATION_RUNNING)
            pa_operation_cancel(p_operation);
        pa_operation_unref(p_operation);
        if (!finished)
            logFailure(done ? "request failed" : "request timed out");
        return finished;
    }

private:
    // Iterates the main loop until p_done holds; false when the deadline passed or the loop failed.
    template <typename Done> bool run(Done p_done)
    {
        while (!p_done()) {
            const qint64 remainingMs = m_deadline.remainingTime();
            if (remainingMs <= 0)
                return false;
            if (pa_mainloop_prepare(m_loop, static_cast<int>(std::min<qint64>(remainingMs, 1000) * 1000)) <
                    0 ||
                pa_mainloop_poll(m_loop) < 0 || pa_mainloop_dispatch(m_loop) < 0)
                return false;
        }
        return true;
    }

    QString failureLine(const char* p_what) const
    {
        const int error = m_context ? pa_context_errno(m_context) : PA_ERR_INTERNAL;
        return QStringLiteral("PulseAudio %1 : %2")
            .arg(QLatin1String(p_what), QString::fromUtf8(pa_strerror(error)));
    }

    void logFailure(const char* p_what) const { qDebug().noquote() << failureLine(p_what); }

    pa_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    QDeadlineTimer m_deadline;
    bool m_ready = false;
};

// What the volume requests need of one source.
struct SourceVolume
{
    bool found = false;
    pa_cvolume volume{};
};

void onSourceVolume(pa_context*, const pa_source_info* p_info, int p_last, void* p_userdata)
{
    if (p_last == 0 && p_info) {
        auto* result = static_cast<SourceVolume*>(p_userdata);
        result->found = true;
        result->volume = p_info->volume;
    }
}

std::optional<SourceVolume> findSource(PulseConnection& p_connection, const QString& p_id)
{
    if (p_id.isEmpty() || !p_connection.isReady())
        return std::nullopt;
    SourceVolume source;
    const QByteArray name = p_id.toUtf8();
    if (!p_connection.complete(pa_context_get_source_info_by_name(p_connection.context(), name.constData(),
                                                                  onSourceVolume, &source)) ||
        !source.found)
        return std::nullopt;
    return source;
}

// A source's own sample format as the engine names formats: bits of resolution and their type.
// Byte order is left out: the capture stream delivers little-endian samples whatever the source's.
CaptureFormat ownFormat(const pa_sample_spec& p_spec)
{
    using Type = CaptureFormat::SampleType;
    CaptureFormat format;
    format.sampleRate = int(p_spec.rate);
    format.channels = int(p_spec.channels);
    switch (p_spec.format) {
    case PA_SAMPLE_U8:
        format.sampleBits = 8;
        format.sampleType = Type::UnsignedInt;
        break;
    // A-law and mu-law carry 16-bit samples in 8-bit codes; the server expands them.
    case PA_SAMPLE_ALAW:
    case PA_SAMPLE_ULAW:
    case PA_SAMPLE_S16LE:
    case PA_SAMPLE_S16BE:
        format.sampleBits = 16;
        break;
    // 24 significant bits, packed or in 32-bit words.
    case PA_SAMPLE_S24LE:
    case PA_SAMPLE_S24BE:
    case PA_SAMPLE_S24_32LE:
    case PA_SAMPLE_S24_32BE:
        format.sampleBits = 24;
        break;
    case PA_SAMPLE_S32LE:
    case PA_SAMPLE_S32BE:
        format.sampleBits = 32;
        break;
    case PA_SAMPLE_FLOAT32LE:
    case PA_SAMPLE_FLOAT32BE:
        format.sampleBits = 32;
        format.sampleType = Type::Float;
        break;
    default:
        format.sampleBits = 0;
        break;
    }
    return format;
}

void onSourceListed(pa_context*, const pa_source_info* p_info, int p_last, void* p_userdata)
{
    // Monitors of sinks play back what goes out; they are not capture endpoints.
    if (p_last == 0 && p_info && p_info->monitor_of_sink == PA_INVALID_INDEX) {
        const QString name = QString::fromUtf8(p_info->name);
        const QString description = p_info->description ? QString::fromUtf8(p_info->description) : QString();
        static_cast<QVector<CaptureEndpoints::Endpoint>*>(p_userdata)
            ->append({name, name, description, ownFormat(p_info->sample_spec)});
    }
}

void onServerInfo(pa_context*, const pa_server_info* p_info, void* p_userdata)
{
    if (p_info && p_info->default_source_name)
        *static_cast<QString*>(p_userdata) = QString::fromUtf8(p_info->default_source_name);
}

void onSuccess(pa_context*, int p_success, void* p_userdata)
{
    *static_cast<bool*>(p_userdata) = p_success != 0;
}

} // namespace

QVector<CaptureEndpoints::Endpoint> PulseCaptureEndpoints::activeEndpoints()
{
    return answeredEndpoints().value_or(QVector<Endpoint>());
}

std::optional<QVector<CaptureEndpoints::Endpoint>> PulseCaptureEndpoints::answeredEndpoints()
{
    PulseConnection connection;
    QVector<Endpoint> endpoints;
    if (!connection.isReady() || !connection.complete(pa_context_get_source_info_list(
                                     connection.context(), onSourceListed, &endpoints)))
        return std::nullopt;
    return endpoints;
}

bool PulseCaptureEndpoints::listsCaptureDevices() const
{
    return true;
}

QString PulseCaptureEndpoints::defaultEndpointId()
{
    PulseConnection connection;
    QString name;
    if (!connection.isReady() ||
        !connection.complete(pa_context_get_server_info(connection.context(), onServerInfo, &name)))
        return QString();
    return name;
}

std::optional<int> PulseCaptureEndpoints::systemEffectsValue(const QString&)
{
    return std::nullopt;
}

std::optional<CaptureEndpoints::Volume> PulseCaptureEndpoints::volume(const QString& p_id)
{
    PulseConnection connection;
    const std::optional<SourceVolume> source = findSource(connection, p_id);
    if (!source)
        return std::nullopt;
    const pa_volume_t level = pa_cvolume_max(&source->volume);
    Volume result;
    result.levelDb = std::max(pa_sw_volume_to_dB(level), minimumDb);
    result.scalar = static_cast<double>(level) / PA_VOLUME_NORM;
    return result;
}

std::optional<CaptureEndpoints::VolumeRange> PulseCaptureEndpoints::volumeRange(const QString& p_id)
{
    PulseConnection connection;
    if (!findSource(connection, p_id))
        return std::nullopt;
    return VolumeRange{minimumDb, maximumDb, incrementDb};
}

bool PulseCaptureEndpoints::setVolumeDb(const QString& p_id, double p_levelDb)
{
    PulseConnection connection;
    std::optional<SourceVolume> source = findSource(connection, p_id);
    if (!source)
        return false;
    // Scaling keeps the balance between channels, as a master level does.
    pa_cvolume_scale(&source->volume, pa_sw_volume_from_dB(p_levelDb));
    bool success = false;
    const QByteArray name = p_id.toUtf8();
    return connection.complete(pa_context_set_source_volume_by_name(connection.context(), name.constData(),
                                                                    &source->volume, onSuccess, &success)) &&
           success;
}

std::optional<CaptureEndpoints::OsVersion> PulseCaptureEndpoints::osVersion()
{
    return std::nullopt;
}

void PulseCaptureEndpoints::runCompanionTool(const QString& p_program, const QStringList& p_arguments)
{
    QProcess process;
    process.start(p_program, p_arguments, QIODevice::ReadWrite);
    process.waitForFinished(-1);
}

std::unique_ptr<CaptureStream> PulseCaptureEndpoints::openCapture(const QString& p_id,
                                                                  const CaptureFormat& p_format)
{
    return std::make_unique<PulseCaptureStream>(p_id, p_format);
}

CaptureEndpoints* CaptureEndpoints::systemEndpoints()
{
    static PulseCaptureEndpoints endpoints;
    return &endpoints;
}
