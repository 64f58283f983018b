import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/qml/InterfaceRules.js" as Rules

TestCase {
    name: "InterfaceRules"

    // The mode buttons of the header; -1 is no mode, 0 the concert, 1 rehearsals.
    function test_modeButtonEnabled_data() {
        return [
            { tag: "no mode, ready", mode: 0, current: -1, calibrated: true, ready: true, enabled: true },
            { tag: "no mode, microphone not calibrated", mode: 0, current: -1, calibrated: false, ready: true,
              enabled: false },
            { tag: "no mode, no calibration", mode: 1, current: -1, calibrated: true, ready: false, enabled: false },
            { tag: "another mode in use", mode: 1, current: 0, calibrated: true, ready: true, enabled: false },
            { tag: "its mode in use", mode: 1, current: 1, calibrated: true, ready: true, enabled: true },
            // An armed concert whose microphone became an uncalibrated one is still cancelled
            // through its button.
            { tag: "armed concert, microphone not calibrated", mode: 0, current: 0, calibrated: false,
              ready: true, enabled: true },
            { tag: "its mode in use, no calibration", mode: 0, current: 0, calibrated: false, ready: false,
              enabled: true }
        ]
    }

    function test_modeButtonEnabled(data) {
        compare(Rules.modeButtonEnabled(data.mode, data.current, -1, data.calibrated, data.ready), data.enabled)
    }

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

    function test_enteredName_data() {
        return [
            { tag: "as typed", text: "Salle 1", name: "Salle 1" },
            { tag: "spaces at the ends", text: "  Salle 1 ", name: "Salle 1" },
            { tag: "spaces inside kept", text: "Grande  salle", name: "Grande  salle" },
            { tag: "only spaces", text: "   ", name: "" },
            { tag: "empty", text: "", name: "" }
        ]
    }

    function test_enteredName(data) {
        compare(Rules.enteredName(data.text), data.name)
    }

    // The keys a number box lets through while typing: everything that can belong to a number.
    function test_numberEntryPattern_data() {
        return [
            { tag: "digits", text: "102", valid: true },
            { tag: "sign", text: "-5", valid: true },
            { tag: "sign alone", text: "-", valid: true },
            { tag: "decimal comma", text: "1,5", valid: true },
            { tag: "decimal point", text: "1.5", valid: true },
            { tag: "comma unfinished", text: "1,", valid: true },
            { tag: "empty", text: "", valid: true },
            { tag: "letter", text: "1a", valid: false },
            { tag: "space", text: "1 0", valid: false },
            { tag: "two commas", text: "1,5,", valid: false },
            { tag: "sign inside", text: "1-", valid: false }
        ]
    }

    function test_numberEntryPattern(data) {
        compare(Rules.matchesWhole(Rules.numberEntryPattern, data.text), data.valid)
    }

    function test_wholeNumberInRange_data() {
        return [
            { tag: "inside", text: "98", value: 98 },
            { tag: "lowest", text: "0", value: 0 },
            { tag: "highest", text: "102", value: 102 },
            { tag: "spaces around", text: " 98 ", value: 98 },
            { tag: "plus sign", text: "+98", value: 98 },
            { tag: "zero decimals, comma", text: "99,0", value: 99 },
            { tag: "zero decimals, point", text: "99.", value: 99 },
            { tag: "minus zero", text: "-0", value: 0 },
            { tag: "empty", text: "", value: undefined },
            { tag: "sign alone", text: "-", value: undefined },
            { tag: "negative", text: "-5", value: undefined },
            { tag: "fraction, comma", text: "1,5", value: undefined },
            { tag: "fraction, point", text: "101.5", value: undefined },
            { tag: "above", text: "103", value: undefined },
            { tag: "decimals alone", text: ",5", value: undefined },
            { tag: "letters", text: "abc", value: undefined },
            { tag: "exponent", text: "1e2", value: undefined }
        ]
    }

    function test_wholeNumberInRange(data) {
        compare(Rules.wholeNumberInRange(data.text, 0, 102), data.value)
    }

    // The commit date of the build as the About page shows it: in the interface's language, at
    // the committer's clock time (no conversion to this computer's zone).
    function test_buildDateText_data() {
        return [
            { tag: "winter, no offset", git: "Mon Dec 14 18:03:34 2026 +0000", locale: "fr_FR",
              text: "lundi 14 décembre 2026 18:03" },
            { tag: "day of one digit", git: "Sat Mar 5 09:20:30 2022 +0100", locale: "fr_FR",
              text: "samedi 5 mars 2022 09:20" },
            { tag: "in the hour Paris skips in spring", git: "Sun Mar 29 02:30:00 2026 +0100",
              locale: "fr_FR", text: "dimanche 29 mars 2026 02:30" },
            { tag: "leap day, behind UTC", git: "Thu Feb 29 23:59:59 2024 -0500", locale: "fr_FR",
              text: "jeudi 29 février 2024 23:59" },
            { tag: "first day of the year", git: "Wed Jan 1 00:00:00 2025 +0100", locale: "fr_FR",
              text: "mercredi 1 janvier 2025 00:00" },
            { tag: "an English interface", git: "Mon Dec 14 18:03:34 2026 +0000", locale: "en_GB",
              text: "Monday 14 December 2026 18:03" },
            { tag: "not built from a git checkout", git: "unknown (not built from a git checkout)",
              locale: "fr_FR", text: "unknown (not built from a git checkout)" },
            { tag: "month that git does not write", git: "Mon Foo 14 18:03:34 2026 +0000",
              locale: "fr_FR", text: "Mon Foo 14 18:03:34 2026 +0000" }
        ]
    }

    function test_buildDateText(data) {
        compare(Rules.buildDateText(data.git, Qt.locale(data.locale)), data.text)
    }
    function test_footerText() {
        compare(Rules.footerText("Software", "VELMIRA", "1.4.99.1741", "www.velmira.example", "contact@velmira.example"),
                "Software VELMIRA v1.4.99.1741  <b>-</b> <a href=\"http://www.velmira.example\">www.velmira.example</a>"
                + " <b>-</b> <a href=\"mailto:contact@velmira.example?Subject=Contact\">contact@velmira.example</a>")
        verify(Rules.footerText("S", "A", "1", "a<b>", "c").indexOf("a&lt;b&gt;") > 0)
    }
}
