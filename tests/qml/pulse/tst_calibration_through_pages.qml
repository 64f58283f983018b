import QtQuick 2.15
import QtQuick.Controls 2.15
import QtTest 1.15
import EngineAPI 1.0
import ".."

// The whole procedure through the pages, with the program's facades on the test daemon and a
// calibrator-like 1 kHz tone played into its microphone testmic: the maker's calibration file and
// the 94 dB calibration on the Settings page, then the room and console steps on the Correction
// page at their own lengths (about 35 s each), with faint tones in every other octave band beneath
// the tone, and a room step in silence that the validation refuses. Screenshots of both pages in
// the middle of a calibration are left in the build folder for people to look at.
MainWindowTestCase {
    name: "CalibrationThroughPages"

    readonly property string venue: "Le Petit Bal"
    readonly property string room: "Grande salle"
    property var page: null
    property var device: null

    SignalSpy {
        id: resultSpy
        target: QMLAudioDevicesInfo
        signalName: "correctionResultsChanged"
    }

    SignalSpy {
        id: facadeErrors
        target: QMLAudio
        signalName: "error"
    }

    function initTestCase() {
        if (!PulseSupport.daemonReachable()) {
            var message = "no PulseAudio daemon with the source testmic is reachable; ./scripts/test.sh starts one"
            if (PulseSupport.daemonRequired())
                fail(message)
            skip(message)
        }
        verify(PulseSupport.resetVolumes())
        removeAllRooms()
        AppSettings.establishment = venue
        AppSettings.addRoom(room)
        AppSettings.roomIndex = 0
        AppSettings.inputDeviceSampleRate = 48000
        AppSettings.inputDeviceSampleSize = 16
        // A calibrator's tone: 1 kHz at half of full scale (-9.03 dBFS), for the whole test.
        verify(PulseSupport.startTone(1000, 0.5, 240))
    }

    function cleanupTestCase() {
        if (QMLAudioDevicesInfo.calibrationStarted)
            QMLAudioDevicesInfo.stopCalibration()
        PulseSupport.stopTone()
        closeWindow()
    }

    function control(p_name) {
        return findIn(page, p_name)
    }

    function showTab(p_name) {
        var index = p_name === "automaticTab" ? 0 : 1
        var bar = control("calibrationTabBar")
        // Right after the file dialog closes, a busy machine may still hold the window blocked by
        // it: a click then reaches nothing, and the tab is clicked again.
        for (var attempt = 0; attempt < 5 && bar.currentIndex !== index; ++attempt) {
            mouseClick(control(p_name))
            for (var i = 0; i < 20 && bar.currentIndex !== index; ++i)
                wait(100)
        }
        compare(bar.currentIndex, index)
    }

    function saveReview(p_name) {
        mouseMove(window.contentItem, window.width - 5, window.height - 5)
        wait(200)
        var path = TestSupport.reviewFolder() + "/" + p_name + ".png"
        verify(TestSupport.saveWindowImage(path), path)
    }

    function waitForResults(p_count) {
        var target = resultSpy.count + p_count
        tryVerify(function() { return resultSpy.count >= target }, 30000, p_count + " calibration results")
    }

    function cellValue(p_row, p_column) {
        return Number(findIn(control("correctionTableView"), "cell_" + p_row + "_" + p_column).text)
    }

    function calibrationFileUrl(p_text) {
        var path = TestSupport.newFolder() + "/7001234.txt"
        verify(TestSupport.writeFile(path, p_text))
        return "file://" + encodeURI(path)
    }

    function test_1_settingsPage() {
        openWindow()
        showPage(1)
        page = find("settingsPage")
        device = QMLAudioDevicesInfo.currentDevice
        compare(device.name, "testmic")
        compare(control("deviceNameLabel").text, "testmic")
        verify(control("deviceDetails").visible)

        // The maker's file through the real device: a text without sensitivity loads nothing.
        showTab("automaticTab")
        var panel = control("microphonePanel")
        var fileButton = control("loadCalibrationButton")
        control("serialValue").text = "7001234"
        panel.calibrationFileChosen(calibrationFileUrl("\"Sens Factor = dB, SERNO: 7001234\"\n1000\t0\n"))
        compare(fileButton.ToolTip.text, "Échec lors du chargement du fichier")
        compare(device.serialNumber, "")
        compare(control("serialValue").text, "")
        verify(!device.calibrated)

        // The file chosen in the dialog, as the user does: the path typed from the home folder the
        // dialog opens in, then Open.
        verify(TestSupport.writeFile(TestSupport.homeFolder() + "/Mic 100%/7001234.txt",
                                     "\"Sens Factor =-1.23dB, SERNO: 7001234\"\n"
                                     + "20\t-0.5\n1000\t0\n20000\t-2\n"))
        control("serialValue").text = "7001234"
        mouseClick(fileButton)
        tryVerify(function() { return TestSupport.shownFileDialog().folder === TestSupport.homeFolder() },
                  5000, "the file dialog in the home folder")
        verify(!TestSupport.shownFileDialog().sideBarVisible)
        verify(TestSupport.chooseInFileDialog("Mic 100%/7001234.txt"))
        tryCompare(fileButton.ToolTip, "text", "Fichier de calibration chargé !")
        verify(TestSupport.shownFileDialog().title === undefined)
        compare(device.serialNumber, "7001234")
        compare(device.sensitivity, -1.23)
        verify(device.calibrated)
        verify(device.hasFrequencyResponse)
        verify(control("automaticCheckBox").checked)
        compare(control("sensitivityLabel").text, "-1.230 dBFS")

        // The 94 dB calibration: Start, the calibrator's measure, Calibrate.
        showTab("manualTab")
        var toggle = control("calibrationButtonId")
        var apply = control("applyCalibrationButton")
        mouseClick(toggle)
        verify(QMLAudioDevicesInfo.calibrationStarted)
        compare(toggle.text, "Arrêter")
        verify(!apply.enabled, "nothing measured yet")
        tryCompare(QMLAudioDevicesInfo, "calibrationResultAvailable", true, 30000)
        // Three steady seconds of the calibrator's tone before it can be applied; the page says
        // why not until then.
        if (!apply.enabled) {
            verify(control("calibrationRefusalLabel").visible)
            verify(control("calibrationRefusalLabel").text !== "")
        }
        tryCompare(apply, "enabled", true, 30000)
        verify(!control("calibrationRefusalLabel").visible)
        fuzzyCompare(QMLAudioDevicesInfo.dbFS, -9.031, 0.1)
        // The proposal makes the measured level 94 dB with the sensitivity in force.
        fuzzyCompare(QMLAudioDevicesInfo.newSensitivity, device.sensitivity + QMLAudioDevicesInfo.leq - 94, 1e-9)
        compare(control("newSensitivityLabel").text, QMLAudioDevicesInfo.newSensitivity.toFixed(3))
        compare(control("leqLabel").text, QMLAudioDevicesInfo.leq.toFixed(1) + " dB SPL")
        saveReview("settings_page_94dB_calibration")

        var proposed = QMLAudioDevicesInfo.newSensitivity
        mouseClick(apply)
        // A result may have come in during the click: the tone is steady.
        fuzzyCompare(device.sensitivity, proposed, 0.05)
        compare(Number(PulseSupport.storedDeviceValue(device.id, "sensitivity")), device.sensitivity)
        verify(device.calibrated)
        verify(device.isCustomSensitivity)
        verify(!device.hasFrequencyResponse, "the 94 dB calibration drops the maker's response")
        verify(control("manualCheckBox").checked)
        verify(!control("automaticCheckBox").checked)
        compare(control("calibrationTabBar").currentIndex, 1)

        // The same tone now reads 94 dB.
        waitForResults(2)
        fuzzyCompare(QMLAudioDevicesInfo.leq, 94, 0.1)
        mouseClick(toggle)
        verify(!QMLAudioDevicesInfo.calibrationStarted)
        compare(toggle.text, "Démarrer")

        // Calibrator off: silence has no level and proposes no sensitivity, shown as dashes.
        PulseSupport.stopTone()
        mouseClick(toggle)
        verify(QMLAudioDevicesInfo.calibrationStarted)
        tryCompare(QMLAudioDevicesInfo, "calibrationResultAvailable", true, 30000)
        waitForResults(1)
        compare(QMLAudioDevicesInfo.leq, -Infinity)
        compare(control("dbFSLabel").text, "- dBFS")
        compare(control("leqLabel").text, "- dB SPL")
        compare(control("lAeqLabel").text, "- dBA SPL")
        compare(control("newSensitivityLabel").text, "-")
        verify(!apply.enabled)
        compare(control("calibrationRefusalLabel").text,
                "Aucun signal mesuré : Vérifiez que le calibreur est posé sur le micro et allumé.")
        saveReview("settings_page_94dB_calibration_silence")
        mouseClick(toggle)
        verify(!QMLAudioDevicesInfo.calibrationStarted)

        // No calibrator but a room's noise (pink noise at -60 dBFS), steady enough and in a
        // microphone's range: not a 1 kHz tone, Calibrate stays disabled and the page says why.
        var calibrated = device.sensitivity
        verify(PulseSupport.startPinkNoise(0.0045, 60))
        mouseClick(toggle)
        verify(QMLAudioDevicesInfo.calibrationStarted)
        tryVerify(function() { return control("calibrationRefusalLabel").text.indexOf("Son sans calibreur : ") === 0 },
                  30000, "the refusal of a sound that is no calibrator's tone")
        verify(!apply.enabled)
        verify(control("calibrationRefusalLabel").visible)
        verify(/^Son sans calibreur : Seuls \d+ % du son se trouvent dans la bande d'octave de 1 kHz, où le son d'un calibreur en place presque tout \(au moins 95 %\)\. Vérifiez que le calibreur \(94 dB, 1 kHz\) est posé sur le micro et allumé\.$/
               .test(control("calibrationRefusalLabel").text), control("calibrationRefusalLabel").text)
        saveReview("settings_page_94dB_calibration_room_noise")
        mouseClick(toggle)
        verify(!QMLAudioDevicesInfo.calibrationStarted)
        PulseSupport.stopTone()
        compare(device.sensitivity, calibrated)
    }

    // The Start/Stop button of the real device facade shows its state after a double click and
    // after clicks that start and stop it.
    function test_1b_calibrationButton() {
        verify(page !== null && device !== null && device.calibrated, "the Settings page's part ran")
        var toggle = control("calibrationButtonId")
        mouseDoubleClickSequence(toggle)
        var running = QMLAudioDevicesInfo.calibrationStarted
        compare(toggle.text, running ? "Arrêter" : "Démarrer")
        compare(control("applyCalibrationButton").visible, running)
        if (running)
            mouseClick(toggle)
        verify(!QMLAudioDevicesInfo.calibrationStarted)
        mouseClick(toggle)
        verify(QMLAudioDevicesInfo.calibrationStarted)
        waitForResults(1)
        mouseClick(toggle)
        verify(!QMLAudioDevicesInfo.calibrationStarted)
        compare(toggle.text, "Démarrer")
    }

    function test_2_correctionPage() {
        verify(window !== null && device !== null && device.calibrated, "the Settings page's part ran")
        showPage(2)
        page = find("correctionPage")
        compare(QMLAudio.recordState, RecordState.Idle, "no calibration of the room yet")
        var roomButton = control("roomCalibrationButton")
        verify(roomButton.enabled)
        TestSupport.clearFolder(QMLAudio.calDir)
        // Every band must have signal in both steps: the tone over faint tones in the other octave
        // bands, 40 dB below it (they add less than 0.01 dB to its levels).
        verify(PulseSupport.startOctaves(0.005, 0.5, 240))

        // Room step, about 35 s.
        mouseClick(roomButton)
        compare(QMLAudio.recordState, RecordState.RoomCalibration)
        verify(QMLAudio.audioMeasuring)
        verify(!control("correctionTableView").visible)
        tryVerify(function() { return QMLAudio.elapsedTime >= 15000 }, 40000, "room step half way")
        saveReview("correction_page_room_step")
        tryVerify(function() { return QMLAudio.elapsedTime >= 35000 }, 40000, "room step of 35 s")
        verify(QMLAudio.correctionModel.rowCount() >= 30, "one chart point per second")
        // The label follows the facade's notifications, at most half a second behind.
        verify(/^00:00:3[4-9]$/.test(control("roomTimeLabel").text), control("roomTimeLabel").text)
        mouseClick(roomButton)
        compare(QMLAudio.recordState, RecordState.RoomCalibrationDone)
        verify(takeMessage().indexOf("musiccalibration_") >= 0, "the main window tells where the picture is")
        verify(control("correctionTableView").visible)
        fuzzyCompare(cellValue(1, 5), 94, 0.2)
        fuzzyCompare(cellValue(4, 5), 94, 0.2)
        mouseClick(control("roomApplyButton"))
        clickDialogButton(findIn(page, "confirmationDialog"), Dialog.Yes)
        compare(QMLAudio.recordState, RecordState.RoomCalibrationValidated)

        // Console step: the page's own 30-second countdown, ended by the page.
        var countDown = findIn(page, "countDownTimer")
        compare(countDown.interval, 1000)
        mouseClick(control("startMeasureButton"))
        compare(QMLAudio.recordState, RecordState.ConsoleCalibration)
        tryVerify(function() { return countDown.running }, 20000, "countdown started by the first second")
        tryVerify(function() { return countDown.countValue <= 15 }, 30000, "countdown half way")
        saveReview("correction_page_console_countdown")
        tryCompare(QMLAudio, "recordState", RecordState.ConsoleCalibrationDone, 40000)
        compare(control("countDownLabel").text, "00")
        var consoleApply = control("consoleApplyButton")
        verify(consoleApply.enabled)
        mouseClick(consoleApply)
        clickDialogButton(findIn(page, "confirmationDialog"), Dialog.Yes)
        compare(QMLAudio.recordState, RecordState.ReadyForMeasurement)
        compare(control("countDownLabel").text, "30")
        verify(!QMLAudio.audioMeasuring)

        // The same tone in both places: 94 dB at 1 kHz in the room and at the console, no
        // correction; the totals are the tone's level.
        var rows = [1, 2, 4, 5]
        for (var i = 0; i < rows.length; ++i)
            fuzzyCompare(cellValue(rows[i], 5), 94, 0.2)
        fuzzyCompare(cellValue(3, 5), 0, 0.05)
        fuzzyCompare(cellValue(6, 5), 0, 0.05)
        fuzzyCompare(cellValue(1, 10), 94, 0.3)
        fuzzyCompare(cellValue(2, 10), 94, 0.3)
        fuzzyCompare(cellValue(3, 10), 0, 0.05)
        fuzzyCompare(cellValue(5, 11), 94, 0.3)
        compare(findIn(control("correctionTableView"), "cell_1_11").text, "")
        // The heading line now shows the loaded calibration's date instead of live levels.
        verify(control("headingLabel").text.indexOf("dBA |") < 0, control("headingLabel").text)
        saveReview("correction_page_calibration_loaded")

        // The calibration file and the room step's picture, side by side.
        var files = TestSupport.fileNames(QMLAudio.calDir)
        var texts = files.filter(function(f) { return /^musiccalibration_.*\.txt$/.test(f) })
        var pictures = files.filter(function(f) { return /^musiccalibration_[0-9]{14}\.png$/.test(f) })
        compare(texts.length, 1, files.join(", "))
        compare(pictures.length, 1, files.join(", "))
        verify(TestSupport.imageSize(QMLAudio.calDir + "/" + pictures[0]).width > 0)
        var content = TestSupport.readFile(QMLAudio.calDir + "/" + texts[0])
        verify(content.indexOf("Etb:" + venue + "\r\nLoc:" + room + "\r\n") >= 0, content.substring(0, 200))
        var sections = ["ROOM CALIBRATION DATA", "CONSOLE CALIBRATION DATA", "CALIBRATION RESULTS"]
        for (var s = 0; s < sections.length; ++s)
            verify(content.indexOf(sections[s] + "\r\n") >= 0, sections[s])
        compare(facadeErrors.count, 0)
    }

    // A new correction whose validation really fails (the disk is full when the results are
    // written): the user is told, the console step stays finished with its count at 00, and the
    // page offers the room step again or Cancel, which goes back to the calibration in force.
    function test_3_failedValidation() {
        verify(page !== null && QMLAudio.recordState === RecordState.ReadyForMeasurement, "the correction page's part ran")
        var heading = control("headingLabel").text
        var inForce = DataMusicRecordMgr.correctionDateTime
        var texts = function() {
            return TestSupport.fileNames(QMLAudio.calDir).filter(function(f) { return /\.txt$/.test(f) })
        }
        var textsBefore = texts()
        compare(textsBefore.length, 1)

        var roomButton = control("roomCalibrationButton")
        mouseClick(roomButton)
        compare(QMLAudio.recordState, RecordState.RoomCalibration)
        tryVerify(function() { return QMLAudio.elapsedTime >= 4000 }, 20000, "a few seconds of the room")
        mouseClick(roomButton)
        compare(QMLAudio.recordState, RecordState.RoomCalibrationDone)
        verify(takeMessage().indexOf("musiccalibration_") >= 0)
        mouseClick(control("roomApplyButton"))
        clickDialogButton(findIn(page, "confirmationDialog"), Dialog.Yes)
        compare(QMLAudio.recordState, RecordState.RoomCalibrationValidated)
        mouseClick(control("startMeasureButton"))
        compare(QMLAudio.recordState, RecordState.ConsoleCalibration)
        tryCompare(QMLAudio, "recordState", RecordState.ConsoleCalibrationDone, 45000)

        mouseClick(control("consoleApplyButton"))
        var dialog = findIn(page, "confirmationDialog")
        tryCompare(dialog, "opened", true)
        verify(TestSupport.fillDisk(0))
        mouseClick(dialog.standardButton(Dialog.Yes))
        TestSupport.freeDisk()
        compare(takeMessage(), "Échec de la calibration : La correction n'a pu être calculée ou enregistrée. "
                + "Refaites les mesures salle et console.")
        compare(QMLAudio.recordState, RecordState.ConsoleCalibrationDone)
        compare(control("countDownLabel").text, "00", "the measure can be applied again")
        verify(control("consoleApplyButton").enabled)
        verify(roomButton.enabled, "the room step can start again")
        verify(control("cancelButton").enabled, "the procedure can be dropped")
        saveReview("correction_page_failed_validation")

        mouseClick(control("cancelButton"))
        compare(QMLAudio.recordState, RecordState.ReadyForMeasurement)
        compare(DataMusicRecordMgr.correctionDateTime, inForce)
        compare(control("headingLabel").text, heading)
        compare(texts(), textsBefore, "the unfinished calibration file is gone")
        compare(control("countDownLabel").text, "30")
        verify(!control("consoleApplyButton").enabled)
        verify(!QMLAudio.audioMeasuring)
    }

    // A room step with nothing played (a muted interface, a pulled cable): the page shows dashes
    // where no sound gave a level, the validation is refused with the reason, and the calibration
    // made above stays in force, its file untouched.
    function test_4_silentRoomStepIsRefused() {
        verify(page !== null && QMLAudio.recordState === RecordState.ReadyForMeasurement, "the correction above ran")
        var files = TestSupport.fileNames(QMLAudio.calDir)
        var texts = files.filter(function(f) { return /^musiccalibration_.*\.txt$/.test(f) })
        compare(texts.length, 1, files.join(", "))
        var calibration = TestSupport.readFile(QMLAudio.calDir + "/" + texts[0])
        var correctionName = DataMusicRecordMgr.correctionName
        PulseSupport.stopTone()

        var roomButton = control("roomCalibrationButton")
        mouseClick(roomButton)
        compare(QMLAudio.recordState, RecordState.RoomCalibration)
        tryVerify(function() { return QMLAudio.elapsedTime >= 4000 }, 30000, "four silent seconds")
        // The live levels above the table: silence is no level.
        compare(control("headingLabel").text, "Correction spectrale afficheur : - dBA | - dBC")
        mouseClick(roomButton)
        compare(QMLAudio.recordState, RecordState.RoomCalibrationDone)
        verify(takeMessage().indexOf("musiccalibration_") >= 0)
        // The room rows: the filters' floor in silence, shown as dashes.
        for (var column = 0; column < 12; ++column) {
            if (column !== 11)
                compare(findIn(control("correctionTableView"), "cell_1_" + column).text, "-", "dBA room " + column)
            if (column !== 10)
                compare(findIn(control("correctionTableView"), "cell_4_" + column).text, "-", "dBC room " + column)
        }
        saveReview("correction_page_silent_room_step")
        mouseClick(control("roomApplyButton"))
        clickDialogButton(findIn(page, "confirmationDialog"), Dialog.Yes)
        compare(QMLAudio.recordState, RecordState.RoomCalibrationValidated)

        // A console step with music, ended after a few seconds, then validated.
        verify(PulseSupport.startOctaves(0.005, 0.5, 240))
        mouseClick(control("startMeasureButton"))
        compare(QMLAudio.recordState, RecordState.ConsoleCalibration)
        tryVerify(function() { return QMLAudio.elapsedTime >= 4000 }, 30000, "four console seconds")
        QMLAudio.recordState = RecordState.ConsoleCalibrationDone
        compare(QMLAudio.recordState, RecordState.ConsoleCalibrationDone)
        QMLAudio.recordState = RecordState.ReadyForMeasurement
        compare(QMLAudio.recordState, RecordState.ConsoleCalibrationDone)
        tryCompare(find("infoDialog"), "opened", true)
        saveReview("correction_page_silent_room_refused")
        compare(takeMessage(), "Calibration refusée : La mesure salle n'a reçu aucun son. Vérifiez que le micro est "
                + "branché et que son entrée n'est pas coupée, puis refaites la mesure salle.")
        // The console's levels are sound; the corrections computed from the silent room are not.
        var table = control("correctionTableView")
        for (column = 0; column < 10; ++column) {
            verify(isFinite(Number(findIn(table, "cell_2_" + column).text)), "dBA console " + column)
            compare(findIn(table, "cell_3_" + column).text, "-", "dBA correction " + column)
            compare(findIn(table, "cell_6_" + column).text, "-", "dBC correction " + column)
        }
        compare(TestSupport.readFile(QMLAudio.calDir + "/" + texts[0]), calibration)

        // Abandoned: the calibration made above is loaded again.
        QMLAudio.recordState = RecordState.Undefined
        compare(QMLAudio.recordState, RecordState.ReadyForMeasurement)
        compare(DataMusicRecordMgr.correctionName, correctionName)
        compare(TestSupport.readFile(QMLAudio.calDir + "/" + texts[0]), calibration)
        PulseSupport.stopTone()
    }
}
