#include "CaptureStream.h"

#include "threads/ThreadHandOver.h"

#include <algorithm>
#include <cstring>

CaptureStream::CaptureStream()
{
    // No buffer of QIODevice's own: the bytes wait in m_buffer, which the capturing thread fills.
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

CaptureStream::~CaptureStream() = default;

qint64 CaptureStream::bytesAvailable() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_buffer.size();
}

bool CaptureStream::hasFailed() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_failed;
}

void CaptureStream::deliver(const QByteArray& p_bytes)
{
    if (p_bytes.isEmpty())
        return;
    bool wasEmpty = false;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_failed)
            return;
        wasEmpty = m_buffer.isEmpty();
        m_buffer.append(p_bytes);
    }
    // One announcement while bytes wait: the reader takes everything there is. Posted to the
    // stream's own thread, so it dies with the stream.
    if (wasEmpty)
        post([this] { emit readyRead(); });
}

void CaptureStream::fail(const QString& p_reason)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_failed)
            return;
        m_failed = true;
    }
    post([this, p_reason] { emit failed(p_reason); });
}

template <typename Announce> void CaptureStream::post(Announce p_announce)
{
    // From the capturing thread to the stream's own, through Qt's event queue.
    ThreadHandOver::handOver();
    QMetaObject::invokeMethod(
        this,
        [p_announce] {
            ThreadHandOver::takeOver();
            p_announce();
        },
        Qt::QueuedConnection);
}

qint64 CaptureStream::readData(char* p_data, qint64 p_maxSize)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    const int count = int(std::min<qint64>(p_maxSize, m_buffer.size()));
    std::memcpy(p_data, m_buffer.constData(), size_t(count));
    m_buffer.remove(0, count);
    return count;
}

qint64 CaptureStream::writeData(const char*, qint64)
{
    return -1;
}
