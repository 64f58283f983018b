import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import QtQuick.Layouts 1.15
import QtCharts 2.15
import QtGraphicalEffects 1.15
import EngineAPI 1.0
import "CorrectionRules.js" as Rules
import "InterfaceRules.js" as InterfaceRules

// The room and console correction, step by step: the room step (as long as the user wants), then
// the 30-second console step, each started, stopped and confirmed here; below them the correction
// table and the chart of the room step's levels. Every request goes to the measurement facade as a
// record state; the page follows the state the facade reads back.
Item {
    id: correctionPage

    property string name: "Correction"

    readonly property string iconFolder: "qrc:/qml/qml/images/svg/"
    readonly property int recordState: QMLAudio.recordState
    // A room step needs a calibrated microphone, a venue and a room, and no concert waiting for
    // its time window (the step would replace the calibration that concert is to measure with).
    readonly property bool roomReady: !!(QMLAudioDevicesInfo.currentDevice
                                         && QMLAudioDevicesInfo.currentDevice.calibrated)
                                      && AppSettings.establishment !== "" && AppSettings.currentRoom !== ""
                                      && !QMLAudio.concertArmed
    readonly property var controls: Rules.enabledControls(recordState, roomReady, countDownTimer.countValue)
    readonly property real basePointSize: mainApplication.font.pointSize
    property bool endingConsoleStep: false

    function requestState(p_state) {
        QMLAudio.recordState = p_state
    }

    function roomStartStopClicked() {
        var request = Rules.roomStartStopRequest(recordState)
        if (request === undefined)
            return
        if (request === RecordState.RoomCalibrationDone) {
            // The picture keeps the room chart: it is taken before the table comes back.
            AcqMgr.takeScreenshot(Rules.roomPicturePath(QMLAudio.calDir,
                                                        InterfaceRules.formattedDate(new Date())))
        }
        requestState(request)
    }

    function pauseResumeClicked() {
        if (recordState === RecordState.RoomCalibration)
            requestState(RecordState.RoomCalibrationPaused)
        else if (recordState === RecordState.RoomCalibrationPaused)
            requestState(RecordState.RoomCalibration)
    }

    function consoleStartStopClicked() {
        if (recordState === RecordState.ConsoleCalibration) {
            requestState(RecordState.RoomCalibrationValidated)
            countDownTimer.stop()
            countDownTimer.countValue = Rules.consoleSeconds
        } else if (recordState === RecordState.RoomCalibrationValidated
                   || recordState === RecordState.ConsoleCalibrationDone) {
            requestState(RecordState.ConsoleCalibration)
            countDownTimer.countValue = Rules.consoleSeconds
        }
    }

    // The console step is over: 31 seconds have been measured.
    function endConsoleStep() {
        // The request may report a new elapsed time while it runs: one end per step.
        if (endingConsoleStep)
            return
        endingConsoleStep = true
        countDownTimer.stop()
        requestState(RecordState.ConsoleCalibrationDone)
        endingConsoleStep = false
        // Whichever of the two ends came first, the step has measured its full length: the
        // countdown reads 00 so that the measure can be applied.
        if (QMLAudio.recordState === RecordState.ConsoleCalibrationDone)
            countDownTimer.countValue = 0
    }

    function confirmValues() {
        var request = Rules.confirmationRequest(recordState)
        if (request === undefined)
            return
        requestState(request)
        // A validation the facade refused leaves the console step finished: its count stays at 00
        // so that the measure can be applied again (once the disk has room, say).
        countDownTimer.countValue = Rules.countAfterStateChange(QMLAudio.recordState, countDownTimer.countValue)
    }

    Timer {
        id: countDownTimer
        objectName: "countDownTimer"

        property int countValue: Rules.consoleSeconds

        interval: 1000
        repeat: true
        running: false
        onRunningChanged: {
            if (running)
                countValue = Rules.consoleSeconds
        }
        onTriggered: {
            // Only the console step counts down: a tick that comes after it must not end a step
            // that is no longer running (it would stop a later measurement, a concert's included).
            if (QMLAudio.recordState !== RecordState.ConsoleCalibration) {
                stop()
                return
            }
            if (countValue > 0)
                countValue -= 1
            else
                correctionPage.endConsoleStep()
        }
    }

    Connections {
        target: QMLAudio
        // The countdown starts with the first second measured in the console step.
        function onOrigLAeqChanged() {
            if (QMLAudio.recordState === RecordState.ConsoleCalibration && !countDownTimer.running)
                countDownTimer.start()
        }
        // Ending the step makes the facade announce fresh (empty) levels before its new state:
        // a countdown started by them stops as soon as the state leaves the console step.
        function onRecordStateChanged() {
            if (QMLAudio.recordState !== RecordState.ConsoleCalibration)
                countDownTimer.stop()
            // Out of the console step (a new room step, Cancel): the next one counts from 30.
            countDownTimer.countValue = Rules.countAfterStateChange(QMLAudio.recordState,
                                                                    countDownTimer.countValue)
        }
        function onElapsedTimeChanged() {
            if (QMLAudio.recordState === RecordState.ConsoleCalibration
                    && QMLAudio.elapsedTime >= Rules.consoleStepMs)
                correctionPage.endConsoleStep()
        }
    }

    ScrollView {
        id: scrollView
        anchors.fill: parent
        clip: true
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

        GridLayout {
            id: correctionGrid
            width: scrollView.availableWidth
            columns: 6
            rowSpacing: 0

            // Row 0: the two steps' titles.
            Rectangle {
                Layout.row: 0
                Layout.column: 0
                Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                implicitWidth: 30
                implicitHeight: 30
                color: Material.color(Material.Grey, Material.Shade700)

                Label {
                    anchors.centerIn: parent
                    height: parent.height / 2
                    text: "1."
                    font.bold: true
                    font.pixelSize: height
                    fontSizeMode: Text.Fit
                    color: "white"
                    verticalAlignment: Text.AlignVCenter
                }
            }
            Label {
                Layout.row: 0
                Layout.column: 1
                Layout.columnSpan: 2
                Layout.fillWidth: true
                text: qsTr("Room measuring")
                font.bold: true
            }
            Rectangle {
                Layout.row: 0
                Layout.column: 3
                Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                implicitWidth: 30
                implicitHeight: 30
                color: Material.color(Material.Grey, Material.Shade700)

                Label {
                    anchors.centerIn: parent
                    height: parent.height / 2
                    text: "2."
                    font.bold: true
                    font.pixelSize: height
                    fontSizeMode: Text.Fit
                    color: "white"
                    verticalAlignment: Text.AlignVCenter
                }
            }
            Label {
                Layout.row: 0
                Layout.column: 4
                Layout.columnSpan: 2
                Layout.fillWidth: true
                text: qsTr("Console measuring")
                font.bold: true
            }

            // Rows 1 and 2: the room step's controls and time.
            CustomToolButton {
                id: roomCalibrationButton
                objectName: "roomCalibrationButton"
                Layout.row: 1
                Layout.column: 0
                Layout.alignment: Qt.AlignHCenter
                readonly property bool running: correctionPage.recordState === RecordState.RoomCalibration
                checkable: false
                highlighted: true
                enabled: correctionPage.controls.roomStartStop
                text: running ? qsTr("Stop") : qsTr("Start")
                icon.source: correctionPage.iconFolder
                             + (running ? "stop_circle_black_24dp.svg" : "fiber_manual_record_black_24dp.svg")
                Material.accent: running ? Material.Red : Material.Green
                onClicked: correctionPage.roomStartStopClicked()
            }
            Label {
                objectName: "roomTimeLabel"
                Layout.row: 1
                Layout.column: 1
                Layout.rowSpan: 2
                Layout.alignment: Qt.AlignCenter
                font.pointSize: correctionPage.basePointSize * 2
                text: Rules.msToTime(Rules.roomStepRunning(correctionPage.recordState) ? QMLAudio.elapsedTime : 0)
            }
            CustomToolButton {
                objectName: "roomApplyButton"
                Layout.row: 1
                Layout.column: 2
                Layout.alignment: Qt.AlignHCenter
                checkable: false
                highlighted: true
                enabled: correctionPage.controls.roomApply
                text: qsTr("Apply")
                icon.source: correctionPage.iconFolder + "check_black_24dp.svg"
                Material.accent: Material.LightBlue
                onClicked: confirmationDialog.open()
            }
            CustomToolButton {
                objectName: "cancelButton"
                Layout.row: 2
                Layout.column: 0
                Layout.alignment: Qt.AlignHCenter
                checkable: false
                highlighted: true
                enabled: correctionPage.controls.cancel
                text: qsTr("Cancel")
                icon.source: correctionPage.iconFolder + "clear_black_24dp.svg"
                Material.accent: Material.Red
                onClicked: correctionPage.requestState(RecordState.Undefined)
            }
            CustomToolButton {
                id: pauseButton
                objectName: "pauseButton"
                Layout.row: 2
                Layout.column: 2
                Layout.alignment: Qt.AlignHCenter
                readonly property bool running: correctionPage.recordState === RecordState.RoomCalibration
                checkable: false
                highlighted: true
                enabled: correctionPage.controls.pauseResume
                text: running ? qsTr("Pause") : qsTr("Resume")
                icon.source: correctionPage.iconFolder + (running ? "mic_black_24dp.svg" : "mic_off_black_24dp.svg")
                onClicked: correctionPage.pauseResumeClicked()
            }

            // Rows 1 and 2: the console step's controls and countdown.
            CustomToolButton {
                id: startMeasureButton
                objectName: "startMeasureButton"
                Layout.row: 1
                Layout.column: 3
                Layout.rowSpan: 2
                Layout.alignment: Qt.AlignCenter
                readonly property bool running: correctionPage.recordState === RecordState.ConsoleCalibration
                checkable: false
                highlighted: true
                enabled: correctionPage.controls.consoleStartStop
                text: running ? qsTr("Stop") : qsTr("Start")
                icon.source: correctionPage.iconFolder
                             + (running ? "stop_circle_black_24dp.svg" : "fiber_manual_record_black_24dp.svg")
                Material.accent: running ? Material.Red : Material.Green
                onClicked: correctionPage.consoleStartStopClicked()
            }
            Label {
                objectName: "countDownLabel"
                Layout.row: 1
                Layout.column: 4
                Layout.rowSpan: 2
                Layout.alignment: Qt.AlignCenter
                font.bold: true
                font.pointSize: correctionPage.basePointSize * 4
                text: Rules.pad(countDownTimer.countValue, 2)
            }
            CustomToolButton {
                objectName: "consoleApplyButton"
                Layout.row: 1
                Layout.column: 5
                Layout.rowSpan: 2
                Layout.alignment: Qt.AlignCenter
                checkable: false
                highlighted: true
                enabled: correctionPage.controls.consoleApply
                text: qsTr("Apply")
                icon.source: correctionPage.iconFolder + "check_black_24dp.svg"
                Material.accent: Material.LightBlue
                onClicked: confirmationDialog.open()
            }

            // Row 3: the heading line.
            Label {
                objectName: "headingLabel"
                Layout.row: 3
                Layout.column: 0
                Layout.columnSpan: 6
                Layout.fillWidth: true
                Layout.topMargin: 10
                horizontalAlignment: Text.AlignHCenter
                font.bold: true
                textFormat: Text.PlainText
                text: Rules.headingText(qsTr("Spectral correction display"),
                                        Qt.formatDateTime(DataMusicRecordMgr.correctionDateTime,
                                                          Qt.locale().dateTimeFormat(Locale.ShortFormat)),
                                        QMLAudio.origLAeq, QMLAudio.origLCeq)
            }

            // Row 4: the correction table, hidden while the room step runs.
            CorrectionTableView {
                objectName: "correctionTableView"
                Layout.row: 4
                Layout.column: 0
                Layout.columnSpan: 6
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: correctionPage.width
                Layout.preferredHeight: correctionPage.height / 1.5
                visible: !Rules.roomStepRunning(correctionPage.recordState)
            }

            // Row 5: the room step's levels, second by second.
            ChartView {
                id: roomChart
                objectName: "roomChart"
                Layout.row: 5
                Layout.column: 0
                Layout.columnSpan: 6
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: correctionPage.width
                Layout.preferredHeight: correctionPage.height / 1.5
                z: -1
                margins.left: 5
                margins.right: 5
                margins.top: 5
                margins.bottom: 5
                animationOptions: ChartView.NoAnimation
                antialiasing: true
                backgroundColor: "transparent"
                title: qsTr("Temporal LCeq/LAeq Room Evolution") + " (" + AppSettings.fastIntegrationTime + "s)"
                titleColor: Material.foreground
                titleFont.family: mainApplication.font.family
                titleFont.pointSize: correctionPage.basePointSize
                titleFont.weight: Font.ExtraBold
                legend.alignment: Qt.AlignBottom
                legend.markerShape: Legend.MarkerShapeFromSeries
                legend.labelColor: Material.foreground
                legend.font.family: mainApplication.font.family
                legend.font.pointSize: correctionPage.basePointSize * 0.9
                legend.font.weight: Font.ExtraBold

                layer.enabled: true
                layer.effect: DropShadow {
                    transparentBorder: true
                    horizontalOffset: 2
                    verticalOffset: 2
                    radius: 8
                    samples: 17
                    color: "#80000000"
                }

                ValueAxis {
                    id: roomAxisY
                    min: 70
                    max: 110
                    tickType: ValueAxis.TicksFixed
                    tickCount: 5
                    minorTickCount: 1
                    labelFormat: "%d"
                    labelsColor: Material.foreground
                    labelsFont.weight: Font.ExtraBold
                }
                ValueAxis {
                    id: roomAxisX
                    min: QMLAudio.correctionModel ? QMLAudio.correctionModel.xMin : 0
                    max: QMLAudio.correctionModel ? QMLAudio.correctionModel.xMax : 0
                    tickCount: 10
                    labelFormat: "%d"
                    labelsColor: Material.foreground
                    labelsFont.weight: Font.ExtraBold
                }
                LineSeries {
                    id: lAeqSeries
                    name: "LAeq"
                    color: "#4e88f8"
                    axisX: roomAxisX
                    axisY: roomAxisY
                }
                LineSeries {
                    id: lCeqSeries
                    name: "LCeq"
                    color: "#ea4ef8"
                    axisX: roomAxisX
                    axisY: roomAxisY
                }
                VXYModelMapper {
                    model: QMLAudio.correctionModel
                    series: lAeqSeries
                    xColumn: 0
                    yColumn: 1
                    firstRow: 0
                }
                VXYModelMapper {
                    model: QMLAudio.correctionModel
                    series: lCeqSeries
                    xColumn: 0
                    yColumn: 2
                    firstRow: 0
                }
            }
        }
    }

    ClippingNotice {
        objectName: "correctionClippingNotice"
        anchors.top: parent.top
        anchors.topMargin: 8
        anchors.horizontalCenter: parent.horizontalCenter
        active: QMLAudio.inputClipping
    }

    TextDialog {
        id: confirmationDialog
        objectName: "confirmationDialog"
        title: qsTr("Confirm Values") + " : "
        text: qsTr("Are you sure you want to confirm these values ?")
        standardButtons: Dialog.No | Dialog.Yes
        onAccepted: correctionPage.confirmValues()
    }
}
