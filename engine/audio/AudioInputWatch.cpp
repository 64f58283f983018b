/*
 * Follows one DeviceAudioInput at a time through a small state machine. watch enters Watching and
 * arms the no-sound timer, and each block rearms it. A capture loss stops the input and enters
 * Lost, where a one-second timer asks a pool thread whether the endpoint is listed again; a yes
 * restarts the input in Reopening until its first block brings back Watching. Every report needs
 * Watching or Reopening, and stop cuts the input's connections and returns to Idle.
 */
#include "audio/AudioInputWatch.h"

#include "audio/DeviceAudioInput.h"
#include "device/AdvancedAudioDeviceInfo.h"
#include "endpoint/CaptureEndpoints.h"
#include "processing/ThreadHandOver.h"
#include "time/Clock.h"

#include <QDebug>
#include <QtConcurrent>

#include <algorithm>

namespace {

// This is the no-sound limit until setNoSoundLimitMs changes it; onNoSoundTimeout reports it in
// whole seconds, so 10000 ms shows as 10.
constexpr int defaultNoSoundLimitMs = 10000;
// While the microphone is lost: one short question to the endpoint layer a second, which costs
// nothing worth measuring and lets measuring resume about a second after the microphone is back.
constexpr int returnCheckMs = 1000;

bool isListed(const QString& p_endpointId)
{
    const QVector<CaptureEndpoints::Endpoint> endpoints = CaptureEndpoints::instance()->activeEndpoints();
    return std::any_of(
        endpoints.cbegin(), endpoints.cend(),
        [&](const CaptureEndpoints::Endpoint& p_endpoint) { return p_endpoint.id == p_endpointId; });
}

} // namespace

AudioInputWatch::AudioInputWatch(QObject* p_parent) : QObject(p_parent)
{
    // Single-shot: onBlock restarts it with every block, so it fires only after a whole limit with
    // no block, and once per silence.
    m_noSoundTimer.setSingleShot(true);
    m_noSoundTimer.setInterval(defaultNoSoundLimitMs);
    connect(&m_noSoundTimer, &QTimer::timeout, this, &AudioInputWatch::onNoSoundTimeout);
    m_returnTimer.setInterval(returnCheckMs);
    connect(&m_returnTimer, &QTimer::timeout, this, &AudioInputWatch::checkReturn);
    connect(&m_returnCheck, &QFutureWatcherBase::finished, this, &AudioInputWatch::onReturnChecked);
}

AudioInputWatch::~AudioInputWatch()
{
    // The check asks the endpoint layer in use, which may go with its owner.
    m_returnCheck.waitForFinished();
}

void AudioInputWatch::watch(DeviceAudioInput* p_input, const AdvancedAudioDeviceInfo& p_device)
{
    // Disconnects any earlier input and resets the state first, so signals from an input watched
    // before cannot reach this watch.
    stop();
    m_input = p_input;
    m_microphone = p_device.name();
    m_endpointId = p_device.id();
    connect(p_input, &AbstractAudioInput::dataReady, this, &AudioInputWatch::onBlock);
    connect(p_input, &AbstractAudioInput::fullScaleSamples, this, &AudioInputWatch::onFullScaleSamples);
    connect(p_input, &DeviceAudioInput::captureLost, this, &AudioInputWatch::onCaptureLost);
    connect(p_input, &DeviceAudioInput::volumeMoved, this, &AudioInputWatch::onVolumeMoved);
    connect(p_input, &DeviceAudioInput::muteLifted, this, &AudioInputWatch::onMuteLifted);
    // The volume and mute messages go out once per watch, so each call to watch allows them again;
    // stop has already cleared the no-sound flag.
    m_volumeMoveReported = false;
    m_muteReported = false;
    m_state = State::Watching;
    m_noSoundTimer.start();
}

void AudioInputWatch::stop()
{
    if (m_input)
        disconnect(m_input, nullptr, this, nullptr);
    m_input = nullptr;
    m_state = State::Idle;
    m_noSoundTimer.stop();
    m_noSoundReported = false;
    m_returnTimer.stop();
    setClipping(false);
}

void AudioInputWatch::onFullScaleSamples(int p_fullScale, int p_samples)
{
    if (m_state != State::Watching && m_state != State::Reopening)
        return;
    // With a 48000-sample block, clippingShare gives 0.001 * 48000 = 48, so 48 samples at full
    // scale clip and 47 do not.
    const bool clipping = AbstractAudioInput::isClipping(p_fullScale, p_samples);
    if (clipping && !m_clipping)
        qWarning().noquote() << "Microphone clipping :" << m_microphone << ":" << p_fullScale << "of"
                             << p_samples << "samples at full scale";
    else if (!clipping && m_clipping)
        qInfo().noquote() << "Microphone clipping ended :" << m_microphone;
    if (clipping)
        emit blockClipped();
    setClipping(clipping);
}

void AudioInputWatch::setClipping(bool p_clipping)
{
    if (m_clipping == p_clipping)
        return;
    m_clipping = p_clipping;
    emit clippingChanged(p_clipping);
}

void AudioInputWatch::onBlock()
{
    if (m_state != State::Watching && m_state != State::Reopening)
        return;
    // The first block after reopen is what shows that the microphone is back.
    if (m_state == State::Reopening) {
        m_state = State::Watching;
        qInfo().noquote() << "Microphone back :" << m_microphone << "(lost at"
                          << m_lostAt.toString(Qt::ISODate) + ")";
        emit microphoneBack(m_microphone, m_lostAt);
        // Receivers of microphoneBack may stop the watch during the emit; the no-sound timer is
        // then left stopped rather than rearmed.
        if (m_state != State::Watching)
            return; // the owner stopped watching
    }
    if (m_noSoundReported)
        qInfo().noquote() << "Sound received again";
    m_noSoundReported = false;
    m_noSoundTimer.start();
}

void AudioInputWatch::onCaptureLost(const QString& p_reason)
{
    if (m_state != State::Watching && m_state != State::Reopening)
        return;
    // Told once: a reopening that fails was already announced as lost.
    const bool announce = m_state == State::Watching;
    m_noSoundTimer.stop();
    m_noSoundReported = false;
    // Stopping the input keeps sound from anything else out of the blocks while the microphone is
    // gone; m_input is a QPointer, null once the input is destroyed.
    if (m_input)
        m_input->stop();
    m_state = State::Lost;
    setClipping(false);
    // Also restarted after a failed reopening, because reopen stopped it.
    m_returnTimer.start();
    if (announce) {
        // Set only on the first loss, so a failed reopening keeps the time that microphoneBack
        // will report.
        m_lostAt = Clock::now();
        qWarning().noquote() << "Microphone lost :" << m_microphone << "(" + p_reason + ")";
        emit microphoneLost(m_microphone);
    } else {
        qDebug().noquote() << "Microphone not captured again :" << m_microphone << "(" + p_reason + ")";
    }
}

void AudioInputWatch::onNoSoundTimeout()
{
    if (m_state != State::Watching && m_state != State::Reopening)
        return;
    // Once until sound comes back: the levels shown are those of the last block.
    m_noSoundReported = true;
    const int seconds = m_noSoundTimer.interval() / 1000;
    // Nothing can come while the audio server has not answered the start's volume hand-over.
    if (m_input && m_input->isHandingOver()) {
        qWarning().noquote() << "The audio server has not answered for" << seconds << "s : waiting to capture"
                             << m_microphone;
        emit noSound(tr("Waiting for the audio server : It has not answered for %2 seconds; measuring "
                        "of %1 begins as soon as it does.")
                         .arg(m_microphone)
                         .arg(seconds));
        return;
    }
    qWarning().noquote() << "No sound received from" << m_microphone << "for" << seconds << "s";
    emit noSound(tr("No sound received : The microphone %1 has delivered nothing for %2 seconds; the "
                    "levels are not updated. Check that it is connected.")
                     .arg(m_microphone)
                     .arg(seconds));
}

void AudioInputWatch::onVolumeMoved(double p_levelDb)
{
    if (m_state != State::Watching && m_state != State::Reopening)
        return;
    qInfo().noquote() << "Input volume of" << m_microphone << "moved to" << QString::number(p_levelDb, 'f', 1)
                      << "dB while measuring : set back to 0 dB";
    // Every move is logged above, but only the first in each watch reaches the owner; watch clears
    // the flag.
    if (m_volumeMoveReported)
        return;
    m_volumeMoveReported = true;
    emit volumeHeld(tr("Input volume managed by the program : The volume of %1 was changed to %2 dB "
                       "while measuring. The program holds it at 0 dB while it measures and has set "
                       "it back; the levels stay those of the calibrated microphone.")
                        .arg(m_microphone, QString::number(p_levelDb, 'f', 1)));
}

void AudioInputWatch::onMuteLifted()
{
    if (m_state != State::Watching && m_state != State::Reopening)
        return;
    qInfo().noquote() << "Input of" << m_microphone << "muted while measuring : switched on again";
    if (m_muteReported)
        return;
    m_muteReported = true;
    emit volumeHeld(tr("Input mute managed by the program : %1 was muted while measuring. The program "
                       "keeps it on while it measures and has switched it on again; the muted seconds "
                       "are left out, the levels stay those of the calibrated microphone.")
                        .arg(m_microphone));
}

void AudioInputWatch::checkReturn()
{
    // Skips a tick while a check is still running, so only one check is in flight and m_listed has
    // a single writer.
    if (m_state != State::Lost || m_returnCheck.isRunning())
        return;
    // A device without endpoint has nothing to look for: only a start that captures tells.
    if (m_endpointId.isEmpty()) {
        reopen();
        return;
    }
    // Copied into the task so the pool thread never reads m_endpointId, which watch may change on
    // the GUI thread in the meantime.
    const QString endpointId = m_endpointId;
    ThreadHandOver::handOver();
    // The watch waits for the check before it goes, so the check may write its answer here.
    m_returnCheck.setFuture(QtConcurrent::run([this, endpointId] {
        ThreadHandOver::takeOver();
        // Atomic because the pool thread writes it here and onReturnChecked reads it on the GUI
        // thread.
        m_listed = isListed(endpointId);
        ThreadHandOver::handOver();
    }));
}

void AudioInputWatch::onReturnChecked()
{
    ThreadHandOver::takeOver();
    // Checked again because stop or watch may have run while the check was on the pool thread, and
    // a stale yes must not restart the input.
    if (m_state == State::Lost && m_listed)
        reopen();
}

void AudioInputWatch::reopen()
{
    // If the input was destroyed while lost, nothing is restarted, the state stays Lost and the
    // return timer keeps ticking.
    if (!m_input)
        return;
    qDebug().noquote() << "Microphone listed again, capture started :" << m_microphone;
    // Reopening rather than Watching lets onBlock announce the return at the first block, and a
    // new loss during this start is only logged, with no second microphoneLost.
    m_state = State::Reopening;
    m_returnTimer.stop();
    m_noSoundTimer.start();
    m_input->start();
}
