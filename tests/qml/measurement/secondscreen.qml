import QtQuick 2.15
import QtQuick.Window 2.15
import QtTest 1.15
import EngineAPI 1.0
import ".."

// The program's main window on a display with two screens (run by run-on-two-screens.sh): the
// level display for the audience opens on the second screen, full screen, and shows the levels.
// The X server is asked where it really shows the windows: the audience window on its second
// screen. Full screen (like the main window's maximised state) is a window manager's work, which
// this display has none of: there the windows keep their windowed size.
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

        // Where the X server shows them: the audience window on the second X screen, the main
        // window on the first. Without a window manager nobody makes them full screen or
        // maximised: each keeps its windowed size, centred on its screen.
        var second = Qt.application.screens[1]
        tryVerify(function () { return TestSupport.nativePlacement(widget).viewable }, 5000, "shown by the server")
        var placement = TestSupport.nativePlacement(widget)
        verify(placement.valid)
        compare(placement.screen, 1)
        compare(Qt.rect(placement.x, placement.y, placement.width, placement.height),
                Qt.rect((second.width - 720) / 2, (second.height - 440) / 2, 720, 440))
        var main = TestSupport.nativePlacement(window)
        verify(main.viewable)
        compare(main.screen, 0)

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
