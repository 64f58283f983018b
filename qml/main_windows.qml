import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15
import EngineAPI 1.0
import "InterfaceRules.js" as Rules
import "Platform.js" as Platform

// The root window: header, lateral bar with the navigation drawer, the six pages, the second-screen
// window, the window-wide dialogs and the screenshot tour.
ApplicationWindow {
    id: mainApplication

    // Multiplies a few fixed widths of the pages: 1.0 at 2.83 pixels per millimetre.
    property real scalabityRatio: Screen.pixelDensity / 2.83 * 1 / 3 + 2 / 3
    property int minWidth: 900
    property int minHheight: 550
    property alias currentIndex: mainSwipeView.currentIndex
    // The navigation entries: name (translated label), iconName, position (= page index).
    property alias menuModel: menuListModel
    // True when the interface is served to a web browser (remote mode): pages hide what only
    // makes sense on a local screen (full screen, quitting).
    readonly property bool remotePlatform: Platform.isRemotePlatform(Qt.platform.pluginName) || AppInfo.remoteDisplay

    // Screenshot tour: one page every screenshotInterval ms; tourFailed is set by a screenshot of
    // the tour that could not be saved, tourFolder is where the tour saves.
    property int screenshotInterval: 3000
    readonly property bool screenshotTourRunning: screenshotTimer.running
    property bool tourFailed: false
    property string tourFolder: ""

    readonly property int measurementPageIndex: 3

    width: minWidth
    height: minHheight
    x: screen.virtualX + (screen.width - width) / 2
    y: screen.virtualY + (screen.height - height) / 2
    visibility: Window.Maximized
    visible: true
    title: AppInfo.applicationName

    function showMessage(message) {
        infoDialog.text = message
        infoDialog.open()
    }

    function formattedDate(d) {
        return Rules.formattedDate(d ? d : new Date())
    }

    function takeScreenshot() {
        var folder = QMLAudio.screenshotDir
        // The facade could not make the folder: a path from the root of the disk is not written.
        if (folder === "") {
            if (screenshotTimer.running)
                tourFailed = true
            else
                showMessage(qsTr("No folder could be made for the screenshots"))
            return
        }
        AcqMgr.takeScreenshot(Rules.screenshotFilePath(folder, mainSwipeView.currentItem.name,
                                                       new Date()))
    }

    function startScreenshotTour() {
        tourFailed = false
        tourFolder = QMLAudio.screenshotDir
        contentArea.enabled = false
        currentIndex = 0
        screenshotTimer.start()
    }

    function finishScreenshotTour() {
        screenshotTimer.stop()
        currentIndex = measurementPageIndex
        if (tourFailed && tourFolder === "")
            showMessage(qsTr("No folder could be made for the screenshots"))
        else if (tourFailed)
            showMessage(qsTr("The screenshots could not be saved to") + " : " + tourFolder)
        else
            showMessage(qsTr("Screenshots done"))
        contentArea.enabled = true
        QMLAudio.recordMode = RecordMode.Undefined
    }

    // Every way out of the program passes here (quit dialog, window closed, update that quits):
    // a record still running is closed with its summary.
    function stopRecordBeforeQuit() {
        if (QMLAudio.recordMode !== RecordMode.Undefined)
            QMLAudio.recordMode = RecordMode.Undefined
        if (QMLAudio.audioRecording)
            QMLAudio.audioRecording = false
    }

    function fillMenuModel() {
        menuListModel.clear()
        var entries = [
            { name: qsTr("&Profile"), iconName: "person_black_24dp" },
            { name: qsTr("&Settings"), iconName: "settings_black_24dp" },
            { name: qsTr("&Correction"), iconName: "graphic_eq_black_24dp" },
            { name: qsTr("&Measurement"), iconName: "pin_black_24dp" },
            { name: qsTr("&Real Time"), iconName: "show_chart_black_24dp" },
            { name: qsTr("&About"), iconName: "info_black_24dp" }
        ]
        for (var i = 0; i < entries.length; ++i)
            menuListModel.append({ name: entries[i].name, iconName: entries[i].iconName, position: i })
    }

    Component.onCompleted: {
        fillMenuModel()
        if (AppSettings.roomsModel.rowCount() === 0)
            currentIndex = 0
    }

    // Asks before quitting; a calibration that could not be saved (a full disk) is said then: it
    // is lost if the program quits before it is saved.
    function askToQuit() {
        var loss = QMLAudioDevicesInfo.unsavedCalibrationWarning()
        quitDialog.text = loss !== "" ? loss : qsTr("Are you sure you want to quit application ?")
        quitDialog.open()
    }

    // Closing the window quits at once, unless a calibration would be lost: then it asks.
    onClosing: function(close) {
        if (QMLAudioDevicesInfo.unsavedCalibrationWarning() !== "") {
            close.accepted = false
            askToQuit()
            return
        }
        Qt.quit()
    }

    ListModel {
        id: menuListModel
    }

    // The software line under every page, the Real-time page's included (it is part of the
    // picture of that page that documents an event).
    footer: Label {
        objectName: "softwareLine"
        padding: 4
        horizontalAlignment: Text.AlignHCenter
        // Styled text: its links take the link colour (rich text keeps a dark blue).
        textFormat: Text.StyledText
        linkColor: Material.accent
        text: Rules.footerText(qsTr("Software"), AppInfo.applicationName, AppInfo.applicationVersion,
                               AppInfo.organizationWebsite, AppInfo.organizationContact)
        onLinkActivated: Qt.openUrlExternally(link)
    }

    header: HeaderToolBar {
        id: headerToolBar
        objectName: "headerToolBar"
        height: mainApplication.height / 12
        onRequestMenu: lateralToolBar.requestOpenMenu()
        onRequestScreenshot: mainApplication.startScreenshotTour()
    }

    RowLayout {
        id: contentArea
        objectName: "contentArea"
        anchors.fill: parent
        spacing: 1

        LateralToolBar {
            id: lateralToolBar
            objectName: "lateralToolBar"
            Layout.fillHeight: true
            Layout.preferredWidth: mainApplication.height / 12
            // No shadow where Qt Quick draws in software (the VNC platform of remote mode): it does
            // not draw the shader layer of the shadow, and the background would go with it.
            Material.elevation: GraphicsInfo.api === GraphicsInfo.Software ? 0 : 1
            Material.primary: Material.background
            menuModel: menuListModel
            onRequestScreenshot: mainApplication.takeScreenshot()
            onRequestQuit: mainApplication.askToQuit()
        }

        Pane {
            id: pagePane
            Layout.fillWidth: true
            Layout.fillHeight: true
            Material.elevation: GraphicsInfo.api === GraphicsInfo.Software ? 0 : 1
            clip: true
            padding: 0
            background: ElevatedBackground {
                color: pagePane.Material.backgroundColor
                elevation: pagePane.Material.elevation
                radius: elevation > 0 ? 2 : 0
                shadowEnabled: pagePane.enabled
            }

            SwipeView {
                id: mainSwipeView
                objectName: "mainSwipeView"
                anchors.fill: parent
                clip: true
                currentIndex: mainApplication.measurementPageIndex

                ProfilePage {
                    objectName: "profilePage"
                }
                SettingsPage {
                    objectName: "settingsPage"
                }
                CorrectionPage {
                    objectName: "correctionPage"
                }
                MeasurementPage {
                    objectName: "measurementPage"
                }
                RealTimePage {
                    objectName: "realTimePage"
                }
                AboutPage {
                    objectName: "aboutPage"
                }
            }
        }
    }

    Timer {
        id: screenshotTimer
        interval: mainApplication.screenshotInterval
        repeat: true
        onTriggered: {
            mainApplication.takeScreenshot()
            if (mainApplication.currentIndex + 1 >= mainSwipeView.count)
                mainApplication.finishScreenshotTour()
            else
                mainApplication.currentIndex += 1
        }
    }

    Connections {
        target: QMLAudio
        function onError(error) {
            mainApplication.showMessage(error)
        }
    }

    Connections {
        target: AppSettings
        function onError(error) {
            mainApplication.showMessage(error)
        }
    }

    Connections {
        target: QMLAudioDevicesInfo
        function onError(error) {
            mainApplication.showMessage(error)
        }
    }

    Connections {
        target: DataMusicRecordMgr
        function onError(error) {
            mainApplication.showMessage(error)
        }
        // Replaces a failure still on screen: the user must not believe the record is still lost.
        function onWritingResumed(message) {
            mainApplication.showMessage(message)
        }
    }

    Connections {
        target: AcqMgr
        function onScreenshotTaken(filePath) {
            if (!screenshotTimer.running)
                mainApplication.showMessage(qsTr("Screenshot done in") + " : " + filePath)
        }
        function onError(error) {
            if (screenshotTimer.running)
                mainApplication.tourFailed = true
            else
                mainApplication.showMessage(error)
        }
    }

    Connections {
        target: UpdateMgr
        function onUpdateAvailableChanged(available) {
            if (available && !AppSettings.silenceUpdate) {
                updateDialog.open()
                updateDialog.text = UpdateMgr.updateMessage
            }
        }
    }

    Connections {
        target: AppInfo
        function onReadyChanged() {
            UpdateMgr.checkUpdates(true)
        }
    }

    Connections {
        target: Qt.application
        function onAboutToQuit() {
            mainApplication.stopRecordBeforeQuit()
        }
    }

    TextDialog {
        id: updateDialog
        objectName: "updateDialog"
        title: qsTr("Update ?")
        standardButtons: Dialog.Yes | Dialog.No
        onAccepted: {
            AppSettings.silenceUpdate = silenceUpdateCheckBox.checked
            UpdateMgr.startUpdate()
        }
        onRejected: AppSettings.silenceUpdate = silenceUpdateCheckBox.checked

        CheckBox {
            id: silenceUpdateCheckBox
            objectName: "silenceUpdateCheckBox"
            text: qsTr("Do not warn me again")
            checked: false
        }
    }

    TextDialog {
        id: quitDialog
        objectName: "quitDialog"
        title: qsTr("Quit application ?")
        text: qsTr("Are you sure you want to quit application ?")
        standardButtons: Dialog.Yes | Dialog.No
        onAccepted: Qt.quit()
    }

    TextDialog {
        id: infoDialog
        objectName: "infoDialog"
        title: qsTr("Information")
        standardButtons: Dialog.Ok
    }

    // The large level display for the audience: full screen on a second screen when there is one.
    // Loaded beside the pages rather than declared as a child window of this one: the platform
    // plug-in of the remote mode (VNC) crashes when a window is destroyed with a child window.
    Loader {
        id: measurementWidgetLoader

        sourceComponent: MeasurementWidgetItem {
            id: measurementWidget
            objectName: "measurementWidget"

            readonly property bool severalScreens: Qt.application.screens.length > 1

            screen: severalScreens ? Qt.application.screens[1] : Qt.application.screens[0]
            width: mainApplication.minWidth / 1.25
            height: mainApplication.minHheight / 1.25
            x: screen.virtualX + (screen.width - width) / 2
            y: screen.virtualY + (screen.height - height) / 2
            visible: AppSettings.displayMeasurementWidget

            onVisibleChanged: {
                if (visible)
                    visibility = severalScreens ? Window.FullScreen : Window.Windowed
            }

            // Closing the audience display by mistake only minimises it; closing it again once
            // minimised closes it.
            onClosing: {
                if (visibility !== Window.Minimized) {
                    close.accepted = false
                    showMinimized()
                }
            }
        }
    }
}
