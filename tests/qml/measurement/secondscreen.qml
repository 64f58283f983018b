import QtQuick 2.15
import QtQuick.Window 2.15
import QtTest 1.15
import EngineAPI 1.0
import ".."

// The program's main window on a display with two screens (run by run-on-two-screens.sh): the
// level display for the audience opens on the second screen, full screen, and shows the levels.
// What the X server does with it (which screen really shows it, at which size) is not checked:
// without a window manager Xvfb keeps every window of the program on its first screen.
MainWindowTestCase {
    name: "SecondScreen"

    function init() {
        resetFacades()
        removeAllRooms()
        AppSettings.addRoom("Salle 1")
        AppSettings.displayMeasurementWidget = true
        AppSettings.establishment = "Le Petit Théâtre"
        QMLAudio.slowLAeq = 0
        QMLAudio.slowLCeq = 0
        QMLAudio.slowLAeqThemeIndex = 0
        QMLAudio.slowLCeqThemeIndex = 0
    }

    function cleanup() {
        closeWindow()
        AppSettings.displayMeasurementWidget = false
        resetFacades()
        removeAllRooms()
    }

    function test_twoScreens() {
        compare(Qt.application.screens.length, 2, "the display has two screens")
        compare(Qt.application.screens[0].width, 1280)
        compare(Qt.application.screens[1].width, 1024)
    }

    function test_opensFullScreenOnTheSecondScreen() {
        openWindow()
        var widget = find("measurementWidget")
        tryVerify(function () { return widget.visible })
        compare(widget.screen.width, Qt.application.screens[1].width)
        compare(widget.screen.height, Qt.application.screens[1].height)
        compare(window.screen.width, Qt.application.screens[0].width)
        tryCompare(widget, "visibility", Window.FullScreen)
        verify(findChild(widget.contentItem, "fullscreenButton").checked)

        AppSettings.displayMeasurementWidget = false
        tryVerify(function () { return !widget.visible })
    }

    function test_showsTheLevels() {
        openWindow()
        var widget = find("measurementWidget")
        tryVerify(function () { return widget.visible })
        QMLAudio.slowLAeq = 104.4
        QMLAudio.slowLAeqThemeIndex = 3
        QMLAudio.slowLCeq = 113.6
        QMLAudio.slowLCeqThemeIndex = 1
        var numberA = findChild(widget.contentItem, "slowNumberA")
        var numberC = findChild(widget.contentItem, "slowNumberC")
        compare(numberA.valueLabel.text, "104")
        verify(Qt.colorEqual(numberA.valueLabel.color, AppSettings.highLevelColor))
        compare(numberC.valueLabel.text, "114")
        verify(Qt.colorEqual(numberC.valueLabel.color, AppSettings.lowLevelColor))
        compare(findChild(widget.contentItem, "establishmentLabel").text, "Le Petit Théâtre")
        waitForRendering(widget.contentItem)
        var path = TestSupport.reviewFolder() + "/second-screen.png"
        grabImage(widget.contentItem).save(path)
        compare(TestSupport.imageSize(path), Qt.size(widget.width, widget.height))
    }
}
