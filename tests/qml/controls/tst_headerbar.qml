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
        id: barComponent
        HeaderBar {
            width: 300
            title: "Configurations"
        }
    }

    TestCase {
        name: "HeaderBar"
        when: windowShown

        function label(bar) {
            return bar.contentItem.children[0]
        }

        function test_look() {
            var bar = createTemporaryObject(barComponent, root)
            compare(bar.implicitHeight, 25)
            compare(bar.Material.elevation, 1)
            compare(bar.background.color, bar.Material.color(Material.Grey, Material.Shade700))
            compare(label(bar).text, "Configurations")
            verify(label(bar).font.bold)
            compare(label(bar).horizontalAlignment, Text.AlignHCenter)
            compare(label(bar).fontSizeMode, Text.Fit)
        }

        function test_shadowWhileEnabled() {
            var bar = createTemporaryObject(barComponent, root)
            verify(bar.background.layer.enabled)
            bar.enabled = false
            verify(!bar.background.layer.enabled)
        }

        function test_longTitleShrinks() {
            var bar = createTemporaryObject(barComponent, root, { width: 150 })
            var fullSize = label(bar).font.pointSize
            bar.title = "Réglages du microphone et des limites"
            waitForRendering(bar)
            verify(label(bar).contentWidth <= label(bar).width + 1,
                   label(bar).contentWidth + " > " + label(bar).width)
            verify(label(bar).fontInfo.pointSize < fullSize)
        }
    }
}
