#pragma once

#include "CaptureStream.h"

#include <QByteArray>

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;

// A record stream on one PulseAudio source, on a connection and a main-loop thread of its own.
//
// Qt Multimedia's PulseAudio back end leaves its streams free to move: when their source goes,
// the server moves them to the default source, and the program would go on measuring another
// microphone with the first one's calibration. It also never connects again once its server has
// died. This stream is made unmovable: when its source goes (or the server, or its connection),
// the server ends it, and it fails. A new stream opens a new connection, so capture comes back
// as soon as the server and the source do.
//
// While it captures, the stream holds its source's volume at 0 dB (100 %), where the volume
// hand-over of measuring sets it, and its mute off: the levels are calibrated for that chain. It
// follows the server's change events of its source; when something moves the volume (the
// desktop's input slider) or mutes the source (a mic-mute key), it sets it back at once, marks the
// bytes that may hold sound of the moved volume or silence of the mute (from one fragment before
// the event to three fragments after the source is back) and announces volumeMoved or muteLifted.
class PulseCaptureStream : public CaptureStream
{
    Q_OBJECT

public:
    PulseCaptureStream(const QString& p_source, const CaptureFormat& p_format);
    ~PulseCaptureStream() override;

    void start() override;
    bool holdsVolume() const override;

private:
    static void onContextState(pa_context* p_context, void* p_self);
    static void onStreamState(pa_stream* p_stream, void* p_self);
    static void onStreamRead(pa_stream* p_stream, size_t p_bytes, void* p_self);
    static void onStreamMoved(pa_stream* p_stream, void* p_self);
    static void onSourceVolume(pa_context* p_context, const struct pa_source_info* p_info, int p_last,
                               void* p_self);
    static void onVolumeSetBack(pa_context* p_context, int p_success, void* p_self);
    static void onMuteLifted(pa_context* p_context, int p_success, void* p_self);

    // On the main-loop thread, its lock held.
    void connectStream();
    void failWith(const QString& p_what);
    // Whether the request to set the volume or the mute (p_what) back succeeded; says so when not.
    bool setBack(int p_success, const char* p_what);
    // The bytes the stream delivers in p_microseconds.
    qint64 bytesOf(quint64 p_microseconds) const;
    // Asks for the source's volume and mute, which onSourceVolume sets back where they have moved.
    void checkVolume();

    QByteArray m_source;
    CaptureFormat m_format;
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    // On the main-loop thread: the source's index once the stream is on it, and the level the
    // volume was last found moved to.
    quint32 m_sourceIndex = quint32(-1);
    double m_movedDb = 0.0;
};
