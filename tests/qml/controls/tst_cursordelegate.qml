import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import QtTest 1.15
import "qrc:/qml/qml"

Item {
    id: root
    width: 300
    height: 100

    Component {
        id: inputComponent
        TextInput {
            width: 200
            height: 30
            text: "94.0"
            cursorDelegate: CursorDelegate { objectName: "cursor" }
        }
    }

    TestCase {
        name: "CursorDelegate"
        when: windowShown

        function cursorOf(input) {
            for (var i = 0; i < input.children.length; ++i)
                if (input.children[i].objectName === "cursor")
                    return input.children[i]
            return null
        }

        function test_shownOnlyWhenEditing_data() {
            return [
                { tag: "focus, editable", focus: true, readOnly: false, select: false, shown: true },
                { tag: "no focus", focus: false, readOnly: false, select: false, shown: false },
                { tag: "read-only", focus: true, readOnly: true, select: false, shown: false },
                { tag: "selection", focus: true, readOnly: false, select: true, shown: false },
            ]
        }

        function test_shownOnlyWhenEditing(data) {
            var input = createTemporaryObject(inputComponent, root, { readOnly: data.readOnly })
            if (data.focus)
                input.forceActiveFocus()
            if (data.select)
                input.selectAll()
            var cursor = cursorOf(input)
            // The text item makes its cursor only once it needs one.
            if (!data.shown) {
                verify(!cursor || !cursor.visible)
                return
            }
            verify(cursor)
            compare(cursor.width, 2)
            compare(cursor.color, input.Material.accentColor)
            verify(cursor.visible)
        }

        function test_blinksAndShowsOnMove() {
            var input = createTemporaryObject(inputComponent, root)
            input.forceActiveFocus()
            var cursor = cursorOf(input)
            compare(cursor.opacity, 1)
            tryCompare(cursor, "opacity", 0, Qt.styleHints.cursorFlashTime * 2)
            input.cursorPosition = 1
            compare(cursor.opacity, 1)
            tryCompare(cursor, "opacity", 0, Qt.styleHints.cursorFlashTime * 2)
            tryCompare(cursor, "opacity", 1, Qt.styleHints.cursorFlashTime * 2)
        }
    }
}
