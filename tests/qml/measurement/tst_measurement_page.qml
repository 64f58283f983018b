import QtQuick 2.15
import QtQuick.Window 2.15
import QtTest 1.15
import QtCharts 2.3
import EngineAPI 1.0
import "qrc:/qml/qml"
import "ChartLook.js" as ChartLook

// The Measurement page fed by the facade's stand-in, driven from the test, in French as the program
// shows it: the numbers shown are the facade's values, the colours and gauges follow the level and the limits, the charts' axes
// and limit lines follow the refresh.
Item {
    id: root
    width: 1280
    height: 720

    // What the page uses of the main window.
    QtObject {
        id: mainApplication
        property int visibility: Window.Maximized
        property font font: Qt.font({ family: "Roboto", pointSize: 10 })
        property bool remotePlatform: false
    }

    MeasurementPage {
        id: page
        anchors.fill: parent
    }

    TestCase {
        name: "MeasurementPage"
        when: windowShown

        function find(name) {
            var item = findChild(page, name)
            verify(item !== null, "no item named " + name)
            return item
        }

        // Labels of the lit cells of a gauge, each with the colour it is lit in.
        function litCells(gauge) {
            var lit = []
            for (var i = 0; i < gauge.itemCount; ++i) {
                var cell = findChild(gauge, "gaugeCell" + i)
                if (!Qt.colorEqual(cell.color, "#d9d9d9"))
                    lit.push({ label: cell.children[0].text, color: cell.color })
            }
            return lit
        }

        function setLevels(a, c) {
            QMLAudio.slowLAeq = a.slow
            QMLAudio.slowLAeqThemeIndex = a.index
            QMLAudio.fastLAeq = a.fast === undefined ? a.slow : a.fast
            QMLAudio.slowLCeq = c.slow
            QMLAudio.slowLCeqThemeIndex = c.index
            QMLAudio.fastLCeq = c.fast === undefined ? c.slow : c.fast
        }

        function init() {
            QMLAudio.audioMeasuring = false
            QMLAudio.inputClipping = false
            setLevels({ slow: 0, index: 0, fast: 0 }, { slow: 0, index: 0, fast: 0 })
            QMLAudio.fastLAeqThemeIndex = 0
            QMLAudio.fastLCeqThemeIndex = 0
            QMLAudio.origLAeq = 0
            QMLAudio.origLCeq = 0
            AppSettings.adultModeEnabled = true
            AppSettings.adultMaxdBA = 102
            AppSettings.adultMaxdBC = 118
            AppSettings.childMaxdBA = 94
            AppSettings.childMaxdBC = 104
            AppSettings.invertDBValues = false
            AppSettings.displayOrigLALCeq = false
            mainApplication.visibility = Window.Maximized
            page.refreshGraphs()
            waitForRendering(page)
        }

        // While the input clips the page says so above the numbers; the band goes when it stops.
        function test_clippingNotice() {
            var notice = find("measurementClippingNotice")
            verify(!notice.visible)
            QMLAudio.audioMeasuring = true
            setLevels({ slow: 88.6, index: 1 }, { slow: 97.2, index: 1 })
            QMLAudio.inputClipping = true
            tryVerify(function() { return notice.visible })
            compare(findChild(notice, "clippingNoticeText").text,
                    "Saturation du micro : L'entrée atteint la pleine échelle, les niveaux sont donc sous-estimés. "
                    + "Baissez le gain d'entrée.")
            verify(notice.y >= 0 && notice.y + notice.height < page.height / 4)
            waitForRendering(page)
            grabImage(root).save(TestSupport.reviewFolder() + "/measurement-page-clipping.png")
            QMLAudio.inputClipping = false
            tryVerify(function() { return !notice.visible })
        }

        function test_beforeTheFirstMeasurement() {
            var names = ["slowNumberA", "fastNumberA", "slowNumberC", "fastNumberC"]
            for (var i = 0; i < names.length; ++i) {
                var number = find(names[i])
                compare(number.measureValue, "0", names[i])
                verify(Qt.colorEqual(number.measureColor, AppSettings.idleColor), names[i])
            }
            compare(litCells(find("gaugeA")), [])
            compare(litCells(find("gaugeC")), [])
            compare(find("slowNumberA").titleText, "15min")
            compare(find("fastNumberA").titleText, "1s")
            compare(find("slowNumberA").typeText, "LAeq")
            compare(find("slowNumberC").typeText, "LCeq")
            verify(find("slowNumberA").typeVisible)
            verify(!find("fastNumberA").typeVisible)
            compare(find("slowNumberA").legendText, "Dépassements : 0\nDurée : 00:00:00")
            verify(find("slowNumberA").legendVisible)
            compare(find("chartA").yAxis.min, -8)
            compare(find("chartA").yAxis.max, 4)
            compare(find("chartC").yAxis.min, -8)
            compare(find("chartC").yAxis.max, 4)
        }

        // The automatic mode between two records: the levels measured are shown in their colours,
        // and a line above them says that nothing is recorded until the trigger; it goes when a
        // record starts, and gives way to a missing microphone's sign.
        function test_automaticNotice() {
            var notice = find("automaticNotice")
            var number = find("slowNumberA")
            verify(!notice.visible)
            AppSettings.continuousModeTriggerValue = 75
            AppSettings.continuousModeTriggerTime = 5
            QMLAudio.recordMode = RecordMode.Automatic
            setLevels({ slow: 86.2, index: 3, fast: 65.4 }, { slow: 99.1, index: 1, fast: 80 })
            tryCompare(notice, "visible", true)
            compare(notice.text, "Mode automatique : rien n'est enregistré tant que le LAeq rapide ne reste "
                    + "pas au-dessus de 75 dB(A) pendant 5 s.")
            compare(number.measureValue, "86")
            verify(Qt.colorEqual(number.measureColor, AppSettings.highLevelColor))
            compare(find("fastNumberA").measureValue, "65")
            waitForItemPolished(page)
            tryVerify(function() { return find("slowNumberC").mapToItem(page, 0, 0).y >= notice.y + notice.height },
                      3000, "the numbers below the notice")
            waitForRendering(page)
            grabImage(root).save(TestSupport.reviewFolder() + "/measurement-page-automatic-between-records.png")

            QMLAudio.audioRecording = true
            tryCompare(notice, "visible", false)
            QMLAudio.audioRecording = false
            tryCompare(notice, "visible", true)
            QMLAudio.lostMicrophone = "usbmic"
            tryCompare(notice, "visible", false)
            verify(find("microphoneNotice").visible)
            QMLAudio.lostMicrophone = ""
            QMLAudio.recordMode = RecordMode.Undefined
            tryCompare(notice, "visible", false)
        }

        // A lost microphone (or the chosen one absent since the start) is said above the numbers
        // until it is back; the numbers move down to make room and come back after.
        function test_microphoneNotice_data() {
            return [
                { tag: "lost", lost: "usbmic", absent: "",
                  text: "Microphone perdu : usbmic. La mesure est suspendue jusqu'à son retour." },
                { tag: "absent at start", lost: "", absent: "usbmic",
                  text: "Microphone absent : usbmic. En attente ; rien n'est mesuré." },
                { tag: "audio server not answering", lost: "", absent: "", searching: true,
                  text: "Recherche du microphone : en attente du serveur audio ; rien n'est mesuré." }
            ]
        }

        function test_microphoneNotice(data) {
            var notice = find("microphoneNotice")
            var number = find("slowNumberC")
            verify(!notice.visible)
            var top = number.mapToItem(page, 0, 0).y
            QMLAudio.audioMeasuring = true
            QMLAudio.lostMicrophone = data.lost
            QMLAudioDevicesInfo.absentMicrophone = data.absent
            QMLAudioDevicesInfo.searchingMicrophone = data.searching === true
            tryCompare(notice, "visible", true)
            compare(notice.text, data.text)
            waitForItemPolished(page)
            tryVerify(function() { return number.mapToItem(page, 0, 0).y >= notice.y + notice.height },
                      3000, "the numbers below the notice")
            verify(notice.contentWidth > 0)
            if (data.tag === "lost" || data.searching) {
                waitForRendering(page)
                var path = TestSupport.reviewFolder() + "/measurement-page-microphone-"
                        + (data.searching ? "searched" : "lost") + ".png"
                grabImage(page).save(path)
                compare(TestSupport.imageSize(path), Qt.size(page.width, page.height))
            }
            QMLAudio.lostMicrophone = ""
            QMLAudioDevicesInfo.absentMicrophone = ""
            QMLAudioDevicesInfo.searchingMicrophone = false
            tryCompare(notice, "visible", false)
            tryVerify(function() { return number.mapToItem(page, 0, 0).y === top }, 3000, "the numbers back up")
        }

        // Limits: adult 102 dBA / 118 dBC, child 94 dBA / 104 dBC.
        function test_levels_data() {
            return [
                { tag: "child: 95.4 dBA against 94 lights +1", adult: false,
                  a: { slow: 95.4, index: 3 }, c: { slow: 100.2, index: 2 },
                  textA: "95", colourA: "high", litA: ["+1"], litColourA: "high",
                  textC: "100", colourC: "middle", litC: ["-4", "-3", "-2", "-1"], litColourC: "low" },
                { tag: "adult: below the limits", adult: true,
                  a: { slow: 97.6, index: 1 }, c: { slow: 116.2, index: 2 },
                  textA: "98", colourA: "low", litA: ["-4", "-3", "-2", "-1"], litColourA: "low",
                  textC: "116", colourC: "middle", litC: ["-2", "-1"], litColourC: "low" },
                { tag: "adult: at the limit", adult: true,
                  a: { slow: 101.6, index: 2 }, c: { slow: 117.5, index: 2 },
                  textA: "102", colourA: "middle", litA: [], litColourA: "",
                  textC: "118", colourC: "middle", litC: [], litColourC: "" },
                { tag: "adult: far above", adult: true,
                  a: { slow: 109, index: 3 }, c: { slow: 121.4, index: 3 },
                  textA: "109", colourA: "high", litA: ["+1", "+2", "+3", "+4"], litColourA: "high",
                  textC: "121", colourC: "high", litC: ["+1", "+2", "+3"], litColourC: "high" },
                { tag: "adult: far below", adult: true,
                  a: { slow: 60.2, index: 1 }, c: { slow: 70, index: 1 },
                  textA: "60", colourA: "low", litA: ["-8", "-7", "-6", "-5", "-4", "-3", "-2", "-1"], litColourA: "low",
                  textC: "70", colourC: "low", litC: ["-8", "-7", "-6", "-5", "-4", "-3", "-2", "-1"], litColourC: "low" }
            ]
        }

        function colour(name) {
            return { idle: AppSettings.idleColor, low: AppSettings.lowLevelColor,
                     middle: AppSettings.middleLevelColor, high: AppSettings.highLevelColor }[name]
        }

        function checkLit(gauge, labels, colourName) {
            var lit = litCells(gauge)
            compare(lit.map(function (cell) { return cell.label }), labels)
            for (var i = 0; i < lit.length; ++i)
                verify(Qt.colorEqual(lit[i].color, colour(colourName)), lit[i].label)
        }

        function test_levels(data) {
            AppSettings.adultModeEnabled = data.adult
            setLevels(data.a, data.c)
            compare(find("slowNumberA").measureValue, data.textA)
            compare(find("slowNumberA").valueLabel.text, data.textA)
            verify(Qt.colorEqual(find("slowNumberA").valueLabel.color, colour(data.colourA)))
            compare(find("slowNumberC").measureValue, data.textC)
            verify(Qt.colorEqual(find("slowNumberC").valueLabel.color, colour(data.colourC)))
            checkLit(find("gaugeA"), data.litA, data.litColourA)
            checkLit(find("gaugeC"), data.litC, data.litColourC)
        }

        // The shown numbers are the facade's values, whatever arrives in which order.
        function test_numbersFollowTheFacade() {
            QMLAudio.fastLAeq = 88.49
            QMLAudio.fastLCeq = 101.5
            QMLAudio.slowLAeq = 90.5
            QMLAudio.slowLCeq = 99.4
            compare(find("fastNumberA").measureValue, "88")
            compare(find("fastNumberC").measureValue, "102")
            compare(find("slowNumberA").measureValue, "91")
            compare(find("slowNumberC").measureValue, "99")
            QMLAudio.slowLAeq = -Infinity
            compare(find("slowNumberA").measureValue, "-")
            compare(litCells(find("gaugeA")), [])
        }

        function test_fastNumbersStayIdle() {
            QMLAudio.fastLAeq = 110
            QMLAudio.fastLAeqThemeIndex = 3
            QMLAudio.fastLCeq = 125
            QMLAudio.fastLCeqThemeIndex = 3
            verify(Qt.colorEqual(find("fastNumberA").valueLabel.color, AppSettings.idleColor))
            verify(Qt.colorEqual(find("fastNumberC").valueLabel.color, AppSettings.idleColor))
        }

        function test_originalLevels() {
            QMLAudio.origLAeq = 97.4
            QMLAudio.origLCeq = 110.6
            verify(!find("fastNumberA").legendVisible)
            AppSettings.displayOrigLALCeq = true
            verify(find("fastNumberA").legendVisible)
            compare(find("fastNumberA").legendText, "Non corrigée : 97")
            compare(find("fastNumberC").legendText, "Non corrigée : 111")
        }

        function test_invertedGroups() {
            var slowA = find("slowNumberA")
            var slowC = find("slowNumberC")
            verify(slowC.y < slowA.y, "C on top")
            verify(find("chartC").upper)
            verify(findChild(find("chartC"), "clockLabel").visible)
            verify(!findChild(find("chartA"), "clockLabel").visible)

            AppSettings.invertDBValues = true
            waitForRendering(page)
            tryVerify(function () { return slowA.y < slowC.y }, 1000, "A on top")
            verify(find("gaugeA").y < slowC.y)
            verify(find("chartA").upper)
            verify(findChild(find("chartA"), "clockLabel").visible)
            verify(!findChild(find("chartC"), "clockLabel").visible)
        }

        function test_axesOfTheRefresh_data() {
            return [
                { tag: "maximised", visibility: Window.Maximized, a: 95.4, c: 110.6, minA: 87, maxA: 99, anchorA: 1,
                  minC: 103, maxC: 115, anchorC: 1 },
                { tag: "full screen", visibility: Window.FullScreen, a: 96, c: 112, minA: 88, maxA: 100, anchorA: 2,
                  minC: 104, maxC: 116, anchorC: 2 },
                { tag: "windowed", visibility: Window.Windowed, a: 95.4, c: 110.6, minA: 89, maxA: 99, anchorA: 1,
                  minC: 105, maxC: 115, anchorC: 1 }
            ]
        }

        function test_axesOfTheRefresh(data) {
            setLevels({ slow: data.a, index: 1 }, { slow: data.c, index: 1 })
            var before = new Date().getTime()
            // A change of the window's visibility refreshes the charts.
            mainApplication.visibility = data.visibility === Window.Maximized ? Window.Windowed : Window.Maximized
            mainApplication.visibility = data.visibility
            var after = new Date().getTime()
            var chartA = find("chartA")
            var chartC = find("chartC")
            compare(chartA.yAxis.min, data.minA)
            compare(chartA.yAxis.max, data.maxA)
            compare(chartA.yAxis.tickInterval, 2)
            compare(chartA.yAxis.tickAnchor, data.anchorA)
            compare(chartC.yAxis.min, data.minC)
            compare(chartC.yAxis.max, data.maxC)
            compare(chartC.yAxis.tickAnchor, data.anchorC)
            var xMin = chartA.xAxis.min.getTime()
            var xMax = chartA.xAxis.max.getTime()
            verify(xMin >= before - 9 * 60000 && xMin <= after - 9 * 60000)
            compare(xMax - xMin, 10 * 60000)
            compare(chartA.xAxis.tickCount, 9)
            compare(chartC.xAxis.min.getTime(), xMin)
        }

        // The axes as a refresh two hours ago left them, around the levels measured then: when
        // measuring starts they move to the current time at once (the first chart point only comes
        // a minute later), and to the first levels measured a few seconds later; later levels
        // leave them until the next refresh.
        function test_axesSetWhenMeasuringStarts() {
            var charts = [find("chartA"), find("chartC")]
            setLevels({ slow: 80, index: 1 }, { slow: 90, index: 1 })
            page.refreshGraphs()
            var earlier = new Date().getTime() - 2 * 3600000
            for (var i = 0; i < charts.length; ++i) {
                charts[i].xAxis.min = new Date(earlier - 9 * 60000)
                charts[i].xAxis.max = new Date(earlier + 60000)
            }
            compare(charts[0].yAxis.min, 72)
            // Stopped, the facade shows no level; measuring starts.
            setLevels({ slow: 0, index: 0 }, { slow: 0, index: 0 })
            var before = new Date().getTime()
            QMLAudio.audioMeasuring = true
            var after = new Date().getTime()
            for (i = 0; i < charts.length; ++i) {
                var xMin = charts[i].xAxis.min.getTime()
                verify(xMin >= before - 9 * 60000 && xMin <= after - 9 * 60000, charts[i].objectName)
                compare(charts[i].xAxis.max.getTime() - xMin, 10 * 60000)
                compare(limitPoints(charts[i]).map(function (p) { return p[0] }),
                        [xMin, charts[i].xAxis.max.getTime()])
            }
            compare(findChild(charts[0], "xMinLabel").text, Qt.formatDateTime(charts[0].xAxis.min, "hh:mm"))
            // The levels read 0 until the first ones are measured.
            compare(charts[0].yAxis.min, -8)

            // The first levels: the y axes around them.
            QMLAudio.slowLAeq = 98.4
            compare(charts[0].yAxis.min, -8, "one level alone waits for the other")
            QMLAudio.slowLCeq = 110.6
            compare(charts[0].yAxis.min, 90)
            compare(charts[0].yAxis.max, 102)
            compare(charts[1].yAxis.min, 103)
            compare(charts[1].yAxis.max, 115)
            QMLAudio.slowLAeq = 90.2
            compare(charts[0].yAxis.min, 90, "later levels wait for the next refresh")
        }

        function limitPoints(chart) {
            var series = chart.limitSeries
            var points = []
            for (var i = 0; i < series.count; ++i)
                points.push([series.at(i).x, series.at(i).y])
            return points
        }

        function test_limitLines() {
            var chartA = find("chartA")
            var chartC = find("chartC")
            var xMin = chartA.xAxis.min.getTime()
            var xMax = chartA.xAxis.max.getTime()
            compare(limitPoints(chartA), [[xMin, 102], [xMax, 102]])
            compare(limitPoints(chartC), [[xMin, 118], [xMax, 118]])

            AppSettings.adultMaxdBA = 100
            compare(limitPoints(chartA).map(function (p) { return p[1] }), [100, 100])
            AppSettings.adultModeEnabled = false
            compare(limitPoints(chartA).map(function (p) { return p[1] }), [94, 94])
            compare(limitPoints(chartC).map(function (p) { return p[1] }), [104, 104])
            AppSettings.childMaxdBC = 103
            compare(limitPoints(chartC).map(function (p) { return p[1] }), [103, 103])
        }

        function test_axisTimesOnlyWhileMeasuring() {
            var chartA = find("chartA")
            var minLabel = findChild(chartA, "xMinLabel")
            var maxLabel = findChild(chartA, "xMaxLabel")
            verify(!minLabel.visible)
            QMLAudio.audioMeasuring = true
            verify(minLabel.visible && maxLabel.visible)
            compare(minLabel.text, Qt.formatDateTime(chartA.xAxis.min, "hh:mm"))
            compare(maxLabel.text, Qt.formatDateTime(chartA.xAxis.max, "hh:mm"))
        }

        function test_legends() {
            var chartLegend = findChild(find("chartA"), "chartLegend")
            verify(findChild(chartLegend, "legendEntry1") !== null)
            compare(chartLegend.seriesCount, 2)
            compare(chartLegend.seriesNames, ["15min", "1min"])
            compare(chartLegend.seriesShapes, [Qt.SolidLine, Qt.DotLine])
            verify(Qt.colorEqual(chartLegend.seriesColors[0], "#4e88f8"))
        }

        // The charts are drawn on the window's dark background, their texts light.
        function test_chartsOnTheDarkWindow() {
            var names = ["chartA", "chartC"]
            for (var i = 0; i < names.length; ++i) {
                var chart = find(names[i])
                compare(ChartLook.problems(chart, [chart.xAxis, chart.yAxis]), [], names[i])
            }
        }

        function test_clock() {
            tryVerify(function () { return page.currentTime !== "" }, 2500)
            verify(/^\d\d:\d\d - \d\d\/\d\d\/\d{4}$/.test(page.currentTime), page.currentTime)
            compare(findChild(find("chartC"), "clockLabel").text, page.currentTime)
        }

        function test_clockReadWithTheLevels_data() {
            return [
                { tag: "A level", level: "fastLAeq" },
                { tag: "C level", level: "fastLCeq" }
            ]
        }

        // The clock's minute changes in the frame that shows the second's levels, not in one of its
        // own: it is read as soon as a level changes, without waiting for its timer.
        function test_clockReadWithTheLevels(data) {
            QMLAudio.audioMeasuring = true
            tryVerify(function () { return page.currentTime !== "" }, 2500)
            page.currentTime = "stale"
            QMLAudio[data.level] = 93.7
            verify(/^\d\d:\d\d - \d\d\/\d\d\/\d{4}$/.test(page.currentTime), page.currentTime)
            compare(findChild(find("chartC"), "clockLabel").text, page.currentTime)
        }

        // Without levels the timer still reads it, a little more than a second later.
        function test_clockReadWithoutLevels() {
            page.currentTime = "stale"
            tryVerify(function () { return page.currentTime !== "stale" }, 2500)
            verify(/^\d\d:\d\d - \d\d\/\d\d\/\d{4}$/.test(page.currentTime), page.currentTime)
        }
    }
}
