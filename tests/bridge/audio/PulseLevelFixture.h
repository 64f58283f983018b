#pragma once

// What the facade's tests on a PulseAudio daemon share: the venue and its room in a fresh settings
// store, the room's calibration, the level a played tone reads, the facades wired as the program
// wires them, and the readings of what the facade says, measures and records.

#include "FreshStore.h"
#include "LevelTestSupport.h"
#include "audio/QMLAudioInterface.h"
#include "device/QMLDeviceInfo.h"
#include "device/QMLDeviceInfoInterface.h"
#include "settings/ApplicationSettings.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

namespace PulseLevel {

// The level a tone of peak amplitude p_amplitude reads through a microphone of offset p_offset: a
// sine's mean square lies 3 dB under its peak's square.
inline double toneLevel(double p_offset, double p_amplitude)
{
    return p_offset + 20.0 * std::log10(p_amplitude) + 10.0 * std::log10(0.5);
}

// Whether the tests fix the capture format or leave it to the device facade, which stores the
// format of the microphone it takes.
enum class Format
{
    Fixed,
    LeftToDevice
};

// A fresh settings store (over fresh folders) and an empty calibration folder, with the venue
// "Club" and its room "Main hall" selected; with Format::Fixed, capturing at 48 kHz in 16 bits.
inline ApplicationSettings* freshVenue(Format p_format = Format::Fixed)
{
    ApplicationSettings* settings = FreshStore::start();
    LevelTest::clearCalibrationFolder();
    settings->setEstablishment(QStringLiteral("Club"));
    settings->addRoom(QStringLiteral("Main hall"));
    settings->setRoomIndex(0);
    if (p_format == Format::Fixed) {
        settings->setInputDeviceSampleRate(48000);
        settings->setInputDeviceSampleSize(16);
    }
    return settings;
}

// A complete calibration of "Main hall" with corrections of 0 dB, made a day ago.
inline void storeCalibration()
{
    const QVector<double> zeros(10, 0.0);
    LevelTest::writeFile(
        LevelTest::calibrationFolder() +
            QStringLiteral("/musiccalibration_2024_02_01_18_30_00_Main hall.txt"),
        LevelTest::completeCalibration("Club", "Main hall", "DEV-1", {80.0, 81.0}, zeros, zeros, zeros),
        QDateTime::currentDateTime().addDays(-1));
}

// The measurement facade's device, search and absence taken from the device facade, as the
// program wires them (QMLAudioInterface::instance).
inline void wireToDeviceFacade(QMLAudioInterface& p_facade)
{
    p_facade.setCurrentDeviceSource([] { return QMLDeviceInfoInterface::instance()->currentDevice(); });
    p_facade.setDeviceSearch([] { QMLDeviceInfoInterface::instance()->refreshWhenNoDevice(); });
    p_facade.setDeviceAbsence([] { return QMLDeviceInfoInterface::instance()->noDeviceMessage(); });
}

// The texts of the error signals p_errors caught, one a line.
inline QString messages(const QSignalSpy& p_errors)
{
    QStringList texts;
    for (const QList<QVariant>& error : p_errors)
        texts.append(error.first().toString());
    return texts.join('\n');
}

// Waits until p_spy has p_count more signals, for at most p_timeoutMs.
inline bool waitForMore(QSignalSpy& p_spy, int p_count, int p_timeoutMs)
{
    const int target = p_spy.count() + p_count;
    return QTest::qWaitFor([&] { return p_spy.count() >= target; }, p_timeoutMs);
}

// The numbers of a line of a record or calibration file (';' between columns, decimal comma).
inline QList<double> numbers(const QByteArray& p_line, int p_first, int p_count)
{
    const QList<QByteArray> fields = p_line.split(';');
    QList<double> values;
    for (int i = p_first; i < p_first + p_count && i < fields.size(); ++i)
        values.append(QByteArray(fields.at(i)).replace(',', '.').toDouble());
    return values;
}

// The minute lines of a record file: they begin with the time of the line.
inline QList<QByteArray> minuteLines(const QString& p_file)
{
    static const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d;"));
    QList<QByteArray> lines;
    for (const QByteArray& line : LevelTest::readFile(p_file).split('\n')) {
        if (time.match(QString::fromLatin1(line)).hasMatch())
            lines.append(line.trimmed());
    }
    return lines;
}

// Every level result of the level module (uncorrected, fast, slow and one-minute LAeq, fast LCeq)
// and every message of the facade, in their order.
class LevelJournal : public QObject
{
public:
    explicit LevelJournal(QMLAudioInterface& p_facade)
    {
        connect(p_facade.levelModule(), &MusicLevelProcessingModule::musicLevelResultsReady, this,
                [this](const MusicLevelResults& p_r) {
                    levels.append({p_r.origLAeq, p_r.fastLAeq, p_r.slowLAeq, p_r.minuteLAeq, p_r.fastLCeq});
                });
        connect(&p_facade, &QMLAudioInterface::error, this,
                [this](const QString& p_text) { messages.append(p_text); });
    }

    bool waitForMoreLevels(int p_count)
    {
        const int target = levels.size() + p_count;
        return QTest::qWaitFor([&] { return levels.size() >= target; }, 30000);
    }

    QList<QVector<double>> levels;
    QStringList messages;
};

} // namespace PulseLevel
