import QtQuick 2.15
import QtQuick.Controls 2.15
import QtTest 1.15
import ".."
import EngineAPI 1.0

// The main window as a user first sees it, in French: every page (in the states that change their
// texts), the drawer, the lists of the combo boxes and the window's and pages' dialogs. The texts
// of every visible item must not be English: neither a source text of the catalogue (a text marked
// for translation whose French entry is missing) nor a text with a common English word (a text
// not marked for translation). Numbers, units, proper names and the user's data are not English
// words. A screenshot of each state is left in the build folder (tests/qml/screenshots/french_*).
MainWindowTestCase {
    name: "FrenchPages"

    // Words that are English and not French, as they would show in an untranslated text. Words
    // both languages write alike ("concert", "correction", "minute", "mode", "pause", "date",
    // "contact", "microphone", "version", "menu", "message", "build") are not among them.
    readonly property var englishWords: [
        "the", "and", "with", "without", "please", "select", "file", "files", "save", "saved",
        "cancel", "yes", "no", "open", "close", "quit", "exit", "settings", "setting", "profile",
        "measurement", "measurements", "measuring", "rehearsals", "rehearsal", "automatic", "about",
        "update", "updates", "check", "start", "stop", "room", "rooms", "device", "devices", "level",
        "levels", "limit", "limits", "adult", "adults", "child", "children", "name", "address",
        "city", "country", "website", "number", "copy", "copied", "delete", "remove", "add", "new",
        "edit", "loading", "error", "failed", "warning", "unknown", "none", "not", "found",
        "available", "current", "time", "elapsed", "screenshot", "screenshots", "fullscreen",
        "apply", "validate", "reset", "back", "next", "show", "hide", "help", "from", "to", "for",
        "this", "that", "your", "you", "are", "is", "be", "will", "can", "could", "should", "must",
        "click", "enter", "choose", "clear", "real", "day", "hour", "hours", "seconds", "event",
        "establishment", "input", "sensitivity", "serial", "enabled", "disabled", "enable",
        "disable", "average", "sound", "exposure", "over", "done", "search", "refresh", "calibrate",
        "calibrated", "running", "ready", "continuous", "launch", "startup", "warn", "again", "want",
        "by", "of", "in", "at", "it"
    ]

    property var wordTable: ({})
    property var sourceTable: ({})
    property var phraseSources: []
    // What every state showed in English: "state: text (item)".
    property var findings: []

    function initTestCase() {
        for (var i = 0; i < englishWords.length; ++i)
            wordTable[englishWords[i]] = true
        var sources = FrenchCatalogue.englishSources()
        verify(sources.length > 100, "the catalogue's English texts")
        for (var j = 0; j < sources.length; ++j) {
            sourceTable[sources[j]] = true
            // Texts of several words are also looked for inside longer texts (a label followed by
            // " : " and a value).
            if (sources[j].indexOf(" ") > 0)
                phraseSources.push(sources[j])
        }

        resetFacades()
        removeAllRooms()
        AppSettings.establishment = "Le Petit Bal"
        AppSettings.address = "12 rue des Lilas"
        AppSettings.postalCode = "69001"
        AppSettings.city = "Lyon"
        AppSettings.country = "France"
        AppSettings.addRoom("Grande salle")
        AppSettings.addRoom("Cave voûtée")
        AppSettings.roomIndex = 0
        var logos = TestSupport.logosFolder()
        TestSupport.clearFolder(logos)
        verify(TestSupport.copyFile(":/qml/qml/images/png/software_logo_white_bis.png",
                                    logos + "/Petit Bal.png"))
        AppSettings.refreshLogos()
        AppSettings.logoIndex = 0
        // The device's name is the system's: a French one here, so that it is no English word.
        QMLAudioDevicesInfo.currentDevice.name = "Micro de mesure USB"
    }

    function cleanupTestCase() {
        closeWindow()
        FrenchCatalogue.showFrench()
        QMLAudioDevicesInfo.currentDevice.name = "Test microphone"
        AppSettings.displayMeasurementWidget = false
        resetFacades()
        removeAllRooms()
        AppSettings.establishment = ""
        AppSettings.address = ""
        AppSettings.postalCode = ""
        AppSettings.city = ""
        AppSettings.country = ""
    }

    function cleanup() {
        FrenchCatalogue.showFrench()
        closeWindow()
        resetFacades()
    }

    // ---- reading the screen ---------------------------------------------------------------------

    function describe(p_item) {
        if (p_item.objectName)
            return p_item.objectName
        return String(p_item).split("(")[0]
    }

    // Whether some of the item lies inside its window, p_window (the pages beside the shown one
    // in the swipe view do not).
    function inWindow(p_item, p_window) {
        var scene = p_item.mapToItem(null, 0, 0)
        return scene.x < p_window.width && scene.y < p_window.height
                && scene.x + p_item.width > 0 && scene.y + p_item.height > 0
    }

    // The texts of the item and of its visible descendants that lie in the window p_window:
    // [{ text, where }].
    function visibleTexts(p_item, p_window, p_where, p_out) {
        if (!p_item || !p_item.visible || p_item.opacity === 0)
            return p_out
        // Where: the named items on the way, and the item's own type.
        var named = p_item.objectName ? p_where + "/" + p_item.objectName : p_where
        var where = named + (p_item.objectName ? "" : "/" + describe(p_item))
        var properties = inWindow(p_item, p_window) ? ["text", "title", "placeholderText", "displayText"] : []
        for (var i = 0; i < properties.length; ++i) {
            var value = p_item[properties[i]]
            if (typeof value === "string" && value.trim() !== "")
                p_out.push({ text: value, where: where + "." + properties[i] })
        }
        // Charts draw their series names and axis titles themselves.
        if (properties.length > 0 && typeof p_item.series === "function" && typeof p_item.axisX === "function") {
            for (var s = 0; s < p_item.count; ++s) {
                var series = p_item.series(s)
                var axes = [p_item.axisX(series), p_item.axisY(series)]
                p_out.push({ text: series.name, where: where + ".series" })
                for (var a = 0; a < axes.length; ++a) {
                    if (axes[a] && axes[a].visible && axes[a].titleVisible)
                        p_out.push({ text: axes[a].titleText, where: where + ".axis" })
                }
            }
        }
        for (var c = 0; c < p_item.children.length; ++c)
            visibleTexts(p_item.children[c], p_window, named, p_out)
        return p_out
    }

    // Why the text is English, or "" when it is not.
    function englishReason(p_text) {
        var shown = p_text.replace(/&/g, "").trim()
        if (shown === "")
            return ""
        if (sourceTable[shown] === true)
            return "untranslated source text"
        for (var i = 0; i < phraseSources.length; ++i) {
            if (shown.indexOf(phraseSources[i]) >= 0)
                return "contains the source text \"" + phraseSources[i] + "\""
        }
        // Rich text: the words outside the tags. Letters and digits together are no word (the
        // build's commit hash holds "be" between digits).
        var words = shown.replace(/<[^>]*>/g, " ").split(/[^A-Za-z0-9À-ÖØ-öø-ÿ]+/)
        for (var w = 0; w < words.length; ++w) {
            if (!/[0-9]/.test(words[w]) && wordTable[words[w].toLowerCase()] === true)
                return "English word \"" + words[w] + "\""
        }
        return ""
    }

    // The English texts the windows show now: [ "text (where: why)" ].
    function englishTexts() {
        var texts = visibleTexts(window.contentItem.parent, window, "window", [])
        var audience = findChild(window, "measurementWidget")
        if (audience !== null && audience.visible)
            visibleTexts(audience.contentItem, audience, "audience", texts)
        verify(texts.length > 10, "texts read from the window")
        var english = []
        for (var i = 0; i < texts.length; ++i) {
            var reason = englishReason(texts[i].text)
            if (reason !== "")
                english.push("\"" + texts[i].text + "\" (" + texts[i].where + ": " + reason + ")")
        }
        return english
    }

    function screenshot(p_name) {
        // No tool tip from the last click in the picture.
        mouseMove(window.contentItem, window.width - 5, window.height - 5)
        wait(300)
        var path = TestSupport.reviewFolder() + "/french_" + p_name + ".png"
        verify(TestSupport.saveWindowImage(path), path)
    }

    // The audience window is a window of its own.
    function saveAudienceWindow(p_name) {
        var audience = findChild(window, "measurementWidget")
        verify(audience !== null && audience.visible, "audience window shown")
        var saved = false
        verify(audience.contentItem.grabToImage(function(p_result) {
            saved = p_result.saveToFile(TestSupport.reviewFolder() + "/french_" + p_name + ".png")
        }))
        tryVerify(function() { return saved }, 5000, "audience window saved")
    }

    // Reads the state's texts and keeps a picture of it.
    function look(p_state) {
        waitForItemPolished(window.contentItem)
        var english = englishTexts()
        for (var i = 0; i < english.length; ++i)
            findings.push(p_state + ": " + english[i])
        screenshot(p_state)
    }

    function lookAtDialog(p_state, p_dialog) {
        p_dialog.open()
        tryCompare(p_dialog, "opened", true)
        look(p_state)
        p_dialog.close()
        tryCompare(p_dialog, "visible", false)
    }

    // The combo boxes of the page, each with its list open.
    function lookAtComboLists(p_state, p_item) {
        if (!p_item || !p_item.visible)
            return
        if (p_item.popup !== undefined && p_item.displayText !== undefined && p_item.count > 0) {
            p_item.popup.open()
            tryCompare(p_item.popup, "opened", true)
            var english = englishTexts()
            for (var i = 0; i < english.length; ++i)
                findings.push(p_state + " list: " + english[i])
            p_item.popup.close()
            tryCompare(p_item.popup, "visible", false)
        }
        for (var c = 0; c < p_item.children.length; ++c)
            lookAtComboLists(p_state, p_item.children[c])
    }

    function lookAtPage(p_index, p_state) {
        showPage(p_index)
        look(p_state)
        lookAtComboLists(p_state, find("mainSwipeView").currentItem)
    }

    // ---- the tour -------------------------------------------------------------------------------

    function test_noEnglishOnAnyPage() {
        findings = []
        AppSettings.displayMeasurementWidget = true
        openWindow()

        lookAtPage(0, "profile")
        var profile = find("profilePage")
        lookAtDialog("profile_room_dialog", findIn(profile, "roomNameDialog"))
        lookAtDialog("profile_save_dialog", findIn(profile, "validationDialog"))
        var suppression = findIn(profile, "suppressionDialog")
        suppression.roomName = "Cave voûtée"
        lookAtDialog("profile_remove_dialog", suppression)

        lookAtPage(1, "settings")
        var tabs = findIn(find("settingsPage"), "calibrationTabBar")
        for (var tab = 0; tab < tabs.count; ++tab) {
            tabs.currentIndex = tab
            look("settings_calibration_tab" + tab)
        }
        QMLAudioDevicesInfo.calibrationStarted = true
        look("settings_94db_calibration")
        QMLAudioDevicesInfo.calibrationStarted = false
        QMLAudioDevicesInfo.currentDevice.calibrated = false
        look("settings_uncalibrated")
        QMLAudioDevicesInfo.currentDevice.calibrated = true

        showPage(2)
        var states = [["idle", RecordState.Idle], ["room", RecordState.RoomCalibration],
                      ["room_paused", RecordState.RoomCalibrationPaused],
                      ["room_done", RecordState.RoomCalibrationDone],
                      ["room_validated", RecordState.RoomCalibrationValidated],
                      ["console", RecordState.ConsoleCalibration],
                      ["console_done", RecordState.ConsoleCalibrationDone],
                      ["ready", RecordState.ReadyForMeasurement]]
        for (var s = 0; s < states.length; ++s) {
            QMLAudio.recordState = states[s][1]
            look("correction_" + states[s][0])
        }
        lookAtDialog("correction_confirm_dialog", findIn(find("correctionPage"), "confirmationDialog"))

        lookAtPage(3, "measurement")
        QMLAudio.recordMode = RecordMode.Rehearsals
        QMLAudio.fastLAeq = 97.4
        QMLAudio.slowLAeq = 93.1
        QMLAudio.fastLCeq = 108.2
        QMLAudio.slowLCeq = 104.9
        QMLAudio.fastLAeqThemeIndex = 3
        QMLAudio.slowLAeqThemeIndex = 2
        QMLAudio.fastLCeqThemeIndex = 2
        QMLAudio.slowLCeqThemeIndex = 1
        look("measurement_rehearsals")
        saveAudienceWindow("audience_window")
        // The microphone lost, then the chosen one absent since the start: said above the numbers.
        QMLAudio.lostMicrophone = QMLAudioDevicesInfo.currentDevice.name
        look("measurement_microphone_lost")
        saveAudienceWindow("audience_window_microphone_lost")
        QMLAudio.lostMicrophone = ""
        QMLAudioDevicesInfo.absentMicrophone = "usbmic"
        look("measurement_microphone_absent")
        // The same microphone waited for while the audio server does not answer.
        QMLAudioDevicesInfo.serverUnanswered = true
        look("measurement_audio_server_unanswered")
        QMLAudioDevicesInfo.serverUnanswered = false
        QMLAudioDevicesInfo.absentMicrophone = ""
        QMLAudio.recordMode = RecordMode.Undefined
        lookAtDialog("event_name_dialog", findIn(find("headerToolBar"), "eventNameDialog"))
        lookAtDialog("stop_dialog", findIn(find("headerToolBar"), "confirmationDialog"))

        lookAtPage(4, "real_time")
        lookAtPage(5, "about")

        mouseClick(find("menuButton"))
        tryCompare(find("menuPanel"), "position", 1)
        look("drawer")
        find("menuPanel").close()
        tryCompare(find("menuPanel"), "visible", false)

        lookAtDialog("quit_dialog", find("quitDialog"))
        // The quit asked while a calibration could not be saved.
        QMLAudioDevicesInfo.calibrationUnsaved = true
        window.askToQuit()
        tryCompare(find("quitDialog"), "opened", true)
        look("quit_dialog_unsaved_calibration")
        find("quitDialog").close()
        tryCompare(find("quitDialog"), "visible", false)
        QMLAudioDevicesInfo.calibrationUnsaved = false
        // The update offer, with the update manager's message as it composes it.
        UpdateMgr.updateVersion = "1.5.0"
        UpdateMgr.updateMessage = qsTranslate("UpdateMgr", "Update(s) available : \n\n")
                + "   - VELMIRA : 1.5.0 ( 2,00 Mio )\n"
        UpdateMgr.updateAvailable = true
        var update = find("updateDialog")
        tryCompare(update, "opened", true)
        look("update_dialog")
        clickDialogButton(update, Dialog.No)
        UpdateMgr.updateAvailable = false
        // A message of the program, as the window shows the errors of its services.
        AppSettings.addRoom("Grande salle")
        var info = find("infoDialog")
        tryCompare(info, "opened", true)
        look("message_dialog")
        clickDialogButton(info, Dialog.Ok)
        // What the facades tell of their microphone, over the page where the user meets it.
        var microphone = QMLAudioDevicesInfo.currentDevice.name
        var lostText = "Microphone lost : %1 is no longer available (unplugged, or its audio server stopped). "
        var messages = [
            { state: "microphone_lost_dialog", page: 3, source: QMLAudio,
              text: qsTranslate("QMLAudioInterface", lostText + "Measuring is paused and goes on by itself as soon "
                                + "as the microphone is back; until then the levels are not updated.").arg(microphone) },
            { state: "microphone_back_dialog", page: 3, source: QMLAudio,
              text: qsTranslate("QMLAudioInterface", "Microphone back : %1 delivers sound again; nothing was "
                                + "measured from %2 to %3. Measuring goes on.").arg(microphone).arg("21:14:05").arg("21:16:40") },
            { state: "no_sound_dialog", page: 3, source: QMLAudio,
              text: qsTranslate("AudioInputWatch", "No sound received : The microphone %1 has delivered nothing "
                                + "for %2 seconds; the levels are not updated. Check that it is connected.").arg(microphone).arg(10) },
            { state: "correction_microphone_lost_dialog", page: 2, source: QMLAudio,
              text: qsTranslate("QMLAudioInterface", lostText + "The room measurement was cancelled; start it again "
                                + "once the microphone is back.").arg(microphone) },
            { state: "calibration_microphone_lost_dialog", page: 1, source: QMLAudioDevicesInfo,
              text: qsTranslate("QMLDeviceInfoInterface", lostText + "The calibration was stopped; start it again "
                                + "once the microphone is back.").arg(microphone) }
        ]
        for (var m = 0; m < messages.length; ++m) {
            showPage(messages[m].page)
            messages[m].source.error(messages[m].text)
            tryCompare(info, "opened", true)
            verify(findIn(info.contentItem, "dialogText").text.indexOf(microphone) > 0, messages[m].state)
            look(messages[m].state)
            clickDialogButton(info, Dialog.Ok)
            tryCompare(info, "visible", false)
        }

        verify(findings.length === 0, "English on screen:\n" + findings.join("\n"))
    }

    // The check itself: a text whose French entry is missing is found, on the page that shows it.
    // What counts as an English word: whole words of letters only, whatever surrounds them.
    function test_englishWord_data() {
        return [
            { tag: "word", text: "Mise à jour disponible : be ready", english: true },
            { tag: "word between digits", text: "cfafdf377b73b425da9ea7a1308c2440be0f55f6", english: false },
            { tag: "word before a dash", text: "be-bop", english: true },
            { tag: "French", text: "Établissement : Le Petit Bal", english: false }
        ]
    }

    function test_englishWord(data) {
        compare(englishReason(data.text).indexOf("English word") === 0, data.english, englishReason(data.text))
    }

    function test_untranslatedTextIsFound_data() {
        return [
            { tag: "page label", context: "ProfilePage", source: "Establishment", page: 0 },
            { tag: "header button", context: "HeaderToolBar", source: "Rehearsals", page: 3 },
            { tag: "about line", context: "AboutPage", source: "Build Date", page: 5 }
        ]
    }

    function test_untranslatedTextIsFound(data) {
        openWindow()
        showPage(data.page)
        compare(englishTexts(), [], "in French first")
        FrenchCatalogue.showSource(data.context, data.source)
        var english = englishTexts()
        verify(english.length > 0, "nothing found")
        verify(english.join("\n").indexOf(data.source) >= 0, english.join("\n"))
    }
}
