import QtQuick 2.3
import QtQuick.Controls 1.2
import KvLog 1.0

// The actions of an open module; buttons bind their action to these aliases.
Item {
    id: moduleBaseActionsRoot
    visible: false

    property alias apply: _apply
    property alias cancel: _cancel
    property alias presetView: _presetView
    property alias cloudView: _cloudView
    property alias paramView: _paramView
    property alias savePreset: _savePreset
    property alias deletePreset: _deletePreset
    property alias resetParams: _resetParams

    Action {
        id: _apply
        text: "Done"
        tooltip: qsTr("Apply current settings")
        onTriggered: moduleBase.apply()
    }
    Action {
        id: _cancel
        text: "Cancel"
        tooltip: qsTr("Exist without applying")
        onTriggered: moduleBase.cancel()
    }
    Action {
        id: _presetView
        text: "&Presets"
        tooltip: qsTr("Back to effects list")
        iconSource: "resources/back2.png"
        onTriggered: showPresetsPan()
    }
    Action {
        id: _cloudView
        text: "&Presets from Cloud"
        tooltip: qsTr("Show effects from cloud")
        iconSource: "resources/picturePort.png"
        onTriggered: console.log(KvLog.qml, "!!!! TBD: show preset from cloud")
    }
    Action {
        id: _paramView
        text: "&Params"
        tooltip: qsTr("Show parameters")
        iconSource: "resources/slidersPort2_white.png"
        onTriggered: {
            showParamsPan()
            setMainWindowActiveFocus()
        }
    }
    Action {
        id: _savePreset
        text: "&Save Preset"
        tooltip: qsTr("Save new effect")
        iconSource: "resources/add2.png"
        onTriggered: moduleBasePresetPan.openSavePresetDlg(true)
    }
    Action {
        id: _deletePreset
        text: "&Delete Preset"
        tooltip: qsTr("Delete effect")
        iconSource: "resources/trash.png"
        onTriggered: moduleBasePresetPan.deletePreset()
    }
    Action {
        id: _resetParams
        text: qsTr("&Reset")
        tooltip: qsTr("Reset all")
        iconSource: "resources/reset2.png"
        onTriggered: resetAllParams()
    }
}
