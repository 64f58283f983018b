/*
 * Hands captured bytes from the system's capturing thread to the reader on the stream's own
 * thread. Implementations call deliver, fail and the volume-move calls from any thread. These
 * change the buffer, the delivery log and the move stretches under one mutex, and post announces
 * the result through Qt's queue. The reader drains the buffer through readData and asks
 * captureAgeMs and takeVolumeMoved block by block.
 */
#include "CaptureStream.h"

#include "threads/ThreadHandOver.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>

namespace {

qint64 steadyMs()
{
    // Uses the steady clock, so delivery ages do not jump when the wall clock is set.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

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
        m_delivered += p_bytes.size();
        // Logs the position after this delivery's last byte together with its arrival time, for
        // captureAgeMs.
        m_deliveries.emplace_back(m_delivered, steadyMs());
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
        // Set under the lock, so failed is announced once however many threads call fail.
        m_failed = true;
    }
    post([this, p_reason] { emit failed(p_reason); });
}

bool CaptureStream::holdsVolume() const
{
    return false;
}

bool CaptureStream::takeVolumeMoved(qint64 p_from, qint64 p_to)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    bool moved = false;
    // A stretch overlaps the block when it starts before p_to and ends after p_from. [100, 200)
    // overlaps [150, 300) but not [0, 100).
    for (const auto& [first, last] : m_volumeMoved)
        moved = moved || (first < p_to && last > p_from);
    // An open stretch is the last one; it stays until it has ended.
    m_volumeMoved.erase(std::remove_if(m_volumeMoved.begin(), m_volumeMoved.end(),
                                       [p_to](const std::pair<qint64, qint64>& p_stretch) {
                                           return p_stretch.second <= p_to;
                                       }),
                        m_volumeMoved.end());
    return moved;
}

qint64 CaptureStream::captureAgeMs(qint64 p_to)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Drops deliveries that end before p_to, so the front one holds byte p_to - 1. With deliveries
    // ending at 480 and 960, p_to 480 keeps the first and p_to 481 the second.
    while (!m_deliveries.empty() && m_deliveries.front().first < p_to)
        m_deliveries.pop_front();
    if (m_deliveries.empty())
        return -1;
    return steadyMs() - m_deliveries.front().second;
}

qint64 CaptureStream::latestCaptureAgeMs() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_deliveries.empty() ? -1 : steadyMs() - m_deliveries.back().second;
}

void CaptureStream::beginVolumeMoved(qint64 p_marginBytes)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // first is clamped at 0 for a move found within the first p_marginBytes bytes. The stretch it
    // opens ends at the largest position until endMove closes it.
    const qint64 first = std::max<qint64>(0, m_delivered - p_marginBytes);
    // Moves that follow one another before the volume is back make one stretch.
    if (m_openMoves++ == 0)
        m_volumeMoved.emplace_back(first, std::numeric_limits<qint64>::max());
}

void CaptureStream::endVolumeMoved(double p_movedDb, qint64 p_marginBytes)
{
    endMove(p_marginBytes);
    post([this, p_movedDb] { emit volumeMoved(p_movedDb); });
}

void CaptureStream::endMuteLifted(qint64 p_marginBytes)
{
    endMove(p_marginBytes);
    post([this] { emit muteLifted(); });
}

void CaptureStream::endMove(qint64 p_marginBytes)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Only the last outstanding move closes the stretch; an end with no move open changes nothing.
    if (m_openMoves > 0 && --m_openMoves == 0 && !m_volumeMoved.empty())
        m_volumeMoved.back().second = m_delivered + p_marginBytes;
}

template <typename Announce> void CaptureStream::post(Announce p_announce)
{
    // From the capturing thread to the stream's own, through Qt's event queue.
    ThreadHandOver::handOver();
    // With the stream as context, the call runs on the stream's thread, and Qt drops it if the
    // stream is destroyed first.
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
    // Takes at most what is buffered; an empty buffer returns 0.
    const int count = int(std::min<qint64>(p_maxSize, m_buffer.size()));
    std::memcpy(p_data, m_buffer.constData(), size_t(count));
    m_buffer.remove(0, count);
    return count;
}

qint64 CaptureStream::writeData(const char*, qint64)
{
    // The stream is read-only, so writing always fails.
    return -1;
}
