#pragma once

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// A microphone calibration text as makers of measurement microphones deliver it: somewhere a
// sensitivity line ("Sens Factor =-1.23dB"), and after a first line of any content one line per
// frequency with the frequency in Hz and the deviation in dB, separated by tabs or spaces.
namespace CalibrationText {

using Point = QPair<double, double>;

// A calibration text is a few kilobytes: a file or a download beyond this is refused.
constexpr int maxBytes = 1024 * 1024;

// The most response points a text may give. Makers' texts hold tens to about a thousand; the
// densest response one could give, the audio band from 20 Hz to 20 kHz in steps of 1 Hz, holds
// 19981. A text of more is refused whole: its points would go into the machine-wide device store,
// which every start of the program, for every user of the machine, reads.
constexpr int maxPoints = 20000;

// The text of a file or download: UTF-8, ending at the first NUL byte.
QString decode(const QByteArray& p_bytes);

// The decoded text of a calibration file, read without taking more than maxBytes from it.
// Nothing when the file cannot be opened for reading, is not a regular file (a FIFO, a device:
// opening it is refused at once, without waiting for a writer), or is larger than maxBytes; each
// is logged.
std::optional<QString> readFile(const QString& p_path);

// The sensitivity in dB of the first sensitivity line; nullopt without one, or when its value is
// not a number.
std::optional<double> sensitivity(const QString& p_text);

// The response lines in text order: every line but the first that holds two finite numbers as its
// first two fields (tab-separated, or space-separated when tabs give fewer than two fields).
// Texts of more than maxPoints are for the caller to refuse.
QVector<Point> response(const QString& p_text);

// The points ascending in frequency, as an interpolation needs them; of points with the same
// frequency only the first one is kept.
QVector<Point> byFrequency(const QVector<Point>& p_points);

// The stored form of a response: one "frequency|dB" item per point, six significant digits each;
// and back, skipping any item that is not two finite numbers.
QStringList toStoredItems(const QVector<Point>& p_points);
QVector<Point> fromStoredItems(const QStringList& p_items);

} // namespace CalibrationText
