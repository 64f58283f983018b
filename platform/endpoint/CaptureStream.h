#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <deque>
#include <mutex>
#include <vector>

// The sample format of a capture stream: interleaved little-endian samples.
struct CaptureFormat
{
    enum class SampleType
    {
        SignedInt,
        UnsignedInt,
        Float
    };

    int sampleRate = 0;
    int sampleBits = 0;
    SampleType sampleType = SampleType::SignedInt;
    int channels = 1;
};

// The bytes captured from one endpoint, read like any sequential device. The stream stays on the
// endpoint it was opened on: when the endpoint goes away (unplugged, removed, its audio service
// gone) or the system tries to move it elsewhere, it ends and says so through failed, and no byte
// of another endpoint is ever delivered.
//
// It belongs to the thread that opened it and announces readyRead and failed there, in later turns
// of that thread's event loop (never from within a call of the owner, and never after the stream
// is gone), whatever thread the system captures on. Nothing is captured before start.
class CaptureStream : public QIODevice
{
    Q_OBJECT

public:
    CaptureStream();
    ~CaptureStream() override;

    // Begins capturing; call once the signals are connected.
    virtual void start() = 0;

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    // Whether the stream has ended by itself.
    bool hasFailed() const;

    // Whether the stream holds its endpoint's volume at 0 dB (scalar 1), where the volume hand-over
    // of measuring sets it, and its mute switch off, while it captures, setting them back whenever
    // something else moves them. False by default: the volume and the mute are left alone.
    virtual bool holdsVolume() const;
    // Whether any of the bytes from p_from to p_to (positions counted from the stream's first byte,
    // p_to excluded) may hold sound captured while the endpoint's volume was away from the held
    // level or the endpoint was muted; true also while such a moment has begun and not yet ended
    // at or before p_to. What lies wholly before p_to is forgotten: the reader asks block after
    // block, in order.
    bool takeVolumeMoved(qint64 p_from, qint64 p_to);

    // How long ago, in milliseconds, the byte before position p_to was captured: the time since
    // the delivery that brought it, which the reader may take much later (its thread held, a
    // display that does not answer). What was delivered wholly before p_to is forgotten: the
    // reader asks block after block, in order. -1 for a position not delivered yet.
    qint64 captureAgeMs(qint64 p_to);
    // How long ago the latest bytes were delivered, read or not; -1 before any came.
    qint64 latestCaptureAgeMs() const;

signals:
    // The capture ended by itself and delivers nothing more; p_reason (English, for the log) says
    // why. Once per stream.
    void failed(const QString& p_reason);
    // Something moved the endpoint's volume to p_levelDb; the stream has set it back to the held
    // level.
    void volumeMoved(double p_levelDb);
    // Something muted the endpoint (a mic-mute key, the desktop's mute button); the stream has
    // switched it on again.
    void muteLifted();

protected:
    // For the implementations, from any thread: bytes captured, and the end of the capture.
    // Nothing is delivered once the stream has failed.
    void deliver(const QByteArray& p_bytes);
    void fail(const QString& p_reason);
    // For the implementations that hold the volume, from any thread. The volume was found moved:
    // the bytes from p_marginBytes before the next byte to be delivered on may hold its sound.
    void beginVolumeMoved(qint64 p_marginBytes);
    // It was set back (it had been found at p_movedDb): the bytes up to p_marginBytes after the
    // next byte to be delivered may still hold the moved sound. Announces volumeMoved.
    void endVolumeMoved(double p_movedDb, qint64 p_marginBytes);
    // A mute is a move of the volume to silence: found, it begins as beginVolumeMoved does; once
    // the endpoint is switched on again, the bytes up to p_marginBytes after the next byte to be
    // delivered may still be muted. Announces muteLifted.
    void endMuteLifted(qint64 p_marginBytes);

    qint64 readData(char* p_data, qint64 p_maxSize) override;
    qint64 writeData(const char* p_data, qint64 p_size) override;

private:
    // Ends the stretch of the moves found when the last of them is set back.
    void endMove(qint64 p_marginBytes);
    // Runs p_announce in a later turn of the stream's own thread (never once the stream is gone).
    template <typename Announce> void post(Announce p_announce);

    // Guards m_buffer and m_failed. A standard mutex rather than a QMutex: ThreadSanitizer sees its
    // locking, where Qt's is invisible to it.
    mutable std::mutex m_mutex;
    QByteArray m_buffer;
    bool m_failed = false;
    // Bytes delivered since the start.
    qint64 m_delivered = 0;
    // Each delivery not yet read past: the position after its last byte and when it came, on the
    // steady clock.
    std::deque<std::pair<qint64, qint64>> m_deliveries;
    // Stretches of delivered positions [first, second) that may hold sound of a moved volume; an
    // open one ends at the largest position.
    std::vector<std::pair<qint64, qint64>> m_volumeMoved;
    // Moves found and not yet set back.
    int m_openMoves = 0;
};
