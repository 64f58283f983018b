// The two chart models: decimation to about 600 rows, group maxima, clear, and Qt's model contract
// checked by QAbstractItemModelTester on every change.
#include "TestEnvironment.h"
#include "models/QMLCorrectionModel.h"
#include "models/QMLRealTimeModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <numeric>

namespace {

// Recognisable values: the LAeq of point i, and the LCeq 10 dB above it.
double lAeqOf(int p_index)
{
    return 60.0 + (p_index * 37) % 23;
}

// Adds the points in calls of the given sizes, numbering them on.
void addInCalls(QMLCorrectionModel& p_model, const QVector<int>& p_calls)
{
    int next = p_model.pointCount();
    for (int size : p_calls) {
        QVector<double> lAeqs;
        QVector<double> lCeqs;
        for (int i = 0; i < size; ++i, ++next) {
            lAeqs.append(lAeqOf(next));
            lCeqs.append(lAeqOf(next) + 10.0);
        }
        p_model.addMeasures(lAeqs, lCeqs);
    }
}

QVector<int> ones(int p_count)
{
    return QVector<int>(p_count, 1);
}

} // namespace

class TestChartModels : public QObject
{
    Q_OBJECT

private slots:
    void decimation_data()
    {
        QTest::addColumn<QVector<int>>("calls");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("decimation");

        QTest::newRow("nothing") << QVector<int>{} << 0 << 1;
        QTest::newRow("600 points") << ones(600) << 600 << 1;
        // The bound is passed, but the factor grows only with the next addition.
        QTest::newRow("601 points") << ones(601) << 601 << 1;
        QTest::newRow("602 points") << ones(602) << 301 << 2;
        QTest::newRow("603 points: the last one waits for its pair") << ones(603) << 301 << 2;
        QTest::newRow("1202 points") << ones(1202) << 601 << 2;
        QTest::newRow("1203 points") << ones(1203) << 401 << 3;
        QTest::newRow("3600 at once") << QVector<int>{3600} << 3600 << 1;
        QTest::newRow("3600 at once, then one") << QVector<int>{3600, 1} << 1800 << 2;
        QTest::newRow("3600 at once, then three calls") << QVector<int>{3600} + ones(3) << 900 << 4;
        QTest::newRow("empty calls add nothing") << QVector<int>{0, 0} << 0 << 1;
        QTest::newRow("empty call after the bound still grows") << ones(601) + QVector<int>{0} << 300 << 2;
    }

    // Rows, factor and the contents of every visible row: x of the group's first point, each value
    // the largest of the group. The tester checks every announced change against the rows reported.
    void decimation()
    {
        QFETCH(QVector<int>, calls);
        QFETCH(int, rows);
        QFETCH(int, decimation);

        QMLCorrectionModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        addInCalls(model, calls);

        QCOMPARE(model.rowCount(), rows);
        QCOMPARE(model.decimation(), decimation);
        QCOMPARE(model.columnCount(), 3);
        for (int row = 0; row < rows; ++row) {
            double largest = -INFINITY;
            for (int i = row * decimation; i < (row + 1) * decimation; ++i)
                largest = std::max(largest, lAeqOf(i));
            QCOMPARE(model.data(model.index(row, 0)), QVariant(row * decimation));
            QCOMPARE(model.data(model.index(row, 1)).toDouble(), largest);
            QCOMPARE(model.data(model.index(row, 2)).toDouble(), largest + 10.0);
        }
        const int points = std::accumulate(calls.begin(), calls.end(), 0);
        QCOMPARE(model.pointCount(), points);
        QCOMPARE(model.xMin(), 0);
        QCOMPARE(model.xMax(), std::max(0, points - 1));
    }

    // Each insertion announces exactly the rows that become visible.
    void insertionsAnnounceTheVisibleRows()
    {
        QMLCorrectionModel model;
        addInCalls(model, ones(602));
        QCOMPARE(model.decimation(), 2);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy xMax(&model, &ChartTableModel::xMaxChanged);

        addInCalls(model, {1}); // 603 points: no new pair
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(xMax.count(), 1);
        addInCalls(model, {1}); // 604: row 301
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.at(0).at(1).toInt(), 301);
        QCOMPARE(inserted.at(0).at(2).toInt(), 301);
        addInCalls(model, {5}); // 609: rows 302 and 303, the last point waits
        QCOMPARE(inserted.count(), 2);
        QCOMPARE(inserted.at(1).at(1).toInt(), 302);
        QCOMPARE(inserted.at(1).at(2).toInt(), 303);
        QCOMPARE(model.rowCount(), 304);

        inserted.clear();
        xMax.clear();
        model.addMeasures({}, {});
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(xMax.count(), 1);
        QCOMPARE(model.pointCount(), 609);
    }

    void clearKeepsTheFactor()
    {
        QMLCorrectionModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        addInCalls(model, ones(1203));
        QCOMPARE(model.decimation(), 3);
        QSignalSpy xMin(&model, &ChartTableModel::xMinChanged);
        QSignalSpy xMax(&model, &ChartTableModel::xMaxChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

        model.clear();
        QCOMPARE(reset.count(), 1);
        QCOMPARE(xMin.count(), 1);
        QCOMPARE(xMax.count(), 1);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.pointCount(), 0);
        QCOMPARE(model.xMin(), 0);
        QCOMPARE(model.xMax(), 0);
        QCOMPARE(model.decimation(), 3);

        // The index starts again at 0, and the first row waits for three points.
        addInCalls(model, {1, 1});
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.xMax(), 1);
        addInCalls(model, {1});
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.data(model.index(0, 0)), QVariant(0));
        QCOMPARE(model.xMin(), 0);
        QCOMPARE(model.xMax(), 2);
    }

    void realTimeColumns()
    {
        QMLRealTimeModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        QSignalSpy xMin(&model, &ChartTableModel::xMinChanged);
        const qint64 start = QDateTime(QDate(2025, 3, 5), QTime(20, 0)).toMSecsSinceEpoch();
        // slow A, slow C, minute A, minute C.
        model.addPoint(start, 95.0, 110.0, 97.0, 112.0);
        QCOMPARE(xMin.count(), 1);
        QCOMPARE(model.columnCount(), 7);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.data(model.index(0, 0)), QVariant(start));
        QCOMPARE(model.data(model.index(0, 0)).userType(), int(QMetaType::LongLong));
        QCOMPARE(model.data(model.index(0, 1)).toDouble(), 95.0);
        QCOMPARE(model.data(model.index(0, 2)).toDouble(), 110.0);
        QVERIFY(!model.data(model.index(0, 3)).isValid());
        QVERIFY(!model.data(model.index(0, 4)).isValid());
        QCOMPARE(model.data(model.index(0, 5)).toDouble(), 97.0);
        QCOMPARE(model.data(model.index(0, 6)).toDouble(), 112.0);
        QVERIFY(!model.data(model.index(0, 1), Qt::EditRole).isValid());
        QVERIFY(!model.data(model.index(0, 7)).isValid());
        QVERIFY(!model.data(model.index(1, 1)).isValid());

        // The properties give whole seconds since the epoch.
        model.addPoint(start + 60000, 96.0, 109.0, 98.0, 111.0);
        QCOMPARE(xMin.count(), 1);
        QCOMPARE(model.xMin(), int(start / 1000));
        QCOMPARE(model.xMax(), int(start / 1000 + 60));
    }

    // A gap (a time when nothing was measured) before a point makes its row begin a new stretch;
    // once the rows stand for groups of points, the row whose group holds that point begins it.
    void gapsBeginStretches()
    {
        QMLRealTimeModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        QSignalSpy starts(&model, &ChartTableModel::segmentStartsChanged);
        model.addGap(); // nothing before the first point is a gap
        for (int i = 0; i < 5; ++i)
            model.addPoint(i * 60000, 90.0, 100.0, 90.0, 100.0);
        QVERIFY(model.segmentStarts().isEmpty());
        QCOMPARE(starts.count(), 0);
        model.addGap();
        model.addGap(); // two in a row are one
        QCOMPARE(starts.count(), 0);
        model.addPoint(9 * 60000, 90.0, 100.0, 90.0, 100.0);
        model.addPoint(10 * 60000, 90.0, 100.0, 90.0, 100.0);
        QCOMPARE(model.segmentStarts(), QVariantList({5}));
        QCOMPARE(starts.count(), 1);
        model.addGap();
        model.addPoint(20 * 60000, 90.0, 100.0, 90.0, 100.0);
        QCOMPARE(model.segmentStarts(), QVariantList({5, 7}));
        QCOMPARE(starts.count(), 2);

        // 603 points: two points a row, the gaps before points 5 and 7 in rows 2 and 3.
        for (int i = 8; i < 603; ++i)
            model.addPoint(i * 60000, 90.0, 100.0, 90.0, 100.0);
        QCOMPARE(model.decimation(), 2);
        QCOMPARE(model.segmentStarts(), QVariantList({2, 3}));
        QCOMPARE(starts.count(), 3);

        model.clear();
        QVERIFY(model.segmentStarts().isEmpty());
        QCOMPARE(starts.count(), 4);
        model.addPoint(0, 90.0, 100.0, 90.0, 100.0);
        QVERIFY(model.segmentStarts().isEmpty());
    }

    // A group maximum is the largest real value, wherever a value that is not a number lies.
    void groupMaximumSkipsNotANumber()
    {
        QMLRealTimeModel model;
        for (int i = 0; i < 602; ++i)
            model.addPoint(i, i == 602 - 2 ? NAN : 50.0, 50.0, 50.0, i == 602 - 1 ? NAN : 50.0);
        model.addPoint(602, 40.0, 40.0, 40.0, 40.0);
        QCOMPARE(model.decimation(), 2);
        // Row 300 holds points 600 (NaN slow A) and 601 (NaN minute C).
        QCOMPARE(model.data(model.index(300, 1)).toDouble(), 50.0);
        QCOMPARE(model.data(model.index(300, 6)).toDouble(), 50.0);
    }
};

VELMIRA_TEST_MAIN(TestChartModels)
#include "tst_chartmodels.moc"
