import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import QtQuick.Layouts 1.15
import EngineAPI 1.0
import "SettingsRules.js" as Rules
import "Platform.js" as Platform

// The microphone and its calibration (the maker's file or a 94 dB calibrator), the adult and child
// limits, concert or continuous recording, and the display and general options. Every control
// writes a setting or calls the device facade; the calibration works only while nothing measures.
Item {
    id: settingsPage

    property string name: "Settings"

    readonly property var device: QMLAudioDevicesInfo.currentDevice
    readonly property bool deviceCalibrated: !!device && device.calibrated
    readonly property bool deviceHasFrequencyResponse: !!device && device.hasFrequencyResponse
    // A new sensitivity changes every level measured after it: not while a record mode is active,
    // anything measures or a correction is being made between its steps.
    readonly property bool calibrationAllowed: Rules.calibrationAllowed(QMLAudio.recordMode, QMLAudio.recordState,
                                                                        QMLAudio.audioMeasuring)
    readonly property bool remotePlatform: Platform.isRemotePlatform(Qt.platform.pluginName) || AppInfo.remoteDisplay
    readonly property real cellWidth: settingsGrid.width / 2 - 5

    // Manual for a device calibrated against 94 dB, Automatic otherwise; again whenever the
    // device's calibration changes. The user may switch in between.
    function applyCalibrationTab() {
        calibrationTabBar.currentIndex = Rules.calibrationTab(deviceCalibrated, deviceHasFrequencyResponse)
    }

    function resetSerialNumberField() {
        serialValue.text = device ? device.serialNumber : ""
    }

    Component.onCompleted: {
        applyCalibrationTab()
        resetSerialNumberField()
    }
    onDeviceCalibratedChanged: applyCalibrationTab()
    onDeviceHasFrequencyResponseChanged: applyCalibrationTab()
    onDeviceChanged: resetSerialNumberField()

    Connections {
        target: settingsPage.device
        ignoreUnknownSignals: true
        function onSerialNumberChanged() {
            settingsPage.resetSerialNumberField()
        }
    }

    // In a window too short for every section at its share of the height, the page scrolls
    // rather than letting sections cover each other.
    Flickable {
        id: settingsFlickable
        objectName: "settingsFlickable"
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, settingsGrid.neededHeight)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {
            policy: settingsFlickable.contentHeight > settingsFlickable.height ? ScrollBar.AlwaysOn
                                                                              : ScrollBar.AsNeeded
        }

        GridLayout {
            id: settingsGrid
            objectName: "settingsGrid"

            // The height under which the sections would no longer show all their content.
            readonly property real minimumHeight: 2 * 25 + 4 * rowSpacing
                                                  + Math.max(microphonePanel.implicitHeight, triggerPoints.implicitHeight)
                                                  + Math.max(calibrationColumn.implicitHeight, recordColumn.implicitHeight)
                                                  + Math.max(displayOptions.implicitHeight, generalOptions.implicitHeight)
            // The page's scrolling height follows it a turn of the event loop later: the sections'
            // implicit heights change while the grid is placing them (a row of the calibration
            // shown or hidden), and a grid resized in the middle of placing its items places them
            // twice ("Cell ... already taken").
            property real neededHeight: 0

            function takeNeededHeight() {
                neededHeight = minimumHeight + 2 * x
            }

            onMinimumHeightChanged: Qt.callLater(takeNeededHeight)
            Component.onCompleted: takeNeededHeight()

            x: 5
            y: 5
            width: settingsFlickable.width - 2 * x
            height: settingsFlickable.contentHeight - 2 * y
            columns: 2
            rows: 6
            columnSpacing: 5
            rowSpacing: 5

            // Row 0.
            HeaderBar {
                Layout.row: 0
                Layout.column: 0
                Layout.fillWidth: true
                Layout.preferredWidth: settingsPage.cellWidth
                title: qsTr("Microphone")
            }
            HeaderBar {
                Layout.row: 0
                Layout.column: 1
                Layout.fillWidth: true
                Layout.preferredWidth: settingsPage.cellWidth
                title: qsTr("Trigger points")
            }

            // Row 1.
            SettingsMicrophonePanel {
                id: microphonePanel
                objectName: "microphonePanel"
                Layout.row: 1
                Layout.column: 0
                Layout.fillWidth: true
                Layout.preferredWidth: settingsPage.cellWidth
                Layout.preferredHeight: settingsGrid.height / 3 - 5
                Layout.minimumHeight: implicitHeight
                Layout.fillHeight: true
                serialNumber: serialValue.text
                onCalibrationFileLoaded: {
                    loadCalibrationButton.showResult(p_loaded ? qsTr("Calibration file loaded !")
                                                              : qsTr("Could not load calibration file"))
                    if (!p_loaded)
                        settingsPage.resetSerialNumberField()
                }
                onCalibrationFileCancelled: {
                    settingsPage.resetSerialNumberField()
                    loadCalibrationButton.checked = false
                }
            }
            TriggerPoints {
                id: triggerPoints
                objectName: "triggerPoints"
                Layout.row: 1
                Layout.column: 1
                Layout.fillWidth: true
                Layout.preferredWidth: settingsPage.cellWidth
                Layout.preferredHeight: settingsGrid.height / 3 - 5
                Layout.minimumHeight: implicitHeight
                Layout.fillHeight: true
            }

            // Row 2, left: the calibration.
            ColumnLayout {
                id: calibrationColumn
                Layout.row: 2
                Layout.column: 0
                Layout.fillWidth: true
                Layout.preferredWidth: settingsPage.cellWidth
                Layout.preferredHeight: settingsGrid.height / 2.5 - 5
                Layout.minimumHeight: implicitHeight
                Layout.fillHeight: true
                spacing: 5

                HeaderBar {
                    objectName: "calibrationHeader"
                    Layout.fillWidth: true
                    title: qsTr("Calibration") + " ( "
                           + (settingsPage.device ? Qt.formatDateTime(settingsPage.device.calibrationDateTime,
                                                                      "dd/MM/yyyy hh:mm:ss") : "")
                           + " )"
                }

                TabBar {
                    id: calibrationTabBar
                    objectName: "calibrationTabBar"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 35
                    enabled: settingsPage.calibrationAllowed

                    TabButton {
                        objectName: "automaticTab"
                        text: qsTr("Automatic")
                        CheckBox {
                            objectName: "automaticCheckBox"
                            anchors.left: parent.left
                            anchors.verticalCenter: parent.verticalCenter
                            checkable: false
                            focusPolicy: Qt.NoFocus
                            checked: settingsPage.deviceCalibrated && settingsPage.deviceHasFrequencyResponse
                        }
                    }
                    TabButton {
                        objectName: "manualTab"
                        text: qsTr("Manual")
                        CheckBox {
                            objectName: "manualCheckBox"
                            anchors.left: parent.left
                            anchors.verticalCenter: parent.verticalCenter
                            checkable: false
                            focusPolicy: Qt.NoFocus
                            checked: settingsPage.deviceCalibrated && !settingsPage.deviceHasFrequencyResponse
                        }
                    }
                }

                StackLayout {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    currentIndex: calibrationTabBar.currentIndex

                    // The maker's calibration file for the serial number.
                    GridLayout {
                        objectName: "automaticCalibration"
                        columns: 2
                        enabled: settingsPage.calibrationAllowed

                        Label {
                            Layout.columnSpan: 2
                            text: qsTr("Serial number")
                            font.bold: true
                        }
                        CustomTextField {
                            id: serialValue
                            objectName: "serialValue"
                            Layout.fillWidth: true
                            maximumLength: 7
                            validator: RegularExpressionValidator {
                                regularExpression: /[0-9]+\.[0-9]+/
                            }
                            Keys.onReturnPressed: focus = false
                            Keys.onEscapePressed: focus = false
                        }
                        CustomToolButton {
                            id: loadCalibrationButton
                            objectName: "loadCalibrationButton"
                            // What the last load gave, shown as the tool tip for a while.
                            property string resultText: ""

                            function showResult(p_text) {
                                resultText = p_text
                                resultTimer.restart()
                            }

                            Layout.preferredHeight: 35
                            enabled: serialValue.text !== ""
                            text: qsTr("Calibrate")
                            ToolTip.text: resultText !== "" ? resultText : qsTr("Load Calibration")
                            ToolTip.visible: (hovered || resultTimer.running) && ToolTip.text !== ""
                            onClicked: microphonePanel.openCalibrationFileDialog()

                            Timer {
                                id: resultTimer
                                interval: 3000
                                onTriggered: loadCalibrationButton.resultText = ""
                            }
                        }
                        Item {
                            Layout.columnSpan: 2
                            Layout.fillHeight: true
                        }
                    }

                    // The 94 dB calibrator. The button shows the facade's state and nothing else: it
                    // is never checkable (a checked button becomes checkable and a click would
                    // toggle it by itself), and a start the facade refuses leaves it on Start.
                    GridLayout {
                        columns: 4

                        CustomToolButton {
                            id: calibrationButtonId
                            objectName: "calibrationButtonId"
                            readonly property bool running: QMLAudioDevicesInfo.calibrationStarted
                            Layout.columnSpan: 4
                            Layout.preferredHeight: 35
                            checkable: false
                            highlighted: true
                            // A running calibration can always be stopped, also once measuring
                            // has locked the rest.
                            enabled: settingsPage.calibrationAllowed || running
                            text: running ? qsTr("Stop") : qsTr("Start")
                            Material.accent: running ? Material.Red : Material.Green
                            onClicked: {
                                if (QMLAudioDevicesInfo.calibrationStarted)
                                    QMLAudioDevicesInfo.stopCalibration()
                                else
                                    QMLAudioDevicesInfo.startCalibration()
                            }
                        }

                        // While the input clips, and after it clipped: such a calibration reads
                        // low and cannot be applied.
                        ClippingNotice {
                            id: calibrationClippingNotice
                            objectName: "calibrationClippingNotice"
                            Layout.columnSpan: 4
                            Layout.fillWidth: true
                            active: calibrationButtonId.running && QMLAudioDevicesInfo.calibrationClipped
                            text: QMLAudioDevicesInfo.calibrationClipping
                                  ? liveText
                                  : qsTr("Microphone clipping : The input clipped during this calibration, which cannot be applied. Lower the input gain, then start the calibration again.")
                        }

                        Label {
                            visible: calibrationButtonId.running
                            text: qsTr("Sensitivity (dBFS)")
                            font.bold: true
                        }
                        Label {
                            objectName: "newSensitivityLabel"
                            visible: calibrationButtonId.running
                            text: Rules.measuredText(QMLAudioDevicesInfo.newSensitivity, 3, false)
                        }
                        CustomToolButton {
                            objectName: "applyCalibrationButton"
                            Layout.columnSpan: 2
                            Layout.preferredHeight: 35
                            visible: calibrationButtonId.running
                            // Only a measure of the calibrator on this device can be applied, and
                            // never while the levels of a step or a measurement depend on it: a
                            // steady tone, not clipped, that gives a microphone's sensitivity.
                            enabled: settingsPage.calibrationAllowed
                                     && QMLAudioDevicesInfo.calibrationResultAvailable
                                     && QMLAudioDevicesInfo.calibrationApplicable
                                     && !QMLAudioDevicesInfo.calibrationClipped
                            checkable: false
                            highlighted: true
                            text: qsTr("Calibrate")
                            onClicked: QMLAudioDevicesInfo.applyCalibration()
                        }
                        // Why the reading cannot be applied yet.
                        Label {
                            objectName: "calibrationRefusalLabel"
                            Layout.columnSpan: 4
                            Layout.fillWidth: true
                            visible: calibrationButtonId.running && text !== ""
                            text: QMLAudioDevicesInfo.calibrationRefusal
                            wrapMode: Text.WordWrap
                            color: Material.color(Material.Orange)
                        }

                        Label {
                            visible: QMLAudioDevicesInfo.calibrationStarted
                            text: qsTr("Input Levels")
                            font.bold: true
                        }
                        Label {
                            objectName: "dbFSLabel"
                            visible: QMLAudioDevicesInfo.calibrationStarted
                            text: Rules.measuredText(QMLAudioDevicesInfo.dbFS, 1, false) + " dBFS"
                        }
                        Label {
                            objectName: "leqLabel"
                            visible: QMLAudioDevicesInfo.calibrationStarted
                            text: Rules.measuredText(QMLAudioDevicesInfo.leq, 1, true) + " dB SPL"
                        }
                        Label {
                            objectName: "lAeqLabel"
                            visible: QMLAudioDevicesInfo.calibrationStarted
                            text: Rules.measuredText(QMLAudioDevicesInfo.lAeq, 1, true) + " dBA SPL"
                        }
                        Item {
                            Layout.columnSpan: 4
                            Layout.fillHeight: true
                        }
                    }
                }
            }

            // Row 2, right: concert or continuous recording.
            ColumnLayout {
                id: recordColumn
                Layout.row: 2
                Layout.column: 1
                Layout.fillWidth: true
                Layout.preferredWidth: settingsPage.cellWidth
                Layout.preferredHeight: settingsGrid.height / 2.5 - 5
                Layout.minimumHeight: implicitHeight
                Layout.fillHeight: true
                spacing: 5

                HeaderBar {
                    Layout.fillWidth: true
                    title: qsTr("Record")
                }
                ButtonGroup {
                    id: recordModeGroup
                    exclusive: true
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 5

                    // Checked, a choice is named as enabled and drawn in red; it cannot change while
                    // a record runs.
                    CustomToolButton {
                        objectName: "concertModeButton"
                        Layout.fillWidth: true
                        Layout.preferredWidth: settingsPage.cellWidth / 2
                        ButtonGroup.group: recordModeGroup
                        enabled: !QMLAudio.audioRecording || checked
                        text: checked ? qsTr("Concert Mode Enabled") : qsTr("Concert Mode")
                        Material.accent: checked ? Material.Red : "white"
                        checked: AppSettings.recordModeEnabled
                        onToggled: {
                            if (checked)
                                AppSettings.recordModeEnabled = true
                        }
                    }
                    CustomToolButton {
                        objectName: "automaticModeButton"
                        Layout.fillWidth: true
                        Layout.preferredWidth: settingsPage.cellWidth / 2
                        ButtonGroup.group: recordModeGroup
                        enabled: !QMLAudio.audioRecording || checked
                        text: checked ? qsTr("Automatic Mode Enabled") : qsTr("Automatic Mode")
                        Material.accent: checked ? Material.Red : "white"
                        checked: !AppSettings.recordModeEnabled
                        onToggled: {
                            if (checked)
                                AppSettings.recordModeEnabled = false
                        }
                    }
                }
                Item {
                    Layout.fillHeight: true
                }
            }

            // Row 3.
            HeaderBar {
                Layout.row: 3
                Layout.column: 0
                Layout.fillWidth: true
                Layout.preferredWidth: settingsPage.cellWidth
                title: qsTr("LCeq / LAeq Measurements")
            }
            HeaderBar {
                Layout.row: 3
                Layout.column: 1
                Layout.fillWidth: true
                Layout.preferredWidth: settingsPage.cellWidth
                title: qsTr("General")
            }

            // Row 4.
            ColumnLayout {
                id: displayOptions
                Layout.row: 4
                Layout.column: 0
                Layout.fillWidth: true
                Layout.preferredWidth: settingsPage.cellWidth
                Layout.preferredHeight: settingsGrid.height / 4 - 5
                Layout.minimumHeight: implicitHeight

                CheckBox {
                    objectName: "displayOrigLALCeqCheckBox"
                    text: qsTr("Display original LA/LCeq values")
                    checked: AppSettings.displayOrigLALCeq
                    onToggled: AppSettings.displayOrigLALCeq = checked
                }
                CheckBox {
                    objectName: "invertDBValuesCheckBox"
                    text: qsTr("Invert LA/LCeq display")
                    checked: AppSettings.invertDBValues
                    onToggled: AppSettings.invertDBValues = checked
                }
                Item {
                    Layout.fillHeight: true
                }
            }
            ColumnLayout {
                id: generalOptions
                Layout.row: 4
                Layout.column: 1
                Layout.fillWidth: true
                Layout.preferredWidth: settingsPage.cellWidth
                Layout.preferredHeight: settingsGrid.height / 4 - 5
                Layout.minimumHeight: implicitHeight

                CheckBox {
                    objectName: "runAtStartupCheckBox"
                    visible: !settingsPage.remotePlatform
                    text: qsTr("Launch software at os startup")
                    Component.onCompleted: checked = AppSettings.runAtStartup
                    onToggled: AppSettings.runAtStartup = checked
                }
                CheckBox {
                    objectName: "displayMeasurementWidgetCheckBox"
                    visible: !settingsPage.remotePlatform
                    text: qsTr("Display Measurement Widget")
                    checked: AppSettings.displayMeasurementWidget
                    onToggled: AppSettings.displayMeasurementWidget = checked
                }
                Item {
                    Layout.fillHeight: true
                }
            }
        }
    }
}
