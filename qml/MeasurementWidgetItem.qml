import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15
import "MeasureDisplay.js" as MeasureDisplay

// The large display for the audience on a second screen: the two slow levels in their colours,
// the venue's name and logo. The main window places it and shows or hides it.
Window {
    id: widgetWindow

    // The venue logo as last read from the store (VenueLogo says why it is not bound).
    readonly property url venueLogo: storedLogo.currentLogo

    VenueLogo {
        id: storedLogo
    }

    property real cellWidth: grid.width / 2

    color: "black"
    title: AppSettings.establishment

    function levelColor(themeIndex) {
        return MeasureDisplay.levelColor(themeIndex, AppSettings.idleColor, AppSettings.lowLevelColor,
                                         AppSettings.middleLevelColor, AppSettings.highLevelColor)
    }

    GridLayout {
        id: grid
        anchors.fill: parent
        anchors.margins: 10
        columns: 4
        rows: 5
        rowSpacing: 5
        columnSpacing: 0

        Label {
            objectName: "exposureTitle"
            Layout.row: 0
            Layout.column: 0
            Layout.columnSpan: 4
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            visible: !microphoneNotice.shown
            text: qsTr("Average sound exposure over 15 minutes")
            font.pointSize: 48
            fontSizeMode: Text.HorizontalFit
            minimumPointSize: 8
            horizontalAlignment: Text.AlignHCenter
        }

        // In the title's place, as long as the microphone is missing.
        MicrophoneNotice {
            id: microphoneNotice
            objectName: "microphoneNotice"
            Layout.row: 0
            Layout.column: 0
            Layout.columnSpan: 4
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            font.pointSize: 48
            fontSizeMode: Text.HorizontalFit
            minimumPointSize: 8
            elide: Text.ElideNone
        }

        Rectangle {
            Layout.row: 1
            Layout.column: 0
            Layout.columnSpan: 4
            Layout.fillWidth: true
            implicitHeight: 1
            color: Material.dividerColor
        }

        Label {
            objectName: "establishmentLabel"
            Layout.row: 2
            Layout.column: 0
            Layout.columnSpan: 4
            Layout.fillWidth: true
            // The name from the settings file, shown as typed (as in the header): markup in it
            // is not drawn.
            textFormat: Text.PlainText
            text: AppSettings.establishment
            font.pointSize: 40
            fontSizeMode: Text.HorizontalFit
            minimumPointSize: 8
            horizontalAlignment: Text.AlignHCenter
        }

        MeasureThemeNumberItem {
            id: slowLCeqNumber
            objectName: "slowNumberC"
            Layout.row: 3
            Layout.column: 0
            Layout.columnSpan: 2
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: widgetWindow.cellWidth
            measureValue: MeasureDisplay.levelText(QMLAudio.slowLCeq)
            measureIndex: QMLAudio.slowLCeqThemeIndex
            measureColor: widgetWindow.levelColor(measureIndex)
            measureSize: MeasureDisplay.valuePointSize(parent ? parent.height : 0, height, 2.25, 10)
            unitText: "dBC"
            unitSize: MeasureDisplay.valuePointSize(parent ? parent.height : 0, height, 12, 12)
        }

        MeasureThemeNumberItem {
            id: slowLAeqNumber
            objectName: "slowNumberA"
            Layout.row: 3
            Layout.column: 2
            Layout.columnSpan: 2
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: widgetWindow.cellWidth
            Layout.bottomMargin: 10
            measureValue: MeasureDisplay.levelText(QMLAudio.slowLAeq)
            measureIndex: QMLAudio.slowLAeqThemeIndex
            measureColor: widgetWindow.levelColor(measureIndex)
            measureSize: MeasureDisplay.valuePointSize(parent ? parent.height : 0, height, 2.25, 10)
            unitText: "dBA"
            unitSize: MeasureDisplay.valuePointSize(parent ? parent.height : 0, height, 12, 12)
        }

        Image {
            objectName: "softwareLogo"
            Layout.row: 4
            Layout.column: 0
            Layout.columnSpan: 2
            Layout.fillWidth: true
            Layout.preferredHeight: widgetWindow.height / 15
            Layout.bottomMargin: 10
            source: "qrc:/qml/qml/images/png/software_logo_white_bis.png"
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
        }

        LogoImage {
            objectName: "venueLogo"
            Layout.row: 4
            Layout.column: 2
            Layout.columnSpan: 2
            Layout.fillWidth: true
            Layout.preferredHeight: widgetWindow.height / 5
            Layout.bottomMargin: 10
            logo: widgetWindow.venueLogo
        }
    }

    CustomToolButton {
        id: fullscreenButton
        objectName: "fullscreenButton"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 10
        visible: !mainApplication.remotePlatform
        checked: widgetWindow.visibility === Window.FullScreen
        icon.source: checked ? "qrc:/qml/qml/images/svg/fullscreen_exit_black_24dp.svg"
                             : "qrc:/qml/qml/images/svg/fullscreen_black_24dp.svg"
        ToolTip.text: checked ? qsTr("Exit Fullscreen") : qsTr("Fullscreen")
        // Only the user's click switches: the window going full screen or being minimised by
        // the main window moves the check without switching back.
        onToggled: widgetWindow.visibility = checked ? Window.FullScreen : Window.Windowed
    }
}
