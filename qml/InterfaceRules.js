.pragma library

// Small computations of the main window and the pages, kept free of any object so that a data
// table can test them.

// Event and room names: 1 to 30 characters from the digits, the ASCII letters, the Latin-1
// letters (without the multiplication and division signs), the apostrophe, the underscore, the
// space and the hyphen. The names end up in folder and file names. The letters are written as
// they are: the validators hand the pattern to a regular-expression engine that does not read
// JavaScript's \u escapes.
var namePattern = /[0-9A-Za-zÀ-ÖØ-öø-ÿ'_ -]{1,30}/;

// The venue's name is written on a line of its own in calibration and record files: any printable
// text but the column separator.
var establishmentPattern = /[^;\x00-\x1F\x7F]{1,60}/;

// True when the whole text matches the pattern, as a validator built on it accepts it.
function matchesWhole(p_pattern, p_text) {
    var anchored = new RegExp("^(?:" + p_pattern.source + ")$");
    return anchored.test(p_text);
}

function isValidName(p_text) {
    return matchesWhole(namePattern, p_text);
}

// A name typed in a dialog, as it is kept: without the spaces at its ends, which nobody sees and
// which would make a second name of one room or event. Empty when only spaces were typed.
function enteredName(p_text) {
    return String(p_text).trim();
}

// A number box keeps every key that can belong to a number, so that it shows what was typed: a
// sign, digits, a decimal comma or point.
var numberEntryPattern = /[-+]?[0-9]*([.,][0-9]*)?/;

// The whole number a box's text stands for when it lies in [p_low, p_high]: digits with an
// optional sign, or a number whose decimals are only zeros ("99,0"); spaces at the ends ignored.
// Anything else (empty, a sign alone, a fraction, a number out of the range) gives undefined: the
// box then keeps the value in force.
function wholeNumberInRange(p_text, p_low, p_high) {
    var text = String(p_text).trim().replace(",", ".");
    if (!/^[-+]?[0-9]+(\.[0-9]*)?$/.test(text))
        return undefined;
    var value = Number(text);
    if (!isFinite(value) || Math.floor(value) !== value || value < p_low || value > p_high)
        return undefined;
    return value + 0; // -0 as 0
}

function twoDigits(p_value) {
    return (p_value < 10 ? "0" : "") + p_value;
}

// The 14-digit local time stamp of file names: yyyyMMddhhmmss.
function formattedDate(p_date) {
    return ("000" + p_date.getFullYear()).slice(-4) + twoDigits(p_date.getMonth() + 1) +
            twoDigits(p_date.getDate()) + twoDigits(p_date.getHours()) +
            twoDigits(p_date.getMinutes()) + twoDigits(p_date.getSeconds());
}

// Folder + "/" + page name + "_" + time stamp + ".png".
function screenshotFilePath(p_folder, p_pageName, p_date) {
    return p_folder + "/" + p_pageName + "_" + formattedDate(p_date) + ".png";
}

// A text from outside (a room name, a contact address) placed inside rich-text markup.
function escapeHtml(p_text) {
    return String(p_text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
            .replace(/"/g, "&quot;").replace(/'/g, "&#39;");
}

// The software line under the pages: "Software VELMIRA v1.4.99.1741  - <website> - <contact>", the
// two last as links (the website's opens in the browser, the contact's in the mail program).
function footerText(p_softwareText, p_applicationName, p_applicationVersion, p_website, p_contact) {
    return escapeHtml(p_softwareText + " " + p_applicationName + " v" + p_applicationVersion) + "  <b>-</b> "
            + "<a href=\"http://" + escapeHtml(p_website) + "\">" + escapeHtml(p_website) + "</a>"
            + " <b>-</b> "
            + "<a href=\"mailto:" + escapeHtml(p_contact) + "?Subject=Contact\">" + escapeHtml(p_contact) + "</a>";
}

// A byte-array property (the machine identifier) reaches QML as an ArrayBuffer, whose text form
// is its bytes read as UTF-8. A text passes unchanged.
function bytesText(p_value) {
    if (p_value === undefined || p_value === null)
        return "";
    return String(p_value);
}

// The build date as the About page shows it, in the language of the locale ("lundi 14 décembre
// 2026 18:03"), from the commit date in git's default form ("Mon Dec 14 18:03:34 2026 +0000"):
// the date and time as the committer's clock gave them. They are not converted to this
// computer's time zone, so that a time that does not exist here (in the hour skipped in spring)
// still shows as it was written. A text of another form is returned unchanged.
var gitMonths = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];

function buildDateText(p_gitDate, p_locale) {
    var parts = /^[A-Z][a-z]{2} ([A-Z][a-z]{2}) +([0-9]{1,2}) ([0-9]{2}):([0-9]{2}):[0-9]{2} ([0-9]{4}) [-+][0-9]{4}$/
                .exec(p_gitDate);
    var month = parts ? gitMonths.indexOf(parts[1]) : -1;
    if (month < 0)
        return p_gitDate;
    var day = Number(parts[2]);
    var year = Number(parts[5]);
    // The day of the week of that calendar date, 0 for Sunday as the locale's dayName counts.
    var weekDay = new Date(Date.UTC(year, month, day)).getUTCDay();
    return p_locale.dayName(weekDay) + " " + day + " " + p_locale.monthName(month) + " " + year + " "
            + parts[3] + ":" + parts[4];
}

// Whether the button of the record mode p_mode can be pressed: the mode in use always (it is left
// through it); another one only while no mode is in use, with a calibrated microphone and a
// loaded calibration.
function modeButtonEnabled(p_mode, p_currentMode, p_noMode, p_deviceCalibrated, p_readyToMeasure) {
    if (p_currentMode === p_mode)
        return true
    return p_currentMode === p_noMode && p_deviceCalibrated && p_readyToMeasure
}
