import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import QtQuick.Layouts 1.15
import "InterfaceRules.js" as Rules

// Version and build information, the machine identifier, the maker's contact and the updates.
Item {
    id: aboutPage

    property string name: "About"

    readonly property string iconFolder: "qrc:/qml/qml/images/svg/"
    readonly property string deviceIdentifier: Rules.bytesText(AppInfo.deviceUUID)

    // Starts an available update (the program then quits for the updater), or asks for a check
    // now: a found update is offered again even after "Do not warn me again".
    function updateClicked() {
        if (UpdateMgr.updateAvailable) {
            UpdateMgr.startUpdate()
        } else {
            AppSettings.silenceUpdate = false
            UpdateMgr.checkUpdates()
        }
    }

    component InfoLabel: Label {
        font.bold: true
        textFormat: Text.PlainText
    }

    component ValueLabel: Label {
        textFormat: Text.PlainText
    }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 10

        Image {
            objectName: "softwareLogo"
            Layout.alignment: Qt.AlignHCenter
            source: "qrc:/qml/qml/images/png/software_logo_white_bis.png"
            sourceSize.width: aboutPage.width / 3
            sourceSize.height: aboutPage.height / 3
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 20
            InfoLabel {
                text: qsTr("Application Version") + " : "
            }
            ValueLabel {
                objectName: "versionText"
                text: AppInfo.applicationVersion
            }
            ValueLabel {
                objectName: "newVersionText"
                visible: UpdateMgr.updateAvailable
                color: Material.color(Material.Green)
                text: " -> " + UpdateMgr.updateVersion
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            InfoLabel {
                text: qsTr("Build Number") + " : "
            }
            ValueLabel {
                objectName: "buildNumberText"
                text: AppInfo.applicationBuildNumber
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            InfoLabel {
                text: qsTr("Build Hash") + " : "
            }
            ValueLabel {
                objectName: "buildHashText"
                text: AppInfo.applicationVersionHash
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            InfoLabel {
                text: qsTr("Build Date") + " : "
            }
            ValueLabel {
                objectName: "buildDateText"
                text: Rules.buildDateText(AppInfo.applicationDate, Qt.locale())
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            InfoLabel {
                text: qsTr("Device UUID") + " : "
            }
            ValueLabel {
                objectName: "deviceUuidText"
                text: aboutPage.deviceIdentifier
            }
            CustomToolButton {
                id: copyButton
                objectName: "copyUuidButton"
                Layout.preferredHeight: 30
                checkable: false
                Material.accent: Material.Green
                icon.source: aboutPage.iconFolder + "content_copy_black_24dp.svg"
                // For two seconds after a copy, the tip says so (also when the hover shows it).
                property bool copied: false
                ToolTip.text: copied ? qsTr("UUID Copied") : qsTr("Copy")
                onClicked: {
                    AppInfo.copytoClipBoard(aboutPage.deviceIdentifier)
                    copied = true
                    copiedTimer.restart()
                    ToolTip.show(qsTr("UUID Copied"), 2000)
                }

                Timer {
                    id: copiedTimer
                    interval: 2000
                    onTriggered: copyButton.copied = false
                }
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            InfoLabel {
                text: qsTr("Contact") + " : "
            }
            Label {
                objectName: "contactLink"
                // Styled text: its links take the link colour (rich text keeps a dark blue).
                textFormat: Text.StyledText
                linkColor: Material.accent
                text: "<a href=\"contact\">" + Rules.escapeHtml(AppInfo.organizationContact) + "</a>"
                onLinkActivated: Qt.openUrlExternally("mailto:" + AppInfo.organizationContact
                                                      + "?Subject=Contact")
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            InfoLabel {
                text: qsTr("Website") + " : "
            }
            Label {
                objectName: "websiteLink"
                // Styled text: its links take the link colour (rich text keeps a dark blue).
                textFormat: Text.StyledText
                linkColor: Material.accent
                text: "<a href=\"website\">" + Rules.escapeHtml(AppInfo.organizationWebsite) + "</a>"
                onLinkActivated: Qt.openUrlExternally("http://" + AppInfo.organizationWebsite)
            }
        }

        ToolButton {
            id: updateButton
            objectName: "updateButton"
            Layout.alignment: Qt.AlignHCenter
            visible: UpdateMgr.updateEnabled
            text: UpdateMgr.updateAvailable ? qsTr("Update") : qsTr("Check Updates")
            icon.source: aboutPage.iconFolder + (UpdateMgr.updateAvailable
                                                 ? "security_update_black_24dp.svg"
                                                 : "sync_black_24dp.svg")
            ToolTip.text: text
            ToolTip.visible: hovered
            ToolTip.delay: 0
            ToolTip.timeout: 1000
            onClicked: aboutPage.updateClicked()
        }
    }
}
