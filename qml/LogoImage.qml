import QtQuick 2.15
import QtQuick.Window 2.15

// The venue's logo, decoded in the background at the size it is shown: a camera's picture of 24
// megapixels decoded whole took about 350 MB and held the window while it was read.
Image {
    // The logo's file (AppSettings.currentLogo).
    property url logo

    fillMode: Image.PreserveAspectFit
    smooth: true
    mipmap: true
    asynchronous: true
    // Nothing before the item has a size: a source size of 0 would decode the whole picture.
    source: width > 0 && height > 0 ? logo : ""
    sourceSize: Qt.size(Math.ceil(width * Screen.devicePixelRatio), Math.ceil(height * Screen.devicePixelRatio))
}
