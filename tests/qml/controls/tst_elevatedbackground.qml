import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import QtTest 1.15
import "qrc:/qml/qml"

// The raised backgrounds of the window's bars and page pane draw, pixel for pixel, what the
// Material style draws for a Pane or a ToolBar, shadow included, at the fractional positions the
// window's layout gives them; their inside is a plain opaque rectangle, which the renderer draws
// instead of the shadow's picture.
Item {
    id: root
    width: 640
    height: 260

    // Left: the Material style's own control; right: the same control on an ElevatedBackground.
    Item {
        id: materialSide
        width: 320
        height: 260
    }
    Item {
        id: elevatedSide
        x: 320
        width: 320
        height: 260
    }

    Component {
        id: materialPane
        Pane {
            Material.elevation: 1
            padding: 0
        }
    }
    Component {
        id: elevatedPane
        Pane {
            id: pane
            Material.elevation: 1
            padding: 0
            background: ElevatedBackground {
                color: pane.Material.backgroundColor
                elevation: pane.Material.elevation
                radius: elevation > 0 ? 2 : 0
                shadowEnabled: pane.enabled
            }
        }
    }
    Component {
        id: materialToolBar
        ToolBar {
            Material.elevation: 1
            Material.primary: Material.background
        }
    }
    Component {
        id: elevatedToolBar
        ToolBar {
            id: bar
            Material.elevation: 1
            Material.primary: Material.background
            background: ElevatedBackground {
                implicitHeight: 48
                color: bar.Material.toolBarColor
                elevation: bar.Material.elevation
                fullWidth: true
            }
        }
    }

    TestCase {
        name: "ElevatedBackground"
        when: windowShown

        function opaqueInside(control) {
            for (var i = 0; i < control.background.children.length; ++i) {
                if (control.background.children[i].objectName === "opaqueInside")
                    return control.background.children[i]
            }
            return null
        }

        function place(component, parent, geometry) {
            return createTemporaryObject(component, parent, geometry)
        }

        function test_samePixels_data() {
            // The window's geometry at 1920x1061: the lateral bar is height / 12 wide, the pane
            // one pixel to its right.
            return [
                { tag: "pane", material: materialPane, elevated: elevatedPane,
                  geometry: { x: 89.42, y: 40.3, width: 180.6, height: 150.25 } },
                { tag: "pane, whole pixels", material: materialPane, elevated: elevatedPane,
                  geometry: { x: 60, y: 40, width: 200, height: 150 } },
                { tag: "tool bar", material: materialToolBar, elevated: elevatedToolBar,
                  geometry: { x: 30.5, y: 20, width: 88.42, height: 200.7 } },
                { tag: "pane, disabled", material: materialPane, elevated: elevatedPane,
                  geometry: { x: 89.42, y: 40.3, width: 180.6, height: 150.25, enabled: false } },
                { tag: "pane, higher", material: materialPane, elevated: elevatedPane,
                  geometry: { x: 60, y: 40, width: 200, height: 150 }, elevation: 4 },
            ]
        }

        function test_samePixels(data) {
            var material = place(data.material, materialSide, data.geometry)
            var elevated = place(data.elevated, elevatedSide, data.geometry)
            if (data.elevation !== undefined) {
                material.Material.elevation = data.elevation
                elevated.Material.elevation = data.elevation
            }
            waitForRendering(elevated)
            var expected = grabImage(materialSide)
            var drawn = grabImage(elevatedSide)
            compare(drawn.size, expected.size)
            if (!drawn.equals(expected)) {
                for (var y = 0; y < expected.height; ++y) {
                    for (var x = 0; x < expected.width; ++x) {
                        verify(Qt.colorEqual(drawn.pixel(x, y), expected.pixel(x, y)),
                               "pixel " + x + "," + y + ": " + drawn.pixel(x, y) + " where the Material "
                               + "style draws " + expected.pixel(x, y))
                    }
                }
            }
        }

        // The reason for the component: inside the shadow, an opaque rectangle of the background's
        // colour, up to the rounded corners; none where no shadow is drawn.
        function test_opaqueInside() {
            var pane = place(elevatedPane, elevatedSide, { x: 10, y: 10, width: 200, height: 100 })
            var inside = opaqueInside(pane)
            verify(inside)
            verify(inside.visible)
            compare(inside.color.a, 1)
            verify(Qt.colorEqual(inside.color, pane.Material.backgroundColor))
            compare(Qt.rect(inside.x, inside.y, inside.width, inside.height), Qt.rect(2, 2, 196, 96))

            pane.enabled = false
            verify(!inside.visible, "no shadow, nothing to cover")
            pane.enabled = true
            pane.Material.elevation = 0
            verify(!inside.visible)
        }
    }
}
