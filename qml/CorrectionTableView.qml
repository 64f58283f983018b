import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import QtQuick.Layouts 1.15
import "CorrectionRules.js" as Rules

// The correction table: the header row (octaves, LAeq, LCeq), the three dBA rows (room, console,
// correction) and the three dBC rows, as three closed grids one under the other. Each row is its
// label over three cells, then one cell per value.
Item {
    id: tableView

    // The seven correction rows (label, measureList); row 0 is the header.
    property var rows: QMLAudio.corrections

    readonly property real cellWidth: width > 0 ? width / 16 : 16
    readonly property real cellHeight: height > 0 ? height / 9 : 9

    // One row; the model of its repeater gives the row's index, the first of a block draws the
    // block's top line.
    Component {
        id: rowDelegate

        Row {
            id: tableRow

            readonly property int rowIndex: modelData
            readonly property bool firstOfBlock: index === 0
            readonly property var row: tableView.rows && tableView.rows.length > rowIndex
                                       ? tableView.rows[rowIndex] : null

            CustomBorder {
                width: tableView.cellWidth * 3
                height: tableView.cellHeight
                color: tableView.Material.background
                borderColor: tableView.Material.foreground
                lBorderwidth: 1
                rBorderwidth: 1
                tBorderwidth: tableRow.firstOfBlock ? 1 : 0
                bBorderwidth: 1

                Label {
                    objectName: "label_" + tableRow.rowIndex
                    anchors.fill: parent
                    anchors.leftMargin: 5
                    anchors.rightMargin: 2
                    text: tableRow.row ? tableRow.row.label : ""
                    textFormat: Text.PlainText
                    font.bold: true
                    font.pointSize: Math.max(1, tableView.cellHeight / 4.5)
                    fontSizeMode: Text.Fit
                    minimumPointSize: 1
                    horizontalAlignment: Text.AlignLeft
                    verticalAlignment: Text.AlignVCenter
                }
            }

            Repeater {
                model: tableRow.row ? tableRow.row.measureList : []

                CustomBorder {
                    width: tableView.cellWidth
                    height: tableView.cellHeight
                    color: tableView.Material.background
                    borderColor: tableView.Material.foreground
                    lBorderwidth: 0
                    rBorderwidth: 1
                    tBorderwidth: tableRow.firstOfBlock ? 1 : 0
                    bBorderwidth: 1

                    Label {
                        objectName: "cell_" + tableRow.rowIndex + "_" + index
                        anchors.fill: parent
                        anchors.margins: 2
                        text: Rules.tableCellText(tableView.rows, tableRow.rowIndex, index)
                        textFormat: Text.PlainText
                        font.bold: tableRow.rowIndex === 0
                        font.pointSize: Math.max(1, tableView.cellHeight / 3)
                        fontSizeMode: Text.Fit
                        minimumPointSize: 1
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Column {
            Layout.alignment: Qt.AlignHCenter
            Repeater {
                model: [0]
                delegate: rowDelegate
            }
        }
        Item {
            Layout.fillHeight: true
            Layout.minimumHeight: 5
        }
        Column {
            Layout.alignment: Qt.AlignHCenter
            Repeater {
                model: [1, 2, 3]
                delegate: rowDelegate
            }
        }
        Item {
            Layout.fillHeight: true
            Layout.minimumHeight: 5
        }
        Column {
            Layout.alignment: Qt.AlignHCenter
            Repeater {
                model: [4, 5, 6]
                delegate: rowDelegate
            }
        }
    }
}
