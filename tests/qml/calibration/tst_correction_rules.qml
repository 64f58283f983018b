import QtQuick 2.15
import QtTest 1.15
import EngineAPI 1.0
import "qrc:/qml/qml/CorrectionRules.js" as Rules

TestCase {
    name: "CorrectionRules"

    function test_msToTime_data() {
        return [
            { tag: "nothing measured", ms: 0, text: "00:00:00" },
            { tag: "under a second", ms: 999, text: "00:00:00" },
            { tag: "one second", ms: 1000, text: "00:00:01" },
            { tag: "last second of a minute", ms: 59999, text: "00:00:59" },
            { tag: "one hour", ms: 3600000, text: "01:00:00" },
            { tag: "last second of a day", ms: 86399999, text: "23:59:59" },
            { tag: "one day", ms: 86400000, text: "1j 00:00:00" },
            { tag: "one day, 2 h 3 min 4 s", ms: 93784000, text: "1j 02:03:04" },
            { tag: "ten days and a half", ms: 10 * 86400000 + 12 * 3600000, text: "10j 12:00:00" },
            { tag: "no time yet", ms: undefined, text: "00:00:00" }
        ]
    }

    function test_msToTime(data) {
        compare(Rules.msToTime(data.ms), data.text)
    }

    function test_pad_data() {
        return [
            { tag: "one digit", value: 5, width: 2, fill: undefined, text: "05" },
            { tag: "full countdown", value: 30, width: 2, fill: undefined, text: "30" },
            { tag: "zero", value: 0, width: 2, fill: undefined, text: "00" },
            { tag: "wider than asked", value: 123, width: 2, fill: undefined, text: "123" },
            { tag: "other fill", value: 7, width: 3, fill: " ", text: "  7" }
        ]
    }

    function test_pad(data) {
        compare(Rules.pad(data.value, data.width, data.fill), data.text)
    }

    function test_cellText_data() {
        return [
            { tag: "header number", value: 31, position: 0, header: true, text: "31" },
            { tag: "header text", value: "LAeq", position: 10, header: true, text: "LAeq" },
            { tag: "header 0 in a total column", value: 0, position: 10, header: true, text: "0" },
            { tag: "two decimals", value: 3.14159, position: 0, header: false, text: "3.14" },
            { tag: "rounded up", value: 2.346, position: 4, header: false, text: "2.35" },
            { tag: "negative", value: -1.006, position: 2, header: false, text: "-1.01" },
            { tag: "whole number", value: 12, position: 5, header: false, text: "12.00" },
            { tag: "0 in a band", value: 0, position: 3, header: false, text: "0.00" },
            { tag: "0 in the last band", value: 0, position: 9, header: false, text: "0.00" },
            { tag: "tiny negative", value: -0.004, position: 5, header: false, text: "0.00" },
            { tag: "0 in the LAeq column", value: 0, position: 10, header: false, text: "" },
            { tag: "0 in the LCeq column", value: 0, position: 11, header: false, text: "" },
            { tag: "total", value: 97.123, position: 10, header: false, text: "97.12" },
            { tag: "blank row", value: "", position: 4, header: false, text: "" },
            { tag: "text", value: "n/a", position: 4, header: false, text: "n/a" },
            // Values that rest on no level (a step measured in silence) and values that are no number.
            { tag: "no level", value: -140.149, position: 0, header: false, noLevel: true, text: "-" },
            { tag: "no level in a total column", value: -102.04, position: 10, header: false, noLevel: true,
              text: "-" },
            { tag: "no level, 0 in a total column", value: 0, position: 11, header: false, noLevel: true, text: "" },
            { tag: "minus infinity", value: -Infinity, position: 10, header: false, text: "-" },
            { tag: "plus infinity", value: Infinity, position: 10, header: false, text: "-" },
            { tag: "not a number", value: NaN, position: 4, header: false, text: "-" }
        ]
    }

    function test_cellText(data) {
        compare(Rules.cellText(data.value, data.position, data.header, data.noLevel === true), data.text)
    }

    function test_isLevelRow() {
        var rows = []
        for (var row = 0; row < 7; ++row)
            rows.push(Rules.isLevelRow(row))
        compare(rows, [false, true, true, false, true, true, false])
    }

    // The seven rows after a room step in digital silence and a console step with music (the
    // values the filter bank gave, rounded): the room rows and the corrections computed from them
    // are dashes, the console rows numbers; the same table with a quiet but real room (20 dB SPL)
    // shows every number.
    function correctionRows(p_roomA, p_roomC, p_consoleA, p_consoleC) {
        var difference = function(p_room, p_console) {
            return p_room.map(function(p_value, p_index) {
                return p_index >= 10 && (p_value === 0 || p_console[p_index] === 0) ? 0
                                                                                     : p_value - p_console[p_index]
            })
        }
        var row = function(p_values) { return { label: "", measureList: p_values } }
        return [row([31, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000, "LAeq", "LCeq"]),
                row(p_roomA), row(p_consoleA), row(difference(p_roomA, p_consoleA)),
                row(p_roomC), row(p_consoleC), row(difference(p_roomC, p_consoleC))]
    }

    function test_tableCellText_data() {
        var silentA = [-140.15, -137.15, -134.15, -131.15, -128.14, -125.13, -122.06, -118.8, -114.65, -102.47,
                       -102.04, 0]
        var silentC = silentA.slice(0, 10).concat([0, -102.04])
        var musicA = [13.96, 27.73, 37.77, 45.32, 51.13, 94, 55.94, 55.14, 52.42, 40.98, 94, 0]
        var musicC = [50.81, 53.18, 53.81, 54, 54.32, 93.99, 54.59, 53.35, 50.52, 39.05, 0, 94]
        var quietA = [-29.18, -15.44, -8.01, -0.38, 5.03, 7.99, 9.12, 9.03, 6.68, -2.03, 15.04, 0]
        var quietC = [5.12, 8.14, 7.12, 7.8, 8.12, 8.03, 7.97, 8.15, 8.12, 5.59, 0, 16.81]
        var silentRoom = correctionRows(silentA, silentC, musicA, musicC)
        var quietRoom = correctionRows(quietA, quietC, musicA, musicC)
        return [
            { tag: "header", rows: silentRoom, row: 0, texts: ["31", "63", "125", "250", "500", "1000", "2000",
                                                               "4000", "8000", "16000", "LAeq", "LCeq"] },
            { tag: "silent room, dBA", rows: silentRoom, row: 1, texts: ["-", "-", "-", "-", "-", "-", "-", "-", "-",
                                                                         "-", "-", ""] },
            { tag: "music at the console, dBA", rows: silentRoom, row: 2,
              texts: ["13.96", "27.73", "37.77", "45.32", "51.13", "94.00", "55.94", "55.14", "52.42", "40.98",
                      "94.00", ""] },
            { tag: "correction from the silent room, dBA", rows: silentRoom, row: 3,
              texts: ["-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", ""] },
            { tag: "silent room, dBC", rows: silentRoom, row: 4, texts: ["-", "-", "-", "-", "-", "-", "-", "-", "-",
                                                                         "-", "", "-"] },
            { tag: "correction from the silent room, dBC", rows: silentRoom, row: 6,
              texts: ["-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "", "-"] },
            // Its A-weighted bass bands lie below the floor of the totals, yet they are sound.
            { tag: "quiet room, dBA", rows: quietRoom, row: 1,
              texts: ["-29.18", "-15.44", "-8.01", "-0.38", "5.03", "7.99", "9.12", "9.03", "6.68", "-2.03", "15.04",
                      ""] },
            { tag: "correction from the quiet room, dBA", rows: quietRoom, row: 3,
              texts: ["-43.14", "-43.17", "-45.78", "-45.70", "-46.10", "-86.01", "-46.82", "-46.11", "-45.74",
                      "-43.01", "-78.96", ""] },
            { tag: "correction from the quiet room, dBC", rows: quietRoom, row: 6,
              texts: ["-45.69", "-45.04", "-46.69", "-46.20", "-46.20", "-85.96", "-46.62", "-45.20", "-42.40",
                      "-33.46", "", "-77.19"] }
        ]
    }

    function test_tableCellText(data) {
        var texts = []
        for (var position = 0; position < 12; ++position)
            texts.push(Rules.tableCellText(data.rows, data.row, position))
        compare(texts, data.texts)
    }

    function test_headingText_data() {
        return [
            { tag: "calibration loaded", date: "05/03/2025 18:04", a: 93.5, c: 96.6,
              text: "Title : 05/03/2025 18:04" },
            { tag: "live levels, rounded", date: "", a: 93.5, c: 96.4, text: "Title : 94 dBA | 96 dBC" },
            { tag: "no level yet", date: "", a: 0, c: 0, text: "Title : 0 dBA | 0 dBC" },
            { tag: "silence", date: "", a: -Infinity, c: -Infinity, text: "Title : - dBA | - dBC" },
            { tag: "tail of the weighting filters in silence", date: "", a: -1084.4, c: 55.1,
              text: "Title : - dBA | 55 dBC" }
        ]
    }

    function test_headingText(data) {
        compare(Rules.headingText("Title", data.date, data.a, data.c), data.text)
    }

    function test_roomStartStopRequest_data() {
        return [
            { tag: "Undefined", state: RecordState.Undefined, request: RecordState.RoomCalibration },
            { tag: "Idle", state: RecordState.Idle, request: RecordState.RoomCalibration },
            { tag: "RoomCalibration", state: RecordState.RoomCalibration,
              request: RecordState.RoomCalibrationDone },
            { tag: "RoomCalibrationPaused", state: RecordState.RoomCalibrationPaused, request: undefined },
            { tag: "RoomCalibrationDone", state: RecordState.RoomCalibrationDone,
              request: RecordState.RoomCalibration },
            { tag: "RoomCalibrationValidated", state: RecordState.RoomCalibrationValidated, request: undefined },
            { tag: "ConsoleCalibration", state: RecordState.ConsoleCalibration, request: undefined },
            { tag: "ConsoleCalibrationDone", state: RecordState.ConsoleCalibrationDone,
              request: RecordState.RoomCalibration },
            { tag: "ReadyForMeasurement", state: RecordState.ReadyForMeasurement,
              request: RecordState.RoomCalibration },
            { tag: "Measurement", state: RecordState.Measurement, request: undefined }
        ]
    }

    function test_roomStartStopRequest(data) {
        compare(Rules.roomStartStopRequest(data.state), data.request)
    }

    function test_confirmationRequest_data() {
        return [
            { tag: "room done", state: RecordState.RoomCalibrationDone, request: RecordState.RoomCalibrationValidated },
            { tag: "console done", state: RecordState.ConsoleCalibrationDone,
              request: RecordState.ReadyForMeasurement },
            { tag: "room validated", state: RecordState.RoomCalibrationValidated, request: undefined },
            { tag: "console running", state: RecordState.ConsoleCalibration, request: undefined },
            { tag: "ready", state: RecordState.ReadyForMeasurement, request: undefined },
            { tag: "idle", state: RecordState.Idle, request: undefined }
        ]
    }

    function test_confirmationRequest(data) {
        compare(Rules.confirmationRequest(data.state), data.request)
    }

    function test_roomPicturePath() {
        compare(Rules.roomPicturePath("/data/VELMIRA", "20250305180409"),
                "/data/VELMIRA/musiccalibration_20250305180409.png")
    }

    // Which buttons take input per state, with a calibrated microphone, a venue and a room
    // (ready) or not, and the countdown at 30 or at 00. After a console step, also one whose
    // validation failed, the room step can start again and Cancel goes back to the calibration
    // in force.
    function test_enabledControls_data() {
        var S = RecordState
        var rows = [
            { state: S.Undefined, room: true, apply: false, cancel: false, pause: false, console: false },
            { state: S.Idle, room: true, apply: false, cancel: false, pause: false, console: false },
            { state: S.RoomCalibration, room: true, apply: false, cancel: false, pause: true, console: false },
            { state: S.RoomCalibrationPaused, room: false, apply: false, cancel: false, pause: true,
              console: false },
            { state: S.RoomCalibrationDone, room: true, apply: true, cancel: true, pause: false, console: false },
            { state: S.RoomCalibrationValidated, room: false, apply: false, cancel: false, pause: false,
              console: true },
            { state: S.ConsoleCalibration, room: false, apply: false, cancel: false, pause: false, console: true },
            { state: S.ConsoleCalibrationDone, room: true, apply: false, cancel: true, pause: false,
              console: true, consoleApplyAt00: true },
            { state: S.ReadyForMeasurement, room: true, apply: false, cancel: false, pause: false,
              console: false },
            { state: S.Measurement, room: false, apply: false, cancel: false, pause: false, console: false }
        ]
        var table = []
        for (var i = 0; i < rows.length; ++i) {
            for (var count = 0; count <= 30; count += 30) {
                for (var ready = 0; ready < 2; ++ready) {
                    var row = rows[i]
                    table.push({ tag: "state " + row.state + ", count " + count + (ready ? "" : ", not ready"),
                                 state: row.state, ready: ready === 1, count: count,
                                 expected: { roomStartStop: ready === 1 && row.room, roomApply: row.apply,
                                             cancel: row.cancel, pauseResume: row.pause,
                                             consoleStartStop: row.console,
                                             consoleApply: count === 0 && row.consoleApplyAt00 === true } })
                }
            }
        }
        return table
    }

    function test_enabledControls(data) {
        compare(Rules.enabledControls(data.state, data.ready, data.count), data.expected)
    }

    // The countdown keeps its value in a running or finished console step (00 after a refused
    // validation, to apply the measure again) and is back at 30 anywhere else.
    function test_countAfterStateChange_data() {
        var S = RecordState
        return [
            { tag: "console step running", state: S.ConsoleCalibration, count: 17, after: 17 },
            { tag: "console step finished", state: S.ConsoleCalibrationDone, count: 0, after: 0 },
            { tag: "validation went through", state: S.ReadyForMeasurement, count: 0, after: 30 },
            { tag: "room step again", state: S.RoomCalibration, count: 0, after: 30 },
            { tag: "cancelled, no calibration", state: S.Idle, count: 0, after: 30 },
            { tag: "cancel asked", state: S.Undefined, count: 0, after: 30 },
            { tag: "console step stopped", state: S.RoomCalibrationValidated, count: 12, after: 30 },
            { tag: "measuring", state: S.Measurement, count: 30, after: 30 }
        ]
    }

    function test_countAfterStateChange(data) {
        compare(Rules.countAfterStateChange(data.state, data.count), data.after)
    }
}
