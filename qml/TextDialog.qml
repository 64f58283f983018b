import QtQuick 2.15
import QtQuick.Controls 2.15

// A modal dialog centred on the window that shows one word-wrapped text and the standard buttons
// it is given. It closes only through its buttons unless its user allows more.
Dialog {
    id: textDialog

    property alias text: textLabel.text
    property alias textFormat: textLabel.textFormat
    // Items below the text (the update dialog's check box).
    default property alias extraContent: extraColumn.data

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.NoAutoClose
    // Long texts wrap at four fifths of the window's width.
    readonly property real maximumTextWidth: (parent ? parent.width * 0.8 : 600) - leftPadding - rightPadding

    contentItem: Column {
        spacing: 10

        Label {
            id: textLabel
            objectName: "dialogText"
            width: Math.min(implicitWidth, textDialog.maximumTextWidth)
            wrapMode: Text.Wrap
            // Messages carry paths, names and other programs' texts: shown as they are.
            textFormat: Text.PlainText
        }

        Column {
            id: extraColumn
            visible: children.length > 0
        }
    }
}
