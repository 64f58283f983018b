import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import QtQuick.Layouts 1.15
import EngineAPI 1.0
import "InterfaceRules.js" as Rules

// The window's header: the menu button, the venue and room, the concert clock and the three mode
// buttons with the event-name and stop dialogs.
ToolBar {
    id: headerToolBar

    signal requestMenu()
    signal requestScreenshot()

    readonly property string iconFolder: "qrc:/qml/qml/images/svg/"
    readonly property bool deviceCalibrated: !!(QMLAudioDevicesInfo.currentDevice
                                                 && QMLAudioDevicesInfo.currentDevice.calibrated)
    readonly property bool readyToMeasure: QMLAudio.recordState === RecordState.ReadyForMeasurement
                                           || QMLAudio.recordState === RecordState.Measurement

    // A mode button is usable with a calibrated microphone, a loaded calibration, and no other
    // mode active; the button of the mode in use always, so that it can be left (an armed concert
    // whose microphone changed, a rehearsal whose microphone was lost).
    function modeEnabled(p_mode) {
        return Rules.modeButtonEnabled(p_mode, QMLAudio.recordMode, RecordMode.Undefined, deviceCalibrated,
                                       readyToMeasure)
    }

    // The Concert button while a concert is recording, or armed for later: the stop dialog.
    function concertClicked() {
        if (QMLAudio.audioRecording || QMLAudio.recordMode === RecordMode.Concert)
            confirmationDialog.open()
        else
            eventNameDialog.open()
    }

    // No shadow where Qt Quick draws in software (the VNC platform of remote mode): it does not
    // draw the shader layer of the shadow, and the bar's background would go with it.
    Material.elevation: GraphicsInfo.api === GraphicsInfo.Software ? 0 : 1

    // The Material tool bar's background and shadow, drawn at less cost.
    background: ElevatedBackground {
        implicitHeight: 48
        color: headerToolBar.Material.toolBarColor
        elevation: headerToolBar.Material.elevation
        fullWidth: true
    }

    RowLayout {
        anchors.fill: parent
        spacing: -5

        CustomToolButton {
            id: menuButton
            objectName: "menuButton"
            Layout.fillHeight: true
            Layout.preferredWidth: height
            checkable: false
            highlighted: true
            icon.source: headerToolBar.iconFolder + "menu_black_24dp.svg"
            ToolTip.text: qsTr("Menu")
            onClicked: headerToolBar.requestMenu()
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            Label {
                objectName: "establishmentLabel"
                Layout.fillWidth: true
                Layout.fillHeight: true
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: AppSettings.establishment
            }
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: parent.width / 3
                Layout.preferredHeight: 1
                color: Material.foreground
                opacity: 0.5
            }
            Label {
                objectName: "roomLabel"
                Layout.fillWidth: true
                Layout.fillHeight: true
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: AppSettings.currentRoom
            }
        }

        Label {
            id: concertClock
            objectName: "concertClock"
            Layout.rightMargin: 15
            visible: QMLAudio.recordMode === RecordMode.Concert
            font.pointSize: Math.max(1, headerToolBar.height / 2.5)
            // Follows the record's time only while shown: a hidden text that changes still makes
            // the window draw a frame, one more each second of a rehearsal.
            text: visible ? Qt.formatTime(DataMusicRecordMgr.recordTime, "HH:mm:ss") : ""
        }

        ButtonGroup {
            id: measureButtonGroup
            exclusive: true
        }

        ModeButton {
            id: rehearsealButton
            objectName: "rehearsealButton"
            Layout.fillHeight: true
            ButtonGroup.group: measureButtonGroup
            enabled: headerToolBar.modeEnabled(mode)
            inactiveIcon: headerToolBar.iconFolder + "mic_off_black_24dp.svg"
            mode: RecordMode.Rehearsals
            activeAccent: Material.color(Material.Green)
            text: qsTr("Rehearsals")
            visible: !QMLAudio.audioRecording
            activeIcon: headerToolBar.iconFolder + "mic_black_24dp.svg"
            onClicked: QMLAudio.recordMode = QMLAudio.audioMeasuring ? RecordMode.Undefined
                                                                      : RecordMode.Rehearsals
        }

        ModeButton {
            id: autoButton
            objectName: "autoButton"
            Layout.fillHeight: true
            ButtonGroup.group: measureButtonGroup
            enabled: headerToolBar.modeEnabled(mode)
            inactiveIcon: headerToolBar.iconFolder + "mic_off_black_24dp.svg"
            mode: RecordMode.Automatic
            activeAccent: Material.color(Material.Red)
            text: qsTr("Automatic")
            visible: !AppSettings.recordModeEnabled
            activeIcon: headerToolBar.iconFolder + "fiber_manual_record_black_24dp.svg"
            onClicked: QMLAudio.recordMode = QMLAudio.recordMode === RecordMode.Undefined
                       ? RecordMode.Automatic : RecordMode.Undefined
        }

        ModeButton {
            id: concertButton
            objectName: "concertButton"
            Layout.fillHeight: true
            ButtonGroup.group: measureButtonGroup
            enabled: headerToolBar.modeEnabled(mode)
            inactiveIcon: headerToolBar.iconFolder + "mic_off_black_24dp.svg"
            mode: RecordMode.Concert
            activeAccent: AppSettings.recordTimerEnabled && !QMLAudio.audioRecording
                          ? Material.color(Material.Yellow) : Material.color(Material.Red)
            text: qsTr("Concert")
            visible: AppSettings.recordModeEnabled
            activeIcon: headerToolBar.iconFolder + "fiber_manual_record_black_24dp.svg"
            onClicked: headerToolBar.concertClicked()
        }
    }

    // A mode button: while its mode is active its accent colour pulses between its own colour and
    // grey, one step a second (a two-second loop), and rests on its own colour when the mode ends.
    // Steps, not a continuous colour animation: an animation makes the whole window redraw sixty
    // times a second, which alone takes most of a processor core where the window is drawn in
    // software. While measuring, the steps come with the new levels of each second, which redraw
    // the pages anyway, so the pulse costs no frame of its own; a timer steps when no new level
    // comes (a concert waiting for its start, a level that does not move).
    component ModeButton: CustomToolButton {
        id: modeButton

        property int mode: RecordMode.Undefined
        property color activeAccent
        property url activeIcon
        property url inactiveIcon
        readonly property bool active: QMLAudio.recordMode === mode
        property bool pulseDimmed: false
        readonly property color shownAccent: active && pulseDimmed ? Material.color(Material.Grey) : activeAccent
        property double lastPulseStep: 0

        function pulseStep() {
            // A measured second is announced more than once: one step per second.
            var now = Date.now()
            if (now - lastPulseStep < 900)
                return
            lastPulseStep = now
            pulseDimmed = !pulseDimmed
            pulseTimer.restart()
        }

        checkable: false
        // Wide enough for its whole text: the texts are longer in French, and the fonts larger on
        // screens of more dots per inch (the VNC screen of remote mode has 110).
        implicitWidth: Math.max(125, implicitContentWidth + leftPadding + rightPadding)
        icon.source: active ? activeIcon : inactiveIcon
        Material.accent: shownAccent

        onActiveChanged: pulseDimmed = false

        Connections {
            target: QMLAudio
            enabled: modeButton.active
            // With the levels of the second, in the frame that shows them: called at once, since a
            // call deferred to the next turn of the event loop can come after that frame and make
            // one of its own.
            function onFastLAeqChanged() { modeButton.pulseStep() }
            function onFastLCeqChanged() { modeButton.pulseStep() }
        }

        Timer {
            id: pulseTimer
            interval: 1500
            repeat: true
            running: modeButton.active
            onTriggered: modeButton.pulseStep()
        }
    }

    Dialog {
        id: eventNameDialog
        objectName: "eventNameDialog"

        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.NoAutoClose
        focus: true
        title: qsTr("Please enter event name") + " : "
        standardButtons: Dialog.Cancel | Dialog.Ok

        function emptyField() {
            eventNameField.text = ""
        }

        onAboutToShow: {
            emptyField()
            eventNameField.forceActiveFocus()
        }
        onClosed: emptyField()
        onAccepted: {
            QMLAudio.eventName = Rules.enteredName(eventNameField.text)
            QMLAudio.recordMode = AppSettings.recordModeEnabled ? RecordMode.Concert
                                                               : RecordMode.Automatic
        }

        // An empty name would silently make a continuous record of the concert: Ok waits for one,
        // and a name of spaces only is an empty one.
        readonly property bool nameEntered: eventNameField.acceptableInput
                                            && Rules.enteredName(eventNameField.text) !== ""
        Component.onCompleted: standardButton(Dialog.Ok).enabled
                               = Qt.binding(function() { return eventNameDialog.nameEntered })

        TextField {
            id: eventNameField
            objectName: "eventNameField"
            implicitWidth: 300 * mainApplication.scalabityRatio
            placeholderText: qsTr("Event name : ")
            validator: RegularExpressionValidator {
                regularExpression: Rules.namePattern
            }
            onAccepted: {
                if (eventNameDialog.nameEntered)
                    eventNameDialog.accept()
            }
            Keys.onEscapePressed: eventNameDialog.reject()
        }
    }

    TextDialog {
        id: confirmationDialog
        objectName: "confirmationDialog"
        title: qsTr("Stop measuring")
        text: qsTr("Are you sure you want to stop measuring ?")
        standardButtons: Dialog.No | Dialog.Yes
        // A recording stops with the screenshot tour; a concert armed for later is simply left.
        onAccepted: {
            if (QMLAudio.audioRecording)
                headerToolBar.requestScreenshot()
            else
                QMLAudio.recordMode = RecordMode.Undefined
        }
    }
}
