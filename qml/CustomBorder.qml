import QtQuick 2.15

// A rectangle with a border width of its own on each side (table cells).
Item {
    id: control

    property color color: "transparent"
    property color borderColor: "black"
    property int borderWidth: 0
    property int lBorderwidth: borderWidth
    property int rBorderwidth: borderWidth
    property int tBorderwidth: borderWidth
    property int bBorderwidth: borderWidth

    Rectangle {
        id: border
        anchors.fill: parent
        color: control.borderColor
    }

    Rectangle {
        id: fill
        anchors.fill: parent
        anchors.leftMargin: control.lBorderwidth
        anchors.rightMargin: control.rBorderwidth
        anchors.topMargin: control.tBorderwidth
        anchors.bottomMargin: control.bBorderwidth
        color: control.color
    }
}
