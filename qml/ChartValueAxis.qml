import QtQuick 2.15
import QtQuick.Controls.Material 2.15
import QtCharts 2.3
import "ChartStyle.js" as ChartStyle

// A level axis of a DarkChartView: whole decibels, texts in the foreground colour, faint grid.
ValueAxis {
    labelFormat: "%d"
    labelsColor: Material.foreground
    color: ChartStyle.axisLineColor
    gridLineColor: ChartStyle.gridLineColor
    minorGridLineColor: ChartStyle.minorGridLineColor
    shadesVisible: false
}
