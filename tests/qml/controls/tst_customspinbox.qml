import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import QtTest 1.15
import "qrc:/qml/qml"

Item {
    id: root
    width: 400
    height: 200

    Component {
        id: spinComponent
        CustomSpinBox {
            from: 80
            to: 120
            value: 102
        }
    }

    TestCase {
        name: "CustomSpinBox"
        when: windowShown

        function test_noUnderline() {
            var box = createTemporaryObject(spinComponent, root)
            compare(box.background.implicitWidth, 192)
            compare(box.background.implicitHeight, box.Material.touchTarget)
            compare(box.background.children.length, 0)
        }

        function test_indicators() {
            var box = createTemporaryObject(spinComponent, root)
            compare(box.spacing, 6)
            compare(box.leftPadding, box.down.indicator.width)
            compare(box.rightPadding, box.up.indicator.width)
            compare(box.up.indicator.width, box.height)
            verify(box.up.indicator.x > box.down.indicator.x)
            // A plus of two bars, a minus of one (besides the ripple).
            var bars = function(indicator) {
                var count = 0
                for (var i = 0; i < indicator.children.length; ++i)
                    if (indicator.children[i].hasOwnProperty("radius")) ++count
                return count
            }
            compare(bars(box.up.indicator), 2)
            compare(bars(box.down.indicator), 1)
            mouseClick(box.up.indicator)
            compare(box.value, 103)
            mouseClick(box.down.indicator)
            mouseClick(box.down.indicator)
            compare(box.value, 101)
        }

        function test_mirrored() {
            var box = createTemporaryObject(spinComponent, root, { "LayoutMirroring.enabled": true })
            verify(box.mirrored)
            verify(box.up.indicator.x < box.down.indicator.x)
            compare(box.leftPadding, box.up.indicator.width)
            compare(box.rightPadding, box.down.indicator.width)
        }

        // A typed value is taken when it is a whole number between the lower and the higher of from
        // and to; otherwise the box keeps its value and shows it again.
        function test_typedValue_data() {
            return [
                { tag: "from below to, inside", from: 80, to: 120, keys: "95", value: 95 },
                { tag: "from above to, inside", from: 120, to: 80, keys: "95", value: 95 },
                { tag: "from below to, lowest", from: 80, to: 120, keys: "80", value: 80 },
                { tag: "from above to, highest", from: 120, to: 80, keys: "120", value: 120 },
                { tag: "below the range", from: 80, to: 120, keys: "79", value: 102 },
                { tag: "above the range", from: 120, to: 80, keys: "121", value: 102 },
                { tag: "emptied", from: 80, to: 120, keys: "", value: 102 },
                { tag: "a fraction", from: 80, to: 120, keys: "95,5", value: 102 },
            ]
        }

        function test_typedValue(data) {
            var box = createTemporaryObject(spinComponent, root,
                                            { from: data.from, to: data.to, editable: true })
            var modified = 0
            box.valueModified.connect(function() { ++modified })
            box.contentItem.forceActiveFocus()
            box.contentItem.selectAll()
            keyClick(Qt.Key_Backspace)
            for (var i = 0; i < data.keys.length; ++i)
                keyClick(data.keys.charAt(i))
            compare(box.contentItem.text, data.keys)
            keyClick(Qt.Key_Return)
            compare(box.value, data.value)
            compare(box.contentItem.text, String(data.value))
            compare(modified, data.value === 102 ? 0 : 1)
        }

        // Letters and other signs are not number keys: they are refused as they are typed.
        function test_onlyNumberKeys() {
            var box = createTemporaryObject(spinComponent, root, { editable: true })
            box.contentItem.forceActiveFocus()
            box.contentItem.selectAll()
            keyClick(Qt.Key_Backspace)
            var keys = "+9a7 "
            for (var i = 0; i < keys.length; ++i)
                keyClick(keys.charAt(i))
            compare(box.contentItem.text, "+97")
            keyClick(Qt.Key_Return)
            compare(box.value, 97)
        }

        function test_editable() {
            var box = createTemporaryObject(spinComponent, root)
            verify(box.contentItem.readOnly)
            compare(box.contentItem.horizontalAlignment, Qt.AlignHCenter)
            compare(box.contentItem.verticalAlignment, Qt.AlignVCenter)
            box.editable = true
            verify(!box.contentItem.readOnly)
            box.contentItem.forceActiveFocus()
            box.contentItem.selectAll()
            keyClick(Qt.Key_9)
            keyClick(Qt.Key_5)
            keyClick(Qt.Key_Return)
            compare(box.value, 95)
        }
    }
}
