import QtQuick 2.15
import QtQuick.Controls 2.15
import QtTest 1.15
import EngineAPI 1.0
import ".."


// The Correction page in the main window, on the measurement facade's stand-in: the page asks for
// record states, the tests play the facade's answers.
MainWindowTestCase {
    name: "CorrectionPage"

    property var page: null

    // Seven correction rows as the record manager fills them after a loaded calibration.
    function loadedRows() {
        var bands = [31, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000]
        var rows = [{ label: "Octave ( Hz )", measureList: bands.concat(["LAeq", "LCeq"]) }]
        var labels = ["Mesures salle ( dBA )", "Mesures console ( dBA )", "Correction appliquee ( dBA )",
                      "Mesures salle ( dBC )", "Mesures console ( dBC )", "Correction appliquee ( dBC )"]
        for (var r = 1; r <= 6; ++r) {
            var values = []
            for (var b = 0; b < 10; ++b)
                values.push(r === 3 || r === 6 ? 0 : 60 + b + r / 1000)
            var total = r === 3 || r === 6 ? 0 : 97.123 + r
            values = values.concat(r <= 3 ? [total, 0] : [0, total])
            rows.push({ label: labels[r - 1], measureList: values })
        }
        return rows
    }

    function blankRows() {
        var rows = loadedRows()
        for (var r = 1; r <= 6; ++r) {
            var blank = []
            for (var i = 0; i < 12; ++i)
                blank.push("")
            rows[r] = { label: rows[r].label, measureList: blank }
        }
        return rows
    }

    function init() {
        resetFacades()
        removeAllRooms()
        AppSettings.establishment = "Club"
        AppSettings.addRoom("Salle")
        AppSettings.roomIndex = 0
        QMLAudio.recordState = RecordState.Idle
        QMLAudio.calDir = TestSupport.newFolder()
        QMLAudio.elapsedTime = 0
        QMLAudio.origLAeq = 0
        QMLAudio.origLCeq = 0
        QMLAudio.corrections = blankRows()
    }

    function cleanup() {
        page = null
        closeWindow()
        resetFacades()
        removeAllRooms()
        AppSettings.establishment = ""
        AppSettings.recordTimerEnabled = false
    }

    function openPage() {
        openWindow()
        showPage(2)
        page = find("correctionPage")
        return page
    }

    function control(p_name) {
        return findIn(page, p_name)
    }

    function countDown() {
        return findIn(page, "countDownTimer")
    }

    // While the input clips the page says so at its top, in French; the band goes when it stops.
    function test_clippingNotice() {
        openPage()
        var notice = find("correctionClippingNotice")
        verify(!notice.visible)
        QMLAudio.recordState = RecordState.RoomCalibration
        QMLAudio.inputClipping = true
        tryVerify(function() { return notice.visible })
        compare(findChild(notice, "clippingNoticeText").text,
                "Saturation du micro : L'entrée atteint la pleine échelle, les niveaux sont donc sous-estimés. "
                + "Baissez le gain d'entrée.")
        waitForRendering(page)
        TestSupport.saveScreenImage(TestSupport.reviewFolder() + "/correction-page-clipping.png")
        QMLAudio.inputClipping = false
        tryVerify(function() { return !notice.visible })
    }

    function test_names() {
        openPage()
        compare(page.name, "Correction")
        compare(countDown().interval, 1000)
        compare(countDown().countValue, 30)
        compare(control("countDownLabel").text, "30")
        compare(control("roomChart").title, "Évolution temporelle salle LCeq/LAeq (" + AppSettings.fastIntegrationTime + "s)")
    }

    function test_roomStartNeedsMicrophoneVenueAndRoom_data() {
        return [
            { tag: "all there", calibrated: true, venue: "Club", room: true, enabled: true },
            { tag: "microphone not calibrated", calibrated: false, venue: "Club", room: true, enabled: false },
            { tag: "no venue", calibrated: true, venue: "", room: true, enabled: false },
            { tag: "no room", calibrated: true, venue: "Club", room: false, enabled: false },
            // Its start would break into the step, which would replace the calibration it is to
            // measure with.
            { tag: "a concert waiting for its start", calibrated: true, venue: "Club", room: true,
              armed: true, enabled: false }
        ]
    }

    function test_roomStartNeedsMicrophoneVenueAndRoom(data) {
        QMLAudioDevicesInfo.currentDevice.calibrated = data.calibrated
        AppSettings.establishment = data.venue
        if (!data.room)
            removeAllRooms()
        QMLAudio.recordState = RecordState.ReadyForMeasurement
        AppSettings.recordTimerEnabled = !!data.armed
        if (data.armed)
            QMLAudio.recordMode = RecordMode.Concert
        compare(QMLAudio.concertArmed, !!data.armed)
        openPage()
        compare(control("roomCalibrationButton").enabled, data.enabled)
        if (data.armed) {
            waitForItemPolished(page)
            var path = TestSupport.reviewFolder() + "/correction_page_concert_waiting.png"
            verify(TestSupport.saveWindowImage(path), path)
            // Enabled again once the concert no longer waits.
            QMLAudio.recordMode = RecordMode.Undefined
            verify(control("roomCalibrationButton").enabled)
        }
    }

    // Which buttons take input, and what they show, in each record state.
    function test_buttonsPerState_data() {
        var S = RecordState
        return [
            { tag: "Undefined", state: S.Undefined, roomStart: true, roomApply: false, cancel: false,
              pause: false, consoleStart: false, room: "Démarrer", pauseText: "Reprendre", console: "Démarrer" },
            { tag: "Idle", state: S.Idle, roomStart: true, roomApply: false, cancel: false,
              pause: false, consoleStart: false, room: "Démarrer", pauseText: "Reprendre", console: "Démarrer" },
            { tag: "RoomCalibration", state: S.RoomCalibration, roomStart: true, roomApply: false, cancel: false,
              pause: true, consoleStart: false, room: "Arrêter", pauseText: "Pause", console: "Démarrer" },
            { tag: "RoomCalibrationPaused", state: S.RoomCalibrationPaused, roomStart: false, roomApply: false,
              cancel: false, pause: true, consoleStart: false, room: "Démarrer", pauseText: "Reprendre",
              console: "Démarrer" },
            { tag: "RoomCalibrationDone", state: S.RoomCalibrationDone, roomStart: true, roomApply: true,
              cancel: true, pause: false, consoleStart: false, room: "Démarrer", pauseText: "Reprendre",
              console: "Démarrer" },
            { tag: "RoomCalibrationValidated", state: S.RoomCalibrationValidated, roomStart: false,
              roomApply: false, cancel: false, pause: false, consoleStart: true, room: "Démarrer",
              pauseText: "Reprendre", console: "Démarrer" },
            { tag: "ConsoleCalibration", state: S.ConsoleCalibration, roomStart: false, roomApply: false,
              cancel: false, pause: false, consoleStart: true, room: "Démarrer", pauseText: "Reprendre",
              console: "Arrêter" },
            { tag: "ConsoleCalibrationDone", state: S.ConsoleCalibrationDone, roomStart: true, roomApply: false,
              cancel: true, pause: false, consoleStart: true, room: "Démarrer", pauseText: "Reprendre",
              console: "Démarrer" },
            { tag: "ReadyForMeasurement", state: S.ReadyForMeasurement, roomStart: true, roomApply: false,
              cancel: false, pause: false, consoleStart: false, room: "Démarrer", pauseText: "Reprendre",
              console: "Démarrer" },
            { tag: "Measurement", state: S.Measurement, roomStart: false, roomApply: false, cancel: false,
              pause: false, consoleStart: false, room: "Démarrer", pauseText: "Reprendre", console: "Démarrer" }
        ]
    }

    function test_buttonsPerState(data) {
        QMLAudio.recordState = data.state
        openPage()
        compare(control("roomCalibrationButton").enabled, data.roomStart, "room Start/Stop")
        compare(control("roomApplyButton").enabled, data.roomApply, "room Apply")
        compare(control("cancelButton").enabled, data.cancel, "Cancel")
        compare(control("pauseButton").enabled, data.pause, "Pause/Resume")
        compare(control("startMeasureButton").enabled, data.consoleStart, "console Start/Stop")
        // The countdown is at 30 in every state: console Apply waits for 00.
        compare(control("consoleApplyButton").enabled, false, "console Apply")
        compare(control("roomCalibrationButton").text, data.room)
        compare(control("pauseButton").text, data.pauseText)
        compare(control("startMeasureButton").text, data.console)
        var running = data.state === RecordState.RoomCalibration || data.state === RecordState.RoomCalibrationPaused
        compare(control("correctionTableView").visible, !running, "table hidden while the room step runs")
    }

    function test_roomStep() {
        openPage()
        var roomButton = control("roomCalibrationButton")
        mouseClick(roomButton)
        compare(QMLAudio.recordState, RecordState.RoomCalibration)
        verify(String(roomButton.icon.source).indexOf("stop_circle_black_24dp") >= 0)

        // The room time runs from the facade's elapsed time, days first.
        QMLAudio.elapsedTime = 93784000
        compare(control("roomTimeLabel").text, "1j 02:03:04")
        mouseClick(control("pauseButton"))
        compare(QMLAudio.recordState, RecordState.RoomCalibrationPaused)
        compare(control("roomTimeLabel").text, "1j 02:03:04", "kept while paused")
        mouseClick(control("pauseButton"))
        compare(QMLAudio.recordState, RecordState.RoomCalibration)

        // Stop: the picture is saved while the state still is the room step (chart, no table),
        // then the step is done and the table is back.
        var statesAtPicture = []
        var record = function(p_path) { statesAtPicture.push(QMLAudio.recordState) }
        AcqMgr.screenshotTaken.connect(record)
        mouseClick(roomButton)
        AcqMgr.screenshotTaken.disconnect(record)
        compare(statesAtPicture, [RecordState.RoomCalibration])
        compare(QMLAudio.recordState, RecordState.RoomCalibrationDone)
        var files = TestSupport.fileNames(QMLAudio.calDir)
        compare(files.length, 1)
        verify(/^musiccalibration_[0-9]{14}\.png$/.test(files[0]), files[0])
        verify(TestSupport.imageSize(QMLAudio.calDir + "/" + files[0]).width > 0)
        compare(control("roomTimeLabel").text, "00:00:00")
        verify(control("correctionTableView").visible)
        // The screenshot message of the main window is not for this picture.
        var info = find("infoDialog")
        if (info.visible)
            clickDialogButton(info, Dialog.Ok)
    }

    function test_cancel() {
        QMLAudio.recordState = RecordState.RoomCalibrationDone
        openPage()
        mouseClick(control("cancelButton"))
        compare(QMLAudio.recordState, RecordState.Undefined)
    }

    function test_confirmation_data() {
        return [
            { tag: "room done: validated", state: RecordState.RoomCalibrationDone,
              after: RecordState.RoomCalibrationValidated, count: 30 },
            { tag: "console done: ready", state: RecordState.ConsoleCalibrationDone,
              after: RecordState.ReadyForMeasurement, count: 30 },
            { tag: "room validated: nothing", state: RecordState.RoomCalibrationValidated,
              after: RecordState.RoomCalibrationValidated, count: 0 },
            { tag: "idle: nothing", state: RecordState.Idle, after: RecordState.Idle, count: 0 }
        ]
    }

    function test_confirmation(data) {
        QMLAudio.recordState = data.state
        openPage()
        countDown().countValue = 0
        var dialog = findIn(page, "confirmationDialog")
        dialog.open()
        compare(dialog.title, "Confirmer les valeurs : ")
        compare(dialogText(dialog), "Êtes-vous sûr de vouloir confirmer ces valeurs ?")
        clickDialogButton(dialog, Dialog.No)
        compare(QMLAudio.recordState, data.state, "No only closes")
        dialog.open()
        clickDialogButton(dialog, Dialog.Yes)
        compare(QMLAudio.recordState, data.after)
        // The countdown reads 30 again once the state has left the console step.
        compare(countDown().countValue, data.count)
    }

    function test_roomApplyOpensTheDialog() {
        QMLAudio.recordState = RecordState.RoomCalibrationDone
        openPage()
        mouseClick(control("roomApplyButton"))
        clickDialogButton(findIn(page, "confirmationDialog"), Dialog.Yes)
        compare(QMLAudio.recordState, RecordState.RoomCalibrationValidated)
    }

    // The countdown starts with the first second of the console step, counts to 00, ends the step
    // on the next tick; then Apply and Yes load the correction and reset it.
    function test_consoleStep() {
        QMLAudio.recordState = RecordState.RoomCalibrationValidated
        openPage()
        var timer = countDown()
        timer.interval = 20
        mouseClick(control("startMeasureButton"))
        compare(QMLAudio.recordState, RecordState.ConsoleCalibration)
        compare(control("startMeasureButton").text, "Arrêter")
        wait(100)
        verify(!timer.running, "no count before the first second")
        QMLAudio.origLAeq = 80.5
        verify(timer.running)
        tryCompare(QMLAudio, "recordState", RecordState.ConsoleCalibrationDone, 5000)
        verify(!timer.running)
        compare(control("countDownLabel").text, "00")
        verify(control("consoleApplyButton").enabled)
        compare(control("startMeasureButton").text, "Démarrer")

        mouseClick(control("consoleApplyButton"))
        clickDialogButton(findIn(page, "confirmationDialog"), Dialog.Yes)
        compare(QMLAudio.recordState, RecordState.ReadyForMeasurement)
        compare(control("countDownLabel").text, "30")
        verify(!control("consoleApplyButton").enabled)
    }

    // A finished console step, also one whose validation the facade refused, is no dead end:
    // room Start begins the room step again and Cancel asks for the calibration in force; either
    // way the countdown is back at 30 and console Apply waits for a new console step.
    function test_afterAFinishedConsoleStep_data() {
        return [
            { tag: "room Start", button: "roomCalibrationButton", after: RecordState.RoomCalibration },
            { tag: "Cancel", button: "cancelButton", after: RecordState.Undefined }
        ]
    }

    function test_afterAFinishedConsoleStep(data) {
        QMLAudio.recordState = RecordState.ConsoleCalibration
        openPage()
        var timer = countDown()
        timer.interval = 20
        QMLAudio.origLAeq = 80
        tryCompare(QMLAudio, "recordState", RecordState.ConsoleCalibrationDone, 5000)
        compare(control("countDownLabel").text, "00")
        verify(control("consoleApplyButton").enabled)
        var button = control(data.button)
        verify(button.enabled)
        mouseClick(button)
        compare(QMLAudio.recordState, data.after)
        compare(control("countDownLabel").text, "30")
        verify(!control("consoleApplyButton").enabled)
        verify(!timer.running)
    }

    function test_countdownNotRestartedWhileRunning() {
        QMLAudio.recordState = RecordState.ConsoleCalibration
        openPage()
        var timer = countDown()
        timer.interval = 50
        QMLAudio.origLAeq = 80
        tryVerify(function() { return timer.countValue <= 27 }, 5000)
        QMLAudio.origLAeq = 81
        verify(timer.countValue <= 27, "second result: no new start")
        timer.stop()
    }

    function test_consoleStopResetsTheCountdown() {
        QMLAudio.recordState = RecordState.ConsoleCalibration
        openPage()
        var timer = countDown()
        timer.interval = 50
        QMLAudio.origLAeq = 80
        tryVerify(function() { return timer.countValue < 29 }, 5000)
        mouseClick(control("startMeasureButton"))
        compare(QMLAudio.recordState, RecordState.RoomCalibrationValidated)
        verify(!timer.running)
        compare(control("countDownLabel").text, "30")
        verify(!control("consoleApplyButton").enabled)
    }

    // The measuring module's running time ends the step too; the step has then been measured in
    // full, so its measure can be applied even when the countdown lagged behind.
    function test_consoleStepEndsOnElapsedTime() {
        QMLAudio.recordState = RecordState.ConsoleCalibration
        openPage()
        var timer = countDown()
        QMLAudio.origLAeq = 80
        verify(timer.running)
        QMLAudio.elapsedTime = 30999
        compare(QMLAudio.recordState, RecordState.ConsoleCalibration)
        QMLAudio.elapsedTime = 31000
        compare(QMLAudio.recordState, RecordState.ConsoleCalibrationDone)
        verify(!timer.running)
        compare(control("countDownLabel").text, "00")
        verify(control("consoleApplyButton").enabled)
    }

    function test_elapsedTimeEndsNothingElse() {
        QMLAudio.recordState = RecordState.RoomCalibration
        openPage()
        QMLAudio.elapsedTime = 40000
        compare(QMLAudio.recordState, RecordState.RoomCalibration)
        compare(control("roomTimeLabel").text, "00:00:40")
    }

    // A countdown that runs on after its step (the facade announces empty levels while the step
    // ends, which started it again) must not end a step: in a concert it stopped the measurement.
    function test_countdownOutsideTheConsoleStepEndsNothing() {
        QMLAudio.recordState = RecordState.Measurement
        openPage()
        var timer = countDown()
        timer.interval = 20
        timer.start()
        tryVerify(function() { return !timer.running }, 3000)
        wait(100)
        compare(QMLAudio.recordState, RecordState.Measurement)
    }

    function test_countdownStopsWhenTheStateLeavesTheConsoleStep() {
        QMLAudio.recordState = RecordState.ConsoleCalibration
        openPage()
        var timer = countDown()
        QMLAudio.origLAeq = 80
        verify(timer.running)
        QMLAudio.recordState = RecordState.ReadyForMeasurement
        verify(!timer.running)
    }

    function test_table() {
        QMLAudio.recordState = RecordState.ReadyForMeasurement
        QMLAudio.corrections = loadedRows()
        openPage()
        var table = control("correctionTableView")
        verify(table.visible)
        var cell = function(r, c) { return findIn(table, "cell_" + r + "_" + c).text }
        compare(findIn(table, "label_0").text, "Octave ( Hz )")
        compare(findIn(table, "label_6").text, "Correction appliquee ( dBC )")
        compare(cell(0, 0), "31")
        compare(cell(0, 9), "16000")
        compare(cell(0, 10), "LAeq")
        compare(cell(0, 11), "LCeq")
        compare(cell(1, 5), "65.00")
        compare(cell(1, 10), "98.12")
        compare(cell(1, 11), "", "0 in the other total column")
        compare(cell(3, 0), "0.00", "0 in a band")
        compare(cell(3, 10), "")
        compare(cell(4, 10), "")
        compare(cell(4, 11), "101.12")
        verify(findIn(table, "cell_0_11").font.bold)
        verify(!findIn(table, "cell_1_11").font.bold)
        // Sixteen cells across, nine rows high.
        fuzzyCompare(findIn(table, "cell_1_0").parent.width, table.width / 16, 0.01)
        fuzzyCompare(findIn(table, "cell_1_0").parent.height, table.height / 9, 0.01)

        // New rows from the facade replace the old ones.
        QMLAudio.corrections = blankRows()
        compare(cell(1, 5), "")
        compare(cell(0, 5), "1000")
    }

    function test_headingLine() {
        QMLAudio.origLAeq = 93.5
        QMLAudio.origLCeq = 96.4
        openPage()
        // No calibration loaded in the record manager: the live uncorrected levels.
        verify(isNaN(DataMusicRecordMgr.correctionDateTime.getTime()))
        compare(control("headingLabel").text, "Correction spectrale afficheur : 94 dBA | 96 dBC")
        QMLAudio.origLAeq = 70.2
        compare(control("headingLabel").text, "Correction spectrale afficheur : 70 dBA | 96 dBC")
    }
}
