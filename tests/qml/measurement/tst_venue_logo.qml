import QtQuick 2.15
import QtTest 1.15
import EngineAPI 1.0
import ".."

// The venue logo on the Profile page and on the audience window, read from the settings store.
// The store scans an empty logos folder at every read of the logo and announces the list again:
// the window must not keep reading it (it did, a full processor core for ever, in the default
// state of a new installation).
MainWindowTestCase {
    name: "VenueLogo"

    SignalSpy {
        id: logosAnnounced
        target: AppSettings
        signalName: "logosChanged"
    }

    function init() {
        resetFacades()
        removeAllRooms()
        AppSettings.addRoom("Salle 1")
        AppSettings.displayMeasurementWidget = true
        TestSupport.clearFolder(TestSupport.logosFolder())
        AppSettings.refreshLogos()
    }

    function cleanup() {
        closeWindow()
        AppSettings.displayMeasurementWidget = false
        TestSupport.clearFolder(TestSupport.logosFolder())
        AppSettings.refreshLogos()
        resetFacades()
        removeAllRooms()
    }

    function test_emptyFolderIsNotReadForEver() {
        openWindow()
        logosAnnounced.clear()
        AppSettings.currentLogoChanged()
        wait(500)
        verify(logosAnnounced.count < 5, logosAnnounced.count + " announcements of the logos in half a second")
    }

    function test_aNewLogoIsShown() {
        openWindow()
        var audience = find("measurementWidget")
        var profile = find("profilePage")
        compare(audience.venueLogo, AppSettings.currentLogo)
        verify(TestSupport.copyFile(":/qml/qml/images/png/software_logo_white_bis.png",
                                    TestSupport.logosFolder() + "/theatre.png"))
        AppSettings.refreshLogos()
        AppSettings.logoIndex = 0
        tryVerify(function () { return String(audience.venueLogo).indexOf("theatre.png") > 0 })
        tryVerify(function () { return String(profile.currentLogo).indexOf("theatre.png") > 0 })
        wait(300)
        logosAnnounced.clear()
        wait(300)
        compare(logosAnnounced.count, 0)
    }
}
