import QtQuick 2.15

// The venue logo choice as the settings store gives it, read in handlers rather than bound:
// reading the store's logo index may correct it (an index past the end of the logos folder becomes
// 0) and signal the change, which would re-enter a binding ("Binding loop detected").
// The store also scans an empty logos folder at every read and announces the list again; a list
// announced unchanged is not read again, or every reader would keep the others reading for ever.
QtObject {
    id: venueLogo

    property int logoIndex: -1
    property url currentLogo
    // Why the chosen logo is not shown; empty when it is.
    property string refusal: ""
    // The list of logos as last read.
    property var logos: []

    // After each read.
    signal read()

    function readLogo() {
        logoIndex = AppSettings.logoIndex
        currentLogo = AppSettings.currentLogo
        refusal = AppSettings.logoRefusal
        logos = AppSettings.logos
        read()
    }

    Component.onCompleted: readLogo()

    property Connections storeConnections: Connections {
        target: AppSettings
        function onLogoIndexChanged() {
            Qt.callLater(venueLogo.readLogo)
        }
        function onCurrentLogoChanged() {
            Qt.callLater(venueLogo.readLogo)
        }
        function onLogosChanged(p_logos) {
            if (JSON.stringify(p_logos) !== JSON.stringify(venueLogo.logos))
                Qt.callLater(venueLogo.readLogo)
        }
    }
}
