import QtQuick 2.15
import EngineAPI 1.0

// Drives the program the way a user would before a rehearsal, through the context objects only:
// venue and room, the microphone's sensitivity, a short room and console calibration; then the
// program's own main window, and the rehearsal mode. Prints "footprint: measuring" once the
// measurement runs (the bench script waits for that line).
QtObject {
    id: bench

    property var window: null
    property int step: 0
    property int ticks: 0
    // Seconds of room and of console measuring for the calibration.
    property int calibrationSeconds: 5

    property Timer timer: Timer {
        interval: 500
        repeat: true
        running: true
        onTriggered: bench.advance()
    }

    function advance() {
        ++ticks
        switch (step) {
        case 0:
            AppSettings.establishment = "Bench venue"
            AppSettings.addRoom("Bench room")
            AppSettings.roomIndex = 0
            // A sensitivity that puts the -9 dBFS tone near 95 dB.
            QMLAudioDevicesInfo.currentDevice.sensitivity = -10
            next()
            break
        case 1:
            QMLAudio.recordState = RecordState.RoomCalibration
            next()
            break
        case 2:
            if (ticks >= calibrationSeconds * 2) {
                QMLAudio.recordState = RecordState.RoomCalibrationDone
                QMLAudio.recordState = RecordState.RoomCalibrationValidated
                QMLAudio.recordState = RecordState.ConsoleCalibration
                next()
            }
            break
        case 3:
            if (ticks >= calibrationSeconds * 2) {
                QMLAudio.recordState = RecordState.ConsoleCalibrationDone
                QMLAudio.recordState = RecordState.ReadyForMeasurement
                if (QMLAudio.recordState !== RecordState.ReadyForMeasurement) {
                    console.error("footprint: the calibration failed, state " + QMLAudio.recordState)
                    Qt.exit(2)
                }
                var component = Qt.createComponent("qrc:/qml/qml/main_windows.qml")
                window = component.createObject(null)
                if (!window) {
                    console.error("footprint: " + component.errorString())
                    Qt.exit(2)
                }
                next()
            }
            break
        case 4:
            QMLAudio.recordMode = RecordMode.Rehearsals
            next()
            break
        case 5:
            if (QMLAudio.audioMeasuring && QMLAudio.slowLAeq > 0) {
                console.info("footprint: measuring, LAeq " + QMLAudio.slowLAeq.toFixed(1) + " dB, LCeq "
                             + QMLAudio.slowLCeq.toFixed(1) + " dB, page " + window.currentIndex)
                timer.running = false
            } else if (ticks > 40) {
                console.error("footprint: no levels after 20 s")
                Qt.exit(2)
            }
            break
        }
    }

    function next() {
        ++step
        ticks = 0
    }
}
