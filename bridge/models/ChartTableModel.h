#pragma once

#include <QAbstractTableModel>
#include <QVector>

#include <array>

// A read-only table of chart points for a QML chart. Every point is kept, but at most about
// maxRows rows are shown: beyond that each row stands for a group of `decimation` consecutive
// points, its x value (column 0) taken from the group's first point and each value column the
// largest value of the group, so that a line drawn from the rows follows the upper envelope of the
// data. The factor grows by one at an addition that finds more than maxRows rows, and only
// creating a new model sets it back to 1 (it survives clear).
//
// Rows appear only once their group is complete, and an insertion announces exactly the rows that
// then become visible, so views always see the row count that was announced.
//
// Points may be separated by a gap (a time when nothing was measured): segmentStarts lists the
// visible rows that begin a new stretch of the line, so that a view draws each stretch apart and
// joins no point across a gap. A row whose group holds a point that follows a gap begins one.
//
// The subclasses choose the columns: each shows the x value, one of the point's values, or nothing.
// GUI thread only.
class ChartTableModel : public QAbstractTableModel
{
    Q_OBJECT
    Q_PROPERTY(int xMin READ xMin NOTIFY xMinChanged)
    Q_PROPERTY(int xMax READ xMax NOTIFY xMaxChanged)
    Q_PROPERTY(QVariantList segmentStarts READ segmentStarts NOTIFY segmentStartsChanged)

public:
    // The number of visible rows above which the decimation grows.
    static constexpr int maxRows = 600;

    int rowCount(const QModelIndex& p_parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& p_parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& p_index, int p_role = Qt::DisplayRole) const override;

    // Points per visible row.
    int decimation() const { return m_decimation; }
    // Every point added since the last clear, the hidden ones included.
    int pointCount() const { return m_points.size(); }

    // The x property of the first and the last point; 0 while the model is empty.
    int xMin() const;
    int xMax() const;

    // The visible rows, in ascending order, that follow a gap (never row 0).
    QVariantList segmentStarts() const;

signals:
    void xMinChanged();
    void xMaxChanged();
    void segmentStartsChanged();

public slots:
    // Removes every point; the decimation stays.
    void clear();

protected:
    static constexpr int maxValues = 4;
    struct Point
    {
        qint64 x = 0;
        std::array<double, maxValues> values{};
        bool afterGap = false; // nothing was measured between the previous point and this one
    };
    // What a column shows: the x value, the point's value of that index, or nothing.
    static constexpr int xColumn = -1;
    static constexpr int noValue = -2;

    ChartTableModel(QVector<int> p_columns, QObject* p_parent);

    // Appends the points in order, growing the decimation first when the rows shown already exceed
    // maxRows.
    void append(const QVector<Point>& p_points);
    // The next point appended follows a gap. Nothing before the first point is a gap.
    void markGap();

    // The x value as the table shows it, and as the int properties xMin and xMax give it.
    virtual QVariant xData(qint64 p_x) const = 0;
    virtual int xProperty(qint64 p_x) const = 0;

private:
    // Largest value of field p_field over the group of row p_row.
    double groupMaximum(int p_row, int p_field) const;

    // Whether the group of row p_row holds a point that follows a gap.
    bool groupFollowsGap(int p_row) const;

    const QVector<int> m_columns;
    QVector<Point> m_points;
    int m_decimation = 1;
    bool m_gapPending = false;
};
