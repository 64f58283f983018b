#pragma once

#include <QPair>
#include <QProcess>
#include <QStringList>
#include <QVector>

// The private PulseAudio daemon that scripts/test.sh starts: a null sink "vsink" whose monitor
// feeds the virtual microphone "testmic".
namespace PulseTestDaemon {

// Runs pactl; true when it succeeded. Its standard output goes to p_output when given.
inline bool pactl(const QStringList& p_arguments, QString* p_output = nullptr)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), p_arguments);
    const bool ok = process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
                    process.exitCode() == 0;
    if (p_output)
        *p_output = QString::fromUtf8(process.readAllStandardOutput());
    return ok;
}

// True when the daemon with testmic answers. Where scripts/test.sh started the services (and in
// CI) a missing daemon is a failure; run by hand without them, the test is skipped.
inline bool reachable()
{
    return pactl({"info"}) && pactl({"get-source-volume", "testmic"});
}
inline bool servicesStarted()
{
    return qEnvironmentVariableIsSet("PULSE_STATE_PATH") || qgetenv("CI") == "true";
}

// For initTestCase: fails where the daemon should be there, skips the test run by hand without it.
#define VELMIRA_REQUIRE_PULSE_DAEMON()                                                                       \
    do {                                                                                                     \
        if (!PulseTestDaemon::reachable()) {                                                                 \
            const char* message = "no PulseAudio daemon with the source testmic is reachable; "              \
                                  "./scripts/test.sh starts one";                                            \
            if (PulseTestDaemon::servicesStarted())                                                          \
                QFAIL(message);                                                                              \
            QSKIP(message);                                                                                  \
        }                                                                                                    \
    } while (false)

// Whether the source p_source is muted, as pactl says it: "yes" or "no" (empty when pactl fails).
inline QString sourceMute(const QString& p_source)
{
    QString output;
    if (!pactl({"get-source-mute", p_source}, &output))
        return QString();
    return output.trimmed().section(QLatin1Char(' '), -1);
}

// Sink and microphone at 100 %, unmuted, whatever an earlier test left.
inline bool resetVolumes()
{
    return pactl({"set-sink-volume", "vsink", "100%"}) && pactl({"set-sink-mute", "vsink", "0"}) &&
           pactl({"set-source-volume", "testmic", "100%"}) && pactl({"set-source-mute", "testmic", "0"});
}

// A sound played into a sink (vsink unless told otherwise): sox writes it (without dither) and pacat plays
// it, 48000 Hz, 16-bit mono. Stopped, by the processes' own ids, when the player goes or another sound
// starts.
class TonePlayer
{
public:
    // Frequency in Hz and amplitude (1 is full scale) of a sine.
    using Tone = QPair<double, double>;

    TonePlayer() = default;
    TonePlayer(const TonePlayer&) = delete;
    TonePlayer& operator=(const TonePlayer&) = delete;
    ~TonePlayer() { stop(); }

    // One sine; amplitude 1 is full scale; into the sink p_sink.
    bool start(double p_frequency, double p_amplitude, int p_seconds = 120,
               const QString& p_sink = QStringLiteral("vsink"))
    {
        return play({"-n"},
                    {"synth", QString::number(p_seconds), "sine", QString::number(p_frequency), "vol",
                     QString::number(p_amplitude, 'g', 10)},
                    p_sink);
    }

    // Sines played together, each at its own amplitude.
    bool startChord(const QVector<Tone>& p_tones, int p_seconds = 120)
    {
        QStringList synth{"synth", QString::number(p_seconds)};
        QStringList gains;
        for (int i = 0; i < p_tones.size(); ++i) {
            synth << "sine" << QString::number(p_tones.at(i).first, 'g', 10);
            gains << QStringLiteral("%1v%2").arg(i + 1).arg(p_tones.at(i).second, 0, 'g', 10);
        }
        // sox makes one channel per sine, which remix mixes down with their gains.
        return play({"-r", "48000", "-c", QString::number(p_tones.size()), "-n"},
                    synth + QStringList{"remix", gains.join(',')});
    }

    // Pink noise, sox's at gain p_gain: peaks of about 0.8 at gain 1; a gain above 1.25 clips, as
    // sox limits its output to full scale (at 6 about 45 % of the samples are at full scale).
    bool startPinkNoise(double p_gain, int p_seconds = 120)
    {
        return play({"-n"}, {"synth", QString::number(p_seconds), "pinknoise", "vol",
                             QString::number(p_gain, 'g', 10)});
    }

    // Sounds of sox's synth played together, each at its gain (at most 1): a sine names its
    // frequency ("sine 63"), a noise its colour ("pinknoise").
    using Sound = QPair<QString, double>;
    bool startMix(const QVector<Sound>& p_sounds, int p_seconds = 120)
    {
        QStringList synth{"synth", QString::number(p_seconds)};
        QStringList gains;
        for (int i = 0; i < p_sounds.size(); ++i) {
            synth << p_sounds.at(i).first.split(' ');
            gains << QStringLiteral("%1v%2").arg(i + 1).arg(p_sounds.at(i).second, 0, 'g', 10);
        }
        return play({"-r", "48000", "-c", QString::number(p_sounds.size()), "-n"},
                    synth + QStringList{"remix", "-m", gains.join(',')});
    }

    // One sine in each octave band from 31.5 Hz to 16 kHz (whole hertz, so that every second of it
    // is alike), all at p_amplitude but the 1 kHz one, at p_kiloHertzAmplitude: every band has
    // signal, as music fills them, and a correction measured with it in two places is neutral.
    static QVector<Tone> octaves(double p_amplitude, double p_kiloHertzAmplitude)
    {
        QVector<Tone> tones;
        for (double frequency : {31.0, 63.0, 125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0, 16000.0})
            tones.append({frequency, frequency == 1000.0 ? p_kiloHertzAmplitude : p_amplitude});
        return tones;
    }
    static QVector<Tone> octaves(double p_amplitude) { return octaves(p_amplitude, p_amplitude); }

    void stop()
    {
        for (QProcess* process : {&m_sox, &m_pacat}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(10000);
            }
        }
    }

private:
    // sox from p_input (the null input, with its format) through p_effects, into pacat.
    bool play(const QStringList& p_input, const QStringList& p_effects,
              const QString& p_sink = QStringLiteral("vsink"))
    {
        stop();
        m_sox.setStandardOutputProcess(&m_pacat);
        m_pacat.start(QStringLiteral("pacat"), {"--playback", "--device=" + p_sink, "--format=s16le",
                                                "--rate=48000", "--channels=1", "--raw"});
        m_sox.start(QStringLiteral("sox"), QStringList{"-D"} + p_input +
                                               QStringList{"-r", "48000", "-c", "1", "-b", "16", "-e",
                                                           "signed-integer", "-t", "raw", "-"} +
                                               p_effects);
        return m_pacat.waitForStarted(10000) && m_sox.waitForStarted(10000);
    }

    QProcess m_sox;
    QProcess m_pacat;
};

// A second microphone on the daemon, which the test unplugs and plugs in again: the source
// p_name, fed by the monitor of a sink of its own (sink()), as testmic is fed by vsink; the source
// takes the sink's sample format (PulseAudio's name of it, its rate and channels). Its description
// is its name in capitals. Removing it unloads the source's module, as unplugging a USB microphone
// removes its source; adding it again loads the same module with the same source name. Everything
// it loaded is unloaded with the object, whatever the test's outcome.
class RemovableSource
{
public:
    explicit RemovableSource(const QString& p_name, const QString& p_format = QStringLiteral("s16le"),
                             int p_rate = 48000, int p_channels = 1)
        : m_name(p_name), m_format(p_format), m_rate(p_rate), m_channels(p_channels)
    {
    }
    RemovableSource(const RemovableSource&) = delete;
    RemovableSource& operator=(const RemovableSource&) = delete;
    ~RemovableSource()
    {
        remove();
        if (!m_sinkModule.isEmpty())
            pactl({"unload-module", m_sinkModule});
    }

    QString name() const { return m_name; }
    QString sink() const { return m_name + QStringLiteral("_sink"); }
    QString description() const { return m_name.toUpper(); }

    // Loads the sink (the first time) and the source.
    bool add()
    {
        if (m_sinkModule.isEmpty() &&
            !load({"module-null-sink", "sink_name=" + sink(), "format=" + m_format,
                   "rate=" + QString::number(m_rate), "channels=" + QString::number(m_channels)},
                  m_sinkModule))
            return false;
        return m_sourceModule.isEmpty()
                   ? load({"module-remap-source", "source_name=" + m_name, "master=" + sink() + ".monitor",
                           "source_properties=device.description=" + description()},
                          m_sourceModule)
                   : true;
    }

    // Unloads the source; the sink stays, with whatever plays into it.
    bool remove()
    {
        if (m_sourceModule.isEmpty())
            return true;
        const bool removed = pactl({"unload-module", m_sourceModule});
        m_sourceModule.clear();
        return removed;
    }

private:
    static bool load(QStringList p_arguments, QString& p_module)
    {
        QString output;
        p_arguments.prepend(QStringLiteral("load-module"));
        if (!pactl(p_arguments, &output))
            return false;
        p_module = output.trimmed();
        return !p_module.isEmpty();
    }

    QString m_name;
    QString m_format;
    int m_rate;
    int m_channels;
    QString m_sinkModule;
    QString m_sourceModule;
};

} // namespace PulseTestDaemon
