import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15
import QtTest 1.15
import EngineAPI 1.0
import "qrc:/qml/qml"
import "qrc:/qml/qml/MeasureDisplay.js" as MeasureDisplay

// The Measurement and Real-time pages on a running measurement: a 1 kHz tone at -9 dBFS played
// into the virtual microphone, whose stored sensitivity (-10 dBFS) puts it at 98 dB, over faint
// tones in every other octave band (40 dB below it, so that every band has signal); a short room
// and console calibration (the same sound, so no correction), then the rehearsal mode. What the
// pages show is what the facade holds, coloured by the level against the limits. Last, rehearsals
// in silence, which give no level.
Item {
    id: root
    width: 1280
    height: 720

    QtObject {
        id: mainApplication
        property int visibility: Window.Maximized
        property font font: Qt.font({ family: "Roboto", pointSize: 10 })
        property bool remotePlatform: false
    }

    // The pages on the window's background, as the main window shows them.
    Pane {
        id: background
        anchors.fill: parent
        padding: 0

        MeasurementPage {
            id: measurementPage
            anchors.fill: parent
        }

        RealTimePage {
            id: realTimePage
            anchors.fill: parent
            visible: false
        }
    }

    SignalSpy {
        id: seconds
        target: QMLAudio
        signalName: "origLAeqChanged"
    }

    SignalSpy {
        id: errors
        target: QMLAudio
        signalName: "error"
    }

    TestCase {
        name: "LiveMeasurement"
        when: windowShown

        property real rehearsalStart: 0

        function find(page, name) {
            var item = findChild(page, name)
            verify(item !== null, "no item named " + name)
            return item
        }

        function waitSeconds(count) {
            seconds.clear()
            tryVerify(function () { return seconds.count >= count }, 30000, count + " measured seconds")
        }

        function initTestCase() {
            if (!PulseSupport.daemonReachable()) {
                if (PulseSupport.daemonRequired())
                    fail("no PulseAudio daemon with the source testmic; ./scripts/test.sh starts one")
                skip("no PulseAudio daemon with the source testmic")
            }
            verify(PulseSupport.resetVolumes())
            verify(PulseSupport.startOctaves(0.005, 0.5, 600), "the tone plays into the test daemon's microphone")
            AppSettings.establishment = "Le Petit Théâtre"
            AppSettings.addRoom("Grande salle")
            AppSettings.roomIndex = 0
            AppSettings.adultModeEnabled = true
            AppSettings.adultMaxdBA = 102
            AppSettings.adultMaxdBC = 118
            var device = QMLAudioDevicesInfo.currentDevice
            compare(device.name, "testmic")
            device.sensitivity = -10
            verify(device.calibrated)

            QMLAudio.recordState = RecordState.RoomCalibration
            compare(QMLAudio.recordState, RecordState.RoomCalibration)
            waitSeconds(3)
            QMLAudio.recordState = RecordState.RoomCalibrationDone
            QMLAudio.recordState = RecordState.RoomCalibrationValidated
            QMLAudio.recordState = RecordState.ConsoleCalibration
            compare(QMLAudio.recordState, RecordState.ConsoleCalibration)
            waitSeconds(3)
            QMLAudio.recordState = RecordState.ConsoleCalibrationDone
            QMLAudio.recordState = RecordState.ReadyForMeasurement
            compare(QMLAudio.recordState, RecordState.ReadyForMeasurement)

            rehearsalStart = new Date().getTime()
            QMLAudio.recordMode = RecordMode.Rehearsals
            compare(QMLAudio.recordState, RecordState.Measurement)
            verify(QMLAudio.audioMeasuring)
            tryVerify(function () { return QMLAudio.slowLAeq > 0 && QMLAudio.slowLCeq > 0 }, 30000)
            compare(errors.count, 0)
        }

        function cleanupTestCase() {
            QMLAudio.recordMode = RecordMode.Undefined
            PulseSupport.stopTone()
        }

        // The four numbers and their colours, read in one go with the facade's values.
        function checkNumbers() {
            var pairs = [
                ["slowNumberA", QMLAudio.slowLAeq, QMLAudio.slowLAeqThemeIndex],
                ["slowNumberC", QMLAudio.slowLCeq, QMLAudio.slowLCeqThemeIndex],
                ["fastNumberA", QMLAudio.fastLAeq, 0],
                ["fastNumberC", QMLAudio.fastLCeq, 0]
            ]
            for (var i = 0; i < pairs.length; ++i) {
                var number = find(measurementPage, pairs[i][0])
                compare(number.valueLabel.text, MeasureDisplay.levelText(pairs[i][1]), pairs[i][0])
                verify(Qt.colorEqual(number.valueLabel.color, measurementPage.levelColor(pairs[i][2])), pairs[i][0])
            }
        }

        function test_1_numbersAreTheFacadesLevels() {
            // The tone reads 98 dB, A- and C-weighted alike at 1 kHz.
            verify(Math.abs(QMLAudio.slowLAeq - 98) < 0.5, "slow LAeq " + QMLAudio.slowLAeq)
            verify(Math.abs(QMLAudio.fastLCeq - 98) < 0.5, "fast LCeq " + QMLAudio.fastLCeq)
            waitSeconds(1)
            checkNumbers()
            compare(find(measurementPage, "slowNumberA").valueLabel.text, "98")
            compare(find(measurementPage, "fastNumberC").valueLabel.text, "98")
            // Below the limit minus 3 dB: the low-level colour, four cells up to the limit.
            compare(QMLAudio.slowLAeqThemeIndex, 1)
            verify(Qt.colorEqual(find(measurementPage, "slowNumberA").valueLabel.color, AppSettings.lowLevelColor))
            compare(find(measurementPage, "gaugeA").value, -4)
            compare(find(measurementPage, "gaugeC").value, -20)
            waitSeconds(2)
            checkNumbers()
        }

        function test_2_coloursFollowTheLevel_data() {
            return [
                { tag: "within 3 dB of the limit", limit: 100, index: 2, gauge: -2 },
                { tag: "above the limit", limit: 96, index: 3, gauge: 2 },
                { tag: "far below", limit: 102, index: 1, gauge: -4 }
            ]
        }

        function test_2_coloursFollowTheLevel(data) {
            AppSettings.adultMaxdBA = data.limit
            tryCompare(QMLAudio, "slowLAeqThemeIndex", data.index, 10000)
            var number = find(measurementPage, "slowNumberA")
            verify(Qt.colorEqual(number.valueLabel.color,
                                 MeasureDisplay.levelColor(data.index, AppSettings.idleColor, AppSettings.lowLevelColor,
                                                           AppSettings.middleLevelColor, AppSettings.highLevelColor)))
            compare(find(measurementPage, "gaugeA").value, data.gauge)
            // The limit line moved with the limit.
            var chart = find(measurementPage, "chartA")
            compare(chart.limitSeries.at(0).y, data.limit)
            checkNumbers()
        }

        // A picture of each page as it shows the measurement, written where people look at them.
        function savePicture(p_page, p_name) {
            measurementPage.visible = p_page === measurementPage
            realTimePage.visible = p_page === realTimePage
            waitForRendering(background)
            var folder = TestSupport.newFolder()
            grabImage(background).save(folder + "/" + p_name)
            compare(TestSupport.fileNames(folder), [p_name])
            compare(TestSupport.imageSize(folder + "/" + p_name), Qt.size(background.width, background.height),
                    p_name + " is a readable picture of the pages")
            verify(TestSupport.copyFile(folder + "/" + p_name, TestSupport.reviewFolder() + "/" + p_name))
        }

        function test_3_screenshots() {
            savePicture(measurementPage, "live-measurement-page.png")
            savePicture(realTimePage, "live-realtime-page.png")
            realTimePage.visible = false
            measurementPage.visible = true
        }

        // Nothing played (a muted interface, a pulled cable) from the start of a rehearsal: with the
        // calibration's corrections in force the facade's levels are what the filters make of
        // digital silence, finite but far below any room; the pages show dashes in the idle colour,
        // empty gauges, and charts around 0 as before a measurement.
        function test_6_silence() {
            QMLAudio.recordMode = RecordMode.Undefined
            PulseSupport.stopTone()
            QMLAudio.recordMode = RecordMode.Rehearsals
            compare(QMLAudio.recordState, RecordState.Measurement)
            waitSeconds(3)
            var levels = [QMLAudio.slowLAeq, QMLAudio.slowLCeq, QMLAudio.fastLAeq, QMLAudio.fastLCeq]
            for (var i = 0; i < levels.length; ++i) {
                verify(isFinite(levels[i]) && levels[i] < SoundLevel.floor, "level " + i + ": " + levels[i])
                verify(!MeasureDisplay.isLevel(levels[i]))
            }
            compare(QMLAudio.slowLAeqThemeIndex, 0)
            compare(QMLAudio.slowLCeqThemeIndex, 0)
            var names = ["slowNumberA", "slowNumberC", "fastNumberA", "fastNumberC"]
            for (var n = 0; n < names.length; ++n) {
                var number = find(measurementPage, names[n])
                compare(number.valueLabel.text, "-", names[n])
                verify(Qt.colorEqual(number.valueLabel.color, AppSettings.idleColor), names[n])
            }
            compare(find(measurementPage, "gaugeA").value, 0)
            compare(find(measurementPage, "gaugeC").value, 0)
            // A change of a limit redraws the charts around the slow levels, as a new chart point does.
            AppSettings.adultMaxdBA = AppSettings.adultMaxdBA
            var charts = ["chartA", "chartC"]
            for (var c = 0; c < charts.length; ++c) {
                var chart = find(measurementPage, charts[c])
                compare(chart.yAxis.min, -8, charts[c])
                compare(chart.yAxis.max, 4, charts[c])
            }
            waitForRendering(background)
            grabImage(background).save(TestSupport.reviewFolder() + "/live-measurement-page-silence.png")
            QMLAudio.recordMode = RecordMode.Undefined
        }

        function test_4_realTimeLines() {
            compare(find(realTimePage, "microphoneLine").text, "testmic")
            compare(find(realTimePage, "sensitivityLine").text, "Sensibilité ( dBFS ) : -10.000 dBFS")
            verify(find(realTimePage, "calibrationLine").text.indexOf("Calibré ( ") === 0,
                   find(realTimePage, "calibrationLine").text)
            // The calibration just made is in force.
            verify(DataMusicRecordMgr.correctionName !== "")
            compare(find(realTimePage, "correctionLine").text, "Correction appliquée : " + DataMusicRecordMgr.correctionName)
            compare(find(realTimePage, "limitsLine").text, "LCEq / LAeq max ( 15min ) : 118 dBC / 102 dBA")
        }

        // The series of a chart whose name begins with the text.
        function seriesNamed(p_chart, p_start) {
            for (var i = 0; i < p_chart.count; ++i) {
                if (p_chart.series(i).name.indexOf(p_start) === 0)
                    return p_chart.series(i)
            }
            fail("no series " + p_start + " in " + p_chart.objectName)
        }

        // A minute after the rehearsal started the facade adds the first point of the chart model;
        // both pages draw it where the model has it, inside their axes.
        function test_5_firstChartPoint() {
            var model = QMLAudio.realTimeModel
            tryVerify(function () { return model.rowCount() > 0 }, 100000, "a chart point a minute after the start")
            var time = model.data(model.index(0, 0))
            var slowA = model.data(model.index(0, 1))
            var slowC = model.data(model.index(0, 2))
            verify(time >= rehearsalStart + 60000 && time <= new Date().getTime(), new Date(time))
            verify(Math.abs(slowA - 98) < 0.5, "slow LAeq of the point " + slowA)
            verify(Math.abs(slowC - 98) < 0.5, "slow LCeq of the point " + slowC)
            verify(Math.abs(model.data(model.index(0, 5)) - 98) < 0.5, "one-minute LAeq of the point")

            var chartA = find(measurementPage, "chartA")
            var slowSeries = seriesNamed(chartA, "LAeq 15min")
            compare(slowSeries.count, 1)
            compare(slowSeries.at(0).x, time)
            compare(slowSeries.at(0).y, slowA)
            verify(chartA.xAxis.min.getTime() <= time && time <= chartA.xAxis.max.getTime(), "inside the time axis")
            verify(chartA.yAxis.min <= slowA && slowA <= chartA.yAxis.max,
                   slowA + " inside " + chartA.yAxis.min + " .. " + chartA.yAxis.max)

            var realTimeChart = find(realTimePage, "realTimeChart")
            var lAeqSeries = seriesNamed(realTimeChart, "LAeq (")
            compare(lAeqSeries.count, 1)
            compare(lAeqSeries.at(0).x, time)
            compare(lAeqSeries.at(0).y, slowA)
            var axisX = realTimeChart.axisX(lAeqSeries)
            verify(axisX.min.getTime() <= time && time <= axisX.max.getTime(), "inside the Real-time axis")
            savePicture(measurementPage, "live-measurement-page-first-point.png")
            savePicture(realTimePage, "live-realtime-page-first-point.png")
            realTimePage.visible = false
            measurementPage.visible = true
        }
    }
}
