import QtQuick 2.15
import QtCharts 2.3
import EngineAPI 1.0
import "MeasureDisplay.js" as MeasureDisplay

// One column of a chart model drawn as a line that is broken where the model has a gap (a time
// when nothing was measured): no stretch is joined to the next across it. The series given draws
// the first stretch and keeps the line's look and its one legend entry; each further stretch is a
// series of the same look made here, left out of the legend. The stretches are made again only
// when the gaps change, not with every point.
QtObject {
    id: line

    // The chart, its series for the first stretch (with its axes) and the model's columns.
    property var chart: null
    property var series: null
    property var model: null
    property int xColumn: 0
    property int yColumn: 1

    readonly property var stretches: MeasureDisplay.chartStretches(model ? model.segmentStarts : [])

    // The series and mappers of the stretches after the first, and what they were made for.
    property var extraSeries: []
    property var extraMappers: []
    property string builtFor: ""

    property VXYModelMapper firstMapper: VXYModelMapper {
        series: line.series
        model: line.model
        xColumn: line.xColumn
        yColumn: line.yColumn
        firstRow: 0
        rowCount: line.stretches[0].rowCount
    }

    // The series of each stretch, the first included, in order.
    function stretchSeries() {
        return [series].concat(extraSeries)
    }

    // A stretch of one point is no line: its point is drawn as a dot, so that a minute measured
    // alone between two gaps still shows.
    function markLonePoints() {
        if (!series || !model)
            return
        var all = stretchSeries()
        var rows = model.rowCount()
        for (var i = 0; i < all.length && i < stretches.length; ++i) {
            var count = stretches[i].rowCount >= 0 ? stretches[i].rowCount : rows - stretches[i].firstRow
            all[i].pointsVisible = count === 1
        }
    }

    property Connections modelRows: Connections {
        target: line.model
        function onRowsInserted() { line.markLonePoints() }
        function onModelReset() { line.markLonePoints() }
    }

    function clearExtras() {
        for (var i = 0; i < extraMappers.length; ++i)
            extraMappers[i].destroy()
        for (var j = 0; j < extraSeries.length; ++j)
            chart.removeSeries(extraSeries[j])
        extraMappers = []
        extraSeries = []
    }

    function mapper(target, stretch) {
        var made = Qt.createQmlObject("import QtCharts 2.3; VXYModelMapper {}", line)
        made.xColumn = xColumn
        made.yColumn = yColumn
        made.firstRow = stretch.firstRow
        made.rowCount = stretch.rowCount
        made.series = target
        made.model = model
        return made
    }

    function rebuild() {
        if (!chart || !series || !model)
            return
        var key = String(model) + " " + yColumn + " " + JSON.stringify(stretches)
        if (key === builtFor)
            return
        clearExtras()
        var madeSeries = []
        var madeMappers = []
        for (var i = 1; i < stretches.length; ++i) {
            var stretch = chart.createSeries(ChartView.SeriesTypeLine, series.name, series.axisX, series.axisY)
            stretch.name = Qt.binding(function() { return line.series.name })
            stretch.color = Qt.binding(function() { return line.series.color })
            stretch.width = Qt.binding(function() { return line.series.width })
            stretch.style = Qt.binding(function() { return line.series.style })
            ChartLegend.hideSeries(stretch)
            madeSeries.push(stretch)
            madeMappers.push(mapper(stretch, stretches[i]))
        }
        extraSeries = madeSeries
        extraMappers = madeMappers
        builtFor = key
        markLonePoints()
    }

    onStretchesChanged: rebuild()
    onChartChanged: rebuild()
    onSeriesChanged: rebuild()
    onModelChanged: rebuild()
    onYColumnChanged: rebuild()
    Component.onCompleted: rebuild()
}
