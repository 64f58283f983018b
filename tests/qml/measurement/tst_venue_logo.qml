import QtQuick 2.15
import QtQuick.Window 2.15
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

    // A camera's picture (24 megapixels) is decoded at the size each view shows it, not whole.
    function test_photoIsDecodedAtTheSizeShown() {
        verify(TestSupport.writeImage(TestSupport.logosFolder() + "/photo.jpg", 6000, 4000))
        AppSettings.refreshLogos()
        AppSettings.logoIndex = 0
        openWindow()
        var views = [findIn(find("profilePage"), "logoImage"), find("venueLogo")]
        for (var i = 0; i < views.length; ++i) {
            var image = views[i]
            // Decoded again whenever the layout gives the view another size. Qt scales a picture
            // kept in proportion to cover the size asked for: one side fits, the other may be longer.
            tryVerify(function() {
                var scale = Math.min(image.implicitWidth / (image.width * Screen.devicePixelRatio),
                                     image.implicitHeight / (image.height * Screen.devicePixelRatio))
                return image.status === Image.Ready && image.width > 0 && image.height > 0
                       && scale > 0.95 && scale < 1.05
            }, 20000, image.objectName + " decoded at the size shown")
        }
        showPage(0)
        wait(500)
        verify(TestSupport.saveWindowImage(TestSupport.reviewFolder() + "/profile_logo_photo.png"))
    }

    // An image of 20000 x 20000 pixels is refused: not decoded, and the Profile page says why.
    function test_hugeImageIsRefusedWithAMessage() {
        verify(TestSupport.writeImage(TestSupport.logosFolder() + "/affiche.png", 20000, 20000))
        AppSettings.refreshLogos()
        AppSettings.logoIndex = 0
        compare(String(AppSettings.currentLogo), "")
        openWindow()
        showPage(0)
        var image = findIn(find("profilePage"), "logoImage")
        var message = findIn(find("profilePage"), "logoRefusalLabel")
        tryVerify(function() { return message.visible })
        compare(message.text, "Le logo « affiche.png » n'est pas affiché : avec 20000 × 20000 pixels, il dépasse "
                + "la taille admise pour un logo (50 mégapixels). Enregistrez-le en plus petit, par exemple "
                + "1000 pixels de large, et choisissez-le de nouveau.")
        compare(String(image.source), "")
        compare(String(find("venueLogo").source), "")
        verify(TestSupport.saveWindowImage(TestSupport.reviewFolder() + "/profile_logo_refused.png"))
    }

    // A folder of 5000 files is listed without holding the window: each refresh took 13 to 24 s
    // (the list's names were made again for every entry QML took from it). The bound is far above
    // what a refresh takes now (well under a second) and far below what it took.
    function test_thousandsOfFilesAreListedWithoutFreezing() {
        verify(TestSupport.writeFiles(TestSupport.logosFolder(), 5000))
        openWindow()
        showPage(0)
        var profile = find("profilePage")
        var combo = findIn(profile, "logosComboBox")
        var started = Date.now()
        mouseClick(findIn(profile, "refreshLogosButton"))
        var took = Date.now() - started
        compare(combo.count, 5000)
        compare(combo.textAt(4999), "logo04999")
        verify(took < 3000, "a refresh held the window " + took + " ms")
    }
}
