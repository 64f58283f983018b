import QtQuick 2.15
import QtQuick.Controls 2.15
import QtTest 1.15
import ".."
import EngineAPI 1.0

// Screenshots of the main window and its pages with a venue set up, left in the build folder
// (tests/qml/screenshots) for people to look at.
MainWindowTestCase {
    name: "ReviewScreenshots"

    function initTestCase() {
        resetFacades()
        removeAllRooms()
        AppSettings.establishment = "Le Petit Bal"
        AppSettings.address = "12 rue des Lilas"
        AppSettings.postalCode = "69001"
        AppSettings.city = "Lyon"
        AppSettings.country = "France"
        AppSettings.addRoom("Grande salle")
        AppSettings.addRoom("Salle été")
        AppSettings.addRoom("Cave")
        AppSettings.roomIndex = 1
        var logos = TestSupport.logosFolder()
        TestSupport.clearFolder(logos)
        verify(TestSupport.copyFile(":/qml/qml/images/png/software_logo_white_bis.png",
                                    logos + "/Petit Bal.png"))
        AppSettings.refreshLogos()
        AppSettings.logoIndex = 0
    }

    function cleanupTestCase() {
        closeWindow()
        resetFacades()
        removeAllRooms()
        AppSettings.establishment = ""
        AppSettings.address = ""
        AppSettings.postalCode = ""
        AppSettings.city = ""
        AppSettings.country = ""
    }

    function save(p_name) {
        // No tool tip from the last click in the picture.
        mouseMove(window.contentItem, window.width - 5, window.height - 5)
        wait(600)
        var path = TestSupport.reviewFolder() + "/" + p_name + ".png"
        verify(TestSupport.saveWindowImage(path), path)
        verify(TestSupport.imageSize(path).width > 0)
    }

    function test_screenshots() {
        openWindow()
        QMLAudio.recordMode = RecordMode.Concert
        save("main_window_concert")
        mouseClick(find("menuButton"))
        tryCompare(find("menuPanel"), "position", 1)
        save("main_window_drawer")
        window.header.requestMenu()
        tryCompare(find("menuPanel"), "visible", false)
        QMLAudio.recordMode = RecordMode.Undefined

        showPage(0)
        save("profile_page")
        mouseClick(findIn(find("profilePage"), "addRoomButton"))
        tryCompare(find("roomNameDialog"), "opened", true)
        save("profile_room_dialog")
        clickDialogButton(find("roomNameDialog"), Dialog.Cancel)

        UpdateMgr.updateVersion = "1.5.0"
        UpdateMgr.updateMessage = "Mise(s) à jour disponible(s) : \n\n   - VELMIRA : 1.5.0 ( 2,00 Mio )\n"
        showPage(5)
        UpdateMgr.updateAvailable = true
        tryCompare(find("updateDialog"), "opened", true)
        save("about_page_update_dialog")
        clickDialogButton(find("updateDialog"), Dialog.No)
        save("about_page")
        UpdateMgr.updateAvailable = false

        showPage(3)
        mouseClick(find("concertButton"))
        tryCompare(find("eventNameDialog"), "opened", true)
        save("event_name_dialog")
        clickDialogButton(find("eventNameDialog"), Dialog.Cancel)
    }

    function test_settingsAndFailures() {
        // The window of the other screenshots goes: the pictures are taken of the visible window.
        closeWindow()
        openWindow()
        showPage(1)
        var page = find("settingsPage")
        mouseClick(findIn(page, "manualTab"))
        // A room step is under way: the calibration is locked.
        QMLAudio.recordState = RecordState.RoomCalibration
        QMLAudio.audioMeasuring = true
        save("settings_page_calibration_locked")
        QMLAudio.recordState = RecordState.ReadyForMeasurement
        QMLAudio.audioMeasuring = false

        // The microphone unplugged: Start says why nothing starts.
        QMLAudioDevicesInfo.currentDevice.id = ""
        mouseClick(findIn(page, "calibrationButtonId"))
        tryCompare(find("infoDialog"), "opened", true)
        save("settings_page_calibration_not_started")
        clickDialogButton(find("infoDialog"), Dialog.Ok)
        QMLAudioDevicesInfo.currentDevice.id = "test-microphone"

        // A full disk: the screenshot is not reported as taken.
        verify(TestSupport.fillDisk(0))
        mouseClick(find("screenshotButton"))
        tryCompare(find("infoDialog"), "opened", true)
        TestSupport.freeDisk()
        save("screenshot_on_a_full_disk")
        clickDialogButton(find("infoDialog"), Dialog.Ok)
    }
}
