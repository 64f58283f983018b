import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import QtQuick.Layouts 1.15
import "SettingsRules.js" as Rules

// The limits: the choice between the adult and the child limits, and for the chosen pair the dB(C)
// and dB(A) limit boxes between the colour bars of the levels below, near and above the limit.
Item {
    id: triggerPoints

    readonly property string iconFolder: "qrc:/qml/qml/images/svg/"
    readonly property real barMinimumWidth: 55 * mainApplication.scalabityRatio

    ButtonGroup {
        id: modeGroup
        exclusive: true
    }

    implicitWidth: limitsLayout.implicitWidth
    implicitHeight: limitsLayout.implicitHeight

    ColumnLayout {
        id: limitsLayout
        anchors.fill: parent
        spacing: 5

        RowLayout {
            Layout.fillWidth: true
            spacing: 5

            // The chosen pair cannot change while a record runs; checked, a button names its
            // mode as enabled and is drawn in green.
            CustomToolButton {
                id: adultButton
                objectName: "adultModeButton"
                Layout.fillWidth: true
                Layout.preferredWidth: triggerPoints.width / 2
                ButtonGroup.group: modeGroup
                enabled: !QMLAudio.audioRecording || checked
                text: checked ? qsTr("Adult Mode Enabled") : qsTr("Adult Mode")
                icon.source: triggerPoints.iconFolder + (checked ? "measure_adult_on.svg" : "measure_adult_off.svg")
                Material.accent: checked ? Material.Green : "white"
                checked: AppSettings.adultModeEnabled
                onToggled: {
                    if (checked)
                        AppSettings.adultModeEnabled = true
                }
            }
            CustomToolButton {
                id: childButton
                objectName: "childModeButton"
                Layout.fillWidth: true
                Layout.preferredWidth: triggerPoints.width / 2
                ButtonGroup.group: modeGroup
                enabled: !QMLAudio.audioRecording || checked
                text: checked ? qsTr("Child Mode Enabled") : qsTr("Child Mode")
                icon.source: triggerPoints.iconFolder + (checked ? "measure_child_on.svg" : "measure_child_off.svg")
                Material.accent: checked ? Material.Green : "white"
                checked: !AppSettings.adultModeEnabled
                onToggled: {
                    if (checked)
                        AppSettings.adultModeEnabled = false
                }
            }
        }

        // One row per limit, the chosen pair's shown: the unit, the boundary 3 dB under the limit
        // and the limit's box, between the bars of the level colours. The box takes the stored
        // limit when it is made and whenever it changes, clamped into its range, and stores every
        // value it takes.
        Repeater {
            model: [
                { unit: "dBC", setting: "adultMaxdBC", adult: true },
                { unit: "dBA", setting: "adultMaxdBA", adult: true },
                { unit: "dBC", setting: "childMaxdBC", adult: false },
                { unit: "dBA", setting: "childMaxdBA", adult: false }
            ]

            RowLayout {
                id: limitRow

                readonly property string settingName: modelData.setting
                readonly property var range: Rules.limitRanges[settingName]

                objectName: settingName + "Row"
                Layout.fillWidth: true
                visible: modelData.adult ? adultButton.checked : childButton.checked
                spacing: 5

                Label {
                    text: modelData.unit
                    font.bold: true
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.minimumWidth: triggerPoints.barMinimumWidth
                    Layout.preferredHeight: 4
                    color: AppSettings.lowLevelColor
                }
                Label {
                    objectName: limitRow.settingName + "Boundary"
                    text: AppSettings[limitRow.settingName] - 3
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.minimumWidth: triggerPoints.barMinimumWidth
                    Layout.preferredHeight: 4
                    color: AppSettings.middleLevelColor
                }
                CustomSpinBox {
                    objectName: limitRow.settingName + "SpinBox"
                    Layout.maximumWidth: 110
                    from: limitRow.range.from
                    to: limitRow.range.to
                    stepSize: 1
                    editable: true
                    enabled: !QMLAudio.audioMeasuring
                    // The stored limit, when the box is made and whenever it changes (the settings
                    // file edited while the page is shown).
                    function takeStoredLimit() {
                        var limit = Rules.clampLimit(AppSettings[limitRow.settingName], from, to)
                        if (value !== limit)
                            value = limit
                    }
                    Component.onCompleted: {
                        value = Rules.clampLimit(AppSettings[limitRow.settingName], from, to)
                        AppSettings[limitRow.settingName] = value
                        AppSettings[limitRow.settingName + "Changed"].connect(takeStoredLimit)
                    }
                    Component.onDestruction: AppSettings[limitRow.settingName + "Changed"].disconnect(takeStoredLimit)
                    onValueChanged: {
                        if (AppSettings[limitRow.settingName] !== value)
                            AppSettings[limitRow.settingName] = value
                    }
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.minimumWidth: triggerPoints.barMinimumWidth
                    Layout.preferredHeight: 4
                    color: AppSettings.highLevelColor
                }
            }
        }

        Item {
            Layout.fillHeight: true
        }
    }
}
