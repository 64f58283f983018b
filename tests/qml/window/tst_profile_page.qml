import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import QtTest 1.15
import ".."
import EngineAPI 1.0

MainWindowTestCase {
    name: "ProfilePage"

    property var page: null

    function init() {
        resetFacades()
        removeAllRooms()
        AppSettings.establishment = ""
        AppSettings.address = ""
        AppSettings.addAddress = ""
        AppSettings.postalCode = ""
        AppSettings.city = ""
        AppSettings.country = ""
        TestSupport.clearFolder(TestSupport.logosFolder())
        AppSettings.refreshLogos()
        AppSettings.logoIndex = -1
    }

    function cleanup() {
        page = null
        closeWindow()
        resetFacades()
        removeAllRooms()
        AppSettings.recordTimerEnabled = false
    }

    function openPage() {
        openWindow()
        showPage(0)
        page = find("profilePage")
        return page
    }

    function field(p_name) {
        return findIn(page, p_name)
    }

    function roomNames() {
        var names = []
        var list = field("roomListView")
        list.forceLayout()
        for (var i = 0; i < list.count; ++i) {
            names.push(findIn(list.itemAtIndex(i), "roomName").text)
        }
        return names
    }

    function roomRow(p_name) {
        var list = field("roomListView")
        list.forceLayout()
        for (var i = 0; i < list.count; ++i) {
            var row = list.itemAtIndex(i)
            if (row && findIn(row, "roomName").text === p_name)
                return row
        }
        fail("no row " + p_name)
    }

    function addRoomThroughDialog(p_name) {
        mouseClick(field("addRoomButton"))
        var dialog = find("roomNameDialog")
        tryCompare(dialog, "opened", true)
        findIn(dialog.contentItem, "roomNameTextField").text = p_name
        clickDialogButton(dialog, Dialog.Ok)
    }

    function test_freshInstallation() {
        openPage()
        compare(window.currentIndex, 0, "no room: the interface opens here")
        var names = ["establishmentTextField", "streetNameTextField", "addressAddTextField",
                     "postalCodeTextField", "cityTextField", "countryTextField"]
        for (var i = 0; i < names.length; ++i) {
            verify(field(names[i]).enabled, names[i])
            compare(field(names[i]).text, "", names[i])
        }
        compare(field("streetNameTextField").placeholderText, "Nom de la rue")
        compare(field("addressAddTextField").placeholderText, "Adresse additionnelle")
        compare(field("postalCodeTextField").placeholderText, "CP")
        compare(field("cityTextField").placeholderText, "Ville")
        compare(field("countryTextField").placeholderText, "Pays")
        compare(field("establishmentTextField").placeholderText, "Nom de l'établissement")
        compare(field("searchTextField").placeholderText, "Rechercher une configuration...")
        verify(field("searchTextField").activeFocus)
        compare(field("profileSaveButton").text, "Sauvegarder le profil")
        compare(field("roomListView").count, 0)
        compare(field("addRoomButton").text, "Ajouter une configuration")
    }

    function saveThroughDialog() {
        mouseClick(field("profileSaveButton"))
        var dialog = find("validationDialog")
        tryCompare(dialog, "opened", true)
        compare(dialog.title, "Valider ?")
        compare(dialogText(dialog), "Êtes-vous sûr de vouloir valider ces informations ?")
        clickDialogButton(dialog, Dialog.Yes)
    }

    function test_addressLock() {
        openPage()
        field("streetNameTextField").text = "1 rue de la Paix"
        field("addressAddTextField").text = "Bâtiment B"
        field("postalCodeTextField").text = "75002"
        field("cityTextField").text = "Paris"
        field("countryTextField").text = "France"

        // No keeps everything editable and unsaved.
        mouseClick(field("profileSaveButton"))
        var dialog = find("validationDialog")
        tryCompare(dialog, "opened", true)
        clickDialogButton(dialog, Dialog.No)
        compare(AppSettings.address, "")
        verify(field("streetNameTextField").enabled)

        saveThroughDialog()
        compare(AppSettings.address, "1 rue de la Paix")
        compare(AppSettings.addAddress, "Bâtiment B")
        compare(AppSettings.postalCode, "75002")
        compare(AppSettings.city, "Paris")
        compare(AppSettings.country, "France")
        verify(!field("streetNameTextField").enabled)
        verify(!field("countryTextField").enabled)
        compare(field("addressAddTextField").placeholderText, "")
        // The venue's name is still to be given: the button stays for it.
        verify(field("profileSaveButton").enabled)
        verify(field("establishmentTextField").enabled)

        // A new page reads the stored address once.
        closeWindow()
        openPage()
        compare(field("streetNameTextField").text, "1 rue de la Paix")
        compare(field("cityTextField").text, "Paris")
        verify(!field("cityTextField").enabled)
    }

    function test_emptyAddressStaysUnlocked() {
        openPage()
        field("addressAddTextField").text = "only an addition"
        saveThroughDialog()
        compare(AppSettings.addAddress, "only an addition")
        verify(field("streetNameTextField").enabled)
        verify(field("profileSaveButton").enabled)
        compare(field("profileSaveButton").text, "Sauvegarder le profil")
    }

    // The venue's name, which the room calibration needs, is entered here and locked once saved.
    function test_establishmentName() {
        AppSettings.address = "1 rue de la Paix"
        openPage()
        verify(!field("streetNameTextField").enabled)
        var nameField = field("establishmentTextField")
        verify(nameField.enabled)
        nameField.text = "Le Bar & Co."
        saveThroughDialog()
        compare(AppSettings.establishment, "Le Bar & Co.")
        compare(AppSettings.address, "1 rue de la Paix")
        verify(!nameField.enabled)
        verify(!field("profileSaveButton").enabled)
        compare(field("profileSaveButton").text, "Profil sauvegardé")
        compare(find("establishmentLabel").text, "Le Bar & Co.")

        // A name cannot hold the record files' column separator.
        AppSettings.establishment = ""
        nameField.text = "Bar;Club"
        verify(!nameField.acceptableInput)
    }

    // Spaces typed at the ends of the venue's name are not kept; spaces alone are no name, and the
    // field stays open for one.
    function test_establishmentNameWithSpaces() {
        openPage()
        var nameField = field("establishmentTextField")
        mouseClick(nameField)
        typeText("   ")
        saveThroughDialog()
        compare(AppSettings.establishment, "")
        verify(nameField.enabled)

        mouseClick(nameField)
        typeText("Club ")
        compare(nameField.text, "   Club ")
        saveThroughDialog()
        compare(AppSettings.establishment, "Club")
        compare(find("establishmentLabel").text, "Club")
        verify(!nameField.enabled)
    }

    // A room typed with spaces at its ends is kept without them, and one that differs from a room
    // only by such spaces is that room.
    function test_roomNameWithSpaces() {
        openPage()
        var dialog = find("roomNameDialog")
        var nameField = findIn(dialog.contentItem, "roomNameTextField")
        mouseClick(field("addRoomButton"))
        tryCompare(dialog, "opened", true)
        typeText(" Salle 1 ")
        keyClick(Qt.Key_Return)
        tryCompare(dialog, "visible", false)
        compare(roomNames(), ["Salle 1"])

        mouseClick(field("addRoomButton"))
        tryCompare(dialog, "opened", true)
        typeText("Salle 1  ")
        keyClick(Qt.Key_Return)
        compare(takeMessage(), "La salle ou configuration Salle 1 existe déjà !")
        compare(roomNames(), ["Salle 1"])

        addRoomThroughDialog("   ")
        compare(roomNames(), ["Salle 1"])
    }

    function test_addRoom() {
        openPage()
        var dialog = find("roomNameDialog")
        mouseClick(field("addRoomButton"))
        tryCompare(dialog, "opened", true)
        compare(dialog.title, "Nom de la configuration")
        var nameField = findIn(dialog.contentItem, "roomNameTextField")
        compare(nameField.placeholderText, "Veuillez entrer le nom de la configuration")
        verify(nameField.activeFocus)
        typeText("Salle 2")
        keyClick(Qt.Key_Return)
        tryCompare(dialog, "visible", false)
        compare(roomNames(), ["Salle 2"])
        compare(nameField.text, "", "emptied after adding")

        // Accents are taken off the stored name.
        addRoomThroughDialog("Salle été")
        addRoomThroughDialog("Bar")
        addRoomThroughDialog("grande salle")
        compare(roomNames(), ["Bar", "grande salle", "Salle 2", "Salle ete"])

        // Ok with nothing typed adds nothing.
        addRoomThroughDialog("")
        compare(field("roomListView").count, 4)
    }

    function test_roomDialogEscapeAndCancel() {
        openPage()
        var dialog = find("roomNameDialog")
        mouseClick(field("addRoomButton"))
        tryCompare(dialog, "opened", true)
        var nameField = findIn(dialog.contentItem, "roomNameTextField")
        typeText("Cave")
        keyClick(Qt.Key_Escape)
        tryCompare(dialog, "visible", false)
        compare(field("roomListView").count, 0)
        mouseClick(field("addRoomButton"))
        tryCompare(dialog, "opened", true)
        compare(nameField.text, "Cave", "Escape keeps the name")
        clickDialogButton(dialog, Dialog.Cancel)
        compare(nameField.text, "", "Cancel empties the field")
        compare(field("roomListView").count, 0)
        // Longer than 30 characters cannot be typed.
        mouseClick(field("addRoomButton"))
        tryCompare(dialog, "opened", true)
        typeText("abcdefghijklmnopqrstuvwxyz012345")
        compare(nameField.text, "abcdefghijklmnopqrstuvwxyz0123")
        clickDialogButton(dialog, Dialog.Cancel)
    }

    function test_duplicateRoom() {
        openPage()
        addRoomThroughDialog("Salle ete")
        addRoomThroughDialog("Salle été")
        compare(takeMessage(), "La salle ou configuration Salle été existe déjà !")
        compare(roomNames(), ["Salle ete"])
    }

    function test_filter() {
        AppSettings.addRoom("Grande salle")
        AppSettings.addRoom("Salle 1")
        AppSettings.addRoom("Bar")
        openPage()
        var search = field("searchTextField")
        search.forceActiveFocus()
        tryVerify(function() { return search.activeFocus }, 20000, "the search field has the keyboard")
        typeText("s")
        compare(search.text, "s")
        compare(roomNames(), ["Grande salle", "Salle 1"])
        typeText("a")
        compare(roomNames(), ["Grande salle", "Salle 1"])
        typeText("r")
        compare(roomNames(), [])
        keyClick(Qt.Key_Backspace)
        typeText("lle 1")
        compare(search.text, "salle 1")
        compare(roomNames(), ["Salle 1"])
        var clear = field("clearSearchButton")
        compare(clear.ToolTip.text, "Effacer la recherche")
        mouseClick(clear)
        compare(search.text, "")
        compare(roomNames(), ["Bar", "Grande salle", "Salle 1"])
    }

    function test_selectRoom() {
        AppSettings.addRoom("Bar")
        AppSettings.addRoom("Salle 1")
        AppSettings.roomIndex = 0
        openPage()
        compare(AppSettings.currentRoom, "Bar")
        var barName = findIn(roomRow("Bar"), "roomName")
        var salleName = findIn(roomRow("Salle 1"), "roomName")
        verify(Qt.colorEqual(barName.color, Material.color(Material.Green)))
        verify(Qt.colorEqual(salleName.color, "white"))
        mouseClick(roomRow("Salle 1"), 10, 10)
        compare(AppSettings.currentRoom, "Salle 1")
        compare(field("roomListView").currentIndex, 1)
        verify(Qt.colorEqual(salleName.color, Material.color(Material.Green)))
        verify(Qt.colorEqual(barName.color, "white"))
        compare(find("roomLabel").text, "Salle 1")

        // Selecting in a filtered list selects that room.
        field("searchTextField").text = "bar"
        mouseClick(roomRow("Bar"), 10, 10)
        compare(AppSettings.currentRoom, "Bar")
        field("searchTextField").text = ""
    }

    function test_deleteRoom() {
        AppSettings.addRoom("Bar")
        AppSettings.addRoom("Salle 1")
        openPage()
        var dialog = find("suppressionDialog")
        mouseClick(findIn(roomRow("Salle 1"), "removeRoomButton"))
        tryCompare(dialog, "opened", true)
        compare(dialog.title, "Supprimer ?")
        compare(dialogText(dialog),
                "Êtes-vous sûr de vouloir supprimer la configuration <b>Salle 1</b> ?")
        clickDialogButton(dialog, Dialog.No)
        compare(roomNames(), ["Bar", "Salle 1"])
        mouseClick(findIn(roomRow("Salle 1"), "removeRoomButton"))
        tryCompare(dialog, "opened", true)
        clickDialogButton(dialog, Dialog.Yes)
        compare(roomNames(), ["Bar"])
    }

    // A name from the settings file is shown as text inside the bold markup, never as markup.
    function test_deleteDialogEscapesName() {
        AppSettings.addRoom("<i>Cave</i> & co")
        openPage()
        var dialog = find("suppressionDialog")
        mouseClick(findIn(roomRow("<i>Cave</i> & co"), "removeRoomButton"))
        tryCompare(dialog, "opened", true)
        compare(dialogText(dialog), "Êtes-vous sûr de vouloir supprimer la configuration "
                + "<b>&lt;i&gt;Cave&lt;/i&gt; &amp; co</b> ?")
        clickDialogButton(dialog, Dialog.No)
    }

    function test_roomsLockedWhileMeasuring() {
        AppSettings.addRoom("Bar")
        openPage()
        verify(roomRow("Bar").enabled)
        verify(field("addRoomButton").enabled)
        QMLAudio.audioMeasuring = true
        verify(!roomRow("Bar").enabled)
        verify(!field("addRoomButton").enabled)
        QMLAudio.audioMeasuring = false
        verify(roomRow("Bar").enabled)
    }

    // A concert chosen for a later time window starts in the room it was chosen in: until then no
    // room can be chosen or deleted, while adding one (which changes nothing measured) still can.
    function test_roomsLockedWhileAConcertWaits() {
        AppSettings.recordTimerEnabled = true
        AppSettings.addRoom("Bar")
        AppSettings.addRoom("Cave")
        AppSettings.roomIndex = 0
        openPage()
        QMLAudio.recordMode = RecordMode.Concert
        verify(QMLAudio.concertArmed)
        verify(!QMLAudio.audioMeasuring)
        verify(!roomRow("Cave").enabled)
        verify(!findIn(roomRow("Bar"), "removeRoomButton").enabled)
        verify(field("addRoomButton").enabled)
        mouseClick(roomRow("Cave"))
        compare(AppSettings.currentRoom, "Bar")
        waitForItemPolished(page)
        var path = TestSupport.reviewFolder() + "/profile_page_concert_waiting.png"
        verify(TestSupport.saveWindowImage(path), path)

        QMLAudio.recordMode = RecordMode.Undefined
        verify(roomRow("Cave").enabled)
        mouseClick(roomRow("Cave"))
        compare(AppSettings.currentRoom, "Cave")
    }

    // Rooms that cannot be chosen look it: name and line in the colours of the style's disabled
    // texts (the current room still green, as faint).
    function test_lockedRoomsDrawnDisabled() {
        AppSettings.addRoom("Bar")
        AppSettings.addRoom("Salle 1")
        AppSettings.roomIndex = 0
        openPage()
        var green = Material.color(Material.Green)
        var faint = Material.hintTextColor.a
        verify(faint < 1)
        var rows = [{ name: "Bar", color: green }, { name: "Salle 1", color: Qt.rgba(1, 1, 1, 1) }]
        for (var i = 0; i < rows.length; ++i) {
            var label = findIn(roomRow(rows[i].name), "roomName")
            verify(Qt.colorEqual(label.color, rows[i].color), rows[i].name + " enabled")
            verify(Qt.colorEqual(roomRow(rows[i].name).background.children[0].color, rows[i].color))
        }
        QMLAudio.audioMeasuring = true
        for (i = 0; i < rows.length; ++i) {
            var row = roomRow(rows[i].name)
            var expected = Qt.rgba(rows[i].color.r, rows[i].color.g, rows[i].color.b, faint)
            verify(!row.enabled)
            verify(Qt.colorEqual(findIn(row, "roomName").color, expected), rows[i].name + " disabled")
            verify(Qt.colorEqual(row.background.children[0].color, expected))
        }
        verify(Qt.colorEqual(findIn(roomRow("Salle 1"), "roomName").color, Material.hintTextColor))
        waitForRendering(page)
        verify(TestSupport.saveWindowImage(TestSupport.reviewFolder() + "/profile-rooms-while-measuring.png"))
        QMLAudio.audioMeasuring = false
        verify(Qt.colorEqual(findIn(roomRow("Bar"), "roomName").color, green))
    }

    // The search field takes the keys only while the Profile page is shown: typed on another page
    // they filter nothing.
    function test_searchFieldFocusOnlyWhenShown() {
        AppSettings.addRoom("Bar")
        AppSettings.addRoom("Salle 1")
        openWindow()
        page = find("profilePage")
        compare(window.currentIndex, 3, "a room: the Measurement page")
        var search = find("searchTextField")
        verify(!search.activeFocus)
        typeText("bar")
        compare(search.text, "")
        compare(AppSettings.roomsModel.rowCount(), 2)

        showPage(0)
        tryVerify(function() { return search.activeFocus }, 20000, "focus on the shown page")
        typeText("sal")
        compare(search.text, "sal")
        compare(roomNames(), ["Salle 1"])
        mouseClick(field("clearSearchButton"))

        // A field of the page that has the focus gives it up when the page is left.
        mouseClick(find("cityTextField"))
        verify(find("cityTextField").activeFocus)
        showPage(5)
        verify(!search.activeFocus)
        verify(!find("cityTextField").activeFocus)
        typeText("x")
        compare(search.text, "")
        compare(find("cityTextField").text, "")
        compare(AppSettings.roomsModel.rowCount(), 2)
    }

    function test_logos() {
        var folder = TestSupport.logosFolder()
        verify(TestSupport.copyFile(":/qml/qml/images/png/software_logo_white_bis.png",
                                    folder + "/b.png"))
        verify(TestSupport.copyFile(":/qml/qml/images/png/software_logo_white_bis.png",
                                    folder + "/A.club.png"))
        AppSettings.logoIndex = 1
        TestSupport.recordWarnings()
        openPage()
        var combo = field("logosComboBox")
        mouseClick(field("refreshLogosButton"))
        compare(field("refreshLogosButton").ToolTip.text, "Mettre à jour la liste")
        compare(combo.count, 2)
        compare(combo.textAt(0), "A")
        compare(combo.textAt(1), "b")
        compare(combo.currentIndex, 1)
        var image = field("logoImage")
        compare(image.source, AppSettings.currentLogo)
        verify(image.source.toString().indexOf("/b.png") > 0)
        tryCompare(image, "status", Image.Ready)

        // The user's choice is stored and shown.
        mouseClick(combo)
        tryCompare(combo.popup, "opened", true)
        var firstEntry = combo.popup.contentItem.itemAtIndex(0)
        verify(firstEntry !== null)
        mouseClick(firstEntry)
        tryCompare(combo.popup, "visible", false)
        compare(AppSettings.logoIndex, 0)
        verify(image.source.toString().indexOf("/A.club.png") > 0)

        // A logo dropped in the folder appears after a refresh.
        verify(TestSupport.copyFile(":/qml/qml/images/png/software_logo_white_bis.png",
                                    folder + "/c.png"))
        compare(combo.count, 2)
        mouseClick(field("refreshLogosButton"))
        compare(combo.count, 3)
        compare(combo.textAt(2), "c")
        compare(bindingLoops(), [])
    }

    function bindingLoops() {
        return TestSupport.takeWarnings().filter(function(p_text) {
            return p_text.indexOf("Binding loop detected") >= 0
        })
    }

    // The logo bindings read the store's index, which the store may reset while it is read.
    function test_logoBindingsDoNotLoop_data() {
        return [
            { tag: "empty folder, index stored", files: 0, index: 2, corrected: 0 },
            { tag: "empty folder, no logo", files: 0, index: -1, corrected: -1 },
            { tag: "index past the end", files: 2, index: 5, corrected: 0 },
            { tag: "valid index", files: 2, index: 1, corrected: 1 }
        ]
    }

    function test_logoBindingsDoNotLoop(data) {
        var folder = TestSupport.logosFolder()
        for (var i = 0; i < data.files; ++i)
            verify(TestSupport.copyFile(":/qml/qml/images/png/software_logo_white_bis.png",
                                        folder + "/logo" + i + ".png"))
        TestSupport.setStoredValue("General/Establishment/LogoIndex", data.index)
        TestSupport.recordWarnings()
        openPage()
        mouseClick(field("refreshLogosButton"))
        wait(50)
        compare(bindingLoops(), [])
        // The page shows the index as the store corrected it.
        compare(AppSettings.logoIndex, data.corrected)
        compare(field("logosComboBox").currentIndex, data.corrected)
        compare(field("logoImage").source, AppSettings.currentLogo)
    }
}
