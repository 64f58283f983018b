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
}
