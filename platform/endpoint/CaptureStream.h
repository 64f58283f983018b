#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <mutex>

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

signals:
    // The capture ended by itself and delivers nothing more; p_reason (English, for the log) says
    // why. Once per stream.
    void failed(const QString& p_reason);

protected:
    // For the implementations, from any thread: bytes captured, and the end of the capture.
    // Nothing is delivered once the stream has failed.
    void deliver(const QByteArray& p_bytes);
    void fail(const QString& p_reason);

    qint64 readData(char* p_data, qint64 p_maxSize) override;
    qint64 writeData(const char* p_data, qint64 p_size) override;

private:
    // Runs p_announce in a later turn of the stream's own thread (never once the stream is gone).
    template <typename Announce> void post(Announce p_announce);

    // Guards m_buffer and m_failed. A standard mutex rather than a QMutex: ThreadSanitizer sees its
    // locking, where Qt's is invisible to it.
    mutable std::mutex m_mutex;
    QByteArray m_buffer;
    bool m_failed = false;
};
