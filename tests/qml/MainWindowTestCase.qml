import QtQuick 2.15
import QtQuick.Controls 2.15
import QtTest 1.15
import EngineAPI 1.0

// A test case that opens the program's main window from the resources, as the program does, with
// the context objects of the fixture (real settings, application information, update and record
// managers; stand-ins for the measurement and device facades). Each test gets a new window.
TestCase {
    id: windowTestCase

    property var window: null

    when: windowShown

    function openWindow() {
        var component = Qt.createComponent("qrc:/qml/qml/main_windows.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        verify(window !== null, "main window created")
        tryCompare(window, "visible", true)
        // Key events go to the active window; on a busy machine the system gives it the keyboard
        // a while after it asked.
        window.requestActivate()
        tryCompare(window, "active", true, 20000)
        waitForItemPolished(window.contentItem)
        return window
    }

    function closeWindow() {
        if (window !== null) {
            window.screenshotInterval = 3000
            window.visible = false
            window.destroy()
            window = null
        }
        wait(0)
    }

    // Shows a page and waits until the swipe view has stopped moving, so that clicks land on it.
    function showPage(p_index) {
        window.currentIndex = p_index
        var view = find("mainSwipeView").contentItem
        tryVerify(function() {
            return !view.moving && !view.flicking
                    && Math.abs(view.contentX - view.originX - p_index * view.width) < 1
        }, 5000, "page " + p_index + " shown")
    }

    function find(p_objectName) {
        // The header, the pages and the bars are in the window's item tree; dialogs and the
        // drawer are objects of the window.
        var item = findChild(window.contentItem.parent, p_objectName)
        if (item === null)
            item = findChild(window, p_objectName)
        verify(item !== null, "no object named " + p_objectName)
        return item
    }

    // Types the text key by key into the item that has the keyboard focus (ASCII only). Keys go to
    // the window the system gives the keyboard to: on a busy machine the main window can get it a
    // moment after it asked for it, and keys sent before would go to the test's own window.
    function typeText(p_text) {
        tryVerify(function() { return window !== null && window.active && window.activeFocusItem !== null },
                  20000, "the main window has the keyboard")
        for (var i = 0; i < p_text.length; ++i)
            keyClick(p_text.charAt(i))
    }

    function findIn(p_parent, p_objectName) {
        var item = findChild(p_parent, p_objectName)
        verify(item !== null, "no object named " + p_objectName)
        return item
    }

    // The facade stand-in back to rest: no mode, ready to measure, calibrated microphone.
    function resetFacades() {
        QMLAudio.recordMode = RecordMode.Undefined
        QMLAudio.audioMeasuring = false
        QMLAudio.audioRecording = false
        QMLAudio.concertArmed = false
        QMLAudio.inputClipping = false
        QMLAudio.recordState = RecordState.ReadyForMeasurement
        QMLAudio.eventName = ""
        QMLAudio.screenshotDir = TestSupport.newFolder()
        QMLAudioDevicesInfo.currentDevice.calibrated = true
    }

    function removeAllRooms() {
        AppSettings.filterRooms("")
        while (AppSettings.roomsModel.rowCount() > 0)
            AppSettings.removeRoom(0)
    }

    // Clicks a dialog's standard button (Dialog.Ok, Dialog.Yes...).
    function clickDialogButton(p_dialog, p_button) {
        tryCompare(p_dialog, "opened", true)
        var button = p_dialog.standardButton(p_button)
        verify(button !== null, "dialog button")
        mouseClick(button)
        tryCompare(p_dialog, "visible", false)
    }

    function dialogText(p_dialog) {
        return findIn(p_dialog.contentItem, "dialogText").text
    }

    // Waits for the information dialog and returns its text after closing it.
    function takeMessage() {
        var dialog = find("infoDialog")
        tryCompare(dialog, "opened", true)
        var text = dialogText(dialog)
        clickDialogButton(dialog, Dialog.Ok)
        return text
    }
}
