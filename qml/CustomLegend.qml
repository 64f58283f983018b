import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15

// A chart legend of our own: one marker and name per series, in a centred row.
Item {
    id: legend

    property int seriesCount: 0
    property var seriesNames: []
    property var seriesColors: []
    property var seriesShapes: []
    property string fontFamily: ""

    // Each list is replaced by a longer copy, so that the bindings on it see the change.
    function addSeries(seriesName, color, shape) {
        seriesNames = seriesNames.concat([seriesName])
        seriesColors = seriesColors.concat([color])
        seriesShapes = seriesShapes.concat([shape])
        seriesCount = seriesCount + 1
    }

    Row {
        anchors.centerIn: parent
        spacing: 0

        Repeater {
            model: legend.seriesCount

            Item {
                objectName: "legendEntry" + index
                width: marker.width + nameLabel.implicitWidth + 30
                height: Math.max(marker.height, nameLabel.implicitHeight) + 10

                Rectangle {
                    id: marker
                    anchors.verticalCenter: parent.verticalCenter
                    x: 12
                    height: 5
                    width: legend.seriesShapes[index] === Qt.DotLine ? 5 : 15
                    color: legend.seriesColors[index] || "transparent"
                }

                Label {
                    id: nameLabel
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.left: marker.right
                    anchors.leftMargin: 5
                    text: legend.seriesNames[index] || ""
                    color: Material.foreground
                    font.family: legend.fontFamily
                }
            }
        }
    }
}
