import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import QtQuick.Layouts 1.15
import "InterfaceRules.js" as Rules

// The venue: its name and postal address (locked once saved), its rooms ("configurations") with
// their selection, and the logo.
Item {
    id: profilePage

    property string name: "Profile"

    readonly property string iconFolder: "qrc:/qml/qml/images/svg/"
    // The address is entered once: as soon as one of these is stored, it is locked.
    readonly property bool addressLocked: AppSettings.country !== "" || AppSettings.city !== ""
                                          || AppSettings.postalCode !== "" || AppSettings.address !== ""
    // The venue's name goes into every calibration file of its rooms, and a measurement only uses
    // a calibration of the same venue: it is locked once stored, like the address.
    readonly property bool establishmentLocked: AppSettings.establishment !== ""
    readonly property real columnWidth: (profileGrid.width - 5 * profileGrid.columnSpacing) / 6

    // The logo choice as last read from the store (VenueLogo says why it is not bound).
    readonly property int logoIndex: storedLogo.logoIndex
    readonly property url currentLogo: storedLogo.currentLogo

    VenueLogo {
        id: storedLogo
        // Set after the list box's model, which a new list of logos resets.
        onRead: logosComboBox.currentIndex = logoIndex
    }

    function saveProfile() {
        // Spaces alone are no name: the venue stays open for one.
        var venue = Rules.enteredName(establishmentTextField.text)
        if (!establishmentLocked && venue !== "")
            AppSettings.establishment = venue
        if (!addressLocked) {
            AppSettings.address = streetNameTextField.text
            AppSettings.addAddress = addressAddTextField.text
            AppSettings.postalCode = postalCodeTextField.text
            AppSettings.city = cityTextField.text
            AppSettings.country = countryTextField.text
        }
    }

    // The fields show the profile as stored, also when the settings file is edited meanwhile.
    Connections {
        target: AppSettings
        function onEstablishmentChanged() { establishmentTextField.text = AppSettings.establishment }
        function onAddressChanged() { streetNameTextField.text = AppSettings.address }
        function onAddAddressChanged() { addressAddTextField.text = AppSettings.addAddress }
        function onPostalCodeChanged() { postalCodeTextField.text = AppSettings.postalCode }
        function onCityChanged() { cityTextField.text = AppSettings.city }
        function onCountryChanged() { countryTextField.text = AppSettings.country }
    }

    function askRoomDeletion(p_row, p_name) {
        suppressionDialog.row = p_row
        suppressionDialog.roomName = p_name
        suppressionDialog.open()
    }

    // The search field takes the keys only while the page is shown (the swipe view takes the focus
    // back when another page is shown): keys typed on another page must not filter the rooms out of
    // sight.
    function takeFocusWhenShown() {
        if (SwipeView.isCurrentItem)
            searchTextField.forceActiveFocus()
    }

    SwipeView.onIsCurrentItemChanged: takeFocusWhenShown()

    function addRoomFromDialog() {
        var room = Rules.enteredName(roomNameTextField.text)
        if (room === "")
            return
        AppSettings.addRoom(room)
        roomNameTextField.text = ""
    }

    GridLayout {
        id: profileGrid
        anchors.fill: parent
        anchors.margins: 5
        columns: 6
        rows: 8
        columnSpacing: 5
        rowSpacing: 5

        // Row 0: the two section bars.
        HeaderBar {
            Layout.row: 0
            Layout.column: 0
            Layout.columnSpan: 3
            Layout.fillWidth: true
            Layout.minimumWidth: profileGrid.width / 2 - profileGrid.columnSpacing
            title: qsTr("Establishment")
        }
        HeaderBar {
            Layout.row: 0
            Layout.column: 3
            Layout.columnSpan: 3
            Layout.fillWidth: true
            Layout.minimumWidth: profileGrid.width / 2 - profileGrid.columnSpacing
            title: qsTr("Configurations")
        }

        // Rows 1 to 5, left: the venue's name and address.
        TextField {
            id: establishmentTextField
            objectName: "establishmentTextField"
            Layout.row: 1
            Layout.column: 0
            Layout.columnSpan: 3
            Layout.fillWidth: true
            Layout.preferredWidth: profilePage.columnWidth * 3
            enabled: !profilePage.establishmentLocked
            placeholderText: qsTr("Establishment Name")
            placeholderTextColor: "red"
            validator: RegularExpressionValidator {
                regularExpression: Rules.establishmentPattern
            }
            Component.onCompleted: text = AppSettings.establishment
        }
        TextField {
            id: streetNameTextField
            objectName: "streetNameTextField"
            Layout.row: 2
            Layout.column: 0
            Layout.columnSpan: 3
            Layout.fillWidth: true
            Layout.preferredWidth: profilePage.columnWidth * 3
            enabled: !profilePage.addressLocked
            placeholderText: qsTr("Street Name")
            placeholderTextColor: "red"
            Component.onCompleted: text = AppSettings.address
        }
        TextField {
            id: addressAddTextField
            objectName: "addressAddTextField"
            Layout.row: 3
            Layout.column: 0
            Layout.columnSpan: 3
            Layout.fillWidth: true
            Layout.preferredWidth: profilePage.columnWidth * 3
            enabled: !profilePage.addressLocked
            placeholderText: AppSettings.address === "" ? qsTr("Address Addition") : ""
            Component.onCompleted: text = AppSettings.addAddress
        }
        TextField {
            id: postalCodeTextField
            objectName: "postalCodeTextField"
            Layout.row: 4
            Layout.column: 0
            Layout.fillWidth: true
            Layout.preferredWidth: profilePage.columnWidth
            enabled: !profilePage.addressLocked
            inputMethodHints: Qt.ImhDigitsOnly
            placeholderText: qsTr("Postal Code")
            placeholderTextColor: "red"
            Component.onCompleted: text = AppSettings.postalCode
        }
        TextField {
            id: cityTextField
            objectName: "cityTextField"
            Layout.row: 4
            Layout.column: 1
            Layout.columnSpan: 2
            Layout.fillWidth: true
            Layout.preferredWidth: profilePage.columnWidth * 2
            enabled: !profilePage.addressLocked
            placeholderText: qsTr("City")
            placeholderTextColor: "red"
            Component.onCompleted: text = AppSettings.city
        }
        TextField {
            id: countryTextField
            objectName: "countryTextField"
            Layout.row: 5
            Layout.column: 0
            Layout.fillWidth: true
            Layout.preferredWidth: profilePage.columnWidth
            enabled: !profilePage.addressLocked
            placeholderText: qsTr("Country")
            placeholderTextColor: "red"
            Component.onCompleted: text = AppSettings.country
        }
        CustomToolButton {
            id: profileSaveButton
            objectName: "profileSaveButton"
            Layout.row: 5
            Layout.column: 1
            Layout.columnSpan: 2
            Layout.fillWidth: true
            Layout.preferredWidth: profilePage.columnWidth * 2
            checkable: false
            highlighted: true
            enabled: !profilePage.addressLocked || !profilePage.establishmentLocked
            icon.source: profilePage.iconFolder + "check_black_24dp.svg"
            text: enabled ? qsTr("Save Profile") : qsTr("Profile Saved")
            onClicked: validationDialog.open()
        }

        // Row 6, left: the venue's logo, or why it is not shown.
        LogoImage {
            id: logoImage
            objectName: "logoImage"
            Layout.row: 6
            Layout.column: 0
            Layout.columnSpan: 3
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: profilePage.columnWidth * 3
            // The row's height does not follow the picture, which is decoded at the row's size.
            Layout.preferredHeight: 0
            Layout.topMargin: 20
            Layout.bottomMargin: 20
            logo: profilePage.currentLogo

            Label {
                objectName: "logoRefusalLabel"
                anchors.fill: parent
                visible: text !== ""
                text: storedLogo.refusal
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: Material.color(Material.Orange)
            }
        }

        // Row 7, left: the logo choice.
        Label {
            Layout.row: 7
            Layout.column: 0
            Layout.fillWidth: true
            Layout.preferredWidth: profilePage.columnWidth
            text: qsTr("Logo")
            elide: Text.ElideRight
        }
        ComboBox {
            id: logosComboBox
            objectName: "logosComboBox"
            Layout.row: 7
            Layout.column: 1
            Layout.fillWidth: true
            Layout.preferredWidth: profilePage.columnWidth
            model: AppSettings.logos
            onActivated: AppSettings.logoIndex = index
        }
        CustomToolButton {
            id: refreshLogosButton
            objectName: "refreshLogosButton"
            Layout.row: 7
            Layout.column: 2
            Layout.preferredWidth: profilePage.columnWidth
            checkable: false
            Material.accent: Material.Green
            icon.source: profilePage.iconFolder + "sync_black_24dp.svg"
            ToolTip.text: qsTr("Refresh logos")
            onClicked: AppSettings.refreshLogos()
        }

        // Rows 1 to 7, right: the rooms.
        TextField {
            id: searchTextField
            objectName: "searchTextField"
            Layout.row: 1
            Layout.column: 3
            Layout.columnSpan: 3
            Layout.fillWidth: true
            Layout.preferredWidth: profilePage.columnWidth * 3
            rightPadding: clearSearchButton.width
            placeholderText: qsTr("Search Configuration...")
            onTextChanged: AppSettings.filterRooms(text)

            CustomToolButton {
                id: clearSearchButton
                objectName: "clearSearchButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                height: parent.height
                implicitHeight: 64
                checkable: false
                Material.accent: Material.Red
                icon.source: profilePage.iconFolder + "clear_black_24dp.svg"
                ToolTip.text: qsTr("Clear search")
                onClicked: searchTextField.text = ""
            }
        }

        ListView {
            id: roomListView
            objectName: "roomListView"
            Layout.row: 2
            Layout.column: 3
            Layout.columnSpan: 3
            Layout.rowSpan: 5
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: profilePage.columnWidth * 3
            clip: true
            model: AppSettings.roomsModel
            currentIndex: AppSettings.roomIndex
            ScrollBar.vertical: ScrollBar {}

            delegate: ItemDelegate {
                id: roomDelegate

                readonly property bool isCurrentRoom: model.display === AppSettings.currentRoom
                // While rooms cannot be chosen, the row is drawn as the style draws what is
                // disabled: its colours at the opacity of the style's disabled texts.
                readonly property color rowColor: {
                    var color = isCurrentRoom ? Material.color(Material.Green) : Qt.rgba(1, 1, 1, 1)
                    return enabled ? color : Qt.rgba(color.r, color.g, color.b, Material.hintTextColor.a)
                }

                objectName: "roomRow" + index
                width: roomListView.width
                // The measured room stays as it is while measuring, and while a concert waits for
                // its time window: it starts with the room and calibration it was chosen with.
                enabled: !QMLAudio.audioMeasuring && !QMLAudio.concertArmed
                onClicked: AppSettings.roomIndex = index

                contentItem: RowLayout {
                    Label {
                        objectName: "roomName"
                        Layout.fillWidth: true
                        text: model.display
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: roomDelegate.rowColor
                    }
                    ToolButton {
                        objectName: "removeRoomButton"
                        highlighted: true
                        text: "-"
                        font.pointSize: mainApplication.font.pointSize * 2
                        onClicked: profilePage.askRoomDeletion(index, model.display)
                    }
                }

                background: Rectangle {
                    implicitWidth: 100
                    implicitHeight: 40
                    color: "transparent"
                    Rectangle {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        height: 1
                        color: roomDelegate.rowColor
                    }
                }
            }
        }

        CustomToolButton {
            id: addRoomButton
            objectName: "addRoomButton"
            Layout.row: 7
            Layout.column: 3
            Layout.columnSpan: 3
            Layout.fillWidth: true
            Layout.preferredWidth: profilePage.columnWidth * 3
            checkable: false
            highlighted: true
            enabled: !QMLAudio.audioMeasuring
            icon.source: profilePage.iconFolder + "add_black_24dp.svg"
            text: qsTr("Add Configuration")
            onClicked: roomNameDialog.open()
        }
    }

    TextDialog {
        id: validationDialog
        objectName: "validationDialog"
        parent: profilePage
        width: profilePage.width
        height: profilePage.height
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        title: qsTr("Validate ?")
        text: qsTr("Are you sure you want to validate informations ?")
        standardButtons: Dialog.No | Dialog.Yes
        onAccepted: profilePage.saveProfile()
    }

    TextDialog {
        id: suppressionDialog
        objectName: "suppressionDialog"

        property int row: -1
        property string roomName: ""

        title: qsTr("Delete ?")
        textFormat: Text.RichText
        text: qsTr("Are you sure you want to delete configuration ") + "<b>"
              + Rules.escapeHtml(roomName) + "</b> ?"
        standardButtons: Dialog.No | Dialog.Yes
        onAccepted: {
            if (row >= 0)
                AppSettings.removeRoom(row)
        }
    }

    Dialog {
        id: roomNameDialog
        objectName: "roomNameDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.NoAutoClose
        focus: true
        title: qsTr("Configuration Name")
        standardButtons: Dialog.Cancel | Dialog.Ok
        onOpened: roomNameTextField.forceActiveFocus()
        onAccepted: profilePage.addRoomFromDialog()
        onRejected: roomNameTextField.text = ""

        TextField {
            id: roomNameTextField
            objectName: "roomNameTextField"
            implicitWidth: 300 * mainApplication.scalabityRatio
            placeholderText: qsTr("Please enter configuration name")
            validator: RegularExpressionValidator {
                regularExpression: Rules.namePattern
            }
            onAccepted: roomNameDialog.accept()
            // Escape leaves the name typed so far for the next opening.
            Keys.onEscapePressed: roomNameDialog.close()
        }
    }
}
