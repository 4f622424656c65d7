import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Layouts 1.1
import "KmConfigure.js" as KC

// The parameter column of a module screen: the preset name with its modified mark, back to the
// presets, save and reset, above the screen's groups and controls.
Rectangle {
    id: paramListRoot
    objectName: "paramList"
    width: KC.widthRightPan
    height: parent.height - 45
    x: _xVisible
    anchors.top: parent.top
    color: KC.colorToolbarPanel

    default property alias paramControls: rl.data
    // Controls built once the screen's first preview has gone to the engine, or as soon as the
    // list is shown: the screen opens on the presets, and the preview need not wait for them.
    property Component controls: null
    property bool _controlsWanted: false
    readonly property bool controlsReady: controls === null || controlsLoader.status === Loader.Ready
    readonly property Item controlsItem: controlsLoader.item

    function completeControls() {
        _controlsWanted = true
    }

    function _labelText() {
        if (selectedPresetName === "")
            return "Custom"
        if (selectedPresetName.length > 24)
            return selectedPresetName.substr(0, 24) + "\u2026"
        return selectedPresetName
    }

    function _bindColors() {
        selectedPresetLabelText.color = Qt.binding(function() { return presetParamsModified ? KC.colorText : "#FFFFFF" })
        selectedPresetLabelTextModifed.color = Qt.binding(function() { return presetParamsModified ? KC.colorText : "#66FFFFFF" })
        selectedPresetLabelText.opacity = 1
        selectedPresetLabelTextModifed.opacity = 1
    }

    TToolBar {
        id: paramToolBar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right

        RowLayout {
            width: paramToolBar.width
            anchors.verticalCenter: parent.verticalCenter
            spacing: 0

            Item { Layout.preferredWidth: 8 }
            TToolButtonIcon { objectName: "presetViewButton"; action: acts.presetView }
            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: selectedPresetLabelText.implicitHeight
                RowLayout {
                    id: selectedPresetLabel
                    anchors.centerIn: parent
                    spacing: 0
                    Item { Layout.preferredWidth: 2 }
                    Text {
                        id: selectedPresetLabelText
                        objectName: "selectedPresetLabelText"
                        text: paramListRoot._labelText()
                        textFormat: Text.PlainText
                        color: presetParamsModified ? KC.colorText : "#FFFFFF"
                        font.pointSize: fontSizeStd * 1.2
                        font.weight: Font.Normal
                    }
                    Text {
                        id: selectedPresetLabelTextModifed
                        objectName: "selectedPresetLabelTextModifed"
                        text: "*"
                        color: presetParamsModified ? KC.colorText : "#66FFFFFF"
                        font.pointSize: fontSizeStd * 1.2
                        font.italic: true
                        visible: selectedPresetName !== "" && presetParamsModified
                    }
                }
                MouseArea {
                    id: presetNameArea
                    objectName: "presetNameArea"
                    anchors.fill: selectedPresetLabel
                    hoverEnabled: true
                    onEntered: {
                        if (presetParamsModified) {
                            selectedPresetLabelText.color = "#FFFFFF"
                            selectedPresetLabelTextModifed.color = "#FFFFFF"
                            selectedPresetLabelText.opacity = 1
                            selectedPresetLabelTextModifed.opacity = 1
                        }
                    }
                    onExited: {
                        if (presetParamsModified)
                            paramListRoot._bindColors()
                    }
                    onClicked: {
                        previewPreset(currPreset)
                        paramListRoot._bindColors()
                    }
                }
            }
            Item { Layout.preferredWidth: 8 }
            TToolButtonIcon {
                id: addEffectButton
                objectName: "addEffectButton"
                action: acts.savePreset
                visible: selectedPresetName === "" || presetParamsModified
                Layout.rightMargin: 6
            }
            TToolButtonIcon { id: resetParamsButton; objectName: "resetParamsButton"; action: acts.resetParams }
            Item { Layout.preferredWidth: 8 }
        }
    }

    Rectangle {
        anchors.top: paramToolBar.bottom
        width: parent.width
        height: 1
        color: "#242525"
    }

    Rectangle {
        width: 14
        color: "#202020"
        anchors.top: paramToolBar.bottom
        anchors.bottom: parent.bottom
        anchors.right: parent.right
    }

    ScrollView {
        id: plist
        objectName: "plist"
        style: TScrollViewStyle {}
        clip: true
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.top: paramToolBar.bottom
        anchors.topMargin: 1

        ColumnLayout {
            id: rl
            spacing: 1
            width: plist.viewport.width

            Loader {
                id: controlsLoader
                objectName: "controlsLoader"
                Layout.fillWidth: true
                visible: active
                active: paramListRoot.controls !== null && paramListRoot._controlsWanted
                sourceComponent: paramListRoot.controls
            }
        }
    }
}
