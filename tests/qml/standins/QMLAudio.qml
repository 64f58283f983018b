import QtQuick 2.15
import EngineAPI 1.0

// Stands in for the measurement facade (QMLAudioInterface) in the interface's tests: no capture,
// no processing. A test sets the state it needs; a change of mode moves measuring, recording and
// the state the way the facade does, far enough for the pages to react.
QtObject {
    property int recordMode: RecordMode.Undefined
    property int recordState: RecordState.ReadyForMeasurement
    property bool audioMeasuring: false
    property bool audioRecording: false
    // A concert waits for its time window.
    property bool concertArmed: false
    // The microphone lost while measuring, until it is back (empty while none is).
    property string lostMicrophone: ""
    property bool inputClipping: false
    property string eventName: ""
    property string screenshotDir: ""
    // The Correction page's: the uncorrected levels of the last second, the running time of the
    // step, the correction rows (plain objects with label and measureList), the room chart's model
    // (none unless a test gives a real one) and the folder of the calibration pictures.
    property real origLAeq: 0
    property real origLCeq: 0
    property real elapsedTime: 0
    property var corrections: []
    property QtObject correctionModel: null
    property string calDir: ""

    // The levels and their colour levels (0 idle, 1 low, 2 middle, 3 high), set by the tests.
    property real fastLAeq: 0
    property real slowLAeq: 0
    property int slowLAeqThemeIndex: 0
    property int fastLAeqThemeIndex: 0
    property real fastLCeq: 0
    property real slowLCeq: 0
    property int slowLCeqThemeIndex: 0
    property int fastLCeqThemeIndex: 0
    // The long-term chart: a real chart model (InterfaceTestContext), filled through ChartFeed.
    property QtObject realTimeModel: null

    signal error(string error)

    onRecordModeChanged: {
        switch (recordMode) {
        case RecordMode.Undefined:
            concertArmed = false
            audioMeasuring = false
            recordState = RecordState.ReadyForMeasurement
            audioRecording = false
            break
        case RecordMode.Concert:
            // A concert with its time window waits for the window to open.
            if (AppSettings.recordTimerEnabled) {
                concertArmed = true
                break
            }
            audioMeasuring = true
            recordState = RecordState.Measurement
            audioRecording = true
            break
        case RecordMode.Rehearsals:
        case RecordMode.Automatic:
            audioMeasuring = true
            recordState = RecordState.Measurement
            break
        }
    }
}
