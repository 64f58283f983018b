import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import QtQuick.Controls.Material.impl 2.15 as MaterialImpl

// The title bar of a page section: its title centred and bold on a dark grey bar with the
// Material shadow.
Pane {
    id: control

    property string title

    implicitHeight: 25
    padding: 0
    // No shadow where Qt Quick draws in software (the VNC platform of remote mode): it does not
    // draw the shader layer of the shadow, and the bar's background would go with it.
    Material.elevation: GraphicsInfo.api === GraphicsInfo.Software ? 0 : 1

    background: Rectangle {
        color: control.Material.color(Material.Grey, Material.Shade700)
        radius: control.Material.elevation > 0 ? 2 : 0

        layer.enabled: control.enabled && control.Material.elevation > 0
        layer.effect: MaterialImpl.ElevationEffect {
            elevation: control.Material.elevation
        }
    }

    Label {
        anchors.fill: parent
        text: control.title
        font.bold: true
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        fontSizeMode: Text.Fit
        minimumPointSize: 4
    }
}
