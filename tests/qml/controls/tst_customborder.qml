import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/qml"

Item {
    id: root
    width: 200
    height: 200

    Component {
        id: borderComponent
        CustomBorder {
            width: 40
            height: 30
            color: "#303030"
            borderColor: "#ffffff"
            borderWidth: 1
        }
    }

    TestCase {
        name: "CustomBorder"
        when: windowShown

        function test_sidesDefaultToBorderWidth() {
            var cell = createTemporaryObject(borderComponent, root, { borderWidth: 3 })
            compare(cell.lBorderwidth, 3)
            compare(cell.rBorderwidth, 3)
            compare(cell.tBorderwidth, 3)
            compare(cell.bBorderwidth, 3)
        }

        function test_defaultWidthIsZero() {
            var plain = Qt.createQmlObject('import "qrc:/qml/qml"; CustomBorder { }', root)
            compare(plain.borderWidth, 0)
            plain.destroy()
        }

        function test_pixels_data() {
            // One cell of the correction table: only the top row draws its top line.
            return [
                { tag: "all sides", l: 1, r: 1, t: 1, b: 1 },
                { tag: "no top line", l: 1, r: 1, t: 0, b: 1 },
                { tag: "thick left", l: 4, r: 0, t: 2, b: 0 },
            ]
        }

        function test_pixels(data) {
            var cell = createTemporaryObject(borderComponent, root, {
                lBorderwidth: data.l, rBorderwidth: data.r, tBorderwidth: data.t, bBorderwidth: data.b
            })
            waitForRendering(cell)
            var image = grabImage(cell)
            var white = "#ffffff"
            var fill = "#303030"
            var expect = function(x, y, colour) {
                verify(Qt.colorEqual(image.pixel(x, y), colour),
                       "pixel " + x + "," + y + " is " + image.pixel(x, y) + ", not " + colour)
            }
            expect(20, 15, fill)
            expect(0, 15, data.l > 0 ? white : fill)
            expect(data.l > 0 ? data.l - 1 : 0, 15, data.l > 0 ? white : fill)
            expect(data.l, 15, fill)
            expect(39, 15, data.r > 0 ? white : fill)
            expect(20, 0, data.t > 0 ? white : fill)
            expect(20, 29, data.b > 0 ? white : fill)
        }
    }
}
