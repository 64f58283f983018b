import QtQuick 2.15

// Stands in for the page until it is built; keeps the page name used for screenshot files.
Item {
    property string name: "Correction"
}
