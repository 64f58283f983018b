import QtQuick 2.15
import QtQuick.Controls.Material 2.15
import QtCharts 2.3
import "ChartStyle.js" as ChartStyle

// A time axis of a DarkChartView: texts in the foreground colour, faint grid.
DateTimeAxis {
    labelsColor: Material.foreground
    color: ChartStyle.axisLineColor
    gridLineColor: ChartStyle.gridLineColor
    minorGridLineColor: ChartStyle.minorGridLineColor
    shadesVisible: false
}
