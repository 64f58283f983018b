import QtQuick 2.15
import QtTest 1.15
import EngineAPI 1.0
import "qrc:/qml/qml/MeasureDisplay.js" as MeasureDisplay

// The computations of the Measurement and Real-time pages, one table each.
TestCase {
    name: "MeasureDisplay"

    // A local time of a fixed evening (5 March 2025), in milliseconds since the epoch.
    function at(hours, minutes, seconds, dayOffset) {
        return new Date(2025, 2, 5 + (dayOffset || 0), hours, minutes, seconds || 0).getTime()
    }

    function hhmm(ms) {
        return Qt.formatDateTime(new Date(ms), "hh:mm")
    }

    function test_microphoneNotice_data() {
        return [
            { tag: "microphone there", lost: "", absent: "", searching: false, text: "" },
            { tag: "lost", lost: "usbmic", absent: "", searching: false, text: "lost usbmic" },
            { tag: "absent", lost: "", absent: "usbmic", searching: false, text: "absent usbmic" },
            { tag: "lost before absent", lost: "mic1", absent: "mic2", searching: false, text: "lost mic1" },
            { tag: "searching", lost: "", absent: "", searching: true, text: "searching" },
            { tag: "absent before searching", lost: "", absent: "usbmic", searching: true, text: "absent usbmic" },
            // A server that did not answer says nothing of the chosen microphone it keeps waiting for.
            { tag: "unanswered", lost: "", absent: "", searching: false, unanswered: true, text: "unanswered" },
            { tag: "unanswered before absent", lost: "", absent: "usbmic", searching: false, unanswered: true,
              text: "unanswered" },
            { tag: "lost before unanswered", lost: "usbmic", absent: "", searching: false, unanswered: true,
              text: "lost usbmic" },
            { tag: "asked again", lost: "", absent: "", searching: true, unanswered: true, text: "searching" }
        ]
    }

    function test_microphoneNotice(data) {
        compare(MeasureDisplay.microphoneNotice(data.lost, data.absent, data.searching, data.unanswered === true,
                                                "lost %1", "absent %1", "searching", "unanswered"),
                data.text)
    }

    function test_automaticNotice_data() {
        return [
            { tag: "automatic, between records", active: true, recording: false, missing: false,
              text: "until 75 for 5" },
            { tag: "automatic, recording", active: true, recording: true, missing: false, text: "" },
            { tag: "automatic, microphone missing", active: true, recording: false, missing: true, text: "" },
            { tag: "another mode", active: false, recording: false, missing: false, text: "" },
            { tag: "a concert recording", active: false, recording: true, missing: false, text: "" }
        ]
    }

    function test_automaticNotice(data) {
        compare(MeasureDisplay.automaticNotice(data.active, data.recording, data.missing, "until %1 for %2", 75, 5),
                data.text)
    }

    function test_chartStretches_data() {
        return [
            { tag: "no gap", starts: [], stretches: [{ firstRow: 0, rowCount: -1 }] },
            { tag: "none given", starts: undefined, stretches: [{ firstRow: 0, rowCount: -1 }] },
            { tag: "one gap", starts: [7],
              stretches: [{ firstRow: 0, rowCount: 7 }, { firstRow: 7, rowCount: -1 }] },
            { tag: "two gaps", starts: [3, 5],
              stretches: [{ firstRow: 0, rowCount: 3 }, { firstRow: 3, rowCount: 2 }, { firstRow: 5, rowCount: -1 }] },
            { tag: "row 0 is no gap", starts: [0, 4],
              stretches: [{ firstRow: 0, rowCount: 4 }, { firstRow: 4, rowCount: -1 }] }
        ]
    }

    function test_chartStretches(data) {
        compare(MeasureDisplay.chartStretches(data.starts), data.stretches)
    }

    function test_levelColor_data() {
        return [
            { tag: "idle", index: 0, colour: "idle" },
            { tag: "low", index: 1, colour: "low" },
            { tag: "middle", index: 2, colour: "middle" },
            { tag: "high", index: 3, colour: "high" },
            { tag: "beyond", index: 4, colour: "transparent" },
            { tag: "negative", index: -1, colour: "transparent" },
            { tag: "undefined", index: undefined, colour: "transparent" }
        ]
    }

    function test_levelColor(data) {
        compare(MeasureDisplay.levelColor(data.index, "idle", "low", "middle", "high"), data.colour)
    }

    function test_activeLimit() {
        compare(MeasureDisplay.activeLimit(true, 102, 94), 102)
        compare(MeasureDisplay.activeLimit(false, 102, 94), 94)
    }

    function test_levelText_data() {
        return [
            { tag: "rounded down", level: 95.4, text: "95" },
            { tag: "half rounds up", level: 95.5, text: "96" },
            { tag: "no level yet", level: 0, text: "0" },
            { tag: "small negative", level: -0.4, text: "0" },
            { tag: "negative", level: -4.6, text: "-5" },
            { tag: "silence", level: -Infinity, text: "-" },
            { tag: "not a number", level: NaN, text: "-" },
            { tag: "missing", level: undefined, text: "-" },
            // With corrections in force, the filters' view of digital silence.
            { tag: "corrected silence, dB(A)", level: -334.2, text: "-" },
            { tag: "corrected silence, dB(C)", level: -330.4, text: "-" },
            { tag: "first second of silence", level: -102, text: "-" },
            { tag: "just below the floor", level: SoundLevel.floor - 0.01, text: "-" },
            { tag: "the floor", level: SoundLevel.floor, text: String(SoundLevel.floor) },
            { tag: "a quiet room", level: 16.2, text: "16" }
        ]
    }

    function test_isLevel_data() {
        return [
            { tag: "a concert", level: 98.4, sound: true },
            { tag: "no level yet", level: 0, sound: true },
            { tag: "the floor", level: SoundLevel.floor, sound: true },
            { tag: "below the floor", level: SoundLevel.floor - 0.5, sound: false },
            { tag: "corrected silence", level: -334, sound: false },
            { tag: "silence", level: -Infinity, sound: false },
            { tag: "plus infinity", level: Infinity, sound: false },
            { tag: "not a number", level: NaN, sound: false },
            { tag: "a text", level: "95", sound: false }
        ]
    }

    function test_isLevel(data) {
        compare(MeasureDisplay.isLevel(data.level), data.sound)
    }

    // The floor the pages use is the engine's: -10 dB, half-way between the loudest digital
    // silence the filters give and the quietest room.
    function test_floor() {
        compare(SoundLevel.floor, -10)
    }

    function test_levelText(data) {
        compare(MeasureDisplay.levelText(data.level), data.text)
    }

    function test_gaugeCellLabels() {
        var labels = []
        for (var i = 0; i < 12; ++i)
            labels.push(MeasureDisplay.gaugeCellLabel(i, -8))
        compare(labels, ["-8", "-7", "-6", "-5", "-4", "-3", "-2", "-1", "+1", "+2", "+3", "+4"])
    }

    // Each row lists the labels of the lit cells and their colour.
    function test_gaugeCells_data() {
        return [
            { tag: "-3", value: -3, lit: ["-3", "-2", "-1"], state: "low" },
            { tag: "-1", value: -1, lit: ["-1"], state: "low" },
            { tag: "at the limit", value: 0, lit: [], state: "off" },
            { tag: "+1", value: 1, lit: ["+1"], state: "high" },
            { tag: "+2", value: 2, lit: ["+1", "+2"], state: "high" },
            { tag: "-8", value: -8, lit: ["-8", "-7", "-6", "-5", "-4", "-3", "-2", "-1"], state: "low" },
            { tag: "-20", value: -20, lit: ["-8", "-7", "-6", "-5", "-4", "-3", "-2", "-1"], state: "low" },
            { tag: "+4", value: 4, lit: ["+1", "+2", "+3", "+4"], state: "high" },
            { tag: "+9", value: 9, lit: ["+1", "+2", "+3", "+4"], state: "high" }
        ]
    }

    function test_gaugeCells(data) {
        var lit = []
        for (var i = 0; i < 12; ++i) {
            var state = MeasureDisplay.gaugeCellState(i, data.value, -8)
            if (state !== "off") {
                compare(state, data.state, "cell " + i)
                lit.push(MeasureDisplay.gaugeCellLabel(i, -8))
            }
            compare(MeasureDisplay.gaugeCellColor(i, data.value, -8, "L", "H", "O"),
                    state === "low" ? "L" : state === "high" ? "H" : "O")
        }
        compare(lit, data.lit)
    }

    function test_gaugeValue_data() {
        return [
            { tag: "95.4 against 94", level: 95.4, limit: 94, value: 1 },
            { tag: "93.6 against 94", level: 93.6, limit: 94, value: 0 },
            { tag: "93.4 against 94", level: 93.4, limit: 94, value: -1 },
            { tag: "90 against 102", level: 90, limit: 102, value: -12 },
            { tag: "limit in whole decibels", level: 102, limit: 101.7, value: 1 },
            { tag: "at a fractional limit", level: 101.2, limit: 101.7, value: 0 },
            // The number is red above the limit, orange below it: the gauge lights no cell.
            { tag: "less than half a decibel above", level: 102.3, limit: 102, value: 0 },
            { tag: "less than half a decibel below", level: 101.59, limit: 102, value: 0 },
            { tag: "no level yet", level: 0, limit: 102, value: 0 },
            { tag: "silence", level: -Infinity, limit: 102, value: 0 },
            { tag: "corrected silence", level: -334, limit: 102, value: 0 },
            { tag: "not a number", level: NaN, limit: 102, value: 0 }
        ]
    }

    function test_gaugeValue(data) {
        compare(MeasureDisplay.gaugeValue(data.level, data.limit), data.value)
    }

    function test_titles_data() {
        return [
            { tag: "default slow", text: MeasureDisplay.minutesTitle(900), expected: "15min" },
            { tag: "ten minutes", text: MeasureDisplay.minutesTitle(600), expected: "10min" },
            { tag: "one minute", text: MeasureDisplay.minutesTitle(60), expected: "1min" },
            { tag: "default fast", text: MeasureDisplay.secondsTitle(1), expected: "1s" },
            { tag: "fast 3 s", text: MeasureDisplay.secondsTitle(3), expected: "3s" }
        ]
    }

    function test_titles(data) {
        compare(data.text, data.expected)
    }

    function test_legends() {
        var time = new Date(1970, 0, 1, 0, 12, 7)
        compare(MeasureDisplay.overrunLegend("Overruns", "Duration", 3, time),
                "Overruns : 3\nDuration : 00:12:07")
        compare(MeasureDisplay.overrunLegend("Dépassements", "Durée", 0, null),
                "Dépassements : 0\nDurée : 00:00:00")
        compare(MeasureDisplay.originalLegend("Original", 97.6), "Original : 98")
        compare(MeasureDisplay.originalLegend("Original", -1084.4), "Original : -")
        compare(MeasureDisplay.seriesName("LAeq", "Overruns", "Duration", 2, new Date(1970, 0, 1, 1, 3, 10)),
                "LAeq (Overruns : 2 | Duration : 01:03:10)")
    }

    function test_valuePointSize_data() {
        return [
            { tag: "slow", parentHeight: 400, itemHeight: 180, divisor: 2.25, fallback: 12, size: 80 },
            { tag: "fast", parentHeight: 400, itemHeight: 180, divisor: 2.5, fallback: 10, size: 72 },
            { tag: "parent without height", parentHeight: 0, itemHeight: 180, divisor: 2.25, fallback: 12, size: 12 },
            { tag: "item without height", parentHeight: 400, itemHeight: 0, divisor: 2.5, fallback: 10, size: 10 }
        ]
    }

    function test_valuePointSize(data) {
        compare(MeasureDisplay.valuePointSize(data.parentHeight, data.itemHeight, data.divisor, data.fallback), data.size)
    }

    function test_measurementYAxis_data() {
        return [
            { tag: "before measuring, maximised", ref: 0, large: true, min: -8, max: 4, anchor: 2 },
            { tag: "before measuring, windowed", ref: 0, large: false, min: -6, max: 4, anchor: 2 },
            { tag: "odd, maximised", ref: 95.4, large: true, min: 87, max: 99, anchor: 1 },
            { tag: "odd, windowed", ref: 95.4, large: false, min: 89, max: 99, anchor: 1 },
            { tag: "rounds to even", ref: 95.6, large: true, min: 88, max: 100, anchor: 2 },
            { tag: "negative odd", ref: -3, large: false, min: -9, max: 1, anchor: 1 },
            { tag: "not a number", ref: NaN, large: true, min: -8, max: 4, anchor: 2 },
            { tag: "silence", ref: -Infinity, large: true, min: -8, max: 4, anchor: 2 },
            { tag: "corrected silence", ref: -334.2, large: true, min: -8, max: 4, anchor: 2 },
            { tag: "below the floor", ref: SoundLevel.floor - 1, large: false, min: -6, max: 4, anchor: 2 },
            { tag: "the floor", ref: SoundLevel.floor, large: false, min: SoundLevel.floor - 6,
              max: SoundLevel.floor + 4, anchor: 2 }
        ]
    }

    function test_measurementYAxis(data) {
        var axis = MeasureDisplay.measurementYAxis(data.ref, data.large)
        compare(axis.min, data.min)
        compare(axis.max, data.max)
        compare(axis.tickInterval, 2)
        compare(axis.tickAnchor, data.anchor)
    }

    function test_measurementXAxis() {
        var now = at(20, 47, 31)
        var axis = MeasureDisplay.measurementXAxis(now)
        compare(axis.min, at(20, 38, 31))
        compare(axis.max, at(20, 48, 31))
        compare(axis.tickCount, 9)
    }

    function test_realTimeStep_data() {
        return [
            { tag: "30 min", span: 30, step: 15 },
            { tag: "75 min", span: 75, step: 15 },
            { tag: "76 min", span: 76, step: 30 },
            { tag: "150 min", span: 150, step: 30 },
            { tag: "151 min", span: 151, step: 60 },
            { tag: "300 min", span: 300, step: 60 },
            { tag: "301 min", span: 301, step: 120 },
            { tag: "600 min", span: 600, step: 120 },
            { tag: "601 min", span: 601, step: 180 }
        ]
    }

    function test_realTimeStep(data) {
        compare(MeasureDisplay.realTimeStepMs(data.span * 60000), data.step * 60000)
    }

    // points: [count, first, last] as local times; previous: the axis before the refresh.
    function test_realTimeXAxis_data() {
        return [
            { tag: "no point: the current quarter and 30 minutes",
              count: 0, now: at(20, 7, 33), min: "20:00", max: "20:30", ticks: 3, step: 15 },
            { tag: "after a clear, near midnight",
              count: 0, now: at(23, 52), prevMin: at(18, 0), prevMax: at(23, 0), min: "23:45", max: "00:15", ticks: 3, step: 15 },
            { tag: "a first point at 20:07",
              count: 1, first: at(20, 7, 12), last: at(20, 7, 12), now: at(20, 7, 30), min: "20:00", max: "20:30", ticks: 3, step: 15 },
            { tag: "a last point at 20:47",
              count: 41, first: at(20, 7), last: at(20, 47), prevMin: at(20, 0), prevMax: at(20, 45),
              min: "20:00", max: "21:00", ticks: 5, step: 15 },
            { tag: "inside the range",
              count: 10, first: at(20, 7), last: at(20, 16), prevMin: at(20, 0), prevMax: at(20, 30),
              min: "20:00", max: "20:30", ticks: 3, step: 15 },
            { tag: "75 minutes still in quarters",
              count: 70, first: at(20, 7), last: at(21, 16), prevMin: at(20, 0), prevMax: at(21, 15),
              min: "20:00", max: "21:30", ticks: 7, step: 15 },
            { tag: "90 minutes in half hours",
              count: 85, first: at(20, 7), last: at(21, 31), prevMin: at(20, 0), prevMax: at(21, 30),
              min: "20:00", max: "22:00", ticks: 5, step: 30 },
            { tag: "a quarter start moves to the half hour",
              count: 80, first: at(20, 22), last: at(21, 40), prevMin: at(20, 15), prevMax: at(21, 45),
              min: "20:00", max: "22:00", ticks: 5, step: 30 },
            { tag: "hours start on the hour",
              count: 165, first: at(20, 37), last: at(23, 21), prevMin: at(20, 30), prevMax: at(23, 30),
              min: "20:00", max: "00:00", ticks: 5, step: 60 },
            { tag: "points but no previous range",
              count: 40, first: at(20, 7), last: at(20, 46), prevMin: 0, prevMax: 0, now: at(20, 47),
              min: "20:00", max: "21:00", ticks: 5, step: 15 },
            { tag: "two hours over midnight",
              count: 316, first: at(20, 0), last: at(1, 16, 0, 1), prevMin: at(20, 0), prevMax: at(1, 15, 0, 1),
              min: "20:00", max: "02:00", ticks: 4, step: 120 }
        ]
    }

    function test_realTimeXAxis(data) {
        var points = { count: data.count, firstMs: data.first, lastMs: data.last }
        var previous = { min: data.prevMin, max: data.prevMax }
        var axis = MeasureDisplay.realTimeXAxis(points, previous, data.now || at(12, 0))
        compare(hhmm(axis.min), data.min)
        compare(hhmm(axis.max), data.max)
        compare(axis.tickCount, data.ticks)
        compare(axis.stepMs, data.step * 60000)
        compare(new Date(axis.min).getSeconds(), 0)
        compare((axis.max - axis.min) % axis.stepMs, 0)
        if (data.count > 0) {
            verify(axis.min <= data.first, "the first point is inside")
            verify(axis.max >= data.last, "the last point is inside")
        }
    }

    function test_realTimeYAxis() {
        var axis = MeasureDisplay.realTimeYAxis()
        compare(axis.min, 70)
        compare(axis.max, 120)
        compare(axis.tickCount, 5)
        compare(axis.minorTickCount, 1)
    }

    function test_realTimeLines_data() {
        var date = new Date(2025, 2, 5, 18, 4, 9)
        return [
            { tag: "adult event", text: MeasureDisplay.eventLine(true, "Adult Event : ", "Child Event : ", "Gala"),
              expected: "Adult Event : Gala" },
            { tag: "child event", text: MeasureDisplay.eventLine(false, "Adult Event : ", "Child Event : ", "Gala"),
              expected: "Child Event : Gala" },
            { tag: "no event name", text: MeasureDisplay.eventLine(true, "Adult Event : ", "Child Event : ", ""),
              expected: "Adult Event : " },
            { tag: "microphone with serial", text: MeasureDisplay.microphoneLine("UMIK-1", true, "700-1234", "none"),
              expected: "UMIK-1 : SN°700-1234" },
            { tag: "microphone without serial", text: MeasureDisplay.microphoneLine("testmic", false, "", "none"),
              expected: "testmic" },
            { tag: "no microphone", text: MeasureDisplay.microphoneLine("", true, "700", "No Microphone Found"),
              expected: "No Microphone Found" },
            { tag: "limits", text: MeasureDisplay.limitsLine(900, 118, 102),
              expected: "LCEq / LAeq max ( 15min ) : 118 dBC / 102 dBA" },
            { tag: "fractional limit", text: MeasureDisplay.limitsLine(600, 104, 93.5),
              expected: "LCEq / LAeq max ( 10min ) : 104 dBC / 93.5 dBA" },
            { tag: "sensitivity", text: MeasureDisplay.sensitivityLine("Sensibility ( dBFS )", -12.3456),
              expected: "Sensibility ( dBFS ) : -12.346 dBFS" },
            { tag: "whole sensitivity", text: MeasureDisplay.sensitivityLine("Sensibility ( dBFS )", -18),
              expected: "Sensibility ( dBFS ) : -18.000 dBFS" },
            { tag: "correction when ready", text: MeasureDisplay.correctionLine(7, "Correction applied", "NOT", "salle_20250305.txt"),
              expected: "Correction applied : salle_20250305.txt" },
            { tag: "correction while measuring", text: MeasureDisplay.correctionLine(8, "Correction applied", "NOT", "c.txt"),
              expected: "Correction applied : c.txt" },
            { tag: "idle", text: MeasureDisplay.correctionLine(1, "Correction applied", "Correction NOT applied", "c.txt"),
              expected: "Correction NOT applied" },
            { tag: "undefined state", text: MeasureDisplay.correctionLine(-1, "Correction applied", "Correction NOT applied", "c.txt"),
              expected: "Correction NOT applied" },
            { tag: "console calibration done", text: MeasureDisplay.correctionLine(6, "Correction applied", "Correction NOT applied", "c.txt"),
              expected: "Correction NOT applied" },
            { tag: "calibrated at 94 dB", text: MeasureDisplay.calibrationLine(true, true, date, "Calibrated", "NOT calibrated"),
              expected: "Calibrated 94dB ( 05/03/2025 18:04:09 )" },
            { tag: "calibrated from a file", text: MeasureDisplay.calibrationLine(true, false, date, "Calibrated", "NOT calibrated"),
              expected: "Calibrated ( 05/03/2025 18:04:09 )" },
            { tag: "not calibrated", text: MeasureDisplay.calibrationLine(false, true, date, "Calibrated", "NOT calibrated"),
              expected: "NOT calibrated" }
        ]
    }

    function test_realTimeLines(data) {
        compare(data.text, data.expected)
    }
}
