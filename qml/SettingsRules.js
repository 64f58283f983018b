.pragma library
.import EngineAPI 1.0 as Api
.import "MeasureDisplay.js" as MeasureDisplay

// What the Settings page computes: the limits' ranges and clamping, the microphone's details, the
// calibration tab to show and the local path of a chosen file. Kept free of any object so that a
// data table can test them.

// The upper bound of each limit is its default: no limit above it can be entered.
var limitRanges = {
    adultMaxdBC: { from: 0, to: 118 },
    adultMaxdBA: { from: 0, to: 102 },
    childMaxdBC: { from: 0, to: 104 },
    childMaxdBA: { from: 0, to: 94 }
};

// The value a limit box shows for a stored limit: the whole number (fraction dropped) clamped
// into the range. A stored value that is no number gives the range's top, the limit's default.
function clampLimit(p_stored, p_from, p_to) {
    var value = Number(p_stored);
    if (!isFinite(value))
        return p_to;
    return Math.min(p_to, Math.max(p_from, Math.trunc(value)));
}

// The first entry of a list of rates or sizes, or 0 when it is empty.
function firstOrZero(p_list) {
    return p_list && p_list.length > 0 ? p_list[0] : 0;
}

function sensitivityText(p_sensitivity) {
    return Number(p_sensitivity).toFixed(3) + " dBFS";
}

// A value of the 94 dB calibration with p_decimals decimals, or a dash for one that is no number
// (silence gives -Infinity) and, with p_soundLevel, for a level in dB SPL that no sound gives.
function measuredText(p_value, p_decimals, p_soundLevel) {
    var value = typeof p_value === "number" ? p_value : NaN;
    if (!isFinite(value) || (p_soundLevel && !MeasureDisplay.isLevel(value)))
        return "-";
    return value.toFixed(p_decimals);
}

// "low -> high" of the range [low, high] in dB SPL, one decimal each.
function rangeText(p_range) {
    if (!p_range || p_range.length < 2)
        return "";
    return Number(p_range[0]).toFixed(1) + " -> " + Number(p_range[1]).toFixed(1);
}

// The calibration tabs: 0 Automatic (maker's file), 1 Manual (94 dB calibrator). Manual is shown
// for a device calibrated without frequency response, Automatic otherwise.
var automaticTab = 0;
var manualTab = 1;

function calibrationTab(p_calibrated, p_hasFrequencyResponse) {
    return p_calibrated && !p_hasFrequencyResponse ? manualTab : automaticTab;
}

// The local path of a file URL from the file dialog: "file:///" removed on Windows, replaced by
// "/" elsewhere, then the percent escapes decoded.
function localPathFromUrl(p_url, p_windows) {
    var text = String(p_url);
    var prefix = "file:///";
    if (text.indexOf(prefix) === 0)
        text = (p_windows ? "" : "/") + text.substring(prefix.length);
    try {
        return decodeURIComponent(text);
    } catch (e) {
        // A lone "%" that is no escape: the name as it is.
        return text;
    }
}

// Whether the microphone's calibration may change now. A new sensitivity moves every level
// measured after it: not while a record mode is active (a concert may wait for its time window),
// anything measures, or a correction is under way from its room step to its validation (the
// room and the console would be measured with different sensitivities).
function calibrationAllowed(p_recordMode, p_recordState, p_measuring) {
    var S = Api.RecordState;
    var correctionSteps = [S.RoomCalibration, S.RoomCalibrationPaused, S.RoomCalibrationDone,
                           S.RoomCalibrationValidated, S.ConsoleCalibration, S.ConsoleCalibrationDone];
    return p_recordMode === Api.RecordMode.Undefined && !p_measuring && p_recordState !== S.Measurement
            && correctionSteps.indexOf(p_recordState) < 0;
}
