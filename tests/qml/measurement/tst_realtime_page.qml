import QtQuick 2.15
import QtQuick.Window 2.15
import QtTest 1.15
import QtCharts 2.3
import EngineAPI 1.0
import "qrc:/qml/qml"
import "ChartLook.js" as ChartLook

// The Real-time page with the facade's stand-in and a real chart model fed from the test, in French
// as the program shows it: the information lines, the chart's axes over a recording and the limit lines.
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

    property var page: null

    Component {
        id: pageComponent
        RealTimePage {
            anchors.fill: parent
        }
    }

    TestCase {
        name: "RealTimePage"
        when: windowShown

        function find(name) {
            var item = findChild(page, name)
            verify(item !== null, "no item named " + name)
            return item
        }

        function chart() {
            return find("realTimeChart")
        }

        function series(name) {
            var view = chart()
            for (var i = 0; i < view.count; ++i) {
                if (view.series(i).name === name)
                    return view.series(i)
            }
            fail("no series " + name)
        }

        function axisX() {
            return chart().axisX(series("LCeq Max"))
        }

        function axisY() {
            return chart().axisY(series("LCeq Max"))
        }

        function points(line) {
            var result = []
            for (var i = 0; i < line.count; ++i)
                result.push([line.at(i).x, line.at(i).y])
            return result
        }

        function hhmm(date) {
            return Qt.formatDateTime(date, "hh:mm")
        }

        // A local time of 5 March 2025.
        function at(hours, minutes) {
            return new Date(2025, 2, 5, hours, minutes, 0).getTime()
        }

        // A point a minute from 'from' to 'to' (local times), each with the facade's notification.
        function record(from, to) {
            for (var t = from; t <= to; t += 60000) {
                ChartFeed.addPoint(QMLAudio.realTimeModel, t, 95, 110, 96, 111)
                QMLAudio.realTimeModelChanged()
            }
        }

        function init() {
            ChartFeed.clear(QMLAudio.realTimeModel)
            QMLAudio.audioMeasuring = false
            QMLAudio.recordState = RecordState.ReadyForMeasurement
            QMLAudio.eventName = ""
            AppSettings.adultModeEnabled = true
            AppSettings.adultMaxdBA = 102
            AppSettings.adultMaxdBC = 118
            AppSettings.childMaxdBA = 94
            AppSettings.childMaxdBC = 104
            var device = QMLAudioDevicesInfo.currentDevice
            device.name = "testmic"
            device.hasSerialNumber = false
            device.serialNumber = ""
            device.calibrated = true
            device.isCustomSensitivity = true
            device.sensitivity = -12.3456
            device.calibrationDateTime = new Date(2025, 2, 5, 18, 4, 9)
            page = pageComponent.createObject(root)
            verify(page !== null)
            waitForRendering(page)
        }

        function cleanup() {
            page.destroy()
            page = null
            wait(0)
        }

        function test_emptyChartSpansTheQuarterAndHalfAnHour() {
            var now = new Date()
            var quarter = Math.floor(now.getTime() / 900000) * 900000
            compare(axisX().min.getTime(), quarter)
            compare(axisX().max.getTime(), quarter + 30 * 60000)
            compare(axisX().tickCount, 3)
            compare(points(series("LCeq Max")), [[quarter, 118], [quarter + 30 * 60000, 118]])
            compare(points(series("LAeq Max")), [[quarter, 102], [quarter + 30 * 60000, 102]])
        }

        // The axis as a refresh three hours ago left it (the last change of the chart model, when
        // the previous measurement ended): measuring starts, the range starts at the current
        // quarter hour at once, not when the first point comes a minute later.
        function test_rangeSetWhenMeasuringStarts() {
            var quarter = Math.floor(new Date().getTime() / 900000) * 900000
            var earlier = quarter - 3 * 3600000
            page.xMin = earlier
            page.xMax = earlier + 30 * 60000
            axisX().min = new Date(page.xMin)
            axisX().max = new Date(page.xMax)
            QMLAudio.audioMeasuring = true
            var now = Math.floor(new Date().getTime() / 900000) * 900000
            compare(axisX().min.getTime(), now)
            compare(axisX().max.getTime(), now + 30 * 60000)
            compare(points(series("LCeq Max")), [[now, 118], [now + 30 * 60000, 118]])
            verify(axisX().labelsVisible)
        }

        function test_rangeGrowsWithTheRecording() {
            record(at(20, 7), at(20, 7))
            compare(hhmm(axisX().min), "20:00")
            compare(hhmm(axisX().max), "20:30")
            compare(axisX().tickCount, 3)
            record(at(20, 8), at(20, 31))
            compare(hhmm(axisX().max), "20:45")
            compare(axisX().tickCount, 4)
            record(at(20, 32), at(20, 47))
            compare(hhmm(axisX().min), "20:00")
            compare(hhmm(axisX().max), "21:00")
            compare(axisX().tickCount, 5)
            compare(series("LCeq Max").at(1).x, axisX().max.getTime())
            // Past 75 minutes the ticks come every half hour, past 150 minutes every hour.
            record(at(20, 48), at(21, 17))
            compare(hhmm(axisX().max), "21:30")
            compare(axisX().tickCount, 4)
            record(at(21, 18), at(23, 10))
            compare(hhmm(axisX().min), "20:00")
            compare(hhmm(axisX().max), "00:00")
            compare(axisX().tickCount, 5)
            // The model cleared (back to Idle): a new range at the current quarter.
            ChartFeed.clear(QMLAudio.realTimeModel)
            QMLAudio.realTimeModelChanged()
            var quarter = Math.floor(new Date().getTime() / 900000) * 900000
            compare(axisX().min.getTime(), quarter)
            compare(axisX().tickCount, 3)
        }

        function test_seriesFollowTheModel() {
            record(at(20, 7), at(20, 16))
            var lCeq = series("LCeq (Dépassements : 0 | Durée : 00:00:00)")
            var lAeq = series("LAeq (Dépassements : 0 | Durée : 00:00:00)")
            compare(lCeq.count, 10)
            compare(lAeq.count, 10)
            compare(lCeq.at(0).x, at(20, 7))
            compare(lCeq.at(0).y, 110)
            compare(lAeq.at(9).y, 95)
        }

        // Every series of the chart with that name, in the chart's order.
        function allSeries(name) {
            var view = chart()
            var found = []
            for (var i = 0; i < view.count; ++i) {
                if (view.series(i).name === name)
                    found.push(view.series(i))
            }
            return found
        }

        // The microphone lost from 20:07 to 20:10: the minutes measured on either side are drawn,
        // the three minutes between are a gap, each weighting in two stretches of one look.
        function test_minutesNotMeasuredAreAGap() {
            record(at(20, 0), at(20, 6))
            ChartFeed.addGap(QMLAudio.realTimeModel)
            record(at(20, 10), at(20, 15))
            var name = "LAeq (Dépassements : 0 | Durée : 00:00:00)"
            tryVerify(function () { return allSeries(name).length === 2 }, 2000, "two stretches")
            var stretches = allSeries(name)
            compare(points(stretches[0]).map(function (p) { return p[0] }),
                    [at(20, 0), at(20, 1), at(20, 2), at(20, 3), at(20, 4), at(20, 5), at(20, 6)])
            compare(points(stretches[1]).map(function (p) { return p[0] }),
                    [at(20, 10), at(20, 11), at(20, 12), at(20, 13), at(20, 14), at(20, 15)])
            compare(stretches[1].color, stretches[0].color)
            compare(stretches[1].width, stretches[0].width)
            compare(allSeries("LCeq (Dépassements : 0 | Durée : 00:00:00)").length, 2)
            // The second stretch takes the minutes that follow.
            record(at(20, 16), at(20, 17))
            compare(stretches[1].count, 8)
            compare(stretches[0].count, 7)
            waitForRendering(page)
            // Each stretch on the chart's own axes.
            compare(String(chart().axisX(stretches[1])), String(axisX()))
            compare(String(chart().axisY(stretches[1])), String(axisY()))
            grabImage(root).save(TestSupport.reviewFolder() + "/realtime-page-gap.png")
            // The range follows the last stretch.
            compare(hhmm(axisX().min), "20:00")
            compare(hhmm(axisX().max), "20:30")
            ChartFeed.addGap(QMLAudio.realTimeModel)
            record(at(20, 25), at(20, 31))
            compare(hhmm(axisX().max), "20:45")
            compare(allSeries(name).length, 3)
            // A second gap, then the model cleared: one stretch again, and it takes the new points.
            ChartFeed.addGap(QMLAudio.realTimeModel)
            record(at(20, 40), at(20, 41))
            tryVerify(function () { return allSeries(name).length === 4 }, 2000, "four stretches")
            ChartFeed.clear(QMLAudio.realTimeModel)
            QMLAudio.realTimeModelChanged()
            tryVerify(function () { return allSeries(name).length === 1 }, 2000, "one stretch")
            record(at(21, 0), at(21, 2))
            compare(allSeries(name)[0].count, 3)
        }

        // A minute measured alone between two gaps is no line: it is drawn as a dot; once the
        // stretch has two minutes, as a line again.
        function test_aLoneMinuteIsADot() {
            var name = "LAeq (Dépassements : 0 | Durée : 00:00:00)"
            record(at(20, 0), at(20, 3))
            ChartFeed.addGap(QMLAudio.realTimeModel)
            record(at(20, 6), at(20, 6))
            ChartFeed.addGap(QMLAudio.realTimeModel)
            record(at(20, 9), at(20, 9))
            tryVerify(function () { return allSeries(name).length === 3 }, 2000, "three stretches")
            var stretches = allSeries(name)
            compare(stretches.map(function (line) { return line.pointsVisible }), [false, true, true])
            record(at(20, 10), at(20, 10))
            compare(stretches.map(function (line) { return line.pointsVisible }), [false, true, false])
            waitForRendering(page)
            grabImage(root).save(TestSupport.reviewFolder() + "/realtime-page-lone-minute.png")
        }

        function test_limitLinesMoveAtOnce() {
            AppSettings.adultModeEnabled = false
            compare(points(series("LCeq Max")).map(function (p) { return p[1] }), [104, 104])
            compare(points(series("LAeq Max")).map(function (p) { return p[1] }), [94, 94])
            AppSettings.childMaxdBA = 92.5
            compare(points(series("LAeq Max")).map(function (p) { return p[1] }), [92.5, 92.5])
            compare(find("limitsLine").text, "LCEq / LAeq max ( 15min ) : 104 dBC / 92.5 dBA")
            AppSettings.adultModeEnabled = true
            compare(points(series("LCeq Max")).map(function (p) { return p[1] }), [118, 118])
            compare(find("limitsLine").text, "LCEq / LAeq max ( 15min ) : 118 dBC / 102 dBA")
        }

        function test_yAxis() {
            compare(axisY().min, 70)
            compare(axisY().max, 120)
            // Every 10 dB once the nice-number adjustment has run, one minor tick between.
            compare(axisY().tickCount, 6)
            compare(axisY().minorTickCount, 1)
        }

        function test_timeLabelsOnlyWhileMeasuring() {
            verify(!axisX().labelsVisible)
            QMLAudio.audioMeasuring = true
            verify(axisX().labelsVisible)
            compare(axisX().format, "hh:mm")
        }

        function test_informationLines_data() {
            return [
                { tag: "adult event", set: function () { QMLAudio.eventName = "Gala" },
                  line: "eventLine", text: "Événement adulte : Gala" },
                { tag: "child event", set: function () { QMLAudio.eventName = "Gala"; AppSettings.adultModeEnabled = false },
                  line: "eventLine", text: "Événement enfant : Gala" },
                { tag: "microphone without serial number", set: function () {},
                  line: "microphoneLine", text: "testmic" },
                { tag: "microphone with serial number",
                  set: function () { QMLAudioDevicesInfo.currentDevice.hasSerialNumber = true; QMLAudioDevicesInfo.currentDevice.serialNumber = "700-1234" },
                  line: "microphoneLine", text: "testmic : SN°700-1234" },
                { tag: "no microphone", set: function () { QMLAudioDevicesInfo.currentDevice.name = "" },
                  line: "microphoneLine", text: "Aucun micro trouvé" },
                { tag: "sensitivity", set: function () {},
                  line: "sensitivityLine", text: "Sensibilité ( dBFS ) : -12.346 dBFS" },
                { tag: "calibrated at 94 dB", set: function () {},
                  line: "calibrationLine", text: "Calibré 94dB ( 05/03/2025 18:04:09 )" },
                { tag: "calibrated from a file", set: function () { QMLAudioDevicesInfo.currentDevice.isCustomSensitivity = false },
                  line: "calibrationLine", text: "Calibré ( 05/03/2025 18:04:09 )" },
                { tag: "not calibrated", set: function () { QMLAudioDevicesInfo.currentDevice.calibrated = false },
                  line: "calibrationLine", text: "NON calibré" },
                { tag: "correction when ready", set: function () {},
                  line: "correctionLine", text: "Correction appliquée : " + DataMusicRecordMgr.correctionName },
                { tag: "correction while measuring", set: function () { QMLAudio.recordState = RecordState.Measurement },
                  line: "correctionLine", text: "Correction appliquée : " + DataMusicRecordMgr.correctionName },
                { tag: "no correction when idle", set: function () { QMLAudio.recordState = RecordState.Idle },
                  line: "correctionLine", text: "Correction NON appliquée" },
                { tag: "no correction while calibrating", set: function () { QMLAudio.recordState = RecordState.ConsoleCalibrationDone },
                  line: "correctionLine", text: "Correction NON appliquée" },
                { tag: "limits", set: function () {},
                  line: "limitsLine", text: "LCEq / LAeq max ( 15min ) : 118 dBC / 102 dBA" }
            ]
        }

        function test_informationLines(data) {
            data.set()
            compare(find(data.line).text, data.text)
        }

        function test_title() {
            compare(chart().title, "Évolution temporelle LCeq/LAeq (15min)")
        }

        // The chart is drawn on the window's dark background, its title, legend and axis texts light.
        function test_chartOnTheDarkWindow() {
            compare(ChartLook.problems(chart(), [axisX(), axisY()]), [])
            verify(chart().titleColor.hslLightness >= 0.8, chart().titleColor)
            verify(chart().legend.labelColor.hslLightness >= 0.8, chart().legend.labelColor)
        }
    }
}
