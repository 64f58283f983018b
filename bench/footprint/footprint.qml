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
    // Measured seconds since the last step.
    property int seconds: 0
    // Seconds of room and of console measuring for the calibration.
    property int calibrationSeconds: 4

    property Connections facade: Connections {
        target: QMLAudio
        function onOrigLAeqChanged() { ++bench.seconds }
        // Any error before the measurement runs ends the benchmark: it would wait for nothing.
        function onError(p_error) {
            console.error("footprint: " + p_error)
            if (bench.step < 6)
                Qt.exit(2)
        }
    }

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
            if (seconds >= calibrationSeconds) {
                QMLAudio.recordState = RecordState.RoomCalibrationDone
                QMLAudio.recordState = RecordState.RoomCalibrationValidated
                QMLAudio.recordState = RecordState.ConsoleCalibration
                next()
            }
            break
        case 3:
            if (seconds >= calibrationSeconds) {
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
                if (screenshotFolder === "")
                    timer.running = false
                next()
            } else if (ticks > 60) {
                console.error("footprint: no levels after 30 s")
                Qt.exit(2)
            }
            break
        case 6:
            // With --screenshots: the pages as the user sees them after a few minutes of rehearsal.
            if (ticks >= screenshotDelay * 2) {
                window.currentIndex = 3
                next()
            }
            break
        case 7:
            if (ticks === 2) {
                grab(window.contentItem.parent, "Measurement")
                window.currentIndex = 4
            } else if (ticks === 4) {
                grab(window.contentItem.parent, "RealTime")
            } else if (ticks === 8) {
                console.info("footprint: screenshots in " + screenshotFolder)
                Qt.quit()
            }
            break
        }
    }

    // Arguments: --screenshots <folder> [--after <seconds>]
    readonly property var programArguments: Qt.application.arguments
    readonly property string screenshotFolder: argument("--screenshots", "")
    readonly property int screenshotDelay: Number(argument("--after", "150"))

    function argument(p_name, p_default) {
        var index = programArguments.indexOf(p_name)
        return index >= 0 && index + 1 < programArguments.length ? programArguments[index + 1] : p_default
    }

    function grab(p_item, p_name) {
        var path = screenshotFolder + "/" + p_name + ".png"
        p_item.grabToImage(function (p_result) { p_result.saveToFile(path) })
    }

    function next() {
        ++step
        ticks = 0
        seconds = 0
    }
}
