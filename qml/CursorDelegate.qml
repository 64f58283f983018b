import QtQuick 2.15
import QtQuick.Controls.Material 2.15

// The text cursor of the Material style: a 2-pixel bar in the accent colour that blinks while
// its text item has focus and is editable; a move or a gain of focus shows it at once.
Rectangle {
    id: cursor

    color: parent.Material.accentColor
    width: 2
    visible: parent.activeFocus && !parent.readOnly && parent.selectionStart === parent.selectionEnd

    Connections {
        target: cursor.parent
        function onCursorPositionChanged() {
            cursor.opacity = 1
            blink.restart()
        }
    }

    Timer {
        id: blink
        running: cursor.parent.activeFocus && !cursor.parent.readOnly && interval != 0
        repeat: true
        interval: Qt.styleHints.cursorFlashTime / 2
        onTriggered: cursor.opacity = !cursor.opacity ? 1 : 0
        onRunningChanged: cursor.opacity = 1
    }
}
