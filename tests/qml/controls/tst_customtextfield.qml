import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import QtTest 1.15
import "qrc:/qml/qml"

Item {
    id: root
    width: 600
    height: 200

    Component {
        id: fieldComponent
        CustomTextField {
            placeholderText: "Numéro de série"
        }
    }

    TestCase {
        name: "CustomTextField"
        when: windowShown

        function placeholder(field) {
            for (var i = 0; i < field.children.length; ++i)
                if (field.children[i].text === field.placeholderText)
                    return field.children[i]
            return null
        }

        function test_greyBackground() {
            var field = createTemporaryObject(fieldComponent, root)
            compare(field.background.color, field.Material.color(Material.Grey))
            compare(field.cursorDelegate !== null, true)
        }

        function test_widthFollowsContent() {
            var field = createTemporaryObject(fieldComponent, root)
            var withPlaceholder = field.implicitWidth
            verify(withPlaceholder > field.leftPadding + field.rightPadding)
            field.placeholderText = "N°"
            verify(field.implicitWidth < withPlaceholder)
            field.text = "2451234 et quelques autres chiffres de plus"
            verify(field.implicitWidth > withPlaceholder)
        }

        function test_placeholderShown_data() {
            return [
                { tag: "empty, no focus", text: "", focus: false, centred: false, shown: true },
                { tag: "text", text: "24512", focus: false, centred: false, shown: false },
                { tag: "empty, focus", text: "", focus: true, centred: false, shown: true },
                { tag: "empty, focus, centred", text: "", focus: true, centred: true, shown: false },
                { tag: "empty, no focus, centred", text: "", focus: false, centred: true, shown: true },
            ]
        }

        function test_placeholderShown(data) {
            var field = createTemporaryObject(fieldComponent, root, {
                text: data.text,
                horizontalAlignment: data.centred ? TextInput.AlignHCenter : TextInput.AlignLeft
            })
            if (data.focus)
                field.forceActiveFocus()
            compare(field.activeFocus, data.focus)
            compare(placeholder(field).visible, data.shown)
            compare(placeholder(field).elide, Text.ElideRight)
        }

        function test_colours() {
            var field = createTemporaryObject(fieldComponent, root)
            compare(field.color, field.Material.foreground)
            compare(field.selectionColor, field.Material.accentColor)
            compare(field.placeholderTextColor, field.Material.hintTextColor)
            field.enabled = false
            compare(field.color, field.Material.hintTextColor)
        }
    }
}
