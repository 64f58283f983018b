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
        id: itemComponent
        CustomMenuItem {
            width: 200
            text: "Réglages"
            icon.source: "qrc:/qml/qml/images/svg/settings_black_24dp.svg"
        }
    }

    TestCase {
        name: "CustomMenuItem"
        when: windowShown

        function test_layout() {
            var item = createTemporaryObject(itemComponent, root)
            compare(item.padding, 16)
            compare(item.topPadding, 8)
            compare(item.bottomPadding, 8)
            compare(item.spacing, 16)
            compare(item.iconSize, 64)
            compare(item.icon.width, 32)
            compare(item.icon.height, 32)
            verify(item.implicitHeight >= item.Material.delegateHeight)
        }

        function test_checkedIsHighlighted() {
            var item = createTemporaryObject(itemComponent, root)
            verify(item.checkable)
            verify(!item.highlighted)
            compare(item.background.color, Qt.rgba(0, 0, 0, 0))
            mouseClick(item)
            verify(item.checked)
            verify(item.highlighted)
            compare(item.background.color, item.Material.listHighlightColor)
        }

        function test_colours() {
            var item = createTemporaryObject(itemComponent, root)
            compare(item.iconColor, item.Material.foreground)
            compare(item.textColor, item.Material.foreground)
            item.enabled = false
            compare(item.iconColor, item.Material.hintTextColor)
            compare(item.textColor, item.Material.hintTextColor)
            // The aliases set the colours.
            item.iconColor = "red"
            item.textColor = "blue"
            verify(Qt.colorEqual(item.icon.color, "red"))
            verify(Qt.colorEqual(item.contentItem.color, "blue"))
        }

        function test_alignment_data() {
            return [
                { tag: "text beside icon", display: AbstractButton.TextBesideIcon, alignment: Qt.AlignLeft },
                { tag: "icon only", display: AbstractButton.IconOnly, alignment: Qt.AlignHCenter },
                { tag: "text under icon", display: AbstractButton.TextUnderIcon, alignment: Qt.AlignHCenter },
            ]
        }

        function test_alignment(data) {
            var item = createTemporaryObject(itemComponent, root, { display: data.display })
            compare(item.contentItem.alignment & Qt.AlignHorizontal_Mask, data.alignment)
        }
    }
}
