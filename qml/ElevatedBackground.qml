import QtQuick 2.15
import QtQuick.Controls.Material 2.15
import QtQuick.Controls.Material.impl 2.15 as MaterialImpl

// The background of a bar or pane raised by a Material shadow, drawn as the Material style draws
// it, with its inside covered again by a plain rectangle of the same colour. The shadow is a
// picture of the whole background and its margins, blended over the window at every frame; the
// plain rectangle is opaque, so the renderer draws nothing beneath it and blends the picture only
// along the edges, where the shadow shows. Where OpenGL is drawn by the processor (no graphics
// card), this halves the cost of a frame of the maximised window, and the pixels stay the same.
Item {
    id: background

    property color color
    property int elevation: 0
    property real radius: 0
    // The Material panes drop their shadow while disabled.
    property bool shadowEnabled: true
    property bool fullWidth: false
    property bool fullHeight: false

    Rectangle {
        id: shaded
        anchors.fill: parent
        color: background.color
        radius: background.radius

        layer.enabled: background.shadowEnabled && background.elevation > 0
        layer.effect: MaterialImpl.ElevationEffect {
            elevation: background.elevation
            fullWidth: background.fullWidth
            fullHeight: background.fullHeight
        }
    }

    Rectangle {
        objectName: "opaqueInside"
        anchors.fill: parent
        anchors.margins: background.radius
        visible: shaded.layer.enabled
        color: background.color
    }
}
