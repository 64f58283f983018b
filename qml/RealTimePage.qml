import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import QtQuick.Layouts 1.15
import QtCharts 2.3
import "MeasureDisplay.js" as MeasureDisplay

// The long view of an event: the limits, the microphone and the correction in force, and the
// slow LAeq and LCeq of the whole evening, one point a minute, with the limit lines; the minutes
// when nothing was measured are a gap in the lines.
Item {
    id: realTimePage

    property string name: "RealTime"

    readonly property real limitA: MeasureDisplay.activeLimit(AppSettings.adultModeEnabled,
                                                              AppSettings.adultMaxdBA, AppSettings.childMaxdBA)
    readonly property real limitC: MeasureDisplay.activeLimit(AppSettings.adultModeEnabled,
                                                              AppSettings.adultMaxdBC, AppSettings.childMaxdBC)
    readonly property var device: QMLAudioDevicesInfo.currentDevice
    readonly property font windowFont: mainApplication.font
    readonly property font boldFont: Qt.font({ family: windowFont.family, pointSize: windowFont.pointSize,
                                               weight: Font.ExtraBold })

    // The chart's x range, kept between refreshes.
    property real xMin: 0
    property real xMax: 0

    // The chart's points, as the model gives them to every stretch of its lines.
    function seriesPoints() {
        var model = QMLAudio.realTimeModel
        var count = model ? model.rowCount() : 0
        return {
            count: count,
            firstMs: count > 0 ? Number(model.data(model.index(0, 0))) : 0,
            lastMs: count > 0 ? Number(model.data(model.index(count - 1, 0))) : 0
        }
    }

    function refreshGraphs() {
        var range = MeasureDisplay.realTimeXAxis(seriesPoints(), { min: xMin, max: xMax }, new Date().getTime())
        xMin = range.min
        xMax = range.max
        xAxis.min = new Date(range.min)
        xAxis.max = new Date(range.max)
        xAxis.tickCount = range.tickCount
        yAxis.applyNiceNumbers()
        limitCSeries.clear()
        limitCSeries.append(range.min, limitC)
        limitCSeries.append(range.max, limitC)
        limitASeries.clear()
        limitASeries.append(range.min, limitA)
        limitASeries.append(range.max, limitA)
    }

    Component.onCompleted: refreshGraphs()

    Connections {
        target: mainApplication
        function onVisibilityChanged() { realTimePage.refreshGraphs() }
    }

    Connections {
        target: QMLAudio
        function onRealTimeModelChanged() { realTimePage.refreshGraphs() }
        // The range starts at the current quarter hour when measuring starts, not only when the
        // first point comes a minute later.
        function onAudioMeasuringChanged() {
            if (QMLAudio.audioMeasuring)
                realTimePage.refreshGraphs()
        }
    }

    Connections {
        target: AppSettings
        function onAdultMaxdBCChanged() { realTimePage.refreshGraphs() }
        function onAdultMaxdBAChanged() { realTimePage.refreshGraphs() }
        function onChildMaxdBCChanged() { realTimePage.refreshGraphs() }
        function onChildMaxdBAChanged() { realTimePage.refreshGraphs() }
        function onAdultModeEnabledChanged() { realTimePage.refreshGraphs() }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 5
        spacing: 0

        GridLayout {
            id: grid
            Layout.fillWidth: true
            Layout.fillHeight: true
            columns: 2
            rowSpacing: 5
            columnSpacing: 5

            HeaderBar {
                Layout.preferredWidth: realTimePage.width / 2 - 5
                Layout.fillWidth: true
                title: qsTr("Settings")
            }

            HeaderBar {
                Layout.preferredWidth: realTimePage.width / 2 - 5
                Layout.fillWidth: true
                title: qsTr("Microphone")
            }

            Label {
                objectName: "eventLine"
                Layout.fillWidth: true
                elide: Text.ElideRight
                text: MeasureDisplay.eventLine(AppSettings.adultModeEnabled, qsTr("Adult Event : "),
                                               qsTr("Child Event : "), QMLAudio.eventName)
            }

            Label {
                objectName: "microphoneLine"
                Layout.fillWidth: true
                elide: Text.ElideRight
                text: realTimePage.device
                      ? MeasureDisplay.microphoneLine(realTimePage.device.name, realTimePage.device.hasSerialNumber,
                                                      realTimePage.device.serialNumber, qsTr("No Microphone Found"))
                      : qsTr("No Microphone Found")
            }

            Label {
                objectName: "limitsLine"
                Layout.fillWidth: true
                elide: Text.ElideRight
                text: MeasureDisplay.limitsLine(AppSettings.slowIntegrationTime, realTimePage.limitC, realTimePage.limitA)
            }

            Label {
                objectName: "sensitivityLine"
                Layout.fillWidth: true
                elide: Text.ElideRight
                text: MeasureDisplay.sensitivityLine(qsTr("Sensibility ( dBFS )"),
                                                     realTimePage.device ? realTimePage.device.sensitivity : NaN)
            }

            Label {
                objectName: "correctionLine"
                Layout.fillWidth: true
                elide: Text.ElideRight
                text: MeasureDisplay.correctionLine(QMLAudio.recordState, qsTr("Correction applied"),
                                                    qsTr("Correction NOT applied"), DataMusicRecordMgr.correctionName)
            }

            Label {
                objectName: "calibrationLine"
                Layout.fillWidth: true
                elide: Text.ElideRight
                text: realTimePage.device
                      ? MeasureDisplay.calibrationLine(realTimePage.device.calibrated,
                                                       realTimePage.device.isCustomSensitivity,
                                                       realTimePage.device.calibrationDateTime,
                                                       qsTr("Calibrated"), qsTr("NOT calibrated"))
                      : qsTr("NOT calibrated")
            }

            DarkChartView {
                id: chart
                objectName: "realTimeChart"
                Layout.columnSpan: 2
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.margins: 5
                z: -1

                title: qsTr("Temporal LCeq/LAeq evolution") + " ("
                       + MeasureDisplay.minutesTitle(AppSettings.slowIntegrationTime) + ")"
                titleFont: realTimePage.boldFont
                dropShadowEnabled: true
                legend.alignment: Qt.AlignBottom
                legend.markerShape: Legend.MarkerShapeFromSeries
                legend.font: Qt.font({ family: realTimePage.windowFont.family,
                                       pointSize: realTimePage.windowFont.pointSize * 0.9, weight: Font.ExtraBold })

                ChartValueAxis {
                    id: yAxis
                    readonly property var range: MeasureDisplay.realTimeYAxis()
                    min: range.min
                    max: range.max
                    tickCount: range.tickCount
                    minorTickCount: range.minorTickCount
                    labelsFont: realTimePage.boldFont
                }

                ChartTimeAxis {
                    id: xAxis
                    format: "hh:mm"
                    labelsVisible: QMLAudio.audioMeasuring
                    labelsFont: realTimePage.boldFont
                }

                LineSeries {
                    id: lCeqSeries
                    name: MeasureDisplay.seriesName("LCeq", qsTr("Overruns"), qsTr("Duration"),
                                                    DataMusicRecordMgr.lCeqOverrunCount,
                                                    DataMusicRecordMgr.lCeqOverrunTime)
                    axisX: xAxis
                    axisY: yAxis
                    width: 2.5
                    style: Qt.SolidLine
                    color: "#ea4ef8"
                }

                LineSeries {
                    id: lAeqSeries
                    name: MeasureDisplay.seriesName("LAeq", qsTr("Overruns"), qsTr("Duration"),
                                                    DataMusicRecordMgr.lAeqOverrunCount,
                                                    DataMusicRecordMgr.lAeqOverrunTime)
                    axisX: xAxis
                    axisY: yAxis
                    width: 2.5
                    style: Qt.SolidLine
                    color: "#4e88f8"
                }

                LineSeries {
                    id: limitCSeries
                    name: qsTr("LCeq Max")
                    axisX: xAxis
                    axisY: yAxis
                    width: 2.5
                    style: Qt.SolidLine
                    color: "#ff0000"
                }

                LineSeries {
                    id: limitASeries
                    name: qsTr("LAeq Max")
                    axisX: xAxis
                    axisY: yAxis
                    width: 2.5
                    style: Qt.DotLine
                    color: "#ff0000"
                }

                // The minutes measured, with a gap where nothing was (a lost microphone).
                SegmentedLine {
                    objectName: "lCeqLine"
                    chart: chart
                    series: lCeqSeries
                    model: QMLAudio.realTimeModel
                    xColumn: 0
                    yColumn: 2
                }

                SegmentedLine {
                    objectName: "lAeqLine"
                    chart: chart
                    series: lAeqSeries
                    model: QMLAudio.realTimeModel
                    xColumn: 0
                    yColumn: 1
                }
            }
        }
    }
}
