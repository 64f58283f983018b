import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15

// A red band that says the microphone clips: its levels read low while it lasts. Shown over the
// top of a page while `active`; the text says what clipping means where the band is.
Rectangle {
    id: notice

    property bool active: false
    readonly property string liveText: qsTr("Microphone clipping : The input reaches full scale, so the levels read low. Lower the input gain.")
    property string text: liveText

    visible: active
    z: 10
    radius: 4
    color: Material.color(Material.Red)
    implicitWidth: Math.min(label.implicitWidth + 24, parent ? parent.width - 20 : label.implicitWidth + 24)
    implicitHeight: label.implicitHeight + 12

    Label {
        id: label
        objectName: "clippingNoticeText"
        anchors.fill: parent
        anchors.margins: 6
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
        color: "white"
        font.bold: true
        text: notice.text
    }
}
