import QtQuick 2.15
import QtQuick.Window 2.15

// Stands in for the second-screen level display until it is built; the main window places it.
Window {
    color: "black"
}
