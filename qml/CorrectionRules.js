.pragma library
.import EngineAPI 1.0 as Api
.import "MeasureDisplay.js" as MeasureDisplay

// What the Correction page computes: its time and countdown texts, the texts of the correction
// table's cells, its heading line and which of its buttons take input in each record state. Kept
// free of any object so that a data table can test them.

// The countdown of the console step: 30 seconds of measure, shown from 30 down to 00.
var consoleSeconds = 30;
// The console step ends on the tick after the countdown has shown 00, or when the measuring
// module has run that long, whichever comes first.
var consoleStepMs = (consoleSeconds + 1) * 1000;

// The decimal text of p_value, left-padded with p_fill ("0" by default) to p_width characters.
function pad(p_value, p_width, p_fill) {
    var fill = p_fill === undefined ? "0" : String(p_fill);
    var text = String(p_value);
    while (text.length < p_width)
        text = fill + text;
    return text;
}

// "hh:mm:ss" of a duration in milliseconds, the hours taken modulo 24 and preceded by the number
// of whole days and "j " when there is at least one: 93784000 gives "1j 02:03:04".
function msToTime(p_duration) {
    var totalSeconds = Math.floor(Math.max(0, Number(p_duration) || 0) / 1000);
    var seconds = totalSeconds % 60;
    var minutes = Math.floor(totalSeconds / 60) % 60;
    var hours = Math.floor(totalSeconds / 3600) % 24;
    var days = Math.floor(totalSeconds / 86400);
    var time = pad(hours, 2) + ":" + pad(minutes, 2) + ":" + pad(seconds, 2);
    return days > 0 ? days + "j " + time : time;
}

// Whether a row of the correction table holds levels: the room and console rows (1, 2, 4 and 5);
// rows 3 and 6 hold corrections, differences of levels.
function isLevelRow(p_row) {
    return p_row === 1 || p_row === 2 || p_row === 4 || p_row === 5;
}

// The text of one cell of the correction table. Row 0 (the header) and elements that are no
// number are shown as they are; the two total columns (positions 10 and 11) leave a 0 empty, as
// each row fills only one of them; a number that is not finite, or that rests on no level
// (p_noLevel), is a dash; every other number is rounded to two decimals and shown with two (a
// rounded -0.001 reads "0.00").
function cellText(p_value, p_position, p_headerRow, p_noLevel) {
    if (p_headerRow || typeof p_value !== "number")
        return p_value === undefined || p_value === null ? "" : String(p_value);
    if (p_position >= 10 && p_value === 0)
        return "";
    if (!isFinite(p_value) || p_noLevel)
        return "-";
    var rounded = Math.round(p_value * 100) / 100;
    return (rounded === 0 ? 0 : rounded).toFixed(2);
}

function valueAt(p_rows, p_row, p_position) {
    var row = p_rows && p_rows.length > p_row ? p_rows[p_row] : null;
    var list = row ? row.measureList : null;
    return list && list.length > p_position ? list[p_position] : undefined;
}

// Whether a row holds the levels of a step that heard sound: its total (LAeq at position 10 for the
// dBA rows, LCeq at 11 for the dBC rows) is a level. Single bands are not judged: the A-weighted
// bass bands of a quiet room lie well below the floor of the totals.
function rowHasLevels(p_rows, p_row) {
    return MeasureDisplay.isLevel(valueAt(p_rows, p_row, p_row <= 3 ? 10 : 11));
}

// The text of cell p_position of row p_row of the table (p_rows: its seven rows, each with its
// measureList). A room or console row whose total no sound gives (a step measured in silence: the
// filters' floor) is dashes, and so is a correction row computed from one (rows 3 and 6 are rows 1
// minus 2 and 4 minus 5).
function tableCellText(p_rows, p_row, p_position) {
    var noLevel = false;
    if (isLevelRow(p_row))
        noLevel = !rowHasLevels(p_rows, p_row);
    else if (p_row === 3 || p_row === 6)
        noLevel = !rowHasLevels(p_rows, p_row - 2) || !rowHasLevels(p_rows, p_row - 1);
    return cellText(valueAt(p_rows, p_row, p_position), p_position, p_row === 0, noLevel);
}

// The heading line above the table: with a loaded calibration its date (already formatted),
// otherwise the live uncorrected levels, rounded (a dash for no level).
function headingText(p_title, p_correctionDateText, p_origLAeq, p_origLCeq) {
    if (p_correctionDateText !== "")
        return p_title + " : " + p_correctionDateText;
    return p_title + " : " + MeasureDisplay.levelText(p_origLAeq) + " dBA | " + MeasureDisplay.levelText(p_origLCeq)
            + " dBC";
}

function isOneOf(p_state, p_states) {
    return p_states.indexOf(p_state) >= 0;
}

// The room step runs (or is paused): the table is hidden and the room time runs.
function roomStepRunning(p_state) {
    var S = Api.RecordState;
    return isOneOf(p_state, [S.RoomCalibration, S.RoomCalibrationPaused]);
}

// The states from which room Start begins a new room step. A finished console step is one of
// them: when its validation fails (nothing could be computed or saved) the user is told to measure
// the room and the console again, and the calibration being made is dropped for the new one.
function roomStartStates() {
    var S = Api.RecordState;
    return [S.Undefined, S.Idle, S.RoomCalibrationDone, S.ConsoleCalibrationDone, S.ReadyForMeasurement];
}

// Which buttons of the page take input. p_roomReady: a calibrated microphone, a venue name and a
// selected room; p_countValue: the countdown's value. Cancel drops a finished step (room or
// console, the latter also after a failed validation) and returns to the calibration in force.
function enabledControls(p_state, p_roomReady, p_countValue) {
    var S = Api.RecordState;
    return {
        roomStartStop: p_roomReady && (p_state === S.RoomCalibration || isOneOf(p_state, roomStartStates())),
        roomApply: p_state === S.RoomCalibrationDone,
        cancel: isOneOf(p_state, [S.RoomCalibrationDone, S.ConsoleCalibrationDone]),
        pauseResume: roomStepRunning(p_state),
        consoleStartStop: isOneOf(p_state, [S.RoomCalibrationValidated, S.ConsoleCalibrationDone,
                                             S.ConsoleCalibration]),
        consoleApply: p_countValue === 0 && p_state === S.ConsoleCalibrationDone
    };
}

// The state that a click on room Start/Stop asks for, or undefined when the button does nothing
// in that state.
function roomStartStopRequest(p_state) {
    var S = Api.RecordState;
    if (p_state === S.RoomCalibration)
        return S.RoomCalibrationDone;
    if (isOneOf(p_state, roomStartStates()))
        return S.RoomCalibration;
    return undefined;
}

// The countdown's value after the state changed to p_state: a console step that is running or
// finished keeps its count (00 after a refused validation, so that the measure can be applied
// again); anywhere else the next console step starts from the full count.
function countAfterStateChange(p_state, p_countValue) {
    var S = Api.RecordState;
    if (isOneOf(p_state, [S.ConsoleCalibration, S.ConsoleCalibrationDone]))
        return p_countValue;
    return consoleSeconds;
}

// The state that Yes in the confirmation dialog asks for, or undefined.
function confirmationRequest(p_state) {
    var S = Api.RecordState;
    if (p_state === S.RoomCalibrationDone)
        return S.RoomCalibrationValidated;
    if (p_state === S.ConsoleCalibrationDone)
        return S.ReadyForMeasurement;
    return undefined;
}

// The file of the picture taken when the room step stops: in the calibration folder, named after
// the local time.
function roomPicturePath(p_calDir, p_timeStamp) {
    return p_calDir + "/musiccalibration_" + p_timeStamp + ".png";
}
