#include "AdvancedAudioDeviceInfo.h"

#include "device/CalibrationText.h"
#include "device/DeviceStore.h"
#include "device/EndpointFormats.h"
#include "device/MicrophoneRanges.h"
#include "dsp/SignalProcessingToolbox.h"
#include "time/Clock.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Store keys of a device's group.
const QString nameKey = QStringLiteral("name");
const QString analogGainKey = QStringLiteral("analogGain");
const QString sensitivityKey = QStringLiteral("sensitivity");
const QString calibratedKey = QStringLiteral("calibrated");
const QString calibrationDateKey = QStringLiteral("calibrationDate");
const QString customSensitivityKey = QStringLiteral("isCustomSensitivity");
const QString serialNumberKey = QStringLiteral("serialNumber");
const QString frequencyResponseKey = QStringLiteral("frequencyResponse");

// The Umik's gain is given relative to a fixed 24 dB.
constexpr double umikReferenceGainDb = 24.0;
// The Mm6's range is 20 dB above the converter's.
constexpr double mm6RangeShiftDb = 20.0;

MicrophoneType typeFromName(const QString& p_name)
{
    if (p_name.contains(QLatin1String("UMIK"), Qt::CaseInsensitive) ||
        p_name.contains(QLatin1String("U18"), Qt::CaseInsensitive))
        return MicrophoneType::Umik;
    if (p_name.contains(QLatin1String("Shure"), Qt::CaseInsensitive))
        return MicrophoneType::Shure;
    if (p_name.contains(QLatin1String("MM-6"), Qt::CaseInsensitive) ||
        p_name.contains(QLatin1String("MM6"), Qt::CaseInsensitive))
        return MicrophoneType::Mm6;
    return MicrophoneType::Generic;
}

// The Mm6's gain in dB for each endpoint volume 0..100 %: the gain step of the percent's row,
// relative to the step at 100 %.
QVector<double> buildMm6GainTable()
{
    struct Row
    {
        int first;
        int last;
        double step;
    };
    static const Row rows[] = {
        {0, 8, 0.0},    {9, 16, 1.5},   {17, 24, 2.8},    {25, 31, 4.1},  {32, 38, 5.4},  {39, 44, 6.7},
        {45, 50, 7.9},  {51, 55, 10.6}, {56, 61, 11.9},   {62, 65, 13.3}, {66, 70, 14.7}, {71, 74, 16.0},
        {75, 78, 17.3}, {79, 82, 18.5}, {83, 85, 19.8},   {86, 88, 22.5}, {89, 92, 23.9}, {93, 94, 25.3},
        {95, 97, 26.6}, {98, 99, 28.0}, {100, 100, 29.2},
    };
    constexpr double topStep = 29.2;
    QVector<QPair<double, double>> breakpoints;
    for (const Row& row : rows) {
        breakpoints.append({double(row.first), row.step});
        if (row.last != row.first)
            breakpoints.append({double(row.last), row.step});
    }
    QVector<double> percents;
    for (int v = 0; v <= 100; ++v)
        percents.append(v);
    QVector<double> table = SignalProcessingToolbox::interpolate(breakpoints, percents);
    for (double& value : table)
        value -= topStep;
    return table;
}

const QVector<double>& mm6GainTable()
{
    static const QVector<double> table = buildMm6GainTable();
    return table;
}

// A stored number that is not finite (a damaged or hand-edited store) reads as 0, as one that does
// not convert: it would make every level infinite or NaN.
double finiteOrZero(const QVariant& p_stored)
{
    const double value = p_stored.toDouble();
    return std::isfinite(value) ? value : 0.0;
}

// A stored value as a finite number: nothing when it is absent or its text is none.
std::optional<double> finiteNumber(const QVariant& p_stored)
{
    bool ok = false;
    const double value = p_stored.toDouble(&ok);
    if (!p_stored.isValid() || !ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A stored sensitivity that a microphone can have: nothing when it is absent, no number, or
// outside MicrophoneRanges.
std::optional<double> storedSensitivity(const QVariant& p_stored)
{
    const std::optional<double> value = finiteNumber(p_stored);
    if (!value || !MicrophoneRanges::isSensitivity(*value))
        return std::nullopt;
    return value;
}

bool allResponsePoints(const QVector<FrequencyResponsePoint>& p_points)
{
    return std::all_of(p_points.cbegin(), p_points.cend(), [](const FrequencyResponsePoint& p_point) {
        return MicrophoneRanges::isResponsePoint(p_point.first, p_point.second);
    });
}

QString sensitivityRangeText()
{
    return QStringLiteral("%1 to %2 dB")
        .arg(MicrophoneRanges::lowestSensitivityDb)
        .arg(MicrophoneRanges::highestSensitivityDb);
}

// Candidates kept in their order when the device lists them.
QList<int> keepSupported(const QList<int>& p_candidates, const QList<int>& p_supported)
{
    QList<int> result;
    for (int candidate : p_candidates) {
        if (p_supported.contains(candidate))
            result.append(candidate);
    }
    return result;
}

} // namespace

AdvancedAudioDeviceInfo::AdvancedAudioDeviceInfo()
{
    // No endpoint can match a device without capture device, so the volume stays unread.
    refreshVolume();
}

AdvancedAudioDeviceInfo::AdvancedAudioDeviceInfo(const QAudioDeviceInfo& p_device) : m_device(p_device)
{
    m_type = static_cast<int>(MicrophoneType::Generic);
    DeviceStore::open();
    // No endpoint matches the empty device that stands for none: the audio server is not asked
    // (one that does not answer would hold the caller for seconds).
    if (!p_device.isNull())
        checkAudioEnhancements();
    completeConstruction();
}

AdvancedAudioDeviceInfo::AdvancedAudioDeviceInfo(const CaptureEndpoints::Endpoint& p_endpoint)
    : m_endpoint(p_endpoint)
{
    m_type = static_cast<int>(MicrophoneType::Generic);
    DeviceStore::open();
    takeEndpoint(p_endpoint.id);
    completeConstruction();
}

void AdvancedAudioDeviceInfo::completeConstruction()
{
    if (!m_id.isEmpty())
        store(nameKey, name());
    takeTypeFromName();
    // m_volumeTime stays invalid, so the first volume query reads the endpoint again.
    refreshVolume();
}

void AdvancedAudioDeviceInfo::takeTypeFromName()
{
    const QString deviceName = name();
    m_type = static_cast<int>(typeFromName(deviceName));
    if (type() == MicrophoneType::Umik) {
        if (deviceName.contains(QLatin1String("18dB")))
            m_presetGain = 18.0;
        if (deviceName.contains(QLatin1String("12dB")))
            m_presetGain = 12.0;
        if (!storedValue(analogGainKey).isValid())
            m_analogGain = m_presetGain;
    } else if (type() == MicrophoneType::Mm6) {
        m_gainTable = mm6GainTable();
    }
}

QList<AdvancedAudioDeviceInfo> AdvancedAudioDeviceInfo::availableInputDevices()
{
    return answeredInputDevices().value_or(QList<AdvancedAudioDeviceInfo>());
}

std::optional<QList<AdvancedAudioDeviceInfo>> AdvancedAudioDeviceInfo::answeredInputDevices()
{
    QList<AdvancedAudioDeviceInfo> devices;
    CaptureEndpoints* endpoints = CaptureEndpoints::instance();
    if (endpoints->listsCaptureDevices()) {
        const std::optional<QVector<CaptureEndpoints::Endpoint>> listed = endpoints->answeredEndpoints();
        if (!listed)
            return std::nullopt;
        for (const CaptureEndpoints::Endpoint& endpoint : *listed) {
            AdvancedAudioDeviceInfo device(endpoint);
            if (device.ownSampleRates().size() > 1)
                devices.append(device);
        }
        return devices;
    }
    const QList<QAudioDeviceInfo> inputs = QAudioDeviceInfo::availableDevices(QAudio::AudioInput);
    for (const QAudioDeviceInfo& input : inputs) {
        if (input.supportedSampleRates().size() > 1)
            devices.append(AdvancedAudioDeviceInfo(input));
    }
    return devices;
}

QString AdvancedAudioDeviceInfo::name() const
{
    return m_endpoint ? m_endpoint->name : m_device.deviceName();
}

QString AdvancedAudioDeviceInfo::description() const
{
    return m_endpoint && !m_endpoint->description.isEmpty() ? m_endpoint->description : name();
}

bool AdvancedAudioDeviceInfo::isFormatSupported(const QAudioFormat& p_format) const
{
    return m_endpoint ? EndpointFormats::isSupported(p_format) : m_device.isFormatSupported(p_format);
}

QAudioFormat AdvancedAudioDeviceInfo::ownPreferredFormat() const
{
    return m_endpoint ? EndpointFormats::ownFormat(m_endpoint->format) : m_device.preferredFormat();
}

QAudioFormat AdvancedAudioDeviceInfo::nearestFormat(const QAudioFormat& p_format) const
{
    return m_endpoint ? EndpointFormats::nearest(p_format) : m_device.nearestFormat(p_format);
}

QList<int> AdvancedAudioDeviceInfo::ownSampleRates() const
{
    return m_endpoint ? EndpointFormats::sampleRates() : m_device.supportedSampleRates();
}

QList<int> AdvancedAudioDeviceInfo::ownSampleSizes() const
{
    return m_endpoint ? EndpointFormats::sampleSizes() : m_device.supportedSampleSizes();
}

QAudioFormat AdvancedAudioDeviceInfo::preferredFormat() const
{
    QAudioFormat format = ownPreferredFormat();
    format.setSampleRate(48000);
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setChannelCount(1);
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setSampleSize(type() == MicrophoneType::Umik ? 24 : 16);
    format.setSampleType(QAudioFormat::SignedInt);
    if (!isFormatSupported(format))
        return nearestFormat(format);
    return format;
}

QList<int> AdvancedAudioDeviceInfo::supportedSampleRates() const
{
    switch (type()) {
    case MicrophoneType::Umik:
    case MicrophoneType::Shure:
    case MicrophoneType::Mm6:
        return keepSupported({48000}, ownSampleRates());
    case MicrophoneType::Generic:
    case MicrophoneType::Invalid:
        break;
    }
    return keepSupported({48000, 44100}, ownSampleRates());
}

QList<int> AdvancedAudioDeviceInfo::supportedSampleSizes() const
{
    switch (type()) {
    case MicrophoneType::Umik:
        return keepSupported({24}, ownSampleSizes());
    case MicrophoneType::Shure:
    case MicrophoneType::Mm6:
        return keepSupported({16}, ownSampleSizes());
    case MicrophoneType::Generic:
    case MicrophoneType::Invalid:
        break;
    }
    return keepSupported({16, 24}, ownSampleSizes());
}

bool AdvancedAudioDeviceInfo::hasSerialNumber() const
{
    return type() == MicrophoneType::Umik || type() == MicrophoneType::Mm6;
}

QVariant AdvancedAudioDeviceInfo::storedValue(const QString& p_key) const
{
    if (m_id.isEmpty())
        return QVariant();
    return DeviceStore::value(m_id, p_key);
}

void AdvancedAudioDeviceInfo::store(const QString& p_key, const QVariant& p_value) const
{
    if (!m_id.isEmpty())
        DeviceStore::setValue(m_id, p_key, p_value);
}

QString AdvancedAudioDeviceInfo::serialNumber() const
{
    const QVariant stored = storedValue(serialNumberKey);
    if (stored.isValid())
        m_serialNumber = stored.toString();
    return m_serialNumber;
}

double AdvancedAudioDeviceInfo::sensitivity() const
{
    const QVariant stored = storedValue(sensitivityKey);
    if (const std::optional<double> value = storedSensitivity(stored)) {
        if (!keepsHeldSensitivity(*value)) {
            m_sensitivity = *value;
            m_storedSensitivityIgnored = false;
        }
        m_storedSensitivityUnreadable = false;
    } else if (stored.isValid() && !m_storedSensitivityUnreadable) {
        // Damaged while this copy measures: the sensitivity it read is the one in force, and 0 dB
        // (or a number no microphone has) would move every level by the whole sensitivity of the
        // microphone, or make it infinite. The device reads as not calibrated meanwhile, so that
        // no new measurement starts on it.
        m_storedSensitivityUnreadable = true;
        const QString text = stored.toString().left(40);
        if (finiteNumber(stored))
            qWarning().noquote() << QStringLiteral(
                                        "Stored sensitivity of %1 is outside %2 (%3); %4 dB stays in force")
                                        .arg(name(), sensitivityRangeText(), text)
                                        .arg(m_sensitivity);
        else
            qWarning().noquote() << QStringLiteral(
                                        "Stored sensitivity of %1 is not a number (%2); %3 dB stays in force")
                                        .arg(name(), text)
                                        .arg(m_sensitivity);
    }
    return m_sensitivity;
}

void AdvancedAudioDeviceInfo::holdSensitivity(bool p_hold)
{
    if (p_hold && !m_sensitivityHeld)
        sensitivity(); // the value in force from now on
    m_sensitivityHeld = p_hold;
    m_storedSensitivityIgnored = false;
}

bool AdvancedAudioDeviceInfo::keepsHeldSensitivity(double p_stored) const
{
    if (!m_sensitivityHeld || p_stored == m_sensitivity)
        return false;
    // A calibration made in this program (on the Settings page, or through another copy of the
    // device) is the user's: it applies at once.
    const std::optional<double> own = finiteNumber(DeviceStore::ownValue(m_id, sensitivityKey));
    if (own && *own == p_stored)
        return false;
    if (!m_storedSensitivityIgnored) {
        m_storedSensitivityIgnored = true;
        qWarning().noquote() << QStringLiteral(
                                    "Stored sensitivity of %1 changed to %2 by another program; %3 dB "
                                    "stays in force until the measurement starts again")
                                    .arg(name())
                                    .arg(p_stored)
                                    .arg(m_sensitivity);
    }
    return true;
}

bool AdvancedAudioDeviceInfo::isCustomSensitivity() const
{
    const QVariant stored = storedValue(customSensitivityKey);
    if (stored.isValid())
        m_customSensitivity = stored.toBool();
    return m_customSensitivity;
}

bool AdvancedAudioDeviceInfo::calibrated() const
{
    const QVariant stored = storedValue(calibratedKey);
    if (stored.isValid())
        m_calibrated = stored.toBool() && calibrationLoss() == CalibrationLoss::None;
    return m_calibrated;
}

bool AdvancedAudioDeviceInfo::calibrationLost() const
{
    return storedValue(calibratedKey).toBool() && calibrationLoss() != CalibrationLoss::None;
}

AdvancedAudioDeviceInfo::CalibrationLoss AdvancedAudioDeviceInfo::calibrationLoss() const
{
    const QVariant sensitivity = storedValue(sensitivityKey);
    if (!finiteNumber(sensitivity))
        return CalibrationLoss::SensitivityMissing;
    if (!storedSensitivity(sensitivity))
        return CalibrationLoss::SensitivityOutOfRange;
    if (!allResponsePoints(
            CalibrationText::fromStoredItems(storedValue(frequencyResponseKey).toStringList())))
        return CalibrationLoss::ResponseOutOfRange;
    return CalibrationLoss::None;
}

QDateTime AdvancedAudioDeviceInfo::calibrationDateTime() const
{
    const QVariant stored = storedValue(calibrationDateKey);
    return stored.isValid() ? stored.toDateTime() : QDateTime();
}

double AdvancedAudioDeviceInfo::analogGain() const
{
    if (type() == MicrophoneType::Umik) {
        const QVariant stored = storedValue(analogGainKey);
        if (stored.isValid())
            m_analogGain = finiteOrZero(stored);
    }
    return m_analogGain;
}

QVector<FrequencyResponsePoint> AdvancedAudioDeviceInfo::frequencyResponse() const
{
    if (m_frequencyResponse.isEmpty() && !m_id.isEmpty()) {
        const QVector<FrequencyResponsePoint> stored =
            CalibrationText::fromStoredItems(storedValue(frequencyResponseKey).toStringList());
        // A point no microphone gives would turn a band's level into nonsense: the stored
        // response is not used, and the device reads as not calibrated (calibrationLoss).
        if (allResponsePoints(stored))
            m_frequencyResponse = stored;
    }
    return m_frequencyResponse;
}

double AdvancedAudioDeviceInfo::dBOffset() const
{
    using SignalProcessingToolbox::halfPowerDb;
    using SignalProcessingToolbox::referencePressureDb;
    const double fullScaleToSpl = -sensitivity() - referencePressureDb;
    switch (type()) {
    case MicrophoneType::Umik:
        return fullScaleToSpl - halfPowerDb + (umikReferenceGainDb - volumeDb()) +
               (m_presetGain - analogGain());
    case MicrophoneType::Mm6: {
        // The volume is -1 until it has been read and may exceed 100 %: keep the index in the table.
        const double percent = std::round(100.0 * volumeScalar());
        const int index = std::isnan(percent) ? 0 : static_cast<int>(std::clamp(percent, 0.0, 100.0));
        return fullScaleToSpl - m_gainTable.value(index);
    }
    case MicrophoneType::Generic:
    case MicrophoneType::Shure:
    case MicrophoneType::Invalid:
        break;
    }
    return fullScaleToSpl - halfPowerDb - volumeDb();
}

QVector<double> AdvancedAudioDeviceInfo::getRange(int p_sampleSize, double p_sensitivity) const
{
    using SignalProcessingToolbox::referencePressureDb;
    double highest = -referencePressureDb - p_sensitivity;
    // The ideal signal-to-quantisation-noise ratio of an N-bit converter for a full-scale sine.
    double lowest = highest - 20.0 * std::log10(std::sqrt(1.5) * std::pow(2.0, p_sampleSize));
    const double level = volumeDb();
    switch (type()) {
    case MicrophoneType::Umik:
        lowest += umikReferenceGainDb;
        highest += umikReferenceGainDb - std::max(level, 0.0) + m_presetGain - analogGain();
        break;
    case MicrophoneType::Mm6:
        lowest += mm6RangeShiftDb;
        highest += mm6RangeShiftDb - std::max(level, 0.0);
        break;
    case MicrophoneType::Generic:
    case MicrophoneType::Shure:
    case MicrophoneType::Invalid:
        if (level > 0.0)
            highest -= level;
        break;
    }
    return {lowest, highest};
}

bool AdvancedAudioDeviceInfo::setSensitivity(double p_value, bool p_custom)
{
    // A 94 dB calibration taken on digital silence gives -inf: such a value would turn every
    // level into an infinity or NaN. The calibration in force stays.
    if (!std::isfinite(p_value)) {
        qDebug().noquote() << QStringLiteral("Sensitivity not set, not a finite number : %1 (device %2)")
                                  .arg(p_value)
                                  .arg(name());
        return false;
    }
    // Nor is one that no microphone has stored: every copy of the device would read it as lost.
    if (!MicrophoneRanges::isSensitivity(p_value)) {
        qWarning().noquote() << QStringLiteral("Sensitivity not set, outside %1 : %2 (device %3)")
                                    .arg(sensitivityRangeText())
                                    .arg(p_value)
                                    .arg(name());
        return false;
    }
    m_sensitivity = p_value;
    m_calibrated = true;
    m_customSensitivity = p_custom;
    store(sensitivityKey, p_value);
    store(calibratedKey, true);
    store(calibrationDateKey, Clock::now());
    store(customSensitivityKey, p_custom);
    return true;
}

void AdvancedAudioDeviceInfo::setCustomSensitivity(bool p_custom)
{
    m_customSensitivity = p_custom;
    store(customSensitivityKey, p_custom);
}

void AdvancedAudioDeviceInfo::setSerialNumber(const QString& p_serialNumber)
{
    m_serialNumber = p_serialNumber;
    if (m_id.isEmpty())
        return;
    if (p_serialNumber.isEmpty())
        DeviceStore::remove(m_id, serialNumberKey);
    else
        DeviceStore::setValue(m_id, serialNumberKey, p_serialNumber);
}

void AdvancedAudioDeviceInfo::removeFrequencyResponse()
{
    // Whether or not this copy has read the stored response: one left in the store would be
    // loaded again by every other copy of the device.
    m_frequencyResponse.clear();
    if (!m_id.isEmpty())
        DeviceStore::remove(m_id, frequencyResponseKey);
}

bool AdvancedAudioDeviceInfo::parseCalibration(const QString& p_text)
{
    const std::optional<double> value = CalibrationText::sensitivity(p_text);
    if (!value)
        return false;
    if (!MicrophoneRanges::isSensitivity(*value)) {
        qWarning().noquote() << QStringLiteral("Calibration text refused, sensitivity %1 dB outside %2")
                                    .arg(*value)
                                    .arg(sensitivityRangeText());
        return false;
    }
    // Checked before anything changes: a response cut short, or with one point dropped, would be a
    // wrong one.
    QVector<FrequencyResponsePoint> points = CalibrationText::response(p_text);
    if (points.size() > CalibrationText::maxPoints) {
        qWarning().noquote() << QStringLiteral("Calibration text refused, more than %1 response points")
                                    .arg(CalibrationText::maxPoints);
        return false;
    }
    for (const FrequencyResponsePoint& point : qAsConst(points)) {
        if (!MicrophoneRanges::isResponsePoint(point.first, point.second)) {
            qWarning().noquote() << QStringLiteral("Calibration text refused, response point %1 Hz %2 dB "
                                                   "outside %3 to %4 Hz, -%5 to %5 dB")
                                        .arg(point.first)
                                        .arg(point.second)
                                        .arg(MicrophoneRanges::lowestResponseHz)
                                        .arg(MicrophoneRanges::highestResponseHz)
                                        .arg(MicrophoneRanges::largestResponseDb);
            return false;
        }
    }
    setSensitivity(*value, false);
    m_frequencyResponse = std::move(points);
    saveFrequencyResponse();
    return true;
}

void AdvancedAudioDeviceInfo::saveFrequencyResponse()
{
    if (!m_id.isEmpty() && !m_frequencyResponse.isEmpty())
        store(frequencyResponseKey, CalibrationText::toStoredItems(m_frequencyResponse));
}

bool AdvancedAudioDeviceInfo::loadCalibrationFile(const QString& p_filePath)
{
    const std::optional<QString> text = CalibrationText::readFile(p_filePath);
    if (!text)
        return false;
    parseCalibration(*text);
    return true;
}

bool AdvancedAudioDeviceInfo::loadCalibrationNetwork(const QUrl& p_serviceUrl, int p_timeoutMs)
{
    const QString text = downloadCalibration(p_serviceUrl, p_timeoutMs);
    if (text.isEmpty())
        return false;
    parseCalibration(text);
    return true;
}

QString AdvancedAudioDeviceInfo::downloadCalibration(const QUrl& p_serviceUrl, int p_timeoutMs) const
{
    const QString serial = serialNumber();
    if (serial.isEmpty() || type() != MicrophoneType::Umik)
        return QString();
    const QString text = CalibrationText::decode(
        CalibrationService::download(CalibrationService::requestUrl(p_serviceUrl, serial), p_timeoutMs));
    if (text.contains(QLatin1String("Unable to locate")))
        return QString();
    return text;
}
