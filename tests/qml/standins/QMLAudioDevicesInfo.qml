import QtQuick 2.15

// Stands in for the device and calibration facade (QMLDeviceInfoInterface): no capture devices;
// the current device is a stand-in for QMLDeviceInfo whose calibration a test switches. The 94 dB
// calibration runs as a test drives it: it starts unless the device is the empty one (no id), which
// is refused with the facade's message; the test sets the results, and applying them is refused
// without one, as the facade does.
QtObject {
    id: facade

    // The chosen microphone the program waits for (empty while it is there).
    property string absentMicrophone: ""
    // The audio server is still being asked for the microphones while none is known.
    property bool searchingMicrophone: false
    // The audio server did not answer the last listing.
    property bool serverUnanswered: false
    property QtObject currentDevice: QtObject {
        id: device

        property string name: "Test microphone"
        property string id: "test-microphone"
        property var supportedSampleRates: [48000, 44100]
        property var supportedSampleSizes: [16, 24]
        property bool hasSerialNumber: false
        property string serialNumber: ""
        property bool calibrated: true
        property date calibrationDateTime: new Date(2025, 2, 5, 18, 4, 9)
        property bool hasFrequencyResponse: false
        property real sensitivity: -18
        property bool isCustomSensitivity: true

        // The range of a generic microphone as the engine computes it: from the quantisation
        // noise of the sample size up to full scale.
        function getRange(p_sampleSize, p_sensitivity) {
            var highest = -p_sensitivity - 20 * Math.log(2e-5) / Math.LN10
            var snr = 20 * Math.log(Math.sqrt(1.5) * Math.pow(2, p_sampleSize)) / Math.LN10
            return [highest - snr, highest]
        }

        // The maker's calibration text: "Sens Factor =<dB>dB" on its first line. The file is read
        // through the test fixture; a text without a sensitivity loads nothing.
        function loadCalibrationFileImp(p_filePath) {
            var match = /Sens Factor\s*=\s*(-?[0-9]+(\.[0-9]+)?)\s*dB/.exec(TestSupport.readFile(p_filePath))
            if (!match)
                return false
            sensitivity = Number(match[1])
            isCustomSensitivity = false
            hasFrequencyResponse = true
            calibrated = true
            calibrationDateTime = new Date()
            return true
        }

        function setSerialNumberImp(p_serialNumber) {
            serialNumber = p_serialNumber
        }

        function calibrationLoaded() {
        }
    }

    property bool calibrationStarted: false
    property bool calibrationResultAvailable: false
    property bool calibrationClipping: false
    property bool calibrationClipped: false
    property real dbFS: 0
    property real leq: 0
    property real lAeq: 0
    property real lCeq: 0
    property real newSensitivity: 0
    // Set by a test: whether the reading may be applied, and why not.
    property bool calibrationApplicable: true
    property string calibrationRefusal: ""
    property bool listingDevices: false

    signal error(string error)

    // A calibration waits unsaved (set by a test): the quit asks with the facade's question, for
    // a store in a folder of the stand-in's.
    property bool calibrationUnsaved: false
    function unsavedCalibrationWarning() {
        return calibrationUnsaved
                ? qsTranslate("UnsavedCalibration", "Calibration not saved : The calibration of the microphone could not be saved in the file \"%1\" (full disk?). If the program quits now, it is lost, and the next start measures with the calibration saved before. Free some space on the disk: saving is tried again every minute. Quit anyway?").arg("/var/lib/Orvane/lib.ini")
                : ""
    }

    function startCalibration() {
        if (currentDevice.id === "") {
            error(qsTranslate("QMLDeviceInfoInterface", "Calibration not started : No microphone found. Connect the microphone and search for it again."))
            return false
        }
        calibrationResultAvailable = false
        calibrationStarted = true
        return true
    }

    function stopCalibration() {
        calibrationStarted = false
    }

    function applyCalibration() {
        if (!calibrationResultAvailable) {
            error(qsTranslate("QMLDeviceInfoInterface", "No calibration measurement : Start the calibration with the calibrator on the microphone before calibrating."))
            return
        }
        if (!calibrationApplicable) {
            error(calibrationRefusal)
            return
        }
        currentDevice.sensitivity = newSensitivity
        currentDevice.isCustomSensitivity = true
        currentDevice.hasFrequencyResponse = false
        currentDevice.calibrated = true
        currentDevice.calibrationDateTime = new Date()
    }

    function refreshDeviceList() {
        calibrationStarted = false
        calibrationResultAvailable = false
        currentDeviceChanged()
    }
    // The facade's search lists off the GUI thread; the stand-in's answers at once.
    function searchDevices() {
        refreshDeviceList()
    }
}
