import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15
import QtTest 1.15
import EngineAPI 1.0
import ".."


// The Settings page in the main window, with the real settings store and the device facade's
// stand-in.
MainWindowTestCase {
    name: "SettingsPage"

    property var page: null
    readonly property var device: QMLAudioDevicesInfo.currentDevice

    SignalSpy {
        id: deviceChangedSpy
        target: QMLAudioDevicesInfo
        signalName: "currentDeviceChanged"
    }

    function resetDevice() {
        device.name = "Test microphone"
        device.id = "test-microphone"
        device.supportedSampleRates = [48000, 44100]
        device.supportedSampleSizes = [16, 24]
        device.serialNumber = ""
        device.calibrated = true
        device.hasFrequencyResponse = false
        device.sensitivity = -18
        device.calibrationDateTime = new Date(2025, 2, 5, 18, 4, 9)
        QMLAudioDevicesInfo.calibrationStarted = false
        QMLAudioDevicesInfo.calibrationResultAvailable = false
        QMLAudioDevicesInfo.calibrationApplicable = true
        QMLAudioDevicesInfo.calibrationRefusal = ""
        QMLAudioDevicesInfo.calibrationClipping = false
        QMLAudioDevicesInfo.calibrationClipped = false
        QMLAudioDevicesInfo.newSensitivity = 0
    }

    function init() {
        resetFacades()
        resetDevice()
        AppSettings.adultModeEnabled = true
        AppSettings.recordModeEnabled = true
        AppSettings.adultMaxdBC = 118
        AppSettings.adultMaxdBA = 102
        AppSettings.childMaxdBC = 104
        AppSettings.childMaxdBA = 94
        deviceChangedSpy.clear()
    }

    function cleanup() {
        page = null
        closeWindow()
        resetFacades()
        resetDevice()
    }

    function openPage() {
        openWindow()
        showPage(1)
        page = find("settingsPage")
        return page
    }

    // A picture of the window for people to look at, in the build folder (tests/qml/screenshots).
    function saveWindow(p_name) {
        var path = TestSupport.reviewFolder() + "/settings_" + p_name + ".png"
        verify(TestSupport.saveWindowImage(path), path)
    }

    function control(p_name) {
        return findIn(page, p_name)
    }

    function showTab(p_name) {
        mouseClick(control(p_name))
        tryCompare(control("calibrationTabBar"), "currentIndex", p_name === "automaticTab" ? 0 : 1)
    }

    function test_microphone() {
        openPage()
        compare(page.name, "Settings")
        compare(control("deviceNameLabel").text, "Test microphone")
        verify(control("deviceDetails").visible)
        compare(control("sampleRateLabel").text, "48000")
        compare(control("sampleSizeLabel").text, "16")
        compare(control("sensitivityLabel").text, "-18.000 dBFS")
        compare(control("rangeLabel").text, "13.9 -> 112.0")
        device.sensitivity = -20
        compare(control("sensitivityLabel").text, "-20.000 dBFS")
        compare(control("rangeLabel").text, "15.9 -> 114.0")
        device.supportedSampleRates = []
        device.supportedSampleSizes = []
        compare(control("sampleRateLabel").text, "0")
        compare(control("sampleSizeLabel").text, "0")
    }

    function test_noMicrophone() {
        device.name = ""
        device.id = ""
        openPage()
        compare(control("deviceNameLabel").text, "Pas de micro trouvé")
        verify(!control("deviceDetails").visible)
        // The chosen microphone not plugged in since the start: named, as the program waits for it.
        QMLAudioDevicesInfo.absentMicrophone = "usbmic"
        compare(control("deviceNameLabel").text, "Microphone absent : usbmic")
        // Waited for too while the audio server does not answer, but not said to be absent.
        QMLAudioDevicesInfo.serverUnanswered = true
        compare(control("deviceNameLabel").text, "Serveur audio sans réponse")
        QMLAudioDevicesInfo.serverUnanswered = false
        QMLAudioDevicesInfo.absentMicrophone = ""
    }

    function test_searchMicrophone() {
        openPage()
        var search = control("searchMicrophoneButton")
        compare(search.ToolTip.text, "Rechercher le microphone")
        verify(search.enabled)
        QMLAudio.audioMeasuring = true
        verify(!search.enabled, "not while measuring")
        QMLAudio.audioMeasuring = false
        QMLAudioDevicesInfo.calibrationStarted = true
        verify(!search.enabled, "not while calibrating")
        QMLAudioDevicesInfo.calibrationStarted = false
        QMLAudio.concertArmed = true
        verify(!search.enabled, "not while a concert waits for its start")
        QMLAudio.concertArmed = false
        // While the audio server is asked, the page says so and the search waits.
        QMLAudioDevicesInfo.listingDevices = true
        verify(!search.enabled, "not while a search is under way")
        compare(control("deviceNameLabel").text, "Recherche des micros (en attente du serveur audio)…")
        saveWindow("searching")
        QMLAudioDevicesInfo.listingDevices = false
        compare(control("deviceNameLabel").text, "Test microphone")
        verify(search.enabled)
        mouseClick(search)
        compare(deviceChangedSpy.count, 1)
    }

    // Each limit box takes its stored limit as a whole number clamped into its range, and stores
    // what it shows.
    function test_limitClampedAtCreation_data() {
        return [
            { tag: "adult dBA above the range", key: "General/Adult/MaxdBA", setting: "adultMaxdBA",
              stored: 105, shown: 102 },
            { tag: "adult dBC with a fraction", key: "General/Adult/MaxdBC", setting: "adultMaxdBC",
              stored: 110.9, shown: 110 },
            { tag: "child dBA above by a fraction", key: "General/Child/MaxdBA", setting: "childMaxdBA",
              stored: 94.7, shown: 94 },
            { tag: "child dBC below zero", key: "General/Child/MaxdBC", setting: "childMaxdBC",
              stored: -5, shown: 0 },
            { tag: "inside the range", key: "General/Adult/MaxdBA", setting: "adultMaxdBA",
              stored: 98, shown: 98 }
        ]
    }

    function test_limitClampedAtCreation(data) {
        TestSupport.setStoredValue(data.key, data.stored)
        compare(AppSettings[data.setting], data.stored)
        openPage()
        compare(control(data.setting + "SpinBox").value, data.shown)
        compare(AppSettings[data.setting], data.shown)
        compare(control(data.setting + "Boundary").text, String(data.shown - 3))
    }

    function test_limitBoxes() {
        openPage()
        var box = control("adultMaxdBCSpinBox")
        compare(box.from, 0)
        compare(box.to, 118)
        verify(box.visible)
        compare(control("adultMaxdBCBoundary").text, "115")
        box.value = 110
        compare(AppSettings.adultMaxdBC, 110)
        compare(control("adultMaxdBCBoundary").text, "107")
        // No limit above the default can be entered.
        box.value = 118
        mouseClick(box, box.width - 5, box.height / 2)
        compare(box.value, 118)
        compare(AppSettings.adultMaxdBC, 118)
        box.value = 117
        mouseClick(box, box.width - 5, box.height / 2)
        compare(AppSettings.adultMaxdBC, 118)

        QMLAudio.audioMeasuring = true
        verify(!box.enabled, "limits cannot change while measuring")
        QMLAudio.audioMeasuring = false
        verify(box.enabled)
    }

    // A limit typed into its box: a whole number of the range is stored when the box is left by
    // Return or by a click on another page; anything else keeps the limit in force, and the box
    // shows it again. No keystroke is dropped on the way, which would turn "-5" into 5 or "1,5"
    // into 15.
    function test_limitTyped_data() {
        return [
            { tag: "emptied, Return", keys: "", leave: "return", stored: 102 },
            { tag: "emptied, another page", keys: "", leave: "page", stored: 102 },
            { tag: "negative, Return", keys: "-5", leave: "return", stored: 102 },
            { tag: "negative, another page", keys: "-5", leave: "page", stored: 102 },
            { tag: "decimal comma, Return", keys: "1,5", leave: "return", stored: 102, picture: "limit_comma" },
            { tag: "decimal point, another page", keys: "1.5", leave: "page", stored: 102 },
            { tag: "above the range", before: 95, keys: "130", leave: "return", stored: 95 },
            { tag: "a sign alone", keys: "-", leave: "return", stored: 102 },
            { tag: "in the range, Return", keys: "98", leave: "return", stored: 98 },
            { tag: "in the range, another page", keys: "97", leave: "page", stored: 97 },
            { tag: "the range's top", keys: "102", leave: "return", stored: 102 },
            { tag: "whole number with a zero decimal", keys: "99,0", leave: "return", stored: 99 }
        ]
    }

    function test_limitTyped(data) {
        if (data.before !== undefined)
            AppSettings.adultMaxdBA = data.before
        openPage()
        var box = control("adultMaxdBASpinBox")
        var field = box.contentItem
        mouseClick(field)
        verify(field.activeFocus)
        keyClick(Qt.Key_A, Qt.ControlModifier)
        keyClick(Qt.Key_Backspace)
        compare(field.text, "")
        typeText(data.keys)
        compare(field.text, data.keys, "every key typed is shown")
        if (data.picture)
            saveWindow(data.picture + "_typed")
        if (data.leave === "return") {
            keyClick(Qt.Key_Return)
        } else {
            mouseClick(find("pageButton3"))
            tryCompare(window, "currentIndex", 3)
            tryVerify(function() { return !field.activeFocus }, 5000, "the box left")
        }
        compare(AppSettings.adultMaxdBA, data.stored)
        compare(box.value, data.stored)
        compare(field.text, String(data.stored), "the box shows the limit in force")
        compare(control("adultMaxdBABoundary").text, String(data.stored - 3))
        if (data.picture)
            saveWindow(data.picture + "_kept")

        // The arrows still work from there, and the box follows them.
        if (data.leave === "page")
            showPage(1)
        mouseClick(box.down.indicator)
        compare(AppSettings.adultMaxdBA, data.stored - 1)
        compare(field.text, String(data.stored - 1))
    }

    // A stored limit that is no number reads as its default: the box shows it and stores it, never 0.
    function test_limitStoredAsText() {
        TestSupport.setStoredValue("General/Adult/MaxdBA", "abc")
        compare(AppSettings.adultMaxdBA, 102)
        openPage()
        compare(control("adultMaxdBASpinBox").value, 102)
        compare(AppSettings.adultMaxdBA, 102)
        compare(control("adultMaxdBABoundary").text, "99")
    }

    function test_adultAndChildModes() {
        openPage()
        var adult = control("adultModeButton")
        var child = control("childModeButton")
        verify(adult.checked)
        compare(adult.text, "Mode adulte activé")
        compare(child.text, "Mode enfant")
        verify(control("adultMaxdBARow").visible)
        verify(!control("childMaxdBARow").visible)

        mouseClick(child)
        verify(child.checked)
        verify(!adult.checked)
        compare(AppSettings.adultModeEnabled, false)
        compare(child.text, "Mode enfant activé")
        verify(String(child.icon.source).indexOf("measure_child_on.svg") >= 0)
        verify(String(adult.icon.source).indexOf("measure_adult_off.svg") >= 0)
        verify(control("childMaxdBCRow").visible)
        verify(!control("adultMaxdBCRow").visible)
        compare(control("childMaxdBCSpinBox").to, 104)
        compare(control("childMaxdBASpinBox").to, 94)

        // While recording only the chosen pair stays usable.
        QMLAudio.audioRecording = true
        verify(child.enabled)
        verify(!adult.enabled)
        QMLAudio.audioRecording = false
        mouseClick(adult)
        compare(AppSettings.adultModeEnabled, true)
    }

    // The settings file edited while the page is shown: the store announces what changed (as it
    // does once it has read the file again), and the page shows it: the limit in its box, the
    // adult or child pair, the concert or automatic recording.
    function test_settingsEditedInTheFile() {
        openPage()
        TestSupport.setStoredValue("General/Adult/MaxdBA", 95)
        AppSettings.adultMaxdBAChanged(95)
        compare(control("adultMaxdBASpinBox").value, 95)
        compare(control("adultMaxdBABoundary").text, "92")
        compare(AppSettings.adultMaxdBA, 95)
        TestSupport.setStoredValue("ConcertMode/Enabled", false)
        AppSettings.recordModeEnabledChanged()
        verify(control("automaticModeButton").checked)
        verify(!control("concertModeButton").checked)
        TestSupport.setStoredValue("General/AdultModeEnabled", false)
        AppSettings.adultModeEnabledChanged(false)
        verify(control("childModeButton").checked)
        verify(!control("adultModeButton").checked)
        verify(control("childMaxdBARow").visible)
        saveWindow("edited_in_the_file")
        // The user's choice on the page still works afterwards.
        mouseClick(control("adultModeButton"))
        compare(AppSettings.adultModeEnabled, true)
        verify(control("adultModeButton").checked)
        verify(!control("childModeButton").checked)
        compare(control("adultMaxdBASpinBox").value, 95)
    }

    function test_childModeAtCreation() {
        AppSettings.adultModeEnabled = false
        openPage()
        verify(control("childModeButton").checked)
        verify(!control("adultModeButton").checked)
        compare(AppSettings.adultModeEnabled, false)
    }

    function test_recordModes() {
        openPage()
        var concert = control("concertModeButton")
        var automatic = control("automaticModeButton")
        verify(concert.checked)
        compare(concert.text, "Mode concert activé")
        compare(automatic.text, "Mode automatique")
        mouseClick(automatic)
        compare(AppSettings.recordModeEnabled, false)
        compare(automatic.text, "Mode automatique activé")
        QMLAudio.audioRecording = true
        verify(automatic.enabled)
        verify(!concert.enabled)
        QMLAudio.audioRecording = false
        mouseClick(concert)
        compare(AppSettings.recordModeEnabled, true)
    }

    function test_checkBoxes_data() {
        return [
            { tag: "original values", name: "displayOrigLALCeqCheckBox", setting: "displayOrigLALCeq",
              text: "Afficher les LA/LCeq non corrigés" },
            { tag: "inverted display", name: "invertDBValuesCheckBox", setting: "invertDBValues",
              text: "Inverser valeurs LA/LCeq" },
            { tag: "start with the system", name: "runAtStartupCheckBox", setting: "runAtStartup",
              text: "Lancer au démarrage du système d'exploitation" },
            { tag: "audience display", name: "displayMeasurementWidgetCheckBox",
              setting: "displayMeasurementWidget", text: "Afficher le widget public" }
        ]
    }

    function test_checkBoxes(data) {
        var before = AppSettings[data.setting]
        openPage()
        var box = control(data.name)
        compare(box.text, data.text)
        compare(box.checked, before)
        verify(box.visible, "shown on a local screen")
        mouseClick(box)
        compare(AppSettings[data.setting], !before)
        mouseClick(box)
        compare(AppSettings[data.setting], before)
    }

    function test_calibrationHeader() {
        openPage()
        compare(control("calibrationHeader").title, "Calibration ( 05/03/2025 18:04:09 )")
        device.calibrationDateTime = new Date(NaN)
        compare(control("calibrationHeader").title, "Calibration (  )")
    }

    // The tab shown follows the device's calibration whenever it changes; the user may switch.
    function test_calibrationTabs_data() {
        return [
            { tag: "94 dB calibration", calibrated: true, response: false, tab: 1, automatic: false, manual: true },
            { tag: "maker's file", calibrated: true, response: true, tab: 0, automatic: true, manual: false },
            { tag: "not calibrated", calibrated: false, response: false, tab: 0, automatic: false, manual: false }
        ]
    }

    function test_calibrationTabs(data) {
        device.calibrated = data.calibrated
        device.hasFrequencyResponse = data.response
        openPage()
        var tabs = control("calibrationTabBar")
        compare(tabs.currentIndex, data.tab)
        compare(control("automaticCheckBox").checked, data.automatic)
        compare(control("manualCheckBox").checked, data.manual)
        compare(control("automaticTab").text, "Automatique")
        compare(control("manualTab").text, "Manuelle")
        showTab(data.tab === 0 ? "manualTab" : "automaticTab")
        // A change of the device's calibration applies the rule again.
        device.calibrated = true
        device.hasFrequencyResponse = !data.response
        compare(tabs.currentIndex, data.response ? 1 : 0)
    }

    // The calibration is locked while anything measures, a record mode waits or a correction is
    // between its room step and its validation: "Calibrer" pressed in the middle of a room step
    // moved the sensitivity, and the room chart with it. A running calibration can still be stopped.
    // The input clips during the 94 dB calibration: a red band says so, then that the calibration
    // cannot be applied once the clipping stopped; Calibrate stays disabled until a new start.
    function test_clippedCalibration() {
        openPage()
        showTab("manualTab")
        var toggle = control("calibrationButtonId")
        var apply = control("applyCalibrationButton")
        var notice = control("calibrationClippingNotice")
        mouseClick(toggle)
        verify(QMLAudioDevicesInfo.calibrationStarted)
        QMLAudioDevicesInfo.newSensitivity = -32.5
        QMLAudioDevicesInfo.calibrationResultAvailable = true
        verify(apply.enabled)
        verify(!notice.visible)

        QMLAudioDevicesInfo.calibrationClipping = true
        QMLAudioDevicesInfo.calibrationClipped = true
        tryVerify(function() { return notice.visible })
        verify(!apply.enabled)
        compare(findChild(notice, "clippingNoticeText").text,
                "Saturation du micro : L'entrée atteint la pleine échelle, les niveaux sont donc sous-estimés. "
                + "Baissez le gain d'entrée.")
        QMLAudioDevicesInfo.calibrationClipping = false
        compare(findChild(notice, "clippingNoticeText").text,
                "Saturation du micro : L'entrée a saturé pendant cette calibration, qui ne peut pas être "
                + "appliquée. Baissez le gain d'entrée, puis relancez la calibration.")
        verify(notice.visible)
        verify(!apply.enabled)
        waitForRendering(page)
        TestSupport.saveScreenImage(TestSupport.reviewFolder() + "/settings-calibration-clipped.png")

        QMLAudioDevicesInfo.calibrationClipped = false
        tryVerify(function() { return !notice.visible })
        verify(apply.enabled)
    }

    function test_calibrationLocked_data() {
        var S = RecordState
        var M = RecordMode
        return [
            { tag: "rehearsals", mode: M.Rehearsals, state: S.Measurement, measuring: true },
            { tag: "concert waiting for its window", mode: M.Concert, state: S.ReadyForMeasurement,
              measuring: false },
            { tag: "room step", mode: M.Undefined, state: S.RoomCalibration, measuring: true },
            { tag: "room step paused", mode: M.Undefined, state: S.RoomCalibrationPaused, measuring: false },
            { tag: "between the steps", mode: M.Undefined, state: S.RoomCalibrationValidated,
              measuring: false },
            { tag: "console step", mode: M.Undefined, state: S.ConsoleCalibration, measuring: true },
            { tag: "console step done", mode: M.Undefined, state: S.ConsoleCalibrationDone, measuring: false }
        ]
    }

    function test_calibrationLocked(data) {
        openPage()
        showTab("manualTab")
        var toggle = control("calibrationButtonId")
        var apply = control("applyCalibrationButton")
        // A calibration runs with a measure of the calibrator when the step or mode begins.
        mouseClick(toggle)
        verify(QMLAudioDevicesInfo.calibrationStarted)
        QMLAudioDevicesInfo.newSensitivity = -20.96
        QMLAudioDevicesInfo.calibrationResultAvailable = true
        verify(apply.enabled)
        // The layout places the rows it now shows at the next frame.
        tryVerify(function() { return apply.y >= toggle.y + toggle.height })

        QMLAudio.recordMode = data.mode
        QMLAudio.recordState = data.state
        QMLAudio.audioMeasuring = data.measuring
        verify(!control("calibrationTabBar").enabled, "tabs")
        verify(!control("automaticCalibration").enabled, "the maker's file")
        verify(!apply.enabled, "Calibrate")
        mouseClick(apply)
        compare(device.sensitivity, -18, "the sensitivity in force stays")
        verify(toggle.enabled, "a running calibration can be stopped")
        mouseClick(toggle)
        verify(!QMLAudioDevicesInfo.calibrationStarted)
        compare(toggle.text, "Démarrer")
        verify(!toggle.enabled, "no new calibration")

        QMLAudio.recordMode = RecordMode.Undefined
        QMLAudio.recordState = RecordState.ReadyForMeasurement
        QMLAudio.audioMeasuring = false
        verify(control("calibrationTabBar").enabled)
        verify(control("automaticCalibration").enabled)
        verify(toggle.enabled)
    }

    function test_serialNumberField() {
        device.serialNumber = "7001234"
        openPage()
        showTab("automaticTab")
        var field = control("serialValue")
        var calibrate = control("loadCalibrationButton")
        compare(field.text, "7001234")
        verify(calibrate.enabled)
        compare(calibrate.ToolTip.text, "Charger la calibration")
        field.text = ""
        verify(!calibrate.enabled, "nothing to look for")

        mouseClick(field)
        verify(field.activeFocus)
        typeText("12a.3.4b5")
        compare(field.text, "12.345", "letters and a second point refused")
        typeText("678")
        compare(field.text, "12.3456", "at most 7 characters")
        keyClick(Qt.Key_Return)
        verify(!field.activeFocus)

        field.text = ""
        mouseClick(field)
        typeText("700")
        compare(field.text, "700", "digits without a point are an unfinished entry")
        verify(calibrate.enabled)
        keyClick(Qt.Key_Escape)
        verify(!field.activeFocus)
    }

    function calibrationFilePath(p_text) {
        var path = TestSupport.newFolder() + "/Mic 100%/7001234.txt"
        verify(TestSupport.writeFile(path, p_text))
        return path
    }

    function calibrationFile(p_text) {
        return "file://" + encodeURI(calibrationFilePath(p_text))
    }

    // Waits for the file dialog on the screen and returns what it shows (TestSupport.shownFileDialog).
    function shownFileDialog() {
        var shown = {}
        tryVerify(function() {
            shown = TestSupport.shownFileDialog()
            return shown.title !== undefined
        }, 5000, "a file dialog on the screen")
        return shown
    }

    function waitForNoFileDialog() {
        tryVerify(function() { return TestSupport.shownFileDialog().title === undefined }, 5000,
                  "the file dialog closed")
    }

    // The dialog the user meets: no side bar, one existing file, the serial number in its title, and
    // the user's home folder (not the program's working folder) at every opening, also after the user
    // went elsewhere. The file chosen in it is the one the device reads (the only one with this
    // sensitivity).
    function test_calibrationFileLoaded() {
        // Where a user keeps it: a folder of the home folder, named as the dialog's list shows it.
        var folder = "Mic 100%"
        verify(TestSupport.writeFile(TestSupport.homeFolder() + "/" + folder + "/7001234.txt",
                                     "\"Sens Factor =-1.23dB, SERNO: 7001234\"\n1000\t0\n"))
        device.calibrated = false
        openPage()
        showTab("automaticTab")
        var field = control("serialValue")
        var calibrate = control("loadCalibrationButton")
        field.text = "7001234"
        mouseClick(calibrate)
        var shown = shownFileDialog()
        compare(shown.title, "Please select 7001234.txt file : ")
        compare(shown.sideBarVisible, false, "no side bar")
        compare(shown.fileMode, "ExistingFile")
        compare(shown.folder, TestSupport.homeFolder())
        verify(TestSupport.homeFolder() !== TestSupport.workingFolder())
        verify(shown.aboveWindow, "held above the window")
        verify(TestSupport.saveFileDialogImage(TestSupport.reviewFolder() + "/settings_calibration_file_dialog.png"))
        tryVerify(function() { return TestSupport.shownFileDialog().exposed }, 5000, "the dialog drawn")
        verify(TestSupport.saveScreenImage(TestSupport.reviewFolder() + "/settings_calibration_file_dialog_screen.png"))

        verify(TestSupport.chooseInFileDialog("/usr/share"))
        tryVerify(function() { return TestSupport.shownFileDialog().folder === "/usr/share" }, 5000,
                  "the user went to another folder")
        verify(TestSupport.cancelFileDialog())
        waitForNoFileDialog()
        // Cancelling put the device's serial number (none) back in the field.
        tryCompare(field, "text", "")
        field.text = "7001234"
        mouseClick(calibrate)
        compare(shownFileDialog().folder, TestSupport.homeFolder())

        // A path typed from the folder shown.
        verify(TestSupport.chooseInFileDialog(folder + "/7001234.txt"))
        waitForNoFileDialog()
        tryCompare(calibrate.ToolTip, "text", "Fichier de calibration chargé !")
        tryCompare(calibrate.ToolTip, "visible", true)
        compare(device.serialNumber, "7001234")
        compare(device.sensitivity, -1.23)
        compare(control("sensitivityLabel").text, "-1.230 dBFS")
        verify(control("automaticCheckBox").checked)
        compare(control("calibrationTabBar").currentIndex, 0)
        tryCompare(calibrate.ToolTip, "text", "Charger la calibration", 5000)
    }

    // A text without a sensitivity loads nothing: the failure text, the serial number not stored.
    function test_calibrationFileWithoutSensitivity() {
        device.serialNumber = "7000001"
        openPage()
        showTab("automaticTab")
        var field = control("serialValue")
        var calibrate = control("loadCalibrationButton")
        field.text = "7001234"
        control("microphonePanel").calibrationFileChosen(
                    calibrationFile("\"Sens Factor = dB, SERNO: 7001234\"\n1000\t0\n"))
        compare(calibrate.ToolTip.text, "Échec lors du chargement du fichier")
        compare(device.serialNumber, "7000001")
        compare(field.text, "7000001", "the device's serial number back in the field")
        compare(device.sensitivity, -18)
    }

    function test_calibrationFileDialogCancelled() {
        device.serialNumber = "7000001"
        openPage()
        showTab("automaticTab")
        var field = control("serialValue")
        var calibrate = control("loadCalibrationButton")
        field.text = "7001234"
        mouseClick(calibrate)
        verify(calibrate.checked)
        compare(shownFileDialog().title, "Please select 7001234.txt file : ")
        verify(TestSupport.cancelFileDialog())
        waitForNoFileDialog()
        tryCompare(field, "text", "7000001")
        verify(!calibrate.checked)
        compare(device.serialNumber, "7000001")
        compare(device.sensitivity, -18, "nothing read")
        verify(!device.hasFrequencyResponse)
    }

    // The 94 dB calibration: the button follows the facade; Calibrate waits for a measure.
    function test_manualCalibration() {
        openPage()
        showTab("manualTab")
        var toggle = control("calibrationButtonId")
        var apply = control("applyCalibrationButton")
        compare(toggle.text, "Démarrer")
        verify(!apply.visible)
        verify(!control("dbFSLabel").visible)

        mouseClick(toggle)
        verify(QMLAudioDevicesInfo.calibrationStarted)
        compare(toggle.text, "Arrêter")
        verify(apply.visible)
        verify(!apply.enabled, "no measure of the calibrator yet")
        // The layout places the rows it now shows at the next frame.
        tryVerify(function() { return apply.y >= toggle.y + toggle.height })
        verify(control("dbFSLabel").visible)

        QMLAudioDevicesInfo.dbFS = -9.031
        QMLAudioDevicesInfo.leq = 93.96
        QMLAudioDevicesInfo.lAeq = 93.94
        QMLAudioDevicesInfo.newSensitivity = -20.4567
        QMLAudioDevicesInfo.calibrationResultAvailable = true
        compare(control("dbFSLabel").text, "-9.0 dBFS")
        compare(control("leqLabel").text, "94.0 dB SPL")
        compare(control("lAeqLabel").text, "93.9 dBA SPL")
        compare(control("newSensitivityLabel").text, "-20.457")
        verify(apply.enabled)
        mouseClick(apply)
        compare(device.sensitivity, -20.4567)
        compare(control("sensitivityLabel").text, "-20.457 dBFS")
        compare(control("calibrationTabBar").currentIndex, 1)

        mouseClick(toggle)
        verify(!QMLAudioDevicesInfo.calibrationStarted)
        compare(toggle.text, "Démarrer")
        verify(!control("dbFSLabel").visible)
        verify(!apply.visible)
    }

    // A measure that is no calibrator's (unsteady, clipped, out of range, nothing received):
    // Calibrate stays disabled and the page says why, under it, until the reading can be applied.
    function test_calibrationRefusalShown() {
        openPage()
        showTab("manualTab")
        var toggle = control("calibrationButtonId")
        var apply = control("applyCalibrationButton")
        var refusal = control("calibrationRefusalLabel")
        verify(!refusal.visible)
        mouseClick(toggle)
        QMLAudioDevicesInfo.dbFS = -13.02
        QMLAudioDevicesInfo.leq = 90.0
        QMLAudioDevicesInfo.lAeq = 90.0
        QMLAudioDevicesInfo.newSensitivity = -10.04
        QMLAudioDevicesInfo.calibrationResultAvailable = true
        QMLAudioDevicesInfo.calibrationApplicable = false
        var text = "Niveau instable : Les 3 dernières secondes diffèrent de 4.0 dB (au plus 0.5 dB). "
                 + "Maintenez le calibreur allumé sur le micro."
        QMLAudioDevicesInfo.calibrationRefusal = text
        verify(!apply.enabled)
        verify(refusal.visible)
        compare(refusal.text, text)
        tryVerify(function() { return refusal.y >= apply.y + apply.height })
        saveWindow("94dB_calibration_refused")
        mouseClick(apply)
        compare(device.sensitivity, -18, "the sensitivity in force stays")

        QMLAudioDevicesInfo.calibrationApplicable = true
        QMLAudioDevicesInfo.calibrationRefusal = ""
        verify(apply.enabled)
        verify(!refusal.visible)
        mouseClick(toggle)
        verify(!refusal.visible)
    }

    // The button shows the facade's state after every sequence of real clicks and double clicks:
    // it never toggles itself (a checked button turns checkable, and a click then toggled it).
    function test_calibrationButtonFollowsTheFacade_data() {
        return [
            { tag: "click", actions: ["click"] },
            { tag: "double click", actions: ["double"] },
            { tag: "two clicks", actions: ["click", "click"] },
            { tag: "double click, then click", actions: ["double", "click"] },
            { tag: "click, then double click", actions: ["click", "double"] },
            { tag: "two double clicks", actions: ["double", "double"] },
            { tag: "three clicks", actions: ["click", "click", "click"] }
        ]
    }

    function test_calibrationButtonFollowsTheFacade(data) {
        openPage()
        showTab("manualTab")
        var toggle = control("calibrationButtonId")
        for (var i = 0; i < data.actions.length; ++i) {
            if (data.actions[i] === "double")
                mouseDoubleClickSequence(toggle)
            else
                mouseClick(toggle)
            var running = QMLAudioDevicesInfo.calibrationStarted
            var step = data.actions.slice(0, i + 1).join(", ")
            compare(toggle.text, running ? "Arrêter" : "Démarrer", step)
            compare(control("applyCalibrationButton").visible, running, step)
            compare(control("newSensitivityLabel").visible, running, step)
            verify(!toggle.checked && !toggle.checkable, step)
        }
    }

    // A start that fails says why and leaves the button on Start, also after a calibration that
    // ran (the button had become checkable and read "Arrêter" while nothing ran); the next click
    // tries to start again.
    function test_failedStartAfterASuccessfulOne() {
        openPage()
        showTab("manualTab")
        var toggle = control("calibrationButtonId")
        mouseClick(toggle)
        verify(QMLAudioDevicesInfo.calibrationStarted)
        compare(toggle.text, "Arrêter")
        mouseClick(toggle)
        verify(!QMLAudioDevicesInfo.calibrationStarted)

        // The microphone is unplugged.
        device.id = ""
        mouseClick(toggle)
        compare(takeMessage(), "Calibration non démarrée : Aucun micro trouvé. Branchez le micro et lancez une "
                + "nouvelle recherche.")
        verify(!QMLAudioDevicesInfo.calibrationStarted)
        compare(toggle.text, "Démarrer")
        verify(!control("newSensitivityLabel").visible)
        verify(!control("applyCalibrationButton").visible)

        device.id = "test-microphone"
        mouseClick(toggle)
        verify(QMLAudioDevicesInfo.calibrationStarted)
        compare(toggle.text, "Arrêter")
        // Stopped elsewhere (a new device list): the button follows.
        QMLAudioDevicesInfo.refreshDeviceList()
        compare(toggle.text, "Démarrer")
    }

    function test_texts() {
        openPage()
        var texts = ["Microphone", "Seuils de déclenchement", "Enregistrement", "Mesures LCeq / LAeq", "Général"]
        for (var i = 0; i < texts.length; ++i) {
            var found = false
            var stack = [page]
            while (stack.length > 0 && !found) {
                var item = stack.pop()
                if (item.title === texts[i])
                    found = true
                for (var c = 0; c < item.children.length; ++c)
                    stack.push(item.children[c])
            }
            verify(found, texts[i])
        }
    }
    // Showing and hiding the calibrator's rows changes the sections' heights while the page's grid
    // places them: the grid must not be resized in the middle of it (it would place every section
    // of the lower rows twice and say so), and the page still scrolls to show everything.
    function test_calibrationRowsPlacedOnce_data() {
        return [
            { tag: "maximised window", visibility: Window.Maximized },
            { tag: "short window", visibility: Window.Windowed }
        ]
    }

    function test_calibrationRowsPlacedOnce(data) {
        openPage()
        window.visibility = data.visibility
        showTab("manualTab")
        var flickable = control("settingsFlickable")
        var grid = control("settingsGrid")
        TestSupport.recordWarnings()
        mouseClick(control("calibrationButtonId"))
        verify(QMLAudioDevicesInfo.calibrationStarted)
        QMLAudioDevicesInfo.newSensitivity = -20.4567
        QMLAudioDevicesInfo.calibrationResultAvailable = true
        var apply = control("applyCalibrationButton")
        var toggle = control("calibrationButtonId")
        tryVerify(function() { return apply.enabled && apply.y >= toggle.y + toggle.height })
        mouseClick(apply)
        compare(device.sensitivity, -20.4567)
        // Everything the page shows now fits in what it scrolls over.
        tryVerify(function() { return flickable.contentHeight >= grid.minimumHeight + 2 * grid.x },
                  5000, "scrolls over the whole grid")
        mouseClick(toggle)
        verify(!QMLAudioDevicesInfo.calibrationStarted)
        waitForItemPolished(grid)
        tryVerify(function() { return flickable.contentHeight >= grid.minimumHeight + 2 * grid.x })
        var placedTwice = TestSupport.takeWarnings().filter(function(p_text) {
            return p_text.indexOf("already taken") >= 0
        })
        compare(placedTwice, [])
    }
}
