#pragma once

#include <QDateTime>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>

class AdvancedAudioDeviceInfo;
class DeviceAudioInput;

// Watches a running audio input for what its owner must not miss: a microphone that is lost, one
// that comes back, and one that stops delivering sound.
//
// - Lost: the input's capture ended by itself (the microphone unplugged or removed, its audio
//   server gone). The input is stopped, so nothing of any other microphone can reach a block, and
//   the owner is told once. From then on the watch asks the endpoint layer about once a second
//   (off the GUI thread) whether the microphone is listed again; when it is, the watch starts the
//   input again (dropping its settling seconds, as at any start) and, once its first block has
//   come, tells the owner that the microphone is back. A reopening that fails goes on looking
//   without telling anything new. An owner that does not want to go on stops the watch when told.
// - Clipping: blocks with samples at full scale (AbstractAudioInput::isClipping); the levels of
//   such a block read low. Every clipped block is reported (its owner may refuse what it was
//   measuring), the start and the end of the clipping once each.
// - No sound: a microphone that stops delivering without ending its capture (a suspended source, a
//   stalled device) changes no state anywhere; only the missing blocks tell. After the no-sound
//   limit without a block the owner gets a message, once until blocks come again.
// - Volume moved: something (the desktop's input slider) moved the microphone's volume while the
//   input holds it; the input set it back and dropped the sound of the moment. The owner gets a
//   message once per watch (a slider dragged moves it many times); every move is logged.
// - Mute lifted: something (a mic-mute key, the desktop's mute button) muted the microphone while
//   the input holds it; the input switched it on again and dropped the silence of the moment. The
//   owner gets a message once per watch, every mute is logged.
//
// Lives on the GUI thread, as the input does. A filter bank that stops cuts every connection of its
// input, so the owner calls watch at every start of the input.
class AudioInputWatch : public QObject
{
    Q_OBJECT

public:
    enum class State
    {
        Idle,      // not watching
        Watching,  // the input captures its microphone
        Lost,      // the microphone is gone; looking for its return
        Reopening, // the microphone is listed again; the input started, no block yet
    };
    Q_ENUM(State)

    explicit AudioInputWatch(QObject* p_parent = nullptr);
    ~AudioInputWatch() override;

    // Watches p_input, just started on p_device: its name for the messages, its endpoint for its
    // return. Replaces whatever was watched before.
    void watch(DeviceAudioInput* p_input, const AdvancedAudioDeviceInfo& p_device);
    // Stops watching; nothing is reported any more.
    void stop();
    State state() const { return m_state; }
    QString microphone() const { return m_microphone; }
    // The last block of the watched input clipped.
    bool clipping() const { return m_clipping; }

    // How long the input may go without a block before the owner is told (10 s; a block comes
    // every second, the first three seconds after a start).
    void setNoSoundLimitMs(int p_milliseconds) { m_noSoundTimer.setInterval(p_milliseconds); }
    int noSoundLimitMs() const { return m_noSoundTimer.interval(); }

signals:
    // The capture of the microphone ended: no block comes from the input any more.
    void microphoneLost(const QString& p_microphone);
    // Blocks come again from the microphone that was lost at p_lostAt (local time).
    void microphoneBack(const QString& p_microphone, const QDateTime& p_lostAt);
    // A translated message for the user: no block came for the no-sound limit.
    void noSound(const QString& p_message);
    // A translated message for the user: the volume was moved, or the microphone muted, and set
    // back.
    void volumeHeld(const QString& p_message);
    // A block of the input clipped; emitted before the block reaches the processing modules.
    void blockClipped();
    // clipping() changed.
    void clippingChanged(bool p_clipping);

private:
    void onBlock();
    void onFullScaleSamples(int p_fullScale, int p_samples);
    void setClipping(bool p_clipping);
    void onCaptureLost(const QString& p_reason);
    void onNoSoundTimeout();
    void onVolumeMoved(double p_levelDb);
    void onMuteLifted();
    void checkReturn();
    void onReturnChecked();
    void reopen();

    QPointer<DeviceAudioInput> m_input;
    QString m_microphone;
    QString m_endpointId;
    State m_state = State::Idle;
    QDateTime m_lostAt;
    QTimer m_noSoundTimer;
    bool m_noSoundReported = false;
    bool m_volumeMoveReported = false;
    bool m_muteReported = false;
    bool m_clipping = false;
    QTimer m_returnTimer;
    // The check for the microphone's return, on a thread of Qt's pool, and its answer.
    QFutureWatcher<void> m_returnCheck;
    std::atomic<bool> m_listed{false};
};
