import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15
import QtCharts 2.3
import EngineAPI 1.0
import "MeasureDisplay.js" as MeasureDisplay

// The live display: for the C- and the A-weighted level, the slow and fast numbers in their
// colours, the overrun counters, a gauge of the distance to the limit and a ten-minute trend
// chart. It only reads the context objects; it changes through its bindings when a new second
// arrives, and its charts' axes move when measuring starts, and when the chart model or the limits
// change.
Item {
    id: measurementPage

    property string name: "Measurement"
    property string currentTime: ""

    readonly property real limitA: MeasureDisplay.activeLimit(AppSettings.adultModeEnabled,
                                                              AppSettings.adultMaxdBA, AppSettings.childMaxdBA)
    readonly property real limitC: MeasureDisplay.activeLimit(AppSettings.adultModeEnabled,
                                                              AppSettings.adultMaxdBC, AppSettings.childMaxdBC)
    readonly property bool largeWindow: mainApplication.visibility === Window.Maximized
                                        || mainApplication.visibility === Window.FullScreen
    readonly property string slowTitle: MeasureDisplay.minutesTitle(AppSettings.slowIntegrationTime)
    readonly property string fastTitle: MeasureDisplay.secondsTitle(AppSettings.fastIntegrationTime)
    readonly property string recordTitle: MeasureDisplay.minutesTitle(AppSettings.recordIntegrationTime)
    readonly property date creationTime: new Date()

    // The two weightings; the C group is on top unless the settings invert them.
    readonly property var groups: [groupC, groupA]

    function levelColor(themeIndex) {
        return MeasureDisplay.levelColor(themeIndex, AppSettings.idleColor, AppSettings.lowLevelColor,
                                         AppSettings.middleLevelColor, AppSettings.highLevelColor)
    }

    // Both charts: the x axis over the last nine minutes and the next one, the y axis around the
    // slow level, the limit lines across.
    function refreshGraphs() {
        var xAxis = MeasureDisplay.measurementXAxis(new Date().getTime())
        for (var i = 0; i < chartRepeater.count; ++i) {
            var chart = chartRepeater.itemAt(i)
            if (chart)
                chart.refresh(xAxis)
        }
    }

    QtObject {
        id: groupC
        readonly property string key: "C"
        readonly property int row: AppSettings.invertDBValues ? 2 : 0
        readonly property string type: qsTr("LCeq")
        readonly property real slow: QMLAudio.slowLCeq
        readonly property real fast: QMLAudio.fastLCeq
        readonly property real original: QMLAudio.origLCeq
        readonly property int slowThemeIndex: QMLAudio.slowLCeqThemeIndex
        readonly property int overrunCount: DataMusicRecordMgr.lCeqOverrunCount
        readonly property var overrunTime: DataMusicRecordMgr.lCeqOverrunTime
        readonly property real limit: measurementPage.limitC
        readonly property color color: "#ea4ef8"
        readonly property int slowColumn: 2
        readonly property int minuteColumn: 6
        readonly property string limitName: qsTr("LCeq Max")
    }

    QtObject {
        id: groupA
        readonly property string key: "A"
        readonly property int row: AppSettings.invertDBValues ? 0 : 2
        readonly property string type: qsTr("LAeq")
        readonly property real slow: QMLAudio.slowLAeq
        readonly property real fast: QMLAudio.fastLAeq
        readonly property real original: QMLAudio.origLAeq
        readonly property int slowThemeIndex: QMLAudio.slowLAeqThemeIndex
        readonly property int overrunCount: DataMusicRecordMgr.lAeqOverrunCount
        readonly property var overrunTime: DataMusicRecordMgr.lAeqOverrunTime
        readonly property real limit: measurementPage.limitA
        readonly property color color: "#4e88f8"
        readonly property int slowColumn: 1
        readonly property int minuteColumn: 5
        readonly property string limitName: qsTr("LAeq Max")
    }

    // The clock shows minutes: the text, and so the page, changes once a minute. While levels come
    // it is read with each second's levels, so that the new minute shows in the frame that shows
    // them rather than in a frame of its own; the timer reads it when no level has come for a
    // little more than a second (not measuring, a level that does not move).
    function readClock() {
        currentTime = Qt.formatDateTime(new Date(), "hh:mm - dd/MM/yyyy")
        clockTimer.restart()
    }

    Timer {
        id: clockTimer
        interval: 1100
        repeat: true
        running: true
        onTriggered: measurementPage.readClock()
    }

    Component.onCompleted: readClock()

    Connections {
        target: QMLAudio
        function onFastLAeqChanged() { measurementPage.readClock() }
        function onFastLCeqChanged() { measurementPage.readClock() }
    }

    Connections {
        target: mainApplication
        function onVisibilityChanged() { measurementPage.refreshGraphs() }
    }

    // When measuring starts the axes move to the current time at once (the first chart point only
    // comes a minute later), and to the levels once the first ones are measured, a few seconds
    // later (until then the levels read 0).
    property bool firstLevelsAwaited: false

    function takeFirstLevels() {
        if (firstLevelsAwaited && QMLAudio.slowLAeq > 0 && QMLAudio.slowLCeq > 0) {
            firstLevelsAwaited = false
            refreshGraphs()
        }
    }

    Connections {
        target: QMLAudio
        function onRealTimeModelChanged() { measurementPage.refreshGraphs() }
        function onAudioMeasuringChanged() {
            measurementPage.firstLevelsAwaited = QMLAudio.audioMeasuring
            if (QMLAudio.audioMeasuring)
                measurementPage.refreshGraphs()
        }
        function onSlowLAeqChanged() { measurementPage.takeFirstLevels() }
        function onSlowLCeqChanged() { measurementPage.takeFirstLevels() }
    }

    Connections {
        target: AppSettings
        function onAdultMaxdBCChanged() { measurementPage.refreshGraphs() }
        function onAdultMaxdBAChanged() { measurementPage.refreshGraphs() }
        function onChildMaxdBCChanged() { measurementPage.refreshGraphs() }
        function onChildMaxdBAChanged() { measurementPage.refreshGraphs() }
        function onAdultModeEnabledChanged() { measurementPage.refreshGraphs() }
    }

    // Above the numbers, as long as the microphone is missing.
    MicrophoneNotice {
        id: microphoneNotice
        objectName: "microphoneNotice"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: 5
        font.pointSize: 16
    }

    // In the automatic mode between two records: the levels are those measured, and nothing is
    // recorded until the level has stayed above the trigger.
    Label {
        id: automaticNotice
        objectName: "automaticNotice"

        readonly property bool shown: text !== ""

        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: 5
        visible: shown
        textFormat: Text.PlainText
        text: MeasureDisplay.automaticNotice(QMLAudio.recordMode === RecordMode.Automatic, QMLAudio.audioRecording,
                                             microphoneNotice.shown,
                                             qsTr("Automatic mode : nothing is recorded until the fast LAeq stays above %1 dB(A) for %2 s."),
                                             AppSettings.continuousModeTriggerValue,
                                             AppSettings.continuousModeTriggerTime)
        color: "#ffd740"
        font.pointSize: 14
        font.bold: true
        horizontalAlignment: Text.AlignHCenter
        // Two lines where the window is narrow, rather than a sentence cut short.
        wrapMode: Text.WordWrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }

    // Never at once with the notice above: a microphone that is missing delivers nothing to clip.
    ClippingNotice {
        objectName: "measurementClippingNotice"
        anchors.top: parent.top
        anchors.topMargin: 8
        anchors.horizontalCenter: parent.horizontalCenter
        active: QMLAudio.inputClipping
    }

    GridLayout {
        id: grid
        anchors.fill: parent
        anchors.margins: 5
        anchors.topMargin: microphoneNotice.shown ? microphoneNotice.height + 10
                                                  : automaticNotice.shown ? automaticNotice.height + 10 : 5
        columns: 3
        rows: 4
        columnSpacing: 5

        Repeater {
            id: slowRepeater
            model: measurementPage.groups

            MeasureThemeNumberItem {
                readonly property var group: modelData
                objectName: "slowNumber" + group.key
                Layout.row: group.row
                Layout.column: 0
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1

                titleText: measurementPage.slowTitle
                measureValue: MeasureDisplay.levelText(group.slow)
                measureIndex: group.slowThemeIndex
                measureColor: measurementPage.levelColor(measureIndex)
                measureSize: MeasureDisplay.valuePointSize(parent ? parent.height : 0, height, 2.25, 12)
                legendText: MeasureDisplay.overrunLegend(qsTr("Overruns"), qsTr("Duration"),
                                                         group.overrunCount, group.overrunTime)
                legendVisible: true
                legendSize: 10
                typeText: group.type
                typeVisible: true
            }
        }

        Repeater {
            id: fastRepeater
            model: measurementPage.groups

            MeasureThemeNumberItem {
                readonly property var group: modelData
                objectName: "fastNumber" + group.key
                Layout.row: group.row
                Layout.column: 1
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1

                titleText: measurementPage.fastTitle
                measureValue: MeasureDisplay.levelText(group.fast)
                // The fast number is never coloured: only the slow level counts against the limit.
                measureColor: AppSettings.idleColor
                measureSize: MeasureDisplay.valuePointSize(parent ? parent.height : 0, height, 2.5, 10)
                legendText: MeasureDisplay.originalLegend(qsTr("Original"), group.original)
                legendVisible: AppSettings.displayOrigLALCeq
                legendSize: 10
            }
        }

        Repeater {
            id: gaugeRepeater
            model: measurementPage.groups

            CustomGauge {
                readonly property var group: modelData
                objectName: "gauge" + group.key
                Layout.row: group.row + 1
                Layout.column: 0
                Layout.columnSpan: 2
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: 15
                Layout.maximumHeight: 35
                value: MeasureDisplay.gaugeValue(group.slow, group.limit)
            }
        }

        Repeater {
            id: chartRepeater
            model: measurementPage.groups

            DarkChartView {
                id: chart

                readonly property var group: modelData
                readonly property bool upper: group.row === 0
                readonly property alias xAxis: xAxis
                readonly property alias yAxis: yAxis
                readonly property alias limitSeries: limitSeries

                function refresh(range) {
                    var y = MeasureDisplay.measurementYAxis(group.slow, measurementPage.largeWindow)
                    yAxis.tickInterval = y.tickInterval
                    yAxis.tickAnchor = y.tickAnchor
                    yAxis.min = y.min
                    yAxis.max = y.max
                    xAxis.min = new Date(range.min)
                    xAxis.max = new Date(range.max)
                    xAxis.tickCount = range.tickCount
                    limitSeries.clear()
                    limitSeries.append(range.min, group.limit)
                    limitSeries.append(range.max, group.limit)
                }

                objectName: "chart" + group.key
                Layout.row: group.row
                Layout.column: 2
                Layout.rowSpan: 2
                Layout.preferredWidth: grid.width / 3
                Layout.minimumWidth: grid.width / 3
                Layout.maximumWidth: grid.width / 3
                Layout.preferredHeight: grid.height / 2
                Layout.minimumHeight: grid.height / 2
                Layout.maximumHeight: grid.height / 2
                Layout.margins: -5

                clip: true
                legend.visible: false
                plotArea: Qt.rect(35, 20, width - 40, height - 60)

                ChartValueAxis {
                    id: yAxis
                    labelsFont: Qt.font({ family: mainApplication.font.family,
                                          pointSize: mainApplication.font.pointSize * 1.1, bold: true })
                    tickType: ValueAxis.TicksDynamic
                    tickInterval: 2
                    tickAnchor: 2
                }

                ChartTimeAxis {
                    id: xAxis
                    labelsVisible: false
                    min: measurementPage.creationTime
                    max: measurementPage.creationTime
                }

                LineSeries {
                    id: slowSeries
                    name: chart.group.type + " " + measurementPage.slowTitle
                    axisX: xAxis
                    axisY: yAxis
                    width: 2.5
                    style: Qt.SolidLine
                    color: chart.group.color
                }

                LineSeries {
                    id: minuteSeries
                    name: chart.group.type + " " + measurementPage.recordTitle
                    axisX: xAxis
                    axisY: yAxis
                    width: 2
                    style: Qt.DotLine
                    color: chart.group.color
                }

                LineSeries {
                    id: limitSeries
                    name: chart.group.limitName
                    axisX: xAxis
                    axisY: yAxis
                    width: 2
                    style: Qt.DotLine
                    color: "#ff0000"
                }

                SegmentedLine {
                    chart: chart
                    series: slowSeries
                    model: QMLAudio.realTimeModel
                    xColumn: 0
                    yColumn: chart.group.slowColumn
                }

                SegmentedLine {
                    chart: chart
                    series: minuteSeries
                    model: QMLAudio.realTimeModel
                    xColumn: 0
                    yColumn: chart.group.minuteColumn
                }

                Label {
                    objectName: "xMinLabel"
                    x: chart.plotArea.x - 5
                    y: chart.plotArea.height + 25
                    visible: QMLAudio.audioMeasuring
                    text: Qt.formatDateTime(xAxis.min, "hh:mm")
                    font.bold: true
                }

                Label {
                    objectName: "xMaxLabel"
                    x: chart.plotArea.width
                    y: chart.plotArea.height + 25
                    visible: QMLAudio.audioMeasuring
                    text: Qt.formatDateTime(xAxis.max, "hh:mm")
                    font.bold: true
                }

                CustomLegend {
                    objectName: "chartLegend"
                    width: parent.width
                    height: 10
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 20
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.horizontalCenterOffset: 15
                    fontFamily: mainApplication.font.family
                    // Fixed at creation: a later change of the integration times shows at the next start.
                    Component.onCompleted: {
                        addSeries(measurementPage.slowTitle, chart.group.color, Qt.SolidLine)
                        addSeries(measurementPage.recordTitle, chart.group.color, Qt.DotLine)
                    }
                }

                Label {
                    objectName: "clockLabel"
                    visible: chart.upper
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.horizontalCenterOffset: 15
                    anchors.top: parent.top
                    anchors.topMargin: -2.5
                    text: measurementPage.currentTime
                    font.family: mainApplication.font.family
                    font.pointSize: 13
                    font.bold: true
                }
            }
        }
    }
}
