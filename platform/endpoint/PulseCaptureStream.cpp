#include "PulseCaptureStream.h"

#include "threads/ThreadHandOver.h"

#include <pulse/pulseaudio.h>

#include <QDebug>

#include <algorithm>
#include <optional>

namespace {

// Bytes come in fragments of this length: a few wake-ups a second, for blocks of one second.
constexpr pa_usec_t fragmentUsec = 100 * PA_USEC_PER_MSEC;
// Around a moved volume, the bytes that may hold its sound: the server applies a source's volume
// as it captures, and what it captured reaches the stream one fragment at a time, so sound of the
// moved volume may arrive up to a fragment (plus the server's latency) after it is set back. A
// fragment before the event covers sound captured as the event travelled.
constexpr pa_usec_t movedBeforeUsec = fragmentUsec;
constexpr pa_usec_t movedAfterUsec = 3 * fragmentUsec;

// The formats the capture delivers, as the conversion of the samples reads them: little-endian,
// 8-bit unsigned, 16-, 24- (packed) and 32-bit signed, 32-bit float.
std::optional<pa_sample_format_t> sampleFormat(const CaptureFormat& p_format)
{
    using Type = CaptureFormat::SampleType;
    if (p_format.sampleType == Type::Float)
        return p_format.sampleBits == 32 ? std::optional(PA_SAMPLE_FLOAT32LE) : std::nullopt;
    if (p_format.sampleType == Type::UnsignedInt)
        return p_format.sampleBits == 8 ? std::optional(PA_SAMPLE_U8) : std::nullopt;
    switch (p_format.sampleBits) {
    case 16:
        return PA_SAMPLE_S16LE;
    case 24:
        return PA_SAMPLE_S24LE;
    case 32:
        return PA_SAMPLE_S32LE;
    default:
        return std::nullopt;
    }
}

QString errorText(pa_context* p_context)
{
    return QString::fromUtf8(pa_strerror(pa_context_errno(p_context)));
}

} // namespace

PulseCaptureStream::PulseCaptureStream(const QString& p_source, const CaptureFormat& p_format)
    : m_source(p_source.toUtf8()), m_format(p_format)
{
}

PulseCaptureStream::~PulseCaptureStream()
{
    if (!m_loop)
        return;
    // With the lock held no callback runs; once the loop has stopped, none ever will. The lock is
    // libpulse's, which ThreadSanitizer does not see: what the loop's thread set is taken over.
    pa_threaded_mainloop_lock(m_loop);
    ThreadHandOver::takeOver();
    if (m_stream) {
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_set_read_callback(m_stream, nullptr, nullptr);
        pa_stream_set_moved_callback(m_stream, nullptr, nullptr);
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
    }
    if (m_context) {
        // Requests still pending are cancelled with the connection, without their callbacks.
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
    }
    pa_threaded_mainloop_unlock(m_loop);
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
}

void PulseCaptureStream::start()
{
    if (m_loop || hasFailed())
        return;
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop) {
        fail(QStringLiteral("no PulseAudio main loop"));
        return;
    }
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "VELMIRA");
    if (!m_context) {
        fail(QStringLiteral("no PulseAudio context"));
        return;
    }
    pa_context_set_state_callback(m_context, &PulseCaptureStream::onContextState, this);
    // Never start a server: a server that is not there is a lost microphone.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        fail(QStringLiteral("no connection to the PulseAudio server: %1").arg(errorText(m_context)));
        return;
    }
    if (pa_threaded_mainloop_start(m_loop) < 0)
        fail(QStringLiteral("the PulseAudio main loop did not start"));
}

bool PulseCaptureStream::holdsVolume() const
{
    return true;
}

void PulseCaptureStream::onContextState(pa_context* p_context, void* p_self)
{
    auto* self = static_cast<PulseCaptureStream*>(p_self);
    switch (pa_context_get_state(p_context)) {
    case PA_CONTEXT_READY:
        // The source's changes, its volume among them, before the stream is on it.
        pa_context_set_subscribe_callback(
            p_context,
            [](pa_context*, pa_subscription_event_type_t p_event, quint32 p_index, void* p_stream) {
                auto* stream = static_cast<PulseCaptureStream*>(p_stream);
                if ((p_event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SOURCE &&
                    (p_event & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_CHANGE &&
                    p_index == stream->m_sourceIndex)
                    stream->checkVolume();
            },
            self);
        if (pa_operation* operation =
                pa_context_subscribe(p_context, PA_SUBSCRIPTION_MASK_SOURCE, nullptr, nullptr))
            pa_operation_unref(operation);
        self->connectStream();
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        self->failWith(QStringLiteral("connection to the PulseAudio server lost"));
        break;
    default:
        break;
    }
}

void PulseCaptureStream::connectStream()
{
    const std::optional<pa_sample_format_t> format = sampleFormat(m_format);
    pa_sample_spec spec{};
    spec.format = format.value_or(PA_SAMPLE_INVALID);
    spec.rate = quint32(m_format.sampleRate);
    spec.channels = quint8(m_format.channels);
    if (!format || m_format.channels <= 0 || m_format.channels > int(PA_CHANNELS_MAX) ||
        !pa_sample_spec_valid(&spec)) {
        fail(QStringLiteral("the capture format is not one PulseAudio can deliver"));
        return;
    }
    pa_channel_map channelMap;
    pa_channel_map_init_extend(&channelMap, spec.channels, PA_CHANNEL_MAP_DEFAULT);
    m_stream = pa_stream_new(m_context, "Capture", &spec, &channelMap);
    if (!m_stream) {
        failWith(QStringLiteral("no capture stream"));
        return;
    }
    pa_stream_set_state_callback(m_stream, &PulseCaptureStream::onStreamState, this);
    pa_stream_set_read_callback(m_stream, &PulseCaptureStream::onStreamRead, this);
    pa_stream_set_moved_callback(m_stream, &PulseCaptureStream::onStreamMoved, this);

    pa_buffer_attr attributes;
    attributes.maxlength = quint32(-1);
    attributes.tlength = quint32(-1);
    attributes.prebuf = quint32(-1);
    attributes.minreq = quint32(-1);
    attributes.fragsize = quint32(pa_usec_to_bytes(fragmentUsec, &spec));
    // Unmovable: the server ends the stream rather than carry it to another source.
    const auto flags = pa_stream_flags_t(PA_STREAM_DONT_MOVE | PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_record(m_stream, m_source.constData(), &attributes, flags) < 0)
        failWith(QStringLiteral("the capture stream could not be connected"));
    // m_stream is read by the destructor on the owner's thread, under the loop's lock.
    ThreadHandOver::handOver();
}

void PulseCaptureStream::onStreamState(pa_stream* p_stream, void* p_self)
{
    auto* self = static_cast<PulseCaptureStream*>(p_self);
    switch (pa_stream_get_state(p_stream)) {
    case PA_STREAM_READY:
        // A volume moved since the hand-over is set back before the first byte counts.
        self->m_sourceIndex = pa_stream_get_device_index(p_stream);
        self->checkVolume();
        break;
    case PA_STREAM_FAILED:
        // "No such entity" when the source is missing, "Entity killed" when it went.
        self->failWith(
            QStringLiteral("capture stream on the source %1 ended").arg(QString::fromUtf8(self->m_source)));
        break;
    case PA_STREAM_TERMINATED:
        self->fail(QStringLiteral("capture stream terminated"));
        break;
    default:
        break;
    }
}

void PulseCaptureStream::onStreamRead(pa_stream* p_stream, size_t, void* p_self)
{
    auto* self = static_cast<PulseCaptureStream*>(p_self);
    while (pa_stream_readable_size(p_stream) > 0) {
        const void* data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(p_stream, &data, &bytes) < 0) {
            self->failWith(QStringLiteral("reading the capture stream failed"));
            return;
        }
        if (bytes == 0)
            return;
        // A hole (no data, a length) is sound the server lost: nothing to deliver.
        if (data)
            self->deliver(QByteArray(static_cast<const char*>(data), int(bytes)));
        pa_stream_drop(p_stream);
    }
}

void PulseCaptureStream::onStreamMoved(pa_stream* p_stream, void* p_self)
{
    // An unmovable stream is never moved; should it be, what comes now is another source's sound.
    auto* self = static_cast<PulseCaptureStream*>(p_self);
    self->fail(
        QStringLiteral("capture stream moved from the source %1 to %2")
            .arg(QString::fromUtf8(self->m_source), QString::fromUtf8(pa_stream_get_device_name(p_stream))));
}

void PulseCaptureStream::checkVolume()
{
    if (m_sourceIndex == quint32(-1))
        return;
    if (pa_operation* operation = pa_context_get_source_info_by_index(
            m_context, m_sourceIndex, &PulseCaptureStream::onSourceVolume, this))
        pa_operation_unref(operation);
}

void PulseCaptureStream::onSourceVolume(pa_context* p_context, const pa_source_info* p_info, int p_last,
                                        void* p_self)
{
    auto* self = static_cast<PulseCaptureStream*>(p_self);
    if (p_last != 0 || !p_info || p_info->index != self->m_sourceIndex)
        return;
    if (!pa_cvolume_channels_equal_to(&p_info->volume, PA_VOLUME_NORM)) {
        self->beginVolumeMoved(self->bytesOf(movedBeforeUsec));
        // PulseAudio's scale reaches down to silence (minus infinity).
        self->m_movedDb = std::max(pa_sw_volume_to_dB(pa_cvolume_max(&p_info->volume)), -100.0);
        pa_cvolume held;
        pa_cvolume_set(&held, p_info->volume.channels, PA_VOLUME_NORM);
        pa_operation* operation = pa_context_set_source_volume_by_index(
            p_context, self->m_sourceIndex, &held, &PulseCaptureStream::onVolumeSetBack, self);
        if (operation)
            pa_operation_unref(operation);
        else
            onVolumeSetBack(p_context, 0, self);
    }
    // A mute (a mic-mute key, the desktop's mute button) silences the source whatever its volume:
    // it is held off as the volume is held at 0 dB.
    if (p_info->mute) {
        self->beginVolumeMoved(self->bytesOf(movedBeforeUsec));
        pa_operation* operation = pa_context_set_source_mute_by_index(
            p_context, self->m_sourceIndex, 0, &PulseCaptureStream::onMuteLifted, self);
        if (operation)
            pa_operation_unref(operation);
        else
            onMuteLifted(p_context, 0, self);
    }
}

void PulseCaptureStream::onVolumeSetBack(pa_context*, int p_success, void* p_self)
{
    auto* self = static_cast<PulseCaptureStream*>(p_self);
    if (self->setBack(p_success, "volume"))
        self->endVolumeMoved(self->m_movedDb, self->bytesOf(movedAfterUsec));
}

void PulseCaptureStream::onMuteLifted(pa_context*, int p_success, void* p_self)
{
    auto* self = static_cast<PulseCaptureStream*>(p_self);
    if (self->setBack(p_success, "mute"))
        self->endMuteLifted(self->bytesOf(movedAfterUsec));
}

bool PulseCaptureStream::setBack(int p_success, const char* p_what)
{
    // A volume that could not be set back stays moved, a mute that could not be switched off
    // silences the source: what comes now is not the calibrated chain's sound. It stays marked
    // (nothing more is measured from this stream), which is rare enough, since a source that
    // refuses is one that went, ending the stream anyway.
    if (!p_success)
        qWarning().noquote() << "The" << p_what << "of the source" << QString::fromUtf8(m_source)
                             << "could not be set back:" << errorText(m_context);
    return p_success != 0;
}

qint64 PulseCaptureStream::bytesOf(quint64 p_microseconds) const
{
    return qint64(pa_usec_to_bytes(p_microseconds, pa_stream_get_sample_spec(m_stream)));
}

void PulseCaptureStream::failWith(const QString& p_what)
{
    fail(QStringLiteral("%1: %2").arg(p_what, errorText(m_context)));
}
