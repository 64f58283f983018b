import QtQuick 2.15
import QtQuick.Window 2.15
import EngineAPI 1.0
import Footprint 1.0

// Drives the program the way a user would before a rehearsal or a concert, through the context
// objects only: venue and room, the microphone's sensitivity, a short room and console
// calibration; then the program's own main window, and the rehearsal mode (or, with
// "--mode concert", a concert recording). Prints "footprint: measuring" once the measurement runs
// (the bench script waits for that line).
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
            // A venue that records concerts: the header shows the Concert button.
            if (concert)
                AppSettings.recordModeEnabled = true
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
            if (concert) {
                QMLAudio.eventName = "Bench concert"
                QMLAudio.recordMode = RecordMode.Concert
            } else {
                QMLAudio.recordMode = RecordMode.Rehearsals
            }
            next()
            break
        case 5:
            if (QMLAudio.audioMeasuring && QMLAudio.slowLAeq > 0 && QMLAudio.audioRecording === concert) {
                console.info("footprint: measuring, " + (concert ? "concert" : "rehearsals") + ", LAeq "
                             + QMLAudio.slowLAeq.toFixed(1) + " dB, LCeq " + QMLAudio.slowLCeq.toFixed(1)
                             + " dB, page " + window.currentIndex + ", window " + window.width + "x"
                             + window.height + " (" + visibilityName(window.visibility) + ")")
                if (screenshotFolder === "")
                    timer.running = false
                next()
            } else if (ticks > 60) {
                console.error("footprint: no levels after 30 s")
                Qt.exit(2)
            }
            break
        case 6:
            // With --screenshots: what the user sees after a few minutes of rehearsal.
            if (ticks >= screenshotDelay * 2)
                next()
            break
        case 7:
            // One picture of the whole screen per view, taken a second and a half after the view
            // is shown.
            if (ticks === 1) {
                showView(views[view])
            } else if (ticks === 4) {
                FootprintScreen.grab(screenshotFolder + "/" + FootprintScreen.backend + "-" + view + "-"
                                     + views[view] + ".png")
                ticks = 0
                if (++view === views.length) {
                    console.info("footprint: screenshots in " + screenshotFolder)
                    Qt.quit()
                }
            }
            break
        }
    }

    // The views of the screenshot tour: the six pages, the navigation drawer, the "Information"
    // dialog and the audience window.
    readonly property var views: ["Profile", "Settings", "Correction", "Measurement", "RealTime", "About",
                                  "Menu", "Dialog", "Audience"]
    property int view: 0

    function showView(p_name) {
        var pages = views.slice(0, 6)
        if (pages.indexOf(p_name) >= 0) {
            window.currentIndex = pages.indexOf(p_name)
        } else if (p_name === "Menu") {
            window.currentIndex = 3
            FootprintScreen.find(window.contentItem, "menuPanel").open()
        } else if (p_name === "Dialog") {
            FootprintScreen.find(window.contentItem, "menuPanel").close()
            window.showMessage("Bench message")
        } else if (p_name === "Audience") {
            FootprintScreen.find(window.contentItem, "infoDialog").close()
            AppSettings.displayMeasurementWidget = true
        }
    }

    // Arguments: [--mode rehearsals|concert] [--screenshots <folder> [--after <seconds>]]
    readonly property var programArguments: Qt.application.arguments
    readonly property bool concert: argument("--mode", "rehearsals") === "concert"
    readonly property string screenshotFolder: argument("--screenshots", "")
    readonly property int screenshotDelay: Number(argument("--after", "150"))

    function argument(p_name, p_default) {
        var index = programArguments.indexOf(p_name)
        return index >= 0 && index + 1 < programArguments.length ? programArguments[index + 1] : p_default
    }

    function visibilityName(p_visibility) {
        switch (p_visibility) {
        case Window.Maximized:
            return "maximised"
        case Window.FullScreen:
            return "full screen"
        case Window.Windowed:
            return "windowed"
        default:
            return "visibility " + p_visibility
        }
    }

    function next() {
        ++step
        ticks = 0
        seconds = 0
    }
}
