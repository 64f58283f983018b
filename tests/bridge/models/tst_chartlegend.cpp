// The legend of a chart whose line is drawn in stretches keeps one entry per line: the stretches
// after the first are taken out of it.
#include "TestEnvironment.h"
#include "models/QMLChartLegend.h"

#include <QApplication>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtTest>

using namespace QtCharts;

class TestChartLegend : public QObject
{
    Q_OBJECT

private slots:
    void hidesTheSeriesEntries()
    {
        QChartView view;
        QChart& chart = *view.chart();
        auto* line = new QLineSeries;
        auto* stretch = new QLineSeries;
        line->setName(QStringLiteral("LAeq"));
        stretch->setName(QStringLiteral("LAeq"));
        chart.addSeries(line);
        chart.addSeries(stretch);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QMLChartLegend legend;
        legend.hideSeries(stretch);
        QCOMPARE(chart.legend()->markers(line).size(), 1);
        QVERIFY(chart.legend()->markers(line).first()->isVisible());
        QCOMPARE(chart.legend()->markers(stretch).size(), 1);
        QVERIFY(!chart.legend()->markers(stretch).first()->isVisible());
        // The entry stays hidden when the stretch takes the line's new name.
        stretch->setName(QStringLiteral("LAeq (Dépassements : 1)"));
        QVERIFY(!chart.legend()->markers(stretch).first()->isVisible());
    }

    void leavesOtherObjectsAlone()
    {
        QMLChartLegend legend;
        QObject notASeries;
        legend.hideSeries(&notASeries);
        legend.hideSeries(nullptr);
        QLineSeries withoutChart;
        legend.hideSeries(&withoutChart);
        QVERIFY(withoutChart.chart() == nullptr);
    }
};

VELMIRA_TEST_MAIN_IMPL(QApplication, TestChartLegend)
#include "tst_chartlegend.moc"
