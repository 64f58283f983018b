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

        function test_validator_data() {
            return [
                { tag: "from below to", from: 80, to: 120, bottom: 80, top: 120 },
                { tag: "from above to", from: 120, to: 80, bottom: 80, top: 120 },
            ]
        }

        function test_validator(data) {
            var box = createTemporaryObject(spinComponent, root, { from: data.from, to: data.to })
            compare(box.validator.bottom, data.bottom)
            compare(box.validator.top, data.top)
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
