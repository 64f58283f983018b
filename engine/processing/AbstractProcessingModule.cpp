/*
 * Drives one audio input's blocks through a subclass's process on a worker thread that the module
 * owns, creates, starts and moves itself onto in the constructor. start connects the input's
 * dataReady to onInputDataReady and zeroes the sample count. stop disconnects, adds the run's time
 * to the accumulator and posts a queued marker, so blocks queued before it are dropped. Each
 * accepted block turns the running sample count into a millisecond position and publishes its
 * sample rate and capture time in atomics while process runs. Fields read by both threads are
 * touched only under m_mutex.
 */
#include "AbstractProcessingModule.h"

#include "audio/AbstractAudioInput.h"
#include "crashdump/CrashHandler.h"
#include "processing/ThreadHandOver.h"
#include "time/Clock.h"
#include "time/MonotonicClock.h"

#include <QDebug>
#include <QThread>

// m_blockCapturedMs starts as unknownCaptureTime, so blockCapturedMs gives no value before the
// first block.
AbstractProcessingModule::AbstractProcessingModule()
    : m_thread(new QThread), m_blockCapturedMs(AbstractAudioInput::unknownCaptureTime)
{
    registerProcessingMetaTypes();
    // After this the module's queued slots and events run on the worker, which is why the thread
    // is started only afterwards.
    moveToThread(m_thread);
    // Emitted on the worker thread, as the first and the last thing it does. A stack overflow of
    // the worker must still leave a crash dump.
    connect(m_thread, &QThread::started, m_thread, &CrashHandler::prepareThread, Qt::DirectConnection);
    // This handOver, run on the worker as its last act, pairs with the takeOver that finishWorker
    // makes after wait.
    connect(m_thread, &QThread::finished, m_thread, &ThreadHandOver::handOver, Qt::DirectConnection);
    // The worker runs at the priority of the creating thread.
    m_thread->start(QThread::InheritPriority);
}

AbstractProcessingModule::~AbstractProcessingModule()
{
    // Subclass destructors have already called finishWorker; here it returns at once through the
    // isFinished check.
    finishWorker();
    delete m_thread;
}

void AbstractProcessingModule::finishWorker()
{
    // The isFinished check lets finishWorker be called twice, by the subclass and then by this
    // destructor.
    if (m_thread->isFinished())
        return;
    m_thread->quit();
    // Blocks until the event loop has left, so the block in hand finishes before any member it
    // uses is destroyed.
    m_thread->wait();
    ThreadHandOver::takeOver();
}

void AbstractProcessingModule::setInput(AbstractAudioInput* p_input)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_input = p_input;
}

AbstractAudioInput* AbstractProcessingModule::input() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_input;
}

int AbstractProcessingModule::running() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_running;
}

QAudioFormat AbstractProcessingModule::format() const
{
    AbstractAudioInput* audioInput = input();
    return audioInput ? audioInput->format() : QAudioFormat();
}

double AbstractProcessingModule::dBOffset() const
{
    AbstractAudioInput* audioInput = input();
    return audioInput ? audioInput->dBOffset() : 0.0;
}

qint64 AbstractProcessingModule::elapsedTime() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Example: a stopped run of 5000 ms plus a current run whose timer reads 1200 gives 6200. The
    // timer is invalid between start and the first block, so that wait is not counted.
    return m_accumulatedMs + (m_elapsedTimer.isValid() ? m_elapsedTimer.elapsed() : 0);
}

void AbstractProcessingModule::start()
{
    AbstractAudioInput* audioInput = input();
    if (!audioInput)
        return;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_running = 1;
        // Positions restart at 0 with each start, while m_accumulatedMs is kept and is cleared
        // only by reset.
        m_totalSamples = 0;
    }
    // Queued to the worker thread. A second start without stop must not deliver blocks twice.
    connect(audioInput, &AbstractAudioInput::dataReady, this, &AbstractProcessingModule::onInputDataReady,
            Qt::UniqueConnection);
}

void AbstractProcessingModule::stop()
{
    AbstractAudioInput* audioInput = input();
    if (!audioInput)
        return;
    // Every receiver of every signal of the input loses its connection, other modules' included.
    disconnect(audioInput, nullptr, nullptr, nullptr);
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_running = 0;
        if (m_elapsedTimer.isValid())
            m_accumulatedMs += m_elapsedTimer.elapsed();
        m_elapsedTimer.invalidate();
        // Counted before the marker is posted, so a block already queued sees a pending stop and
        // is dropped.
        ++m_pendingStops;
    }
    // Behind every block already queued to the worker.
    ThreadHandOver::handOver();
    // Queued to the module itself, this runs on the worker after every block queued before it. Two
    // stops in a row count 2, and each marker removes one.
    QMetaObject::invokeMethod(
        this,
        [this] {
            const std::lock_guard<std::mutex> lock(m_mutex);
            --m_pendingStops;
        },
        Qt::QueuedConnection);
}

void AbstractProcessingModule::reset()
{
    if (!input())
        return;
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Only the accumulator is cleared. A timer running during a run keeps counting, so elapsedTime
    // after a mid-run reset still holds the current run's time.
    m_accumulatedMs = 0;
}

bool AbstractProcessingModule::event(QEvent* p_event)
{
    ThreadHandOver::takeOver();
    return QObject::event(p_event);
}

void AbstractProcessingModule::emitResults(const ProcessingResults& p_results)
{
    ThreadHandOver::handOver();
    emit processingResultsReady(p_results);
}

void AbstractProcessingModule::onInputDataReady(QVector<double> p_data, qint64 p_capturedMs)
{
    // Read before taking the lock: format calls input, which locks the same non-recursive mutex.
    const int sampleRate = format().sampleRate();
    qint64 positionMs = 0;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_running || m_pendingStops > 0)
            return;
        if (sampleRate <= 0) {
            qDebug() << "Block dropped: the input has no sample rate";
            return;
        }
        if (!m_elapsedTimer.isValid())
            m_elapsedTimer.start();
        m_totalSamples += p_data.size();
        // Position of the block's end, truncated. Example: 72000 samples at 48000 Hz give 1500 ms.
        positionMs = m_totalSamples * 1000 / sampleRate;
    }
    // The results are stamped with the time of their sound, also when the block comes late.
    const qint64 nowMs = MonotonicClock::nowMs();
    const qint64 capturedMs = p_capturedMs == AbstractAudioInput::unknownCaptureTime ? nowMs : p_capturedMs;
    m_blockSampleRate = sampleRate;
    m_blockCapturedMs = capturedMs;
    // Turns the monotonic capture time into a Clock time. A block captured 250 ms ago is stamped
    // 250 ms before Clock::now.
    process(p_data, positionMs, Clock::now().addMSecs(capturedMs - nowMs));
    // Cleared after process, so a direct call of process outside a block sees no capture time and
    // rate 0.
    m_blockCapturedMs = AbstractAudioInput::unknownCaptureTime;
    m_blockSampleRate = 0;
}

std::optional<qint64> AbstractProcessingModule::blockCapturedMs() const
{
    const qint64 capturedMs = m_blockCapturedMs;
    if (capturedMs == AbstractAudioInput::unknownCaptureTime)
        return std::nullopt;
    return capturedMs;
}

int AbstractProcessingModule::blockSampleRate() const
{
    const int checked = m_blockSampleRate;
    return checked > 0 ? checked : format().sampleRate();
}
