import QtQuick 2.15
import QtTest 1.15
import EngineAPI 1.0
import "qrc:/qml/qml/SettingsRules.js" as Rules

TestCase {
    name: "SettingsRules"

    // The upper bounds are the default limits: no limit above them can be entered.
    function test_limitRanges_data() {
        return [
            { tag: "adult dBC", setting: "adultMaxdBC", to: 118 },
            { tag: "adult dBA", setting: "adultMaxdBA", to: 102 },
            { tag: "child dBC", setting: "childMaxdBC", to: 104 },
            { tag: "child dBA", setting: "childMaxdBA", to: 94 }
        ]
    }

    function test_limitRanges(data) {
        compare(Rules.limitRanges[data.setting].from, 0)
        compare(Rules.limitRanges[data.setting].to, data.to)
    }

    function test_clampLimit_data() {
        return [
            { tag: "inside", stored: 98, to: 102, value: 98 },
            { tag: "fraction dropped", stored: 101.7, to: 102, value: 101 },
            { tag: "above the range", stored: 105, to: 102, value: 102 },
            { tag: "above by a fraction", stored: 94.7, to: 94, value: 94 },
            { tag: "the top", stored: 118, to: 118, value: 118 },
            { tag: "below zero", stored: -5, to: 104, value: 0 },
            { tag: "negative fraction", stored: -0.5, to: 104, value: 0 },
            { tag: "no number: the default", stored: "abc", to: 102, value: 102 },
            { tag: "not a number: the default", stored: NaN, to: 94, value: 94 }
        ]
    }

    function test_clampLimit(data) {
        compare(Rules.clampLimit(data.stored, 0, data.to), data.value)
    }

    function test_firstOrZero_data() {
        return [
            { tag: "rates", list: [48000, 44100], value: 48000 },
            { tag: "empty", list: [], value: 0 },
            { tag: "none", list: undefined, value: 0 }
        ]
    }

    function test_firstOrZero(data) {
        compare(Rules.firstOrZero(data.list), data.value)
    }

    function test_texts() {
        compare(Rules.sensitivityText(-18), "-18.000 dBFS")
        compare(Rules.sensitivityText(-20.12345), "-20.123 dBFS")
        compare(Rules.rangeText([13.8889, 111.9794]), "13.9 -> 112.0")
        compare(Rules.rangeText([]), "")
    }

    // The input levels of the 94 dB calibration: silence gives -Infinity for the levels and for the
    // sensitivity it would propose, and the weighting filter's tail after a sound finite levels
    // far below any room.
    function test_measuredText_data() {
        return [
            { tag: "dBFS of the calibrator", value: -9.03087, decimals: 1, level: false, text: "-9.0" },
            { tag: "dBFS of silence", value: -Infinity, decimals: 1, level: false, text: "-" },
            { tag: "dBFS far down", value: -140.26, decimals: 1, level: false, text: "-140.3" },
            { tag: "leq of the calibrator", value: 94.0412, decimals: 1, level: true, text: "94.0" },
            { tag: "leq of silence", value: -Infinity, decimals: 1, level: true, text: "-" },
            { tag: "lAeq of a weighting tail", value: -1084.41, decimals: 1, level: true, text: "-" },
            { tag: "lAeq just below the floor", value: SoundLevel.floor - 0.01, decimals: 1, level: true, text: "-" },
            { tag: "lAeq of a quiet room", value: 16.04, decimals: 1, level: true, text: "16.0" },
            { tag: "proposed sensitivity", value: -18.23456, decimals: 3, level: false, text: "-18.235" },
            { tag: "sensitivity proposed in silence", value: -Infinity, decimals: 3, level: false, text: "-" },
            { tag: "not a number", value: NaN, decimals: 1, level: false, text: "-" },
            { tag: "missing", value: undefined, decimals: 1, level: true, text: "-" }
        ]
    }

    function test_measuredText(data) {
        compare(Rules.measuredText(data.value, data.decimals, data.level), data.text)
    }

    function test_calibrationTab_data() {
        return [
            { tag: "not calibrated", calibrated: false, response: false, tab: Rules.automaticTab },
            { tag: "not calibrated, response", calibrated: false, response: true, tab: Rules.automaticTab },
            { tag: "maker's file", calibrated: true, response: true, tab: Rules.automaticTab },
            { tag: "94 dB calibrator", calibrated: true, response: false, tab: Rules.manualTab }
        ]
    }

    function test_calibrationTab(data) {
        compare(Rules.calibrationTab(data.calibrated, data.response), data.tab)
    }

    function test_localPathFromUrl_data() {
        return [
            { tag: "Linux", url: "file:///home/u/7001234.txt", windows: false, path: "/home/u/7001234.txt" },
            { tag: "Windows", url: "file:///C:/Users/u/7001234.txt", windows: true,
              path: "C:/Users/u/7001234.txt" },
            { tag: "spaces", url: "file:///home/u/My%20Mic/7001234.txt", windows: false,
              path: "/home/u/My Mic/7001234.txt" },
            { tag: "percent sign", url: "file:///home/u/100%25/a.txt", windows: false, path: "/home/u/100%/a.txt" },
            { tag: "accents", url: "file:///home/u/%C3%A9t%C3%A9.txt", windows: false, path: "/home/u/été.txt" },
            { tag: "lone percent kept", url: "file:///home/u/50%.txt", windows: false, path: "/home/u/50%.txt" },
            { tag: "plain path", url: "/tmp/a.txt", windows: false, path: "/tmp/a.txt" }
        ]
    }

    function test_localPathFromUrl(data) {
        compare(Rules.localPathFromUrl(data.url, data.windows), data.path)
    }

    // The calibration changes every level measured after it: only while nothing measures, no
    // record mode waits and no correction is between its room step and its validation.
    function test_calibrationAllowed_data() {
        var S = RecordState
        var M = RecordMode
        return [
            { tag: "ready, nothing running", mode: M.Undefined, state: S.ReadyForMeasurement, measuring: false,
              allowed: true },
            { tag: "idle", mode: M.Undefined, state: S.Idle, measuring: false, allowed: true },
            { tag: "undefined", mode: M.Undefined, state: S.Undefined, measuring: false, allowed: true },
            { tag: "room step", mode: M.Undefined, state: S.RoomCalibration, measuring: true, allowed: false },
            { tag: "room step paused", mode: M.Undefined, state: S.RoomCalibrationPaused, measuring: false,
              allowed: false },
            { tag: "room step done", mode: M.Undefined, state: S.RoomCalibrationDone, measuring: false,
              allowed: false },
            { tag: "room step validated", mode: M.Undefined, state: S.RoomCalibrationValidated,
              measuring: false, allowed: false },
            { tag: "console step", mode: M.Undefined, state: S.ConsoleCalibration, measuring: true,
              allowed: false },
            { tag: "console step done", mode: M.Undefined, state: S.ConsoleCalibrationDone, measuring: false,
              allowed: false },
            { tag: "rehearsals", mode: M.Rehearsals, state: S.Measurement, measuring: true, allowed: false },
            { tag: "concert", mode: M.Concert, state: S.Measurement, measuring: true, allowed: false },
            { tag: "automatic", mode: M.Automatic, state: S.Measurement, measuring: true, allowed: false },
            { tag: "concert waiting for its window", mode: M.Concert, state: S.ReadyForMeasurement,
              measuring: false, allowed: false },
            { tag: "measuring refused, still switched on", mode: M.Undefined, state: S.Idle, measuring: true,
              allowed: false },
            { tag: "measurement without mode", mode: M.Undefined, state: S.Measurement, measuring: false,
              allowed: false }
        ]
    }

    function test_calibrationAllowed(data) {
        compare(Rules.calibrationAllowed(data.mode, data.state, data.measuring), data.allowed)
    }
}
