#pragma once

#include "device/CalibrationText.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// Calibration texts at the limits of what the program takes: a maker's sensitivity line with
// "SERNO: 7001234", then one response line per point.
namespace CalibrationTexts {

inline QByteArray sensitivityLine()
{
    return QByteArrayLiteral("\"Sens Factor =-0.82dB, SERNO: 7001234\"");
}

// p_points response lines, 1 Hz apart from 20 Hz on (the densest response of the audio band),
// each at -0.5 dB.
inline QByteArray withPoints(int p_points)
{
    QByteArray text = sensitivityLine() + "\r\n";
    for (int i = 0; i < p_points; ++i)
        text += QByteArray::number(20 + i) + "\t-0.5\r\n";
    return text;
}

// A text of two points that is exactly p_bytes long: its first line, which holds the sensitivity
// and is no response line, is padded with spaces.
inline QByteArray ofSize(int p_bytes)
{
    const QByteArray points = QByteArrayLiteral("\r\n20\t-1.25\r\n1000\t0\r\n");
    const int padding = p_bytes - sensitivityLine().size() - points.size();
    return sensitivityLine() + QByteArray(qMax(0, padding), ' ') + points;
}

// Writes the text into p_path; with p_size larger than the text, the file is extended to p_size
// bytes by a hole (a sparse file: zeros that take no room on the disk). False when that fails.
inline bool writeFile(const QString& p_path, const QByteArray& p_text, qint64 p_size = 0)
{
    QFile file(p_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(p_text) != p_text.size())
        return false;
    return p_size <= p_text.size() || file.resize(p_size);
}

} // namespace CalibrationTexts
