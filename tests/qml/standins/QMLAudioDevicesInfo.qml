import QtQuick 2.15

// Stands in for the device and calibration facade (QMLDeviceInfoInterface): no capture devices;
// the current device is a stand-in for QMLDeviceInfo whose calibration a test switches.
QtObject {
    property QtObject currentDevice: QtObject {
        property string name: "Test microphone"
        property bool calibrated: true
    }

    signal error(string error)
}
