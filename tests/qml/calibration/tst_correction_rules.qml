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
            // A step measured in digital silence: its levels are no sound, its corrections numbers.
            { tag: "silent room band", value: -140.149, position: 0, header: false, level: true, text: "-" },
            { tag: "silent room total", value: -102.04, position: 10, header: false, level: true, text: "-" },
            { tag: "just below the floor", value: SoundLevel.floor - 0.001, position: 3, header: false, level: true,
              text: "-" },
            { tag: "a quiet band", value: -8.01, position: 0, header: false, level: true, text: "-8.01" },
            { tag: "correction from a silent band", value: -198.37, position: 2, header: false, level: false,
              text: "-198.37" },
            { tag: "console total of an empty run", value: -Infinity, position: 10, header: false, level: true,
              text: "-" },
            { tag: "correction total without console", value: Infinity, position: 10, header: false, level: false,
              text: "-" },
            { tag: "correction not a number", value: NaN, position: 4, header: false, level: false, text: "-" }
        ]
    }

    function test_cellText(data) {
        compare(Rules.cellText(data.value, data.position, data.header, data.level === true), data.text)
    }

    function test_isLevelRow() {
        var rows = []
        for (var row = 0; row < 7; ++row)
            rows.push(Rules.isLevelRow(row))
        compare(rows, [false, true, true, false, true, true, false])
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
            { tag: "ConsoleCalibrationDone", state: RecordState.ConsoleCalibrationDone, request: undefined },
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
}
