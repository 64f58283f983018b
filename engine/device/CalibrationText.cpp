#include "CalibrationText.h"

#include "storage/RegularFile.h"

#include <QDebug>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace CalibrationText {

namespace {

// Both fields are finite numbers (white space around them allowed, a trailing CR included).
// QString::toDouble also reads "nan" and "inf", which would make every corrected level NaN.
std::optional<Point> toPoint(const QString& p_first, const QString& p_second)
{
    bool firstOk = false;
    bool secondOk = false;
    const double first = p_first.toDouble(&firstOk);
    const double second = p_second.toDouble(&secondOk);
    if (!firstOk || !secondOk || !std::isfinite(first) || !std::isfinite(second))
        return std::nullopt;
    return Point(first, second);
}

} // namespace

QString decode(const QByteArray& p_bytes)
{
    const int end = p_bytes.indexOf('\0');
    return QString::fromUtf8(end < 0 ? p_bytes : p_bytes.left(end));
}

std::optional<QString> readFile(const QString& p_path)
{
    // Only a regular file: a FIFO chosen in the dialog would hold the window until someone wrote
    // into it, a device could be read for ever.
    QFile file;
    QString reason;
    if (!RegularFile::openForReading(file, p_path, &reason)) {
        qWarning().noquote() << QStringLiteral("Calibration file not read : %1 (%2)").arg(p_path, reason);
        return std::nullopt;
    }
    // The read itself takes no more than one byte beyond the limit either.
    const bool tooLarge = file.size() > maxBytes;
    const QByteArray bytes = tooLarge ? QByteArray() : file.read(maxBytes + 1);
    if (tooLarge || bytes.size() > maxBytes) {
        qWarning().noquote() << QStringLiteral("Calibration file refused, larger than %1 bytes : %2")
                                    .arg(maxBytes)
                                    .arg(p_path);
        return std::nullopt;
    }
    return decode(bytes);
}

std::optional<double> sensitivity(const QString& p_text)
{
    static const QRegularExpression line(QStringLiteral("Sens\\s*Factor\\s*=\\s*([\\-0-9.]*)\\s*dB"));
    const QRegularExpressionMatch match = line.match(p_text);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = match.captured(1).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QVector<Point> response(const QString& p_text)
{
    QVector<Point> points;
    const QStringList lines = p_text.split(QLatin1Char('\n'));
    for (int i = 1; i < lines.size(); ++i) {
        QStringList fields = lines.at(i).split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        if (fields.size() < 2)
            fields = lines.at(i).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() < 2)
            continue;
        if (const std::optional<Point> point = toPoint(fields.at(0), fields.at(1)))
            points.append(*point);
    }
    return points;
}

QVector<Point> byFrequency(const QVector<Point>& p_points)
{
    QVector<Point> sorted = p_points;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Point& p_a, const Point& p_b) { return p_a.first < p_b.first; });
    // Of points with one frequency, the stable sort keeps the first parsed in front.
    sorted.erase(std::unique(sorted.begin(), sorted.end(),
                             [](const Point& p_a, const Point& p_b) { return p_a.first == p_b.first; }),
                 sorted.end());
    return sorted;
}

QStringList toStoredItems(const QVector<Point>& p_points)
{
    QStringList items;
    items.reserve(p_points.size());
    for (const Point& point : p_points)
        items.append(QStringLiteral("%1|%2").arg(point.first, 0, 'g', 6).arg(point.second, 0, 'g', 6));
    return items;
}

QVector<Point> fromStoredItems(const QStringList& p_items)
{
    QVector<Point> points;
    for (const QString& item : p_items) {
        const QStringList parts = item.split(QLatin1Char('|'), Qt::SkipEmptyParts);
        if (parts.size() != 2)
            continue;
        if (const std::optional<Point> point = toPoint(parts.at(0), parts.at(1)))
            points.append(*point);
    }
    return points;
}

} // namespace CalibrationText
