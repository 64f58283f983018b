import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15
import QtTest 1.15
import ".."
import EngineAPI 1.0
import "qrc:/qml/qml/InterfaceRules.js" as Rules

MainWindowTestCase {
    name: "MainWindow"

    readonly property var pageNames: ["Profile", "Settings", "Correction", "Measurement", "RealTime",
        "About"]

    function init() {
        resetFacades()
        removeAllRooms()
        AppSettings.recordModeEnabled = true
        AppSettings.recordTimerEnabled = false
        AppSettings.silenceUpdate = false
        AppSettings.displayMeasurementWidget = false
    }

    function cleanup() {
        closeWindow()
        resetFacades()
        removeAllRooms()
    }

    function test_startPage_data() {
        return [
            { tag: "no room: Profile page", rooms: [], page: 0 },
            { tag: "a room: Measurement page", rooms: ["Salle 1"], page: 3 }
        ]
    }

    function test_startPage(data) {
        for (var i = 0; i < data.rooms.length; ++i)
            AppSettings.addRoom(data.rooms[i])
        openWindow()
        compare(window.currentIndex, data.page)
        compare(find("mainSwipeView").currentItem.name, pageNames[data.page])
    }

    function test_navigationModel() {
        openWindow()
        var labels = ["&Profil", "&Réglages", "&Correction", "&Mesures", "&Temps réel", "&À propos"]
        var icons = ["person_black_24dp", "settings_black_24dp", "graphic_eq_black_24dp",
                     "pin_black_24dp", "show_chart_black_24dp", "info_black_24dp"]
        compare(window.menuModel.count, 6)
        var swipeView = find("mainSwipeView")
        for (var i = 0; i < 6; ++i) {
            var entry = window.menuModel.get(i)
            compare(entry.name, labels[i])
            compare(entry.iconName, icons[i])
            compare(entry.position, i)
            compare(swipeView.itemAt(i).name, pageNames[i])
        }
    }

    function test_lateralButtons() {
        AppSettings.addRoom("Salle 1")
        openWindow()
        var measurement = find("pageButton3")
        var about = find("pageButton5")
        verify(measurement.checked)
        // The current page's button stays checked when clicked again.
        mouseClick(measurement)
        verify(measurement.checked)
        compare(window.currentIndex, 3)
        mouseClick(about)
        compare(window.currentIndex, 5)
        verify(about.checked)
        verify(!measurement.checked)
        // A page change from elsewhere moves the checked button too.
        window.currentIndex = 3
        verify(measurement.checked)
        verify(!about.checked)
    }

    function test_drawer() {
        AppSettings.addRoom("Salle 1")
        openWindow()
        var drawer = find("menuPanel")
        mouseClick(find("menuButton"))
        tryCompare(drawer, "position", 1)
        var entry = findIn(drawer.contentItem, "menuEntry0")
        compare(entry.text, "&Profil")
        verify(findIn(drawer.contentItem, "menuEntry3").checked)
        mouseClick(entry)
        compare(window.currentIndex, 0)
        tryCompare(drawer, "visible", false)

        // The menu button closes an open drawer.
        mouseClick(find("menuButton"))
        tryCompare(drawer, "position", 1)
        window.header.requestMenu()
        tryCompare(drawer, "visible", false)

        // Quit: unavailable while measuring, else the quit dialog.
        mouseClick(find("menuButton"))
        tryCompare(drawer, "position", 1)
        var quitEntry = findIn(drawer.contentItem, "quitEntry")
        compare(quitEntry.text, "Quitter")
        QMLAudio.audioMeasuring = true
        verify(!quitEntry.enabled)
        QMLAudio.audioMeasuring = false
        verify(quitEntry.enabled)
        mouseClick(quitEntry)
        var quitDialog = find("quitDialog")
        tryCompare(quitDialog, "opened", true)
        compare(quitDialog.title, "Quitter l'application ?")
        compare(dialogText(quitDialog), "Êtes-vous sûr de vouloir quitter l'application ?")
        clickDialogButton(quitDialog, Dialog.No)

        // A calibration the disk could not take: the quit asks with what would be lost, and the
        // window's close asks too instead of quitting.
        QMLAudioDevicesInfo.calibrationUnsaved = true
        var loss = QMLAudioDevicesInfo.unsavedCalibrationWarning()
        verify(loss.indexOf("Calibration non sauvegardée : ") === 0, loss)
        verify(loss.indexOf("/var/lib/Orvane/lib.ini") > 0, loss)
        mouseClick(find("menuButton"))
        tryCompare(drawer, "position", 1)
        mouseClick(quitEntry)
        tryCompare(quitDialog, "opened", true)
        compare(dialogText(quitDialog), loss)
        clickDialogButton(quitDialog, Dialog.No)
        window.close()
        tryCompare(quitDialog, "opened", true)
        compare(dialogText(quitDialog), loss)
        verify(window.visible)
        clickDialogButton(quitDialog, Dialog.No)
        QMLAudioDevicesInfo.calibrationUnsaved = false
    }

    // Which mode buttons are usable: a calibrated microphone, a loaded calibration (ready or
    // measuring) and no other mode.
    function test_modeButtonsEnabled_data() {
        return [
            { tag: "not calibrated", calibrated: false, state: RecordState.ReadyForMeasurement,
              mode: RecordMode.Undefined, rehearsals: false, automatic: false, concert: false },
            { tag: "idle: no calibration", calibrated: true, state: RecordState.Idle,
              mode: RecordMode.Undefined, rehearsals: false, automatic: false, concert: false },
            { tag: "room calibration", calibrated: true, state: RecordState.RoomCalibration,
              mode: RecordMode.Undefined, rehearsals: false, automatic: false, concert: false },
            { tag: "console calibration done", calibrated: true,
              state: RecordState.ConsoleCalibrationDone, mode: RecordMode.Undefined,
              rehearsals: false, automatic: false, concert: false },
            { tag: "ready", calibrated: true, state: RecordState.ReadyForMeasurement,
              mode: RecordMode.Undefined, rehearsals: true, automatic: true, concert: true },
            { tag: "measuring, no mode", calibrated: true, state: RecordState.Measurement,
              mode: RecordMode.Undefined, rehearsals: true, automatic: true, concert: true },
            { tag: "rehearsals", calibrated: true, state: RecordState.Measurement,
              mode: RecordMode.Rehearsals, rehearsals: true, automatic: false, concert: false },
            { tag: "automatic", calibrated: true, state: RecordState.Measurement,
              mode: RecordMode.Automatic, rehearsals: false, automatic: true, concert: false },
            { tag: "concert", calibrated: true, state: RecordState.Measurement,
              mode: RecordMode.Concert, rehearsals: false, automatic: false, concert: true },
            { tag: "concert armed for later", calibrated: true,
              state: RecordState.ReadyForMeasurement, mode: RecordMode.Concert,
              rehearsals: false, automatic: false, concert: true },
            // The button of the mode in use always leaves it, whatever became of the microphone.
            { tag: "concert, microphone lost", calibrated: false, state: RecordState.Measurement,
              mode: RecordMode.Concert, rehearsals: false, automatic: false, concert: true },
            { tag: "concert armed, microphone not calibrated", calibrated: false,
              state: RecordState.ReadyForMeasurement, mode: RecordMode.Concert,
              rehearsals: false, automatic: false, concert: true },
            { tag: "rehearsals, microphone not calibrated", calibrated: false, state: RecordState.Measurement,
              mode: RecordMode.Rehearsals, rehearsals: true, automatic: false, concert: false }
        ]
    }

    function test_modeButtonsEnabled(data) {
        openWindow()
        QMLAudio.recordMode = data.mode
        QMLAudio.recordState = data.state
        QMLAudioDevicesInfo.currentDevice.calibrated = data.calibrated
        compare(find("rehearsealButton").enabled, data.rehearsals, "Rehearsals")
        compare(find("autoButton").enabled, data.automatic, "Automatic")
        compare(find("concertButton").enabled, data.concert, "Concert")
    }

    function test_modeButtonsShown() {
        openWindow()
        var rehearsals = find("rehearsealButton")
        var automatic = find("autoButton")
        var concert = find("concertButton")
        compare(rehearsals.text, "Répétition")
        compare(automatic.text, "Automatique")
        compare(concert.text, "Concert")
        verify(concert.visible)
        verify(!automatic.visible)
        AppSettings.recordModeEnabled = false
        verify(!concert.visible)
        verify(automatic.visible)
        AppSettings.recordModeEnabled = true
        verify(rehearsals.visible)
        QMLAudio.audioRecording = true
        verify(!rehearsals.visible)
    }

    // The text item of a button: the one that can be truncated.
    function buttonLabel(p_button) {
        var children = p_button.contentItem.children
        for (var i = 0; i < children.length; ++i) {
            if (children[i].truncated !== undefined)
                return children[i]
        }
        return null
    }

    function test_modeTextsFit_data() {
        return [
            { tag: "this display", pixelSize: 0, file: "header-1280x800.png" },
            // 10 points on the VNC screen of remote mode, 110 dots per inch.
            { tag: "VNC screen of remote mode", pixelSize: 15, file: "header-1280x800-remote.png" }
        ]
    }

    function test_modeTextsFit(data) {
        AppSettings.establishment = "Le Grand Théâtre de la Ville"
        AppSettings.addRoom("Grande salle")
        openWindow()
        // The size of the VNC screen, which the window fills in remote mode.
        window.visibility = Window.Windowed
        window.width = 1280
        window.height = 800
        if (data.pixelSize > 0)
            window.font.pixelSize = data.pixelSize
        var header = find("rehearsealButton").parent
        for (var concertMode = 1; concertMode >= 0; --concertMode) {
            AppSettings.recordModeEnabled = concertMode === 1
            waitForItemPolished(header)
            var buttons = ["rehearsealButton", concertMode === 1 ? "concertButton" : "autoButton"]
            for (var i = 0; i < buttons.length; ++i) {
                var button = find(buttons[i])
                verify(button.visible, buttons[i])
                if (data.pixelSize > 0)
                    compare(button.font.pixelSize, data.pixelSize)
                var label = buttonLabel(button)
                verify(label !== null, buttons[i] + " has a text")
                compare(label.text, button.text)
                verify(!label.truncated, button.text + " is cut short")
                verify(button.availableWidth >= button.implicitContentWidth,
                       button.text + ": " + button.availableWidth + " < " + button.implicitContentWidth)
            }
            if (concertMode === 1)
                grabImage(window.contentItem.parent).save(TestSupport.reviewFolder() + "/" + data.file)
        }
        AppSettings.recordModeEnabled = true
        AppSettings.establishment = ""
    }

    function test_rehearsalsButton() {
        openWindow()
        var rehearsals = find("rehearsealButton")
        verify(rehearsals.icon.source.toString().indexOf("mic_off_black_24dp") > 0)
        mouseClick(rehearsals)
        compare(QMLAudio.recordMode, RecordMode.Rehearsals)
        verify(rehearsals.icon.source.toString().indexOf("/mic_black_24dp") > 0)
        // Measuring: the button leaves the mode.
        mouseClick(rehearsals)
        compare(QMLAudio.recordMode, RecordMode.Undefined)
    }

    function test_automaticButton() {
        AppSettings.recordModeEnabled = false
        openWindow()
        var automatic = find("autoButton")
        mouseClick(automatic)
        compare(QMLAudio.recordMode, RecordMode.Automatic)
        verify(automatic.icon.source.toString().indexOf("fiber_manual_record_black_24dp") > 0)
        mouseClick(automatic)
        compare(QMLAudio.recordMode, RecordMode.Undefined)
    }

    function test_concertClock() {
        openWindow()
        var clock = find("concertClock")
        verify(!clock.visible)
        // Hidden, it does not follow the record's time: a hidden text that changes every second
        // would still make the window draw a frame every second.
        compare(clock.text, "")
        QMLAudio.recordMode = RecordMode.Concert
        verify(clock.visible)
        compare(clock.text, Qt.formatTime(DataMusicRecordMgr.recordTime, "HH:mm:ss"))
    }

    function test_eventNameValidator_data() {
        return [
            { tag: "accented letters", text: "Fête d'été à Noël", valid: true },
            { tag: "Latin-1 letters at the edges", text: "ÀÖØöøÿ_-", valid: true },
            { tag: "30 characters", text: "abcdefghijklmnopqrstuvwxyz0123", valid: true },
            { tag: "31 characters", text: "abcdefghijklmnopqrstuvwxyz01234", valid: false },
            { tag: "slash", text: "Concert/2025", valid: false },
            { tag: "dot", text: "Concert.txt", valid: false },
            { tag: "multiplication sign", text: "A×B", valid: false },
            { tag: "letter outside Latin-1", text: "Łódź", valid: false },
            { tag: "empty", text: "", valid: false },
            { tag: "only spaces", text: "   ", valid: true, confirmed: false },
            { tag: "spaces around", text: " Bal ", valid: true }
        ]
    }

    function test_eventNameValidator(data) {
        compare(Rules.isValidName(data.text), data.valid)
        openWindow()
        mouseClick(find("concertButton"))
        var dialog = find("eventNameDialog")
        tryCompare(dialog, "opened", true)
        var field = findIn(dialog.contentItem, "eventNameField")
        field.text = data.text
        compare(field.acceptableInput, data.valid)
        // An empty, blank or refused name cannot be confirmed.
        compare(dialog.standardButton(Dialog.Ok).enabled,
                data.confirmed === undefined ? data.valid : data.confirmed)
        clickDialogButton(dialog, Dialog.Cancel)
        compare(QMLAudio.recordMode, RecordMode.Undefined)
    }

    function test_eventNameTyping() {
        openWindow()
        mouseClick(find("concertButton"))
        var dialog = find("eventNameDialog")
        tryCompare(dialog, "opened", true)
        compare(dialog.title, "Veuillez entrer le nom de l'événement : ")
        var field = findIn(dialog.contentItem, "eventNameField")
        compare(field.placeholderText, "Nom de l'événement : ")
        verify(field.activeFocus)
        verify(!dialog.standardButton(Dialog.Ok).enabled)
        keyClick(Qt.Key_Return)
        verify(dialog.opened, "Return with an empty name does not confirm")
        typeText("ab/c")
        compare(field.text, "abc")
        for (var i = 0; i < 30; ++i)
            keyClick(Qt.Key_X)
        compare(field.text.length, 30)
        keyClick(Qt.Key_Escape)
        tryCompare(dialog, "visible", false)
        compare(QMLAudio.recordMode, RecordMode.Undefined)
        // Emptied at every opening.
        mouseClick(find("concertButton"))
        tryCompare(dialog, "opened", true)
        compare(field.text, "")
        typeText("Fete")
        keyClick(Qt.Key_Return)
        tryCompare(dialog, "visible", false)
        compare(QMLAudio.eventName, "Fete")
        compare(QMLAudio.recordMode, RecordMode.Concert)
    }

    // Spaces at the ends of the name typed are not kept; spaces alone are no name.
    function test_eventNameWithSpaces() {
        openWindow()
        mouseClick(find("concertButton"))
        var dialog = find("eventNameDialog")
        tryCompare(dialog, "opened", true)
        var field = findIn(dialog.contentItem, "eventNameField")
        typeText("   ")
        compare(field.text, "   ")
        verify(!dialog.standardButton(Dialog.Ok).enabled)
        var picture = TestSupport.reviewFolder() + "/event_name_spaces.png"
        verify(TestSupport.saveWindowImage(picture), picture)
        keyClick(Qt.Key_Return)
        verify(dialog.opened, "Return with spaces alone does not confirm")
        compare(QMLAudio.recordMode, RecordMode.Undefined)
        typeText("Gala du soir ")
        verify(dialog.standardButton(Dialog.Ok).enabled)
        keyClick(Qt.Key_Return)
        tryCompare(dialog, "visible", false)
        compare(QMLAudio.eventName, "Gala du soir")
        compare(QMLAudio.recordMode, RecordMode.Concert)
    }

    function test_eventNameStartsRecord_data() {
        return [
            { tag: "concert mode", concertMode: true, mode: RecordMode.Concert },
            { tag: "continuous mode", concertMode: false, mode: RecordMode.Automatic }
        ]
    }

    function test_eventNameStartsRecord(data) {
        openWindow()
        AppSettings.recordModeEnabled = data.concertMode
        var dialog = find("eventNameDialog")
        dialog.open()
        tryCompare(dialog, "opened", true)
        findIn(dialog.contentItem, "eventNameField").text = "Fête de la musique"
        clickDialogButton(dialog, Dialog.Ok)
        compare(QMLAudio.eventName, "Fête de la musique")
        compare(QMLAudio.recordMode, data.mode)
    }

    function test_concertButtonWhileRecording() {
        openWindow()
        QMLAudio.recordMode = RecordMode.Concert
        verify(QMLAudio.audioRecording)
        mouseClick(find("concertButton"))
        var stopDialog = find("confirmationDialog")
        tryCompare(stopDialog, "opened", true)
        verify(!find("eventNameDialog").visible)
        compare(stopDialog.title, "Arrêt de la mesure")
        compare(dialogText(stopDialog), "Êtes-vous sûr de vouloir arrêter la mesure ?")
        clickDialogButton(stopDialog, Dialog.No)
        compare(QMLAudio.recordMode, RecordMode.Concert)
        verify(QMLAudio.audioRecording)
        verify(!window.screenshotTourRunning)
    }

    // A concert armed for a later time window can be left: the stop dialog leaves the mode at
    // once, without screenshots (nothing was recorded).
    function test_armedConcertCanBeLeft() {
        AppSettings.recordTimerEnabled = true
        openWindow()
        var concert = find("concertButton")
        mouseClick(concert)
        var dialog = find("eventNameDialog")
        tryCompare(dialog, "opened", true)
        findIn(dialog.contentItem, "eventNameField").text = "Bal"
        clickDialogButton(dialog, Dialog.Ok)
        compare(QMLAudio.recordMode, RecordMode.Concert)
        verify(!QMLAudio.audioRecording)
        verify(concert.enabled)
        verify(!find("rehearsealButton").enabled)

        mouseClick(concert)
        var stopDialog = find("confirmationDialog")
        tryCompare(stopDialog, "opened", true)
        verify(!dialog.visible)
        clickDialogButton(stopDialog, Dialog.Yes)
        compare(QMLAudio.recordMode, RecordMode.Undefined)
        verify(!window.screenshotTourRunning)
        verify(find("rehearsealButton").enabled)
    }

    function checkTourFiles(p_folder) {
        var names = TestSupport.fileNames(p_folder)
        compare(names.length, 6, names.join(", "))
        var stamps = []
        for (var i = 0; i < pageNames.length; ++i) {
            var pattern = new RegExp("^" + pageNames[i] + "_([0-9]{14})\\.png$")
            var matching = names.filter(function(p_name) { return pattern.test(p_name) })
            compare(matching.length, 1, "one screenshot of " + pageNames[i])
            stamps.push(pattern.exec(matching[0])[1])
            verify(TestSupport.imageSize(p_folder + "/" + matching[0]).width > 0,
                   "a PNG image")
        }
        // Taken in page order.
        for (i = 1; i < stamps.length; ++i)
            verify(stamps[i - 1] <= stamps[i], stamps.join(" "))
    }

    function test_screenshotTour() {
        openWindow()
        var folder = QMLAudio.screenshotDir
        window.screenshotInterval = 1000
        QMLAudio.recordMode = RecordMode.Concert
        mouseClick(find("concertButton"))
        var stopDialog = find("confirmationDialog")
        tryCompare(stopDialog, "opened", true)
        clickDialogButton(stopDialog, Dialog.Yes)

        verify(window.screenshotTourRunning)
        verify(!find("contentArea").enabled, "the pages take no input during the tour")
        verify(find("menuButton").enabled, "the header stays usable")
        compare(window.currentIndex, 0)
        // Still recording while the pages are taken: the screenshots go beside the record.
        compare(QMLAudio.recordMode, RecordMode.Concert)
        window.screenshotInterval = 200

        compare(takeMessage(), "Captures d'écran effectuées")
        verify(!window.screenshotTourRunning)
        checkTourFiles(folder)
        compare(window.currentIndex, 3)
        verify(find("contentArea").enabled)
        compare(QMLAudio.recordMode, RecordMode.Undefined)
        verify(!QMLAudio.audioRecording)
    }

    // The folder cannot be made (its parent is a regular file): the tour says so instead of
    // reporting success, and still leaves the mode.
    function test_screenshotTourFailure() {
        var blocker = TestSupport.newFolder() + "/a file"
        verify(TestSupport.writeFile(blocker, "not a folder"))
        QMLAudio.screenshotDir = blocker + "/screenshots"
        openWindow()
        window.screenshotInterval = 100
        QMLAudio.recordMode = RecordMode.Concert
        window.header.requestScreenshot()
        compare(takeMessage(), "Les captures d'écran n'ont pu être sauvegardées dans : " + blocker
                + "/screenshots")
        compare(QMLAudio.recordMode, RecordMode.Undefined)
        compare(window.currentIndex, 3)
        verify(find("contentArea").enabled)
    }

    // The facade gives no folder when it could not make one: nothing is written (the path would
    // start at the root of the disk) and the user is told, alone or in the tour.
    function test_screenshotWithoutFolder() {
        QMLAudio.screenshotDir = ""
        openWindow()
        showPage(5)
        mouseClick(find("screenshotButton"))
        compare(takeMessage(), "Aucun dossier n'a pu être créé pour les captures d'écran")
        compare(TestSupport.fileNames("/").filter(function(p_name) {
            return /^About_[0-9]{14}\.png$/.test(p_name) }), [])

        window.screenshotInterval = 100
        QMLAudio.recordMode = RecordMode.Concert
        window.header.requestScreenshot()
        compare(takeMessage(), "Aucun dossier n'a pu être créé pour les captures d'écran")
        compare(QMLAudio.recordMode, RecordMode.Undefined)
        compare(TestSupport.fileNames("/").filter(function(p_name) {
            return /_[0-9]{14}\.png$/.test(p_name) }), [])
    }

    function test_singleScreenshot() {
        openWindow()
        showPage(5)
        var folder = QMLAudio.screenshotDir
        mouseClick(find("screenshotButton"))
        var names = TestSupport.fileNames(folder)
        compare(names.length, 1)
        verify(/^About_[0-9]{14}\.png$/.test(names[0]), names[0])
        compare(takeMessage(), "Capture d'écran effectuée dans : " + folder + "/" + names[0])
    }

    function test_singleScreenshotFailure() {
        var blocker = TestSupport.newFolder() + "/a file"
        verify(TestSupport.writeFile(blocker, "x"))
        QMLAudio.screenshotDir = blocker
        openWindow()
        showPage(3)
        mouseClick(find("screenshotButton"))
        var text = takeMessage()
        verify(text.indexOf("L'image n'a pu être sauvegardée dans") === 0, text)
        verify(text.indexOf(blocker + "/Measurement_") > 0, text)
    }

    // On a full disk a screenshot is not reported as taken: the user reads why, the tour counts
    // it as failed, and no file is left, not even a cut one.
    function test_screenshotsOnAFullDisk() {
        openWindow()
        showPage(3)
        var folder = QMLAudio.screenshotDir
        verify(TestSupport.fillDisk(0))
        mouseClick(find("screenshotButton"))
        var text = takeMessage()
        TestSupport.freeDisk()
        verify(text.indexOf("L'image n'a pu être sauvegardée dans '" + folder + "/Measurement_") === 0, text)
        compare(TestSupport.fileNames(folder), [])

        window.screenshotInterval = 100
        QMLAudio.recordMode = RecordMode.Concert
        verify(TestSupport.fillDisk(0))
        window.header.requestScreenshot()
        tryVerify(function() { return !window.screenshotTourRunning }, 10000, "the tour ends")
        TestSupport.freeDisk()
        verify(window.tourFailed)
        compare(takeMessage(), "Les captures d'écran n'ont pu être sauvegardées dans : " + folder)
        compare(TestSupport.fileNames(folder), [])
        compare(QMLAudio.recordMode, RecordMode.Undefined)
    }

    function test_errorMessages_data() {
        return [
            { tag: "measurement facade", source: "QMLAudio" },
            { tag: "device facade", source: "QMLAudioDevicesInfo" }
        ]
    }

    function test_errorMessages(data) {
        openWindow()
        var message = "Périphérique invalide : <b>" + data.tag + "</b>"
        if (data.source === "QMLAudio")
            QMLAudio.error(message)
        else
            QMLAudioDevicesInfo.error(message)
        var dialog = find("infoDialog")
        tryCompare(dialog, "opened", true)
        compare(dialog.title, "Information")
        compare(findIn(dialog.contentItem, "dialogText").textFormat, Text.PlainText)
        compare(takeMessage(), message)
    }

    // The computer's clock set past a waiting concert's whole window: the message in French, whole
    // in the dialog.
    function test_concertWindowPassed() {
        openWindow()
        var message = qsTranslate("QMLAudioInterface", "Concert window passed : The computer's clock was set past the end of the concert window before it started; nothing was recorded. Check the clock and choose the concert mode again.")
        verify(message.indexOf("Plage du concert dépassée") === 0, message)
        QMLAudio.error(message)
        var dialog = find("infoDialog")
        tryCompare(dialog, "opened", true)
        compare(dialogText(dialog), message)
        waitForItemPolished(dialog.contentItem)
        var path = TestSupport.reviewFolder() + "/concert_window_passed.png"
        verify(TestSupport.saveWindowImage(path), path)
        compare(takeMessage(), message)
    }

    // A record that cannot be written says so; once everything kept meanwhile has been written,
    // the message that says so takes the failure's place on screen.
    function test_recordWritingResumed() {
        openWindow()
        var failure = qsTranslate("DataMusicRecordMgr", "The record is not being saved: writing to the file \"%1\" failed (%2). The disk may be full. Trying again every minute.")
                .arg("/home/u/Bureau/VELMIRA/continuous/2025/3/7/20250307.txt")
                .arg(qsTranslate("SystemError", "the disk is full"))
        var resumed = qsTranslate("DataMusicRecordMgr", "Records are being saved again: everything kept while writing failed is now in the files.")
        verify(resumed.indexOf("de nouveau sauvegardés") >= 0, resumed)
        DataMusicRecordMgr.error(failure)
        var dialog = find("infoDialog")
        tryCompare(dialog, "opened", true)
        compare(dialogText(dialog), failure)
        verify(failure.indexOf("a échoué (le disque est plein)") >= 0, failure)
        waitForItemPolished(dialog.contentItem)
        verify(TestSupport.saveWindowImage(TestSupport.reviewFolder() + "/record_writing_failed.png"))
        DataMusicRecordMgr.writingResumed(resumed)
        compare(dialogText(dialog), resumed)
        verify(dialog.opened)
        waitForItemPolished(dialog.contentItem)
        var path = TestSupport.reviewFolder() + "/record_writing_resumed.png"
        verify(TestSupport.saveWindowImage(path), path)
        compare(takeMessage(), resumed)
    }

    function test_duplicateRoomMessage() {
        AppSettings.addRoom("Salle 1")
        openWindow()
        AppSettings.addRoom("Salle 1")
        compare(takeMessage(), "La salle ou configuration Salle 1 existe déjà !")
    }

    // A second message while the first is shown replaces it.
    function test_messageReplaced() {
        openWindow()
        window.showMessage("first")
        window.showMessage("second", "ignored")
        compare(takeMessage(), "second")
    }

    // The texts of the window that hold the software line, on any page.
    function softwareLines() {
        var found = []
        var stack = [window.contentItem.parent]
        while (stack.length > 0) {
            var item = stack.pop()
            if (!item.visible || item.opacity === 0)
                continue
            if (typeof item.text === "string" && item.text.indexOf("Logiciel " + AppInfo.applicationName) >= 0)
                found.push(item.text)
            for (var i = 0; i < item.children.length; ++i)
                stack.push(item.children[i])
        }
        return found
    }

    // One software line under the pages, the Real-time page's included, with its two links.
    function test_softwareLine() {
        AppSettings.addRoom("Salle 1")
        openWindow()
        showPage(4)
        var line = find("softwareLine")
        compare(softwareLines(), [line.text])
        verify(line.text.indexOf("Logiciel " + AppInfo.applicationName + " v" + AppInfo.applicationVersion) === 0,
               line.text)
        // Its links open the website in the browser and a mail to the contact.
        waitForRendering(line)
        TestSupport.takeOpenedUrls()
        var targets = ["http://" + AppInfo.organizationWebsite,
                       "mailto:" + AppInfo.organizationContact + "?Subject=Contact"]
        var clicked = []
        for (var x = 0; x < line.width && clicked.length < 2; x += 2) {
            var link = line.linkAt(x, line.height / 2)
            if (link !== "" && clicked.indexOf(link) < 0) {
                clicked.push(link)
                mouseClick(line, x, line.height / 2)
            }
        }
        compare(clicked, targets)
        compare(TestSupport.takeOpenedUrls(), targets)
        waitForRendering(window.contentItem)
        verify(TestSupport.saveWindowImage(TestSupport.reviewFolder() + "/real_time_page_software_line.png"))
    }

    function test_formattedDate() {
        openWindow()
        verify(/^[0-9]{14}$/.test(window.formattedDate(new Date())))
        compare(window.formattedDate(new Date(2025, 0, 1, 0, 0, 5)), "20250101000005")
    }

    function test_updatePrompt() {
        openWindow()
        var dialog = find("updateDialog")
        var box = findIn(dialog.contentItem, "silenceUpdateCheckBox")
        var message = "Mise(s) à jour disponible(s) : \n\n   - VELMIRA : 2.0 <b>beta</b>\n"
        UpdateMgr.updateMessage = message
        UpdateMgr.updateAvailable = true
        tryCompare(dialog, "opened", true)
        compare(dialog.title, "Mettre à jour ?")
        compare(dialogText(dialog), message)
        compare(findIn(dialog.contentItem, "dialogText").textFormat, Text.PlainText)
        compare(box.text, "Ne plus me prévenir")
        verify(!box.checked)
        mouseClick(box)
        clickDialogButton(dialog, Dialog.No)
        verify(AppSettings.silenceUpdate)

        // Silenced: a later report opens nothing.
        UpdateMgr.updateAvailable = true
        wait(50)
        verify(!dialog.visible)

        // Not silenced, and the box keeps its state between openings.
        AppSettings.silenceUpdate = false
        UpdateMgr.updateAvailable = true
        tryCompare(dialog, "opened", true)
        verify(box.checked)
        mouseClick(box)
        clickDialogButton(dialog, Dialog.No)
        verify(!AppSettings.silenceUpdate)
        UpdateMgr.updateAvailable = false
    }

    // Once the main window exists the application information reports ready, and the window asks
    // for the delayed check (five seconds); the update found is offered.
    function test_updateCheckAfterStart() {
        TestSupport.setUpdateReply("<updates><update name=\"VELMIRA\" version=\"1.6.0\" size=\"1024\"/></updates>")
        openWindow()
        var dialog = find("updateDialog")
        AppInfo.ready = true
        wait(3000)
        verify(!dialog.visible, "the check waits")
        tryCompare(dialog, "opened", true, 10000)
        verify(dialogText(dialog).indexOf("VELMIRA : 1.6.0") > 0, dialogText(dialog))
        clickDialogButton(dialog, Dialog.No)
        TestSupport.setUpdateReply("")
        UpdateMgr.updateAvailable = false
    }

    function test_secondWindow() {
        openWindow()
        var display = find("measurementWidget")
        verify(!display.visible)
        AppSettings.displayMeasurementWidget = true
        tryCompare(display, "visible", true)
        compare(display.visibility, Window.Windowed)
        compare(display.width, 720)
        compare(display.height, 440)
        compare(display.screen.name, Qt.application.screens[0].name)
        // A close request only minimises it; closing it minimised closes it.
        display.close()
        tryCompare(display, "visibility", Window.Minimized)
        verify(display.visible)
        display.close()
        tryCompare(display, "visible", false)
        AppSettings.displayMeasurementWidget = false
    }

    function test_fullscreenToggle() {
        openWindow()
        var toggle = find("fullscreenButton")
        verify(toggle.visible)
        verify(!toggle.checked)
        compare(toggle.ToolTip.text, "Plein écran")
        mouseClick(toggle)
        tryCompare(window, "visibility", Window.FullScreen)
        verify(toggle.checked)
        compare(toggle.ToolTip.text, "Quitter le plein écran")
        verify(toggle.icon.source.toString().indexOf("fullscreen_exit_black_24dp") > 0)
        mouseClick(toggle)
        tryCompare(window, "visibility", Window.Windowed)
        verify(!toggle.checked)
    }
}
