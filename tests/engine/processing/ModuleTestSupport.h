#pragma once

#include "TestSignals.h"
#include "audio/AbstractAudioInput.h"
#include "processing/AbstractProcessingModule.h"
#include "processing/ThreadHandOver.h"

#include <QCoreApplication>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <mutex>

using TestSignals::noise;
using TestSignals::sine;

// An input the test drives: its format, offset and frequency response are what the test sets,
// and deliver emits a block as a real input does. Safe to read from a module's worker thread.
class TestInput : public AbstractAudioInput
{
    Q_OBJECT

public:
    explicit TestInput(int p_sampleRate = 48000, double p_offset = 0.0) : m_offset(p_offset)
    {
        setSampleRate(p_sampleRate);
    }

    void setSampleRate(int p_sampleRate)
    {
        QAudioFormat audioFormat;
        if (p_sampleRate > 0) {
            audioFormat.setSampleRate(p_sampleRate);
            audioFormat.setSampleSize(16);
            audioFormat.setSampleType(QAudioFormat::SignedInt);
            audioFormat.setChannelCount(1);
            audioFormat.setCodec(QStringLiteral("audio/pcm"));
            audioFormat.setByteOrder(QAudioFormat::LittleEndian);
        }
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_format = audioFormat;
    }
    void setOffset(double p_offset)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_offset = p_offset;
    }
    void setResponse(const QVector<QPair<double, double>>& p_response)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_response = p_response;
    }

    void deliver(const QVector<double>& p_block)
    {
        ThreadHandOver::handOver();
        emit dataReady(p_block);
    }
    int dataReadyReceivers() const { return receivers(SIGNAL(dataReady(QVector<double>))); }

    QAudioFormat format() const override
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_format;
    }
    void start() override {}
    void stop() override {}
    double dBOffset() const override
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_offset;
    }
    bool hasFrequencyResponse() const override { return !frequencyResponse().isEmpty(); }
    QVector<QPair<double, double>> frequencyResponse() const override
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_response;
    }

private:
    mutable std::mutex m_mutex;
    QAudioFormat m_format;
    double m_offset;
    QVector<QPair<double, double>> m_response;
};

// An input whose sample rate goes away after a given number of further reads of its format, as
// when the device changes between a module's check of the rate and its use.
class VanishingRateInput : public TestInput
{
    Q_OBJECT

public:
    using TestInput::TestInput;

    // p_reads more reads give the rate, the later ones none; -1 keeps it for good.
    void vanishAfterReads(int p_reads) { m_readsLeft = p_reads; }

    QAudioFormat format() const override
    {
        int left = m_readsLeft.load();
        while (left > 0 && !m_readsLeft.compare_exchange_weak(left, left - 1)) {
        }
        return left == 0 ? QAudioFormat() : TestInput::format();
    }

private:
    mutable std::atomic<int> m_readsLeft{-1};
};

// Collects a module's results on the test thread: queued from the worker thread, direct when the
// test calls process itself.
class ResultCollector : public QObject
{
    Q_OBJECT

public:
    explicit ResultCollector(AbstractProcessingModule* p_module)
    {
        connect(p_module, &AbstractProcessingModule::processingResultsReady, this,
                &ResultCollector::onResults);
    }

    QList<ProcessingResults> results;

    bool waitFor(int p_count, int p_timeoutMs = 20000)
    {
        return QTest::qWaitFor([&] { return results.size() >= p_count; }, p_timeoutMs);
    }

public slots:
    void onResults(const ProcessingResults& p_results)
    {
        ThreadHandOver::takeOver();
        results.append(p_results);
    }
};

// Waits until the module's worker thread has handled everything queued to it so far, and the
// results it sent have arrived here.
inline bool drain(QObject* p_module)
{
    std::atomic<bool> done{false};
    ThreadHandOver::handOver();
    QMetaObject::invokeMethod(
        p_module, [&done] { done = true; }, Qt::QueuedConnection);
    const bool passed = QTest::qWaitFor([&] { return done.load(); }, 20000);
    QCoreApplication::processEvents();
    return passed;
}
