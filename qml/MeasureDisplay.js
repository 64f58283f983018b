.pragma library
.import EngineAPI 1.0 as Api

// What the Measurement and Real-time pages compute from the levels, the limits and the chart
// points. The pages only bind to these functions; the tests call them with tables of values.
// Texts that need translating are translated by the pages (their contexts are the page
// documents) and handed in here already translated.

var minuteMs = 60 * 1000
var quarterMs = 15 * minuteMs

// Colour of a colour level (0 idle, 1 below the limit - 3 dB, 2 up to the limit, 3 above it).
function levelColor(themeIndex, idleColor, lowColor, middleColor, highColor) {
    switch (themeIndex) {
    case 0:
        return idleColor
    case 1:
        return lowColor
    case 2:
        return middleColor
    case 3:
        return highColor
    default:
        return "transparent"
    }
}

// The limits in force: the adult pair or the child pair.
function activeLimit(adultMode, adultLimit, childLimit) {
    return adultMode ? adultLimit : childLimit
}

// Whether a level in dB can come from sound: a number at or above the floor of SoundLevel. An
// absent result gives NaN; digital silence (a muted input, a pulled cable) gives -Infinity or,
// summed from the bands once a calibration's corrections are in force, finite levels far below
// any room. None of them is a level.
function isLevel(level) {
    return typeof level === "number" && isFinite(level) && level >= Api.SoundLevel.floor
}

// A level as the big numbers show it: rounded to a whole decibel, or a dash for no level.
function levelText(level) {
    if (!isLevel(level))
        return "-"
    var rounded = Math.round(level)
    return (rounded === 0 ? 0 : rounded).toString() // no "-0"
}

// Whole decibels between the rounded slow level and the limit, the gauge's value. The limit is
// taken in whole decibels, as the colour levels take it. The colour compares the level itself
// with the limit, the gauge the level rounded as the number shows it: within half a decibel of
// the limit they can tell different things (against 102 dB, 102.30 is red and 101.59 orange, and
// the gauge lights no cell for either). No level yet (0 or less, or no level at all) gives 0.
function gaugeValue(slowLevel, limit) {
    if (!isLevel(slowLevel) || !(slowLevel > 0))
        return 0
    return Math.round(slowLevel) - Math.trunc(limit)
}

// Position of gauge cell i relative to the limit: -8 .. -1 below it, 0 .. 3 above it.
function gaugeCellOffset(cell, valueOffset) {
    return cell + valueOffset
}

// Label of gauge cell i: "-8" .. "-1", then "+1" .. "+4" (there is no 0 cell).
function gaugeCellLabel(cell, valueOffset) {
    var k = gaugeCellOffset(cell, valueOffset)
    return k < 0 ? k.toString() : "+" + (k + 1)
}

// Which colour gauge cell i takes for a value: "low", "high" or "off". The lit cells run from
// the level up to the limit (below it) or from the limit up to the level (above it).
function gaugeCellState(cell, value, valueOffset) {
    var k = gaugeCellOffset(cell, valueOffset)
    if (value < 0 && k < 0 && k >= value)
        return "low"
    if (value > 0 && k >= 0 && k < value)
        return "high"
    return "off"
}

function gaugeCellColor(cell, value, valueOffset, lowColor, highColor, offColor) {
    var state = gaugeCellState(cell, value, valueOffset)
    return state === "low" ? lowColor : state === "high" ? highColor : offColor
}

// Titles of the level numbers: the slow time in minutes ("15min"), the fast time in seconds ("1s").
function minutesTitle(seconds) {
    return (seconds / 60) + "min"
}

function secondsTitle(seconds) {
    return seconds + "s"
}

// A QTime from the record manager arrives as a Date; "HH:mm:ss".
function durationText(time) {
    if (!time || isNaN(time.getTime()))
        return "00:00:00"
    return Qt.formatTime(time, "HH:mm:ss")
}

// "Overruns : 3" + line break + "Duration : 00:12:07"
function overrunLegend(overrunsText, durationWord, count, time) {
    return overrunsText + " : " + count + "\n" + durationWord + " : " + durationText(time)
}

// "Original : 97"
function originalLegend(originalText, level) {
    return originalText + " : " + levelText(level)
}

// Point size of a level number: a fraction of the item's height, a fixed size while the item's
// parent has no height yet.
function valuePointSize(parentHeight, itemHeight, divisor, fallback) {
    if (!(parentHeight > 0) || !(itemHeight > 0))
        return fallback
    return itemHeight / divisor
}

// The sign of a missing microphone: the one lost while measuring first, else an audio server that
// did not answer the listing (unless it is being asked again), else the chosen one absent since the
// start, else the one the audio server is still being asked for (a server that does not answer at
// start); empty while the microphone is there.
function microphoneNotice(lostName, absentName, searching, unanswered, lostText, absentText, searchingText,
                          unansweredText) {
    if (lostName)
        return lostText.arg(lostName)
    // The chosen microphone is waited for then too, but nothing says it is absent.
    if (unanswered && !searching)
        return unansweredText
    if (absentName)
        return absentText.arg(absentName)
    if (searching)
        return searchingText
    return ""
}

// The sign that the automatic mode measures but records nothing until its trigger: its text
// (translated, with %1 the trigger level and %2 the trigger time) while the mode is active and no
// record runs, else empty. A missing microphone's sign takes its place: nothing is measured then.
function automaticNotice(automaticActive, recording, microphoneMissing, text, triggerLevel, triggerSeconds) {
    if (!automaticActive || recording || microphoneMissing)
        return ""
    return text.arg(triggerLevel).arg(triggerSeconds)
}

// Y range of a Measurement chart around the rounded slow level: 8 dB below it when the window is
// maximised or full screen (6 dB otherwise), 4 dB above; ticks every 2 dB on the reference's
// parity. No level puts it around 0, as before the first measurement.
function measurementYAxis(reference, largeWindow) {
    var ref = isLevel(reference) ? Math.round(reference) : 0
    return {
        min: ref - (largeWindow ? 8 : 6),
        max: ref + 4,
        tickInterval: 2,
        tickAnchor: Math.abs(ref % 2) === 1 ? 1 : 2
    }
}

// X range of a Measurement chart: the last nine minutes and the next one.
function measurementXAxis(nowMs) {
    return { min: nowMs - 9 * minuteMs, max: nowMs + minuteMs, tickCount: 9 }
}

// Start of the quarter hour (counted from the epoch) that holds the time.
function quarterStart(timeMs) {
    return Math.floor(timeMs / quarterMs) * quarterMs
}

// Step between the ticks of the Real-time chart for a span: 15 minutes for spans up to 75
// minutes, 30 up to 150, 60 up to 300, then multiples of 60.
function realTimeStepMs(spanMs) {
    var n = Math.ceil(spanMs / 5 / quarterMs)
    if (n > 4)
        n = 4 * Math.ceil(n / 4)
    else if (n > 1)
        n = 2 * Math.ceil(n / 2)
    return Math.max(n, 1) * quarterMs
}

// The time with its minutes set (local time), seconds and milliseconds cleared.
function withMinutes(timeMs, minutes) {
    var d = new Date(timeMs)
    d.setMinutes(minutes, 0, 0)
    return d.getTime()
}

// X range of the Real-time chart. points: {count, firstMs, lastMs} of the chart's points;
// previous: {min, max} the axis had (kept while there are two points or more); nowMs: the current
// time. Returns {min, max, tickCount, stepMs}. A short series (no point, or one) starts a range of
// 30 minutes at its quarter hour; the range then grows by whole steps to hold the last point, the
// step growing with the span, and starts on a multiple of the step (a whole hour for steps above
// 30 minutes). Without a previous range (a chart made while its model already holds points) the
// range starts as for a short series, at the first point.
function realTimeXAxis(points, previous, nowMs) {
    var min = previous.min
    var max = previous.max
    if (points.count === 0 || points.count === 1 || !(max > min)) {
        min = quarterStart(points.count === 0 ? nowMs : points.firstMs)
        max = min + 30 * minuteMs
    }

    var step = realTimeStepMs(max - min)
    var stepMinutes = step / minuteMs
    var align = stepMinutes <= 30 ? stepMinutes : 0
    var minute = new Date(min).getMinutes()
    var anchorMs = points.count > 0 ? points.firstMs : min
    if (align === 0 && minute !== 0)
        min = withMinutes(anchorMs, 0)
    else if (align > 0 && minute % align !== 0)
        min = withMinutes(anchorMs, align * Math.floor(minute / align))

    var end = (points.count === 0 || max > points.lastMs) ? max : points.lastMs
    var nbTick = Math.max(1, Math.ceil((end - min) / step))
    return { min: min, max: min + nbTick * step, tickCount: nbTick + 1, stepMs: step }
}

// The stretches of a chart line between its gaps: starts lists the rows that follow a gap, in
// ascending order (never row 0). Each stretch is {firstRow, rowCount}; the last one runs to the end
// of the model (rowCount -1), so that it takes the rows added later.
function chartStretches(starts) {
    var stretches = []
    var first = 0
    var rows = starts || []
    for (var i = 0; i < rows.length; ++i) {
        if (!(rows[i] > first))
            continue
        stretches.push({ firstRow: first, rowCount: rows[i] - first })
        first = rows[i]
    }
    stretches.push({ firstRow: first, rowCount: -1 })
    return stretches
}

// Fixed y range of the Real-time chart: 70 to 120 dB, a major tick every 10 dB once the chart's
// nice-number adjustment has run, one minor tick between.
function realTimeYAxis() {
    var min = 70
    var max = 120
    return { min: min, max: max, tickCount: Math.round((max - min) * 0.1), minorTickCount: 1 }
}

// "Adult Event : <name>" or "Child Event : <name>" (the prefixes come translated).
function eventLine(adultMode, adultPrefix, childPrefix, eventName) {
    return (adultMode ? adultPrefix : childPrefix) + (eventName || "")
}

// The microphone's name with its serial number, or the text for no microphone.
function microphoneLine(name, hasSerialNumber, serialNumber, noMicrophoneText) {
    if (!name)
        return noMicrophoneText
    return hasSerialNumber ? name + " : SN°" + serialNumber : name
}

// "LCEq / LAeq max ( 15min ) : 118 dBC / 102 dBA" (this line is not translated).
function limitsLine(slowSeconds, limitC, limitA) {
    return "LCEq / LAeq max ( " + minutesTitle(slowSeconds) + " )" + " : " + limitC + " dBC / "
            + limitA + " dBA"
}

// "Sensibility ( dBFS ) : -12.345 dBFS"
function sensitivityLine(sensitivityText, sensitivity) {
    var value = (typeof sensitivity === "number" && isFinite(sensitivity)) ? sensitivity.toFixed(3) : "-"
    return sensitivityText + " : " + value + " dBFS"
}

// The correction in force: only in the states ReadyForMeasurement (7) and Measurement (8).
function correctionApplied(recordState) {
    return recordState === 7 || recordState === 8
}

function correctionLine(recordState, appliedText, notAppliedText, correctionName) {
    return correctionApplied(recordState) ? appliedText + " : " + (correctionName || "") : notAppliedText
}

// "Calibrated 94dB ( dd/MM/yyyy hh:mm:ss )" after a 94 dB calibration, "Calibrated ( ... )" after
// a calibration file, or the text for an uncalibrated microphone.
function calibrationLine(calibrated, customSensitivity, dateTime, calibratedText, notCalibratedText) {
    if (!calibrated)
        return notCalibratedText
    var date = (dateTime && !isNaN(dateTime.getTime())) ? Qt.formatDateTime(dateTime, "dd/MM/yyyy hh:mm:ss") : ""
    return calibratedText + (customSensitivity ? " 94dB ( " : " ( ") + date + " )"
}

// "LAeq (Overruns : 2 | Duration : 00:03:10)"
function seriesName(label, overrunsText, durationWord, count, time) {
    return label + " (" + overrunsText + " : " + count + " | " + durationWord + " : " + durationText(time) + ")"
}

// Text for rich-text labels: the markup characters of a value are shown, not interpreted.
function escapeHtml(text) {
    return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
                       .replace(/"/g, "&quot;").replace(/'/g, "&#39;")
}
