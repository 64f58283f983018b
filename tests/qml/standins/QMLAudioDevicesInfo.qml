import QtQuick 2.15

// Stands in for the device and calibration facade (QMLDeviceInfoInterface): no capture devices;
// the current device is a stand-in for QMLDeviceInfo whose calibration a test switches.
QtObject {
    property QtObject currentDevice: QtObject {
        property string name: "Test microphone"
        property bool calibrated: true
        property bool hasSerialNumber: false
        property string serialNumber: ""
        property real sensitivity: -18
        property bool isCustomSensitivity: true
        property date calibrationDateTime: new Date(2025, 2, 5, 18, 4, 9)
    }

    signal error(string error)
}
