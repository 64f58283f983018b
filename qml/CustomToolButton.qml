import QtQuick 2.15
import QtQuick.Controls 2.15

// The tool button of every bar and page: a 32-pixel icon, checkable, highlighted while not
// checked, with its tool tip (when it has one) shown after half a second of hovering.
ToolButton {
    id: control

    icon.width: 32
    icon.height: 32
    implicitHeight: 50
    implicitWidth: text !== "" ? 125 : implicitHeight
    checkable: true
    highlighted: !checked

    ToolTip.visible: hovered && ToolTip.text !== ""
    ToolTip.delay: 500
    ToolTip.timeout: 3000
}
