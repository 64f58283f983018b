import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15
import QtTest 1.15
import EngineAPI 1.0
import "qrc:/qml/qml"

// The second-screen window on its own: what it shows follows the facade and the settings, and its
// full-screen button switches the window.
Item {
    id: root
    width: 200
    height: 100

    QtObject {
        id: mainApplication
        property int visibility: Window.Maximized
        property font font: Qt.font({ family: "Roboto", pointSize: 10 })
        property bool remotePlatform: false
    }

    MeasurementWidgetItem {
        id: widget
        width: 720
        height: 440
        visible: true
    }

    SignalSpy {
        id: logosSpy
        target: AppSettings
        signalName: "logosChanged"
    }

    TestCase {
        name: "MeasurementWidgetItem"
        when: windowShown

        function find(name) {
            var item = findChild(widget.contentItem, name)
            verify(item !== null, "no item named " + name)
            return item
        }

        function init() {
            QMLAudio.slowLAeq = 0
            QMLAudio.slowLAeqThemeIndex = 0
            QMLAudio.slowLCeq = 0
            QMLAudio.slowLCeqThemeIndex = 0
            mainApplication.remotePlatform = false
            widget.visibility = Window.Windowed
            tryCompare(widget, "visibility", Window.Windowed)
        }

        function test_levels_data() {
            return [
                { tag: "idle", a: 0, ia: 0, c: 0, ic: 0, textA: "0", textC: "0", colourA: "idle", colourC: "idle" },
                { tag: "low and middle", a: 95.4, ia: 1, c: 116.5, ic: 2, textA: "95", textC: "117", colourA: "low", colourC: "middle" },
                { tag: "above", a: 104.2, ia: 3, c: 119, ic: 3, textA: "104", textC: "119", colourA: "high", colourC: "high" },
                { tag: "silence", a: -Infinity, ia: 0, c: NaN, ic: 0, textA: "-", textC: "-", colourA: "idle", colourC: "idle" },
                // Silence with a calibration's corrections in force: finite, far below any room.
                { tag: "corrected silence", a: -334.2, ia: 0, c: -330.4, ic: 0, textA: "-", textC: "-", colourA: "idle",
                  colourC: "idle" }
            ]
        }

        function test_levels(data) {
            QMLAudio.slowLAeq = data.a
            QMLAudio.slowLAeqThemeIndex = data.ia
            QMLAudio.slowLCeq = data.c
            QMLAudio.slowLCeqThemeIndex = data.ic
            var colours = { idle: AppSettings.idleColor, low: AppSettings.lowLevelColor,
                            middle: AppSettings.middleLevelColor, high: AppSettings.highLevelColor }
            var numberA = find("slowNumberA")
            var numberC = find("slowNumberC")
            compare(numberA.valueLabel.text, data.textA)
            compare(numberC.valueLabel.text, data.textC)
            verify(Qt.colorEqual(numberA.valueLabel.color, colours[data.colourA]))
            verify(Qt.colorEqual(numberC.valueLabel.color, colours[data.colourC]))
            compare(numberA.unitText, "dBA")
            compare(numberC.unitText, "dBC")
            verify(numberC.x < numberA.x, "dBC on the left")
        }

        function test_venue() {
            compare(find("exposureTitle").text, "Exposition sonore moyenne sur 15 minutes")
            AppSettings.establishment = "Le Petit Théâtre"
            compare(find("establishmentLabel").text, "Le Petit Théâtre")
            compare(find("venueLogo").source, AppSettings.currentLogo)
            compare(find("softwareLogo").status, Image.Ready)
            verify(Qt.colorEqual(widget.color, "black"))
            compare(widget.cellWidth, (widget.width - 20) / 2)
        }

        // The venue's name comes from the settings file: markup in it is shown as typed, never
        // drawn (as in the header), be it empty markup or line breaks.
        function test_venueNameIsPlainText_data() {
            return [
                { tag: "empty markup", name: "<i></i>" },
                { tag: "line breaks", name: "<br>Le Bar<br>& Co" },
                { tag: "markup around the name", name: "<font color='red'><b>Le Bar</b></font>" }
            ]
        }

        function test_venueNameIsPlainText(data) {
            AppSettings.establishment = data.name
            var label = find("establishmentLabel")
            compare(label.textFormat, Text.PlainText)
            compare(label.text, data.name)
            waitForItemPolished(label)
            verify(label.contentWidth > 0, "the name is drawn")
            compare(label.lineCount, 1)
            if (data.tag === "markup around the name") {
                waitForRendering(widget.contentItem)
                var path = TestSupport.reviewFolder() + "/audience-window-venue-markup.png"
                grabImage(widget.contentItem).save(path)
                compare(TestSupport.imageSize(path), Qt.size(widget.width, widget.height))
            }
            AppSettings.establishment = "Le Petit Théâtre"
        }

        // A lost microphone, or the chosen one absent since the start, is said in the title's
        // place until it is there: the audience's staff sees why the numbers stay at 0.
        function test_microphoneNotice_data() {
            return [
                { tag: "lost", lost: "usbmic", absent: "",
                  text: "Microphone perdu : usbmic. La mesure est suspendue jusqu'à son retour." },
                { tag: "absent at start", lost: "", absent: "usbmic",
                  text: "Microphone absent : usbmic. En attente ; rien n'est mesuré." },
                { tag: "audio server asked", lost: "", absent: "", searching: true,
                  text: "Recherche du microphone : en attente du serveur audio ; rien n'est mesuré." },
                // The chosen microphone is waited for, but a server that did not answer says
                // nothing of it.
                { tag: "audio server not answering", lost: "", absent: "usbmic", unanswered: true,
                  text: "Serveur audio sans réponse : en attente de sa réponse ; rien n'est mesuré." },
                { tag: "audio server asked again", lost: "", absent: "", searching: true, unanswered: true,
                  text: "Recherche du microphone : en attente du serveur audio ; rien n'est mesuré." },
                { tag: "lost wins", lost: "usbmic", absent: "other",
                  text: "Microphone perdu : usbmic. La mesure est suspendue jusqu'à son retour." }
            ]
        }

        function test_microphoneNotice(data) {
            var notice = find("microphoneNotice")
            var title = find("exposureTitle")
            verify(!notice.visible)
            verify(title.visible)
            QMLAudio.lostMicrophone = data.lost
            QMLAudioDevicesInfo.absentMicrophone = data.absent
            QMLAudioDevicesInfo.searchingMicrophone = data.searching === true
            QMLAudioDevicesInfo.serverUnanswered = data.unanswered === true
            tryCompare(notice, "visible", true)
            compare(notice.text, data.text)
            verify(!title.visible)
            waitForItemPolished(notice)
            verify(notice.contentWidth > 0 && notice.contentWidth <= notice.width, "the notice fits")
            verify(notice.y + notice.height <= find("slowNumberA").y, "above the numbers")
            if (data.tag === "lost") {
                waitForRendering(widget.contentItem)
                var path = TestSupport.reviewFolder() + "/audience-window-microphone-lost.png"
                grabImage(widget.contentItem).save(path)
                compare(TestSupport.imageSize(path), Qt.size(widget.width, widget.height))
            }
            // Back: the title again.
            QMLAudio.lostMicrophone = ""
            QMLAudioDevicesInfo.absentMicrophone = ""
            QMLAudioDevicesInfo.searchingMicrophone = false
            QMLAudioDevicesInfo.serverUnanswered = false
            tryCompare(notice, "visible", false)
            verify(title.visible)
        }

        function test_fullscreenButton() {
            var button = find("fullscreenButton")
            verify(button.visible)
            verify(!button.checked)
            compare(button.ToolTip.text, "Plein écran")
            verify(String(button.icon.source).indexOf("fullscreen_black_24dp.svg") > 0)

            mouseClick(button)
            tryCompare(widget, "visibility", Window.FullScreen)
            verify(button.checked)
            compare(button.ToolTip.text, "Quitter le plein écran")
            verify(String(button.icon.source).indexOf("fullscreen_exit_black_24dp.svg") > 0)

            mouseClick(button)
            tryCompare(widget, "visibility", Window.Windowed)
            verify(!button.checked)

            // Full screen by other means moves the button along.
            widget.visibility = Window.FullScreen
            tryVerify(function () { return button.checked })
        }

        // The store scans an empty logos folder at every read of the logo and announces the list
        // again: the window reads the logo once for it, not again for its own read, for ever.
        function test_emptyLogosFolderIsReadOnce() {
            TestSupport.clearFolder(TestSupport.logosFolder())
            AppSettings.refreshLogos()
            logosSpy.clear()
            AppSettings.currentLogoChanged()
            wait(500)
            verify(logosSpy.count < 5, logosSpy.count + " announcements of the logos in half a second")
            compare(find("venueLogo").source, AppSettings.currentLogo)
        }

        function test_noFullscreenButtonInRemoteMode() {
            mainApplication.remotePlatform = true
            verify(!find("fullscreenButton").visible)
        }
    }
}
