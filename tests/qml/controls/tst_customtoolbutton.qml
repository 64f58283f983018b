import QtQuick 2.15
import QtQuick.Controls 2.15
import QtTest 1.15
import "qrc:/qml/qml"

Item {
    id: root
    width: 400
    height: 200

    Component {
        id: buttonComponent
        CustomToolButton { }
    }

    Component {
        id: tipComponent
        CustomToolButton {
            property string tip
            // The attached tool tip, read where it is attached: visible once its popup shows.
            readonly property bool tipShown: ToolTip.visible && ToolTip.toolTip.text === tip
            readonly property int tipDelay: ToolTip.delay
            readonly property int tipTimeout: ToolTip.timeout
            ToolTip.text: tip
        }
    }

    TestCase {
        name: "CustomToolButton"
        when: windowShown

        function test_sizes_data() {
            return [
                { tag: "icon only", text: "", width: 50 },
                { tag: "with text", text: "Concert", width: 125 },
            ]
        }

        function test_sizes(data) {
            var button = createTemporaryObject(buttonComponent, root, { text: data.text })
            verify(button)
            compare(button.implicitHeight, 50)
            compare(button.implicitWidth, data.width)
            compare(button.icon.width, 32)
            compare(button.icon.height, 32)
        }

        function test_checkedAndHighlighted() {
            var button = createTemporaryObject(buttonComponent, root)
            verify(button.checkable)
            verify(!button.checked)
            verify(button.highlighted)
            mouseClick(button)
            verify(button.checked)
            verify(!button.highlighted)
            mouseClick(button)
            verify(!button.checked)
            verify(button.highlighted)
        }

        function test_toolTip_data() {
            return [
                { tag: "with a text", text: "Plein écran", shown: true },
                { tag: "without text", text: "", shown: false },
            ]
        }

        function test_toolTip(data) {
            var button = createTemporaryObject(tipComponent, root, { tip: data.text })
            compare(button.tipDelay, 500)
            compare(button.tipTimeout, 3000)
            verify(!button.tipShown)
            mouseMove(button, button.width / 2, button.height / 2)
            tryCompare(button, "hovered", true)
            // Not at once: after the delay, and only with a text.
            verify(!button.tipShown)
            if (data.shown)
                tryCompare(button, "tipShown", true, 2000)
            else
                wait(1000)
            compare(button.tipShown, data.shown)
            mouseMove(root, root.width - 1, root.height - 1)
            tryCompare(button, "hovered", false)
            tryCompare(button, "tipShown", false)
        }
    }
}
