import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import QtTest 1.15
import ".."
import "qrc:/qml/qml/InterfaceRules.js" as Rules

MainWindowTestCase {
    name: "AboutPage"

    property var page: null

    function init() {
        resetFacades()
        AppSettings.addRoom("Salle 1")
        AppSettings.silenceUpdate = false
        UpdateMgr.updateEnabled = true
        UpdateMgr.updateAvailable = false
        UpdateMgr.updateVersion = ""
        TestSupport.setUpdateReply("")
    }

    function cleanup() {
        page = null
        closeWindow()
        removeAllRooms()
        UpdateMgr.updateAvailable = false
        UpdateMgr.updateEnabled = true
    }

    function openPage() {
        openWindow()
        showPage(5)
        page = find("aboutPage")
        return page
    }

    function label(p_name) {
        return findIn(page, p_name)
    }

    function test_buildInformation() {
        openPage()
        compare(label("versionText").text, "1.4.99.1741")
        compare(label("versionText").text, AppInfo.applicationVersion)
        compare(label("buildNumberText").text, "1741")
        compare(label("buildHashText").text, AppInfo.applicationVersionHash)
        verify(/^[0-9a-f]{40}$/.test(label("buildHashText").text), label("buildHashText").text)
        // The commit date in French, at the time git gives ("Mon Dec 14 18:03:34 2026 +0000").
        var git = /^[A-Z][a-z]{2} [A-Z][a-z]{2} +([0-9]{1,2}) ([0-9:]{5}):[0-9]{2} ([0-9]{4}) [-+][0-9]{4}$/
                  .exec(AppInfo.applicationDate)
        verify(git !== null, AppInfo.applicationDate)
        var shown = /^(lundi|mardi|mercredi|jeudi|vendredi|samedi|dimanche) ([0-9]{1,2}) (janvier|février|mars|avril|mai|juin|juillet|août|septembre|octobre|novembre|décembre) ([0-9]{4}) ([0-9:]{5})$/
                    .exec(label("buildDateText").text)
        verify(shown !== null, label("buildDateText").text)
        compare(shown[2], git[1])
        compare(shown[4], git[3])
        compare(shown[5], git[2])
        verify(!label("newVersionText").visible)
        var updateButton = label("updateButton")
        verify(updateButton.visible)
        compare(updateButton.text, "Vérifier les mises à jour")
        verify(updateButton.icon.source.toString().indexOf("sync_black_24dp") > 0)
        tryCompare(label("softwareLogo"), "status", Image.Ready)
    }

    function test_deviceIdentifier() {
        openPage()
        var identifier = label("deviceUuidText").text
        compare(identifier, TestSupport.deviceIdentifier())
        verify(/^[0-9A-Za-z]+$/.test(identifier), identifier)
        var copy = label("copyUuidButton")
        compare(copy.ToolTip.text, "Copier")
        // Before the click: the two seconds start inside it, and a loaded machine may take a
        // while to return from it.
        var copiedAt = new Date()
        mouseClick(copy)
        compare(TestSupport.clipboardText(), identifier)
        compare(copy.ToolTip.text, "UUID copié")
        tryCompare(copy.ToolTip.toolTip, "visible", true)
        compare(copy.ToolTip.toolTip.text, "UUID copié")
        verify(!copy.checked)
        // For two seconds.
        tryCompare(copy.ToolTip, "text", "Copier", 5000)
        verify(new Date() - copiedAt >= 1900)
    }

    function test_bytesText() {
        compare(Rules.bytesText("4C4C4544"), "4C4C4544")
        compare(Rules.bytesText(undefined), "")
        compare(Rules.bytesText(AppInfo.deviceUUID), TestSupport.deviceIdentifier())
    }

    function test_updatesDisabled() {
        openPage()
        UpdateMgr.updateEnabled = false
        verify(!label("updateButton").visible)
    }

    // "Check Updates" asks the maintenance tool (a stand-in script here) at once, and clears
    // "Do not warn me again" so that the update found is offered.
    function test_checkUpdates() {
        TestSupport.setUpdateReply("<updates><update name=\"VELMIRA\" version=\"1.5.0 &lt;b&gt;rc&lt;/b&gt;\" "
                                   + "size=\"2097152\"/></updates>")
        AppSettings.silenceUpdate = true
        openPage()
        var updateButton = label("updateButton")
        var dialog = find("updateDialog")
        mouseClick(updateButton)
        verify(!AppSettings.silenceUpdate)
        tryCompare(dialog, "opened", true, 10000)
        var text = dialogText(dialog)
        verify(text.indexOf("Mise(s) à jour disponible(s) : \n\n") === 0, text)
        verify(text.indexOf("VELMIRA : 1.5.0 <b>rc</b>") > 0, text)
        compare(findIn(dialog.contentItem, "dialogText").textFormat, Text.PlainText)
        clickDialogButton(dialog, Dialog.No)

        var newVersion = label("newVersionText")
        verify(newVersion.visible)
        compare(newVersion.text, " -> 1.5.0 <b>rc</b>")
        compare(newVersion.textFormat, Text.PlainText)
        verify(Qt.colorEqual(newVersion.color, Material.color(Material.Green)))
        compare(updateButton.text, "Mettre à jour")
        verify(updateButton.icon.source.toString().indexOf("security_update_black_24dp") > 0)
    }

    function test_links() {
        openPage()
        TestSupport.takeOpenedUrls()
        var contact = label("contactLink")
        var website = label("websiteLink")
        compare(contact.linkAt(contact.width / 2, contact.height / 2), "contact")
        mouseClick(contact)
        mouseClick(website)
        compare(TestSupport.takeOpenedUrls(),
                ["mailto:" + AppInfo.organizationContact + "?Subject=Contact",
                 "http://" + AppInfo.organizationWebsite])
    }
}
