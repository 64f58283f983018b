import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import QtQuick.Layouts 1.15
import EngineAPI 1.0
import "SettingsRules.js" as Rules

// The current microphone: its name, the search button that lists the devices again, its format,
// sensitivity and range, and the dialog that loads the maker's calibration file for it.
Item {
    id: microphonePanel

    readonly property string iconFolder: "qrc:/qml/qml/images/svg/"
    readonly property var device: QMLAudioDevicesInfo.currentDevice
    readonly property int sampleSize: device ? Rules.firstOrZero(device.supportedSampleSizes) : 0
    // The serial number typed for the file (the Settings page's field).
    property string serialNumber: ""

    // After a chosen file was given to the device: true when it gave a sensitivity.
    signal calibrationFileLoaded(bool p_loaded)
    // The file dialog was closed without a file.
    signal calibrationFileCancelled()

    // In the user's home folder at every opening, without side bar (CalibrationFileDialog).
    function openCalibrationFileDialog() {
        fileDialog.open()
    }

    function loadCalibrationFile(p_path) {
        var path = Rules.localPathFromUrl(p_path, Qt.platform.os === "windows")
        console.log("Loading calibration file : " + path)
        return device.loadCalibrationFileImp(path)
    }

    // A file chosen in the dialog: only a file that gives a sensitivity stores the serial number.
    function calibrationFileChosen(p_url) {
        var loaded = loadCalibrationFile(p_url)
        if (loaded)
            device.setSerialNumberImp(serialNumber)
        device.calibrationLoaded()
        calibrationFileLoaded(loaded)
    }

    implicitWidth: panelLayout.implicitWidth
    implicitHeight: panelLayout.implicitHeight

    GridLayout {
        id: panelLayout
        anchors.fill: parent
        columns: 2
        rowSpacing: 2

        Label {
            Layout.row: 0
            Layout.column: 0
            Layout.fillWidth: true
            text: qsTr("Device")
            font.bold: true
        }
        CustomToolButton {
            objectName: "searchMicrophoneButton"
            Layout.row: 0
            Layout.column: 1
            Layout.rowSpan: 2
            checkable: false
            highlighted: true
            // Not while a concert waits for its start (it is to measure with this microphone), nor
            // while a search is under way.
            enabled: !QMLAudio.audioMeasuring && !QMLAudioDevicesInfo.calibrationStarted && !QMLAudio.concertArmed
                     && !QMLAudioDevicesInfo.listingDevices
            icon.source: microphonePanel.iconFolder + "sync_black_24dp.svg"
            Material.accent: Material.Blue
            ToolTip.text: qsTr("Search Microphone")
            onClicked: {
                QMLAudioDevicesInfo.stopCalibration()
                QMLAudioDevicesInfo.searchDevices()
            }
        }
        Label {
            objectName: "deviceNameLabel"
            Layout.row: 1
            Layout.column: 0
            Layout.fillWidth: true
            clip: true
            textFormat: Text.PlainText
            text: QMLAudioDevicesInfo.listingDevices
                  ? qsTr("Searching for microphones (waiting for the audio server)…")
                  : microphonePanel.device && microphonePanel.device.name !== ""
                    ? microphonePanel.device.name
                    : QMLAudioDevicesInfo.serverUnanswered
                      ? qsTr("Audio server not answering")
                      : QMLAudioDevicesInfo.absentMicrophone !== ""
                      ? qsTr("Microphone absent : %1").arg(QMLAudioDevicesInfo.absentMicrophone)
                      : qsTr("No Microphone Found")
        }

        GridLayout {
            objectName: "deviceDetails"
            Layout.row: 2
            Layout.column: 0
            Layout.columnSpan: 2
            Layout.fillWidth: true
            columns: 2
            visible: !!microphonePanel.device && microphonePanel.device.id !== ""

            Label {
                text: qsTr("Sampling rate (Hz)")
                font.bold: true
            }
            Label {
                objectName: "sampleRateLabel"
                Layout.fillWidth: true
                text: microphonePanel.device ? Rules.firstOrZero(microphonePanel.device.supportedSampleRates) : 0
            }
            Label {
                text: qsTr("Sample size (bits)")
                font.bold: true
            }
            Label {
                objectName: "sampleSizeLabel"
                Layout.fillWidth: true
                text: microphonePanel.sampleSize
            }
            Label {
                text: qsTr("Sensitivity (dBFS)")
                font.bold: true
            }
            Label {
                objectName: "sensitivityLabel"
                Layout.fillWidth: true
                text: microphonePanel.device ? Rules.sensitivityText(microphonePanel.device.sensitivity) : ""
            }
            Label {
                text: qsTr("Range (dB)")
                font.bold: true
            }
            Label {
                objectName: "rangeLabel"
                Layout.fillWidth: true
                text: microphonePanel.device
                      ? Rules.rangeText(microphonePanel.device.getRange(microphonePanel.sampleSize,
                                                                        microphonePanel.device.sensitivity))
                      : ""
            }
        }

        Item {
            Layout.row: 3
            Layout.column: 0
            Layout.columnSpan: 2
            Layout.fillHeight: true
        }
    }

    CalibrationFileDialog {
        id: fileDialog
        objectName: "fileDialog"
        // Not translated: it names the file to look for.
        title: "Please select " + microphonePanel.serialNumber + ".txt file : "
        onAccepted: microphonePanel.calibrationFileChosen(p_fileUrl)
        onRejected: microphonePanel.calibrationFileCancelled()
    }
}
