import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/qml/InterfaceRules.js" as Rules

TestCase {
    name: "InterfaceRules"

    function test_formattedDate_data() {
        return [
            { tag: "afternoon", date: new Date(2025, 2, 5, 14, 7, 9), text: "20250305140709" },
            { tag: "just after midnight: the new day", date: new Date(2025, 2, 6, 0, 0, 1),
              text: "20250306000001" },
            { tag: "last second of the year", date: new Date(2025, 11, 31, 23, 59, 59),
              text: "20251231235959" },
            { tag: "year below 1000", date: new Date(999, 0, 1, 1, 2, 3), text: "09990101010203" }
        ]
    }

    function test_formattedDate(data) {
        compare(Rules.formattedDate(data.date), data.text)
    }

    function test_screenshotFilePath() {
        compare(Rules.screenshotFilePath("/home/u/Images/VELMIRA/screenshots/2025/3/5", "RealTime",
                                         new Date(2025, 2, 5, 20, 0, 0)),
                "/home/u/Images/VELMIRA/screenshots/2025/3/5/RealTime_20250305200000.png")
    }

    function test_escapeHtml_data() {
        return [
            { tag: "plain", text: "Salle 1", escaped: "Salle 1" },
            { tag: "markup", text: "<b>x</b>", escaped: "&lt;b&gt;x&lt;/b&gt;" },
            { tag: "entities", text: "A & B's \"C\"", escaped: "A &amp; B&#39;s &quot;C&quot;" }
        ]
    }

    function test_escapeHtml(data) {
        compare(Rules.escapeHtml(data.text), data.escaped)
    }

    function test_establishmentPattern_data() {
        return [
            { tag: "name with signs", text: "Le Bar & Co. (Lyon)", valid: true },
            { tag: "60 characters", text: "x".repeat(60), valid: true },
            { tag: "61 characters", text: "x".repeat(61), valid: false },
            { tag: "column separator", text: "Bar;Club", valid: false },
            { tag: "line break", text: "Bar\nClub", valid: false },
            { tag: "empty", text: "", valid: false }
        ]
    }

    function test_establishmentPattern(data) {
        compare(Rules.matchesWhole(Rules.establishmentPattern, data.text), data.valid)
    }
}
