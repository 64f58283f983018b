// velmira-engine: the measurement engine without the interface. It runs the real chain (a capture
// device through DeviceAudioInput, or raw PCM through PcmStreamInput, into a processing module on
// its worker thread) and prints one CSV line per result on standard output.
#include "HarnessInputs.h"
#include "dsp/SignalProcessingToolbox.h"
#include "dsp/WeightingFilter.h"
#include "processing/CalibrationProcessingModule.h"
#include "processing/FilterBankProcessingModule.h"
#include "processing/ThreadHandOver.h"

#include <QAudioDeviceInfo>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <memory>
#include <optional>

namespace {

// The accepted values of --module. filterbank is its default.
const QString filterBankModule = QStringLiteral("filterbank");
const QString calibrationModule = QStringLiteral("calibration");

// Prints the message on standard error after the program's name and returns the status to exit
// with, so callers can write return fail(...). The status is 1 unless given; refused rates use 2.
int fail(const QString& p_message, int p_status = 1)
{
    QTextStream(stderr) << "velmira-engine: " << p_message << '\n';
    return p_status;
}

// The rates the measurement chain weights (it has A- and C-weighting tables for them). At any
// other rate the weightings pass the signal through, and lower rates leave the top octave bands
// empty or meaningless.
bool isWeightedRate(int p_rate)
{
    // A rate without an A-weighting table sets up no filter sections. This is the only test of a
    // rate, so the accepted rates follow the tables.
    SignalProcessingToolbox::weightingFilter weighting;
    weighting.setup(p_rate, SignalProcessingToolbox::weightingFilter::AWeighting);
    return weighting.sectionCount() > 0;
}

// Used only in messages; isWeightedRate alone decides which rates pass.
const QString weightedRates = QStringLiteral("44100, 48000 or 96000 Hz");
// Exit status of a rate that the measurement cannot take.
constexpr int unsupportedRateStatus = 2;

// Four decimals for every level, so a zero level prints as 0.0000.
QString number(double p_value)
{
    return QString::number(p_value, 'f', 4);
}

QString csvHeader()
{
    QStringList columns{"timestamp", "position_ms", "dBFS", "leq", "lAeq", "lCeq"};
    // Ten octave bands, 31.5 Hz to 16 kHz. Six level columns plus three spectra of ten give 36
    // columns.
    const QVector<FrequencyBand> bands = SignalProcessingToolbox::octaveBands(1, -5, 4);
    // Z first, then A, then C, each over all bands. csvLine writes the same order.
    for (const QString& weighting : {QStringLiteral("Z"), QStringLiteral("A"), QStringLiteral("C")}) {
        for (const FrequencyBand& band : bands)
            columns.append(weighting + QLatin1Char('_') + QString::number(band.nominal));
    }
    return columns.join(QLatin1Char(','));
}

// The spectra fill the columns of their bands; a band a module does not compute (the calibration
// module has the 1 kHz band only) is left empty.
QString csvLine(const ProcessingResults& p_results, const QVector<FrequencyBand>& p_bands)
{
    QStringList fields{p_results.timestamp.toString(Qt::ISODateWithMs),
                       QString::number(p_results.positionMs),
                       number(p_results.dBFS),
                       number(p_results.leq),
                       number(p_results.lAeq),
                       number(p_results.lCeq)};
    for (const QVector<double>* spectrum :
         {&p_results.spectrum, &p_results.spectrumA, &p_results.spectrumC}) {
        for (const FrequencyBand& band : p_bands) {
            // Each column's band is looked up in the module's own band list, so a module with
            // fewer bands still fills the right columns. A missing band, or an index past the
            // spectrum, gives an empty field, so every line has the same column count.
            const int i = p_results.bands.indexOf(band);
            fields.append(i >= 0 && i < spectrum->size() ? number(spectrum->at(i)) : QString());
        }
    }
    return fields.join(QLatin1Char(','));
}

// Any other name gives nullopt, which the caller reports.
std::optional<QAudioFormat::SampleType> sampleType(const QString& p_name)
{
    if (p_name == QLatin1String("signed"))
        return QAudioFormat::SignedInt;
    if (p_name == QLatin1String("unsigned"))
        return QAudioFormat::UnSignedInt;
    if (p_name == QLatin1String("float"))
        return QAudioFormat::Float;
    return std::nullopt;
}

QString describe(const QAudioFormat& p_format)
{
    // Anything neither float nor unsigned is described as signed.
    const QString type = p_format.sampleType() == QAudioFormat::Float         ? QStringLiteral("float")
                         : p_format.sampleType() == QAudioFormat::UnSignedInt ? QStringLiteral("unsigned")
                                                                              : QStringLiteral("signed");
    return QStringLiteral("%1-bit %2 at %3 Hz")
        .arg(p_format.sampleSize())
        .arg(type)
        .arg(p_format.sampleRate());
}

QStringList captureDeviceNames()
{
    QStringList names;
    for (const QAudioDeviceInfo& device : QAudioDeviceInfo::availableDevices(QAudio::AudioInput)) {
        // Devices with empty names are left out of the list and of the error message.
        if (!device.deviceName().isEmpty())
            names.append(device.deviceName());
    }
    return names;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmira-engine"));
    // Called before any module exists. Results reach this thread through queued connections, which
    // need their types registered.
    registerProcessingMetaTypes();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Runs the measurement engine and prints one CSV line per result: time stamp, position in ms, dBFS, "
        "leq, lAeq, lCeq (dB SPL) and the unweighted, A- and C-weighted octave spectra from 31.5 Hz to "
        "16 kHz.\nReads a capture device (the default one unless --device names another; the first two "
        "seconds are dropped while it settles) or raw little-endian PCM (--input).\nA capture device goes "
        "through the engine's volume hand-over: its source's volume is set to 0 dB (100 %) and the volume "
        "it had is applied to the samples instead; the source stays at 0 dB afterwards. The device "
        "\"testmic\" is the virtual microphone of the private PulseAudio daemon that scripts/test.sh "
        "starts: it exists only while that daemon runs and PulseAudio clients are pointed at it.\n"
        "Debug messages of the engine go to standard error."));
    parser.addHelpOption();
    const QCommandLineOption deviceOption({"d", "device"}, "Capture device to read (see --list-devices).",
                                          "name");
    const QCommandLineOption listOption({"l", "list-devices"}, "Lists the capture devices and exits.");
    const QCommandLineOption inputOption(
        {"i", "input"},
        "Reads raw mono PCM, little-endian, from a file (\"-\": standard input) "
        "instead of a device.",
        "file");
    const QCommandLineOption rateOption({"r", "rate"},
                                        "Sample rate in Hz: 44100, 48000 or 96000, the rates the measurement "
                                        "weights (default: 48000; another rate ends with status 2).",
                                        "hz");
    const QCommandLineOption sizeOption({"s", "sample-size"},
                                        "Bits per sample: 8, 16, 24 or 32 (default: 16).", "bits");
    const QCommandLineOption typeOption({"t", "sample-type"}, "signed, unsigned or float (default: signed).",
                                        "type");
    const QCommandLineOption offsetOption({"o", "offset"},
                                          "Decibels added to dBFS to give dB SPL (default: the device's own "
                                          "offset from its stored calibration; 0 for --input).",
                                          "dB");
    const QCommandLineOption countOption({"n", "count"}, "Stops after this many results.", "results");
    const QCommandLineOption moduleOption({"m", "module"},
                                          "filterbank (levels and spectra, the default) or calibration "
                                          "(levels of the sensitivity calibration and its 1 kHz band).",
                                          "name", filterBankModule);
    const QCommandLineOption noHeaderOption("no-header", "Leaves out the line of column names.");
    parser.addOptions({deviceOption, listOption, inputOption, rateOption, sizeOption, typeOption,
                       offsetOption, countOption, moduleOption, noHeaderOption});
    // process() itself ends the program on --help, with status 0, and on an unknown option, with
    // status 1.
    parser.process(app);
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument \"%1\" (see --help)")
                        .arg(parser.positionalArguments().first()));

    // Listing comes before the other checks, so the values of other options are not checked with
    // --list-devices.
    if (parser.isSet(listOption)) {
        QTextStream out(stdout);
        for (const QString& name : captureDeviceNames())
            out << name << '\n';
        return 0;
    }

    bool ok = true;
    std::optional<double> offset;
    if (parser.isSet(offsetOption)) {
        // When the option is unset, the offset stays empty. A device then uses its stored offset,
        // and a stream input uses 0.
        offset = parser.value(offsetOption).toDouble(&ok);
        if (!ok)
            return fail(QStringLiteral("the offset \"%1\" is not a number").arg(parser.value(offsetOption)));
    }
    // −1 means no limit, since the print handler compares only when count > 0.
    qint64 count = -1;
    if (parser.isSet(countOption)) {
        count = parser.value(countOption).toLongLong(&ok);
        // 0, negative numbers and text are refused alike.
        if (!ok || count < 1)
            return fail(
                QStringLiteral("the count \"%1\" is not a positive number").arg(parser.value(countOption)));
    }
    const QString moduleName = parser.value(moduleOption);
    if (moduleName != filterBankModule && moduleName != calibrationModule)
        return fail(QStringLiteral("unknown module \"%1\": filterbank or calibration").arg(moduleName));
    // Checked before any device is looked up, so a bad --device name is not reported when --input
    // is also given.
    if (parser.isSet(inputOption) && parser.isSet(deviceOption))
        return fail(QStringLiteral("--input and --device exclude each other"));

    // The format: the device's preferred one (or 48000 Hz, 16-bit signed), with what the options set.
    QAudioFormat format;
    // The defaults for a stream input. A device replaces them with its preferred format below.
    format.setSampleRate(48000);
    format.setSampleSize(16);
    format.setSampleType(QAudioFormat::SignedInt);
    std::optional<AdvancedAudioDeviceInfo> device;
    if (!parser.isSet(inputOption)) {
        QAudioDeviceInfo info;
        if (parser.isSet(deviceOption)) {
            const QString name = parser.value(deviceOption);
            // Exact name match. If several devices share a name, the last one found is used.
            for (const QAudioDeviceInfo& candidate : QAudioDeviceInfo::availableDevices(QAudio::AudioInput)) {
                if (candidate.deviceName() == name)
                    info = candidate;
            }
            if (info.isNull()) {
                const QStringList names = captureDeviceNames();
                // The message lists the devices that do exist, or says there are none.
                return fail(QStringLiteral("no capture device named \"%1\"; %2")
                                .arg(name, names.isEmpty() ? QStringLiteral("there are no capture devices")
                                                           : "the capture devices are: " + names.join(", ")));
            }
        } else {
            info = QAudioDeviceInfo::defaultInputDevice();
            if (info.isNull())
                return fail(QStringLiteral("there is no default capture device; name one with --device "
                                           "(--list-devices lists them)"));
        }
        device = AdvancedAudioDeviceInfo(info);
        // The options below override the preferred format one by one.
        format = device->preferredFormat();
    }
    // --rate is checked for both inputs. Without it, a stream input keeps 48000, while a device's
    // preferred rate must itself be weighted.
    if (parser.isSet(rateOption)) {
        const int rate = parser.value(rateOption).toInt(&ok);
        // A value toInt cannot parse fails like an unweighted rate, with status 2.
        if (!ok || !isWeightedRate(rate))
            return fail(QStringLiteral("the rate \"%1\" is not supported: the measurement weights %2")
                            .arg(parser.value(rateOption), weightedRates),
                        unsupportedRateStatus);
        format.setSampleRate(rate);
    } else if (device && !isWeightedRate(format.sampleRate())) {
        return fail(QStringLiteral("the capture device \"%1\" offers %2 Hz; the measurement weights %3 "
                                   "(choose one with --rate)")
                        .arg(device->name())
                        .arg(format.sampleRate())
                        .arg(weightedRates),
                    unsupportedRateStatus);
    }
    if (parser.isSet(sizeOption)) {
        // The size is set first and checked after. A value toInt refuses gives 0, which is not in
        // the list.
        format.setSampleSize(parser.value(sizeOption).toInt(&ok));
        if (!ok || !QList<int>{8, 16, 24, 32}.contains(format.sampleSize()))
            return fail(QStringLiteral("the sample size \"%1\" is not 8, 16, 24 or 32")
                            .arg(parser.value(sizeOption)));
    }
    if (parser.isSet(typeOption)) {
        const std::optional<QAudioFormat::SampleType> type = sampleType(parser.value(typeOption));
        if (!type)
            return fail(QStringLiteral("the sample type \"%1\" is not signed, unsigned or float")
                            .arg(parser.value(typeOption)));
        format.setSampleType(*type);
    }
    // Mono little-endian PCM, whatever the device prefers.
    format.setChannelCount(1);
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setByteOrder(QAudioFormat::LittleEndian);

    // The input outlives the module, whose worker reads it.
    QFile source;
    // Declared after source, so it is destroyed before the file it reads. The module, declared
    // later, is destroyed before both.
    std::unique_ptr<AbstractAudioInput> input;
    PcmStreamInput* pcmInput = nullptr;
    if (device) {
        // An empty offset leaves the device's own stored offset in force.
        auto* deviceInput = new HarnessDeviceInput(offset);
        input.reset(deviceInput);
        if (!deviceInput->setDevice(*device, format))
            return fail(QStringLiteral("the capture device \"%1\" refuses the format %2")
                            .arg(device->name(), describe(format)));
        // A device that goes (unplugged, its audio server gone) ends the run: nothing more comes.
        QObject::connect(
            deviceInput, &DeviceAudioInput::captureLost, &app, [&device](const QString& p_reason) {
                // device is captured by reference and lives until main returns. fail's status is
                // discarded; the event loop ends with 1 instead.
                fail(QStringLiteral("the capture of \"%1\" ended: %2").arg(device->name(), p_reason));
                QCoreApplication::exit(1);
            });
    } else {
        // Checked only for a stream input, after --sample-type and --sample-size have both been
        // applied.
        if (format.sampleType() == QAudioFormat::Float && format.sampleSize() != 32)
            return fail(QStringLiteral("float samples are 32 bits"));
        const QString path = parser.value(inputOption);
        // For "-", standard input is opened unbuffered, so each read goes straight to the pipe.
        // readNext loops until a whole second has arrived.
        const bool opened = path == QLatin1String("-")
                                ? source.open(stdin, QIODevice::ReadOnly | QIODevice::Unbuffered)
                                : (source.setFileName(path), source.open(QIODevice::ReadOnly));
        if (!opened)
            return fail(QStringLiteral("cannot read \"%1\": %2").arg(path, source.errorString()));
        // Without --offset, the levels of a stream input are dBFS plus 0.
        pcmInput = new PcmStreamInput(&source, format, offset.value_or(0.0));
        input.reset(pcmInput);
    }

    std::unique_ptr<AbstractProcessingModule> module;
    if (moduleName == filterBankModule) {
        auto* filterBank = new FilterBankProcessingModule;
        filterBank->setInput(input.get());
        // One-second blocks, matching the stream input's one-second reads and the one result per
        // second that the tests count.
        filterBank->setBlockSeconds(1.0);
        module.reset(filterBank);
    } else {
        // The calibration module keeps its own block length; none is set here.
        module.reset(new CalibrationProcessingModule);
        module->setInput(input.get());
    }

    QTextStream out(stdout);
    if (!parser.isSet(noHeaderOption))
        out << csvHeader() << Qt::endl;
    // The same ten bands as the header, so each line's fields line up with its columns.
    const QVector<FrequencyBand> bands = SignalProcessingToolbox::octaveBands(1, -5, 4);
    qint64 printed = 0;
    QObject::connect(module.get(), &AbstractProcessingModule::processingResultsReady, &app,
                     [&](const ProcessingResults& p_results) {
                         // The handler runs on this thread, since app is its context and the
                         // module emits from its worker.
                         ThreadHandOver::takeOver();
                         // Results already queued when quit was asked for are dropped here; with
                         // -n 2, a third result returns at once.
                         if (count > 0 && printed >= count)
                             return;
                         out << csvLine(p_results, bands) << Qt::endl;
                         // Quits after exactly count lines. With count −1 this is never reached.
                         if (++printed == count)
                             QCoreApplication::quit();
                     });

    module->start();
    if (pcmInput) {
        // The next second is read once the worker has taken the previous one, so that a long file
        // never piles up in the worker's queue; at the end, the worker's queue is drained first.
        // Both pass through the worker as queued calls (not connections to it), so that nothing
        // the worker runs is deleted here when the module stops.
        const auto throughWorker = [&module](auto p_then) {
            ThreadHandOver::handOver();
            // Queued with the module as context, so the lambda runs on the module's thread after
            // everything queued there before it.
            QMetaObject::invokeMethod(
                module.get(),
                [p_then] {
                    ThreadHandOver::handOver();
                    p_then();
                },
                Qt::QueuedConnection);
        };
        // The next read is queued only once the worker has reached this point, one block at a
        // time.
        QObject::connect(pcmInput, &PcmStreamInput::blockRead, &app, [throughWorker, pcmInput] {
            throughWorker([pcmInput] {
                QMetaObject::invokeMethod(pcmInput, &PcmStreamInput::readNext, Qt::QueuedConnection);
            });
        });
        // The quit is posted to this thread after any results the worker emitted before reaching
        // it, so they are printed before the loop ends.
        QObject::connect(pcmInput, &PcmStreamInput::finished, &app, [throughWorker] {
            throughWorker([] {
                QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                          Qt::QueuedConnection);
            });
        });
    }
    // Started last, after every connection is made. A stream input's first read is queued and runs
    // once exec begins.
    input->start();
    // 0 after quit, or 1 when the capture is lost.
    const int code = app.exec();
    ThreadHandOver::takeOver();
    // The module stops before the input, which it reads.
    module->stop();
    input->stop();
    return code;
}
