/*
 * Stores every appended point and derives the rows by integer division by the decimation, so row r
 * covers points r*d to r*d+d-1. data maps each column through m_columns to the x of the group's
 * first point (shown by the subclass's xData), to nothing, or to the group's maximum. append
 * compares segmentStarts before and after the change and notifies only when the list differs.
 * markGap sets a flag that the next appended point consumes.
 */
#include "models/ChartTableModel.h"

#include <cmath>

ChartTableModel::ChartTableModel(QVector<int> p_columns, QObject* p_parent)
    : QAbstractTableModel(p_parent), m_columns(std::move(p_columns))
{
}

// For example, with 7 points and a decimation of 3 there are 7 / 3 = 2 rows; the seventh point
// waits for two more.
int ChartTableModel::rowCount(const QModelIndex& p_parent) const
{
    // A table: no item has children.
    if (p_parent.isValid())
        return 0;
    // An incomplete last group is not shown.
    return m_points.size() / m_decimation;
}

int ChartTableModel::columnCount(const QModelIndex& p_parent) const
{
    return p_parent.isValid() ? 0 : m_columns.size();
}

QVariant ChartTableModel::data(const QModelIndex& p_index, int p_role) const
{
    if (p_role != Qt::DisplayRole || !checkIndex(p_index, CheckIndexOption::IndexIsValid))
        return QVariant();
    const int field = m_columns.at(p_index.column());
    if (field == xColumn)
        return xData(m_points.at(p_index.row() * m_decimation).x);
    if (field == noValue)
        return QVariant();
    return groupMaximum(p_index.row(), field);
}

double ChartTableModel::groupMaximum(int p_row, int p_field) const
{
    const int first = p_row * m_decimation;
    // A NaN maximum is replaced by the next value, and a NaN value never wins the comparison, so
    // the result is NaN only when the whole group is.
    double maximum = m_points.at(first).values[p_field];
    for (int i = first + 1; i < first + m_decimation; ++i) {
        const double value = m_points.at(i).values[p_field];
        // A value that is not a number never hides a real one.
        if (value > maximum || std::isnan(maximum))
            maximum = value;
    }
    return maximum;
}

bool ChartTableModel::groupFollowsGap(int p_row) const
{
    const int first = p_row * m_decimation;
    for (int i = first; i < first + m_decimation; ++i) {
        if (m_points.at(i).afterGap)
            return true;
    }
    return false;
}

QVariantList ChartTableModel::segmentStarts() const
{
    QVariantList starts;
    // Row 0 is skipped because a gap there has no earlier stretch to separate. Each call checks
    // every visible row, and append calls it twice.
    for (int row = 1; row < rowCount(); ++row) {
        if (groupFollowsGap(row))
            starts.append(row);
    }
    return starts;
}

int ChartTableModel::xMin() const
{
    return m_points.isEmpty() ? 0 : xProperty(m_points.first().x);
}

int ChartTableModel::xMax() const
{
    return m_points.isEmpty() ? 0 : xProperty(m_points.last().x);
}

void ChartTableModel::append(const QVector<Point>& p_points)
{
    const QVariantList startsBefore = segmentStarts();
    // Checked before the new points are counted: with decimation 1, 601 points give 601 rows;
    // raising it to 2 turns them into 300 rows. The decimation grows by one per call only.
    if (rowCount() > maxRows) {
        beginResetModel();
        ++m_decimation;
        endResetModel();
    }
    const bool wasEmpty = m_points.isEmpty();
    const int rowsBefore = rowCount();
    // Counted with the new decimation, so only the rows this batch completes are announced. For
    // example, with d = 2, 5 points and 2 more: 7 / 2 = 3, so row 2 is inserted.
    const int rowsAfter = (m_points.size() + p_points.size()) / m_decimation;
    if (rowsAfter > rowsBefore)
        beginInsertRows(QModelIndex(), rowsBefore, rowsAfter - 1);
    for (Point point : p_points) {
        // Only the first point of the batch takes the pending gap, and not when the model is
        // empty, so a gap before any point is dropped.
        point.afterGap = point.afterGap || (m_gapPending && !m_points.isEmpty());
        m_gapPending = false;
        m_points.append(point);
    }
    if (rowsAfter > rowsBefore)
        endInsertRows();
    if (wasEmpty && !m_points.isEmpty())
        emit xMinChanged();
    // Emitted on every call, even for an empty batch.
    emit xMaxChanged();
    if (segmentStarts() != startsBefore)
        emit segmentStartsChanged();
}

void ChartTableModel::markGap()
{
    m_gapPending = true;
}

void ChartTableModel::clear()
{
    const bool hadSegments = !segmentStarts().isEmpty();
    beginResetModel();
    m_points.clear();
    m_points.squeeze();
    m_gapPending = false;
    endResetModel();
    emit xMinChanged();
    emit xMaxChanged();
    // After the clear the list is empty, so it changed only if it held rows before.
    if (hadSegments)
        emit segmentStartsChanged();
}
