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
class PulseCaptureStream : public CaptureStream
{
    Q_OBJECT

public:
    PulseCaptureStream(const QString& p_source, const CaptureFormat& p_format);
    ~PulseCaptureStream() override;

    void start() override;

private:
    static void onContextState(pa_context* p_context, void* p_self);
    static void onStreamState(pa_stream* p_stream, void* p_self);
    static void onStreamRead(pa_stream* p_stream, size_t p_bytes, void* p_self);
    static void onStreamMoved(pa_stream* p_stream, void* p_self);

    // On the main-loop thread, its lock held.
    void connectStream();
    void failWith(const QString& p_what);

    QByteArray m_source;
    CaptureFormat m_format;
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
};
