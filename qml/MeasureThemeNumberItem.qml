import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15

// One large level number with its title, type, unit and legend. The value fills the item; the
// unit and the legend are placed around a box as large as "999" in the value's font, so that they
// stay where they are whatever the number of digits.
Item {
    id: numberItem

    property string measureValue: ""
    property color measureColor: Material.foreground
    property real measureSize: 12
    property var measureIndex
    property string titleText: ""
    property color titleColor: Material.foreground
    property string unitText: ""
    property color unitColor: Material.foreground
    property int unitSize: 12
    property string legendText: ""
    property bool legendVisible: false
    property real legendSize: 10
    property string typeText: ""
    property bool typeVisible: false

    readonly property alias valueLabel: valueLabel
    readonly property alias textMetrics: referenceMetrics

    // The value's point size, shrunk when the text is wider than the item.
    readonly property real fittedSize: naturalMetrics.advanceWidth > width && width > 0
                                       ? Math.max(1, measureSize * width / naturalMetrics.advanceWidth)
                                       : measureSize

    // The value at its asked size, to know whether it fits.
    TextMetrics {
        id: naturalMetrics
        font.family: valueLabel.font.family
        font.pointSize: numberItem.measureSize > 0 ? numberItem.measureSize : 1
        text: numberItem.measureValue
    }

    // The reference text in the value's (fitted) font.
    TextMetrics {
        id: referenceMetrics
        font: valueLabel.font
        text: "999"
    }

    Label {
        id: valueLabel
        anchors.fill: parent
        text: numberItem.measureValue
        color: numberItem.measureColor
        font.pointSize: numberItem.fittedSize > 0 ? numberItem.fittedSize : 1
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        antialiasing: true
    }

    Label {
        id: typeLabel
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 10
        visible: numberItem.typeVisible
        text: numberItem.typeText
        font.pointSize: 16
        font.bold: true
    }

    Label {
        id: titleLabel
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 10
        text: numberItem.titleText
        color: numberItem.titleColor
        font.pointSize: 14
    }

    // As large as "999", centred on the value: the full line box of the reference text.
    Item {
        id: referenceBox
        anchors.centerIn: parent
        width: referenceMetrics.boundingRect.width
        height: referenceMetrics.boundingRect.height

        // Ink of the reference text: x from the box's left, y from the baseline.
        readonly property real baselineY: -referenceMetrics.boundingRect.y
        readonly property real tightRight: referenceMetrics.tightBoundingRect.x + referenceMetrics.tightBoundingRect.width
        readonly property real tightBottom: baselineY + referenceMetrics.tightBoundingRect.y
                                            + referenceMetrics.tightBoundingRect.height
    }

    Label {
        id: unitLabel
        x: referenceBox.x + referenceBox.tightRight + 20
        y: referenceBox.y + referenceBox.tightBottom - baselineOffset
        visible: text !== ""
        text: numberItem.unitText
        color: numberItem.unitColor
        font.pointSize: numberItem.unitSize > 0 ? numberItem.unitSize : 1
    }

    Label {
        id: legendLabel
        anchors.horizontalCenter: referenceBox.horizontalCenter
        y: referenceBox.y + referenceBox.height - height / 2
        visible: numberItem.legendVisible
        text: numberItem.legendText
        font.pointSize: numberItem.legendSize > 0 ? numberItem.legendSize : 1
        horizontalAlignment: Text.AlignHCenter
    }
}
