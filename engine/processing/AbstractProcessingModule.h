#pragma once

#include "processing/ProcessingResults.h"

#include <QAudioFormat>
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QVector>

#include <atomic>
#include <mutex>
#include <optional>

class AbstractAudioInput;
class QThread;

// Turns the sample blocks of one audio input into per-second results on a worker thread of its
// own. The module moves itself to that thread at construction; blocks arrive through the queued
// slot onInputDataReady and results leave through the queued signal processingResultsReady.
// Each result carries its position: the milliseconds of audio received since the last start, and
// the time the block that completed it was captured (a block may reach the module late).
//
// Thread safety: start, stop, reset, setInput, elapsedTime and the subclasses' setters are called
// from the GUI thread while the worker thread processes blocks. The fields both use are guarded by
// one lock (m_mutex), held only for short reads and writes, never while a block is processed: a
// block takes a consistent snapshot of them when it begins, so a reset or setter arriving during
// processing takes effect with the next block. A block that was already queued when stop ran
// belongs to the run that stopped: it is dropped, also when a new run has started meanwhile
// (stop posts a marker behind the queued blocks; blocks are taken only once the markers of every
// stop have passed).
class AbstractProcessingModule : public QObject
{
    Q_OBJECT

public:
    AbstractProcessingModule();
    ~AbstractProcessingModule() override;

    // The input whose blocks the module takes; not owned.
    void setInput(AbstractAudioInput* p_input);
    AbstractAudioInput* input() const;
    // 1 between start and stop, else 0.
    int running() const;
    // The input's format; a default format without input.
    QAudioFormat format() const;
    // The input's decibel offset; 0 without input.
    double dBOffset() const;
    // Running time in milliseconds: every run since the last reset, the current one included,
    // each counted from its first block.
    qint64 elapsedTime() const;

signals:
    void processingResultsReady(ProcessingResults p_result);

public slots:
    virtual void start();
    virtual void stop();
    virtual void reset();
    // Computes the results of the new samples (called on the worker thread for every block).
    virtual void process(const QVector<double>& p_samples, qint64 p_positionMs,
                         const QDateTime& p_timestamp) = 0;

    void onInputDataReady(QVector<double> p_data, qint64 p_capturedMs);

protected:
    // Every event reaching the module (blocks included) is handed over from another thread.
    bool event(QEvent* p_event) override;
    // Emits processingResultsReady; the subclasses' results leave through here.
    void emitResults(const ProcessingResults& p_results);
    // The sample rate of the block in hand: for a block delivered by the input, the rate checked
    // when it arrived (the device may have changed since, and the input may have none now); for a
    // direct call of process, the input's current rate (0 without input or rate).
    int blockSampleRate() const;
    // When the block in hand was captured (MonotonicClock); none for a direct call of process.
    std::optional<qint64> blockCapturedMs() const;

    // Asks the worker thread to quit and waits for it to finish the block in hand. Subclasses call
    // it first in their destructor, since their members are what the worker uses.
    void finishWorker();

    // Guards the fields shared between the GUI thread and the worker thread, the subclasses' too.
    mutable std::mutex m_mutex;

private:
    AbstractAudioInput* m_input = nullptr;
    int m_running = 0;
    QThread* m_thread = nullptr;
    QElapsedTimer m_elapsedTimer;
    qint64 m_accumulatedMs = 0;
    qint64 m_totalSamples = 0;
    // Stops whose marker has not yet passed through the worker's queue.
    int m_pendingStops = 0;
    // The checked rate of the block being processed, 0 between blocks. Written by the worker thread
    // only; atomic because process may also be called directly from another thread.
    std::atomic<int> m_blockSampleRate{0};
    // The capture time of the block being processed, AbstractAudioInput::unknownCaptureTime between
    // blocks; written by the worker thread only.
    std::atomic<qint64> m_blockCapturedMs;
};
