import QtQuick 2.15
import QtQuick.Controls.Material 2.15
import QtTest 1.15
import EngineAPI 1.0
import ".."

// While a mode is active its header button pulses between its colour and grey in whole steps, a
// step a second, never through the colours between: a continuous colour animation would redraw
// the whole window sixty times a second, far beyond what the measurement display may cost.
MainWindowTestCase {
    name: "ModeButtonPulse"

    function init() {
        resetFacades()
        removeAllRooms()
        AppSettings.addRoom("Salle 1")
    }

    function cleanup() {
        closeWindow()
        resetFacades()
        removeAllRooms()
    }

    function test_pulsesInSteps() {
        openWindow()
        var button = find("rehearsealButton")
        var green = Material.color(Material.Green)
        var grey = Material.color(Material.Grey)
        verify(Qt.colorEqual(button.shownAccent, green))

        QMLAudio.recordMode = RecordMode.Rehearsals
        var seen = {}
        for (var i = 0; i < 50; ++i) {
            wait(50)
            seen[String(button.shownAccent)] = true
        }
        compare(Object.keys(seen).sort(), [String(green), String(grey)].sort())

        QMLAudio.recordMode = RecordMode.Undefined
        verify(Qt.colorEqual(button.shownAccent, green), "at rest on its own colour")
    }

    // While measuring, a step comes with the second's new levels (drawn in the same frame), one
    // step for all the levels of that second.
    function test_stepsWithTheLevels() {
        openWindow()
        var button = find("rehearsealButton")
        QMLAudio.recordMode = RecordMode.Rehearsals
        wait(1000)
        var before = String(button.shownAccent)
        QMLAudio.fastLAeq = 91.5
        QMLAudio.fastLCeq = 104.5
        wait(0)
        verify(String(button.shownAccent) !== before, "one step with the new levels")
        var after = String(button.shownAccent)
        QMLAudio.fastLAeq = 92.5
        wait(0)
        compare(String(button.shownAccent), after, "no second step within the second")
        QMLAudio.recordMode = RecordMode.Undefined
    }
}
