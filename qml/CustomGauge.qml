import QtQuick 2.15
import QtQuick.Controls 2.15
import "MeasureDisplay.js" as MeasureDisplay

// Distance of the level to the limit in whole decibels, as a row of cells labelled -8 .. -1 and
// +1 .. +4: the cells between the level and the limit are lit, in the low-level colour below the
// limit and in the high-level colour above it.
Item {
    id: gauge

    property int value: 0
    property int valueOffset: -8
    property int itemCount: 12
    property real cellWidth: width / itemCount - 5

    Row {
        id: cells
        height: parent.height
        spacing: 5

        Repeater {
            model: gauge.itemCount

            Rectangle {
                objectName: "gaugeCell" + index
                width: Math.max(0, gauge.cellWidth)
                height: cells.height
                color: MeasureDisplay.gaugeCellColor(index, gauge.value, gauge.valueOffset,
                                                     AppSettings.lowLevelColor, AppSettings.highLevelColor,
                                                     "#d9d9d9")

                Label {
                    anchors.centerIn: parent
                    text: MeasureDisplay.gaugeCellLabel(index, gauge.valueOffset)
                    color: "black"
                    font.pixelSize: Math.max(1, Math.min(parent.height * 0.7, 14))
                }
            }
        }
    }
}
