import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Dialogs 1.2
import QtQuick.Layouts 1.1
import "KmConfigure.js" as KC
import KvLog 1.0

// Preset panel: a category selector and one thumbnail per row; selects, previews, saves and
// deletes presets, and remembers the category and the selection.
Rectangle {
    id: _top
    color: "#fe000000"

    property string presetsTag: "'Featured'"
    property alias currentIndex: thmbList.currentIndex
    property bool bUserCloud: false
    property string addPresetID: ""
    property alias _thmbList: thmbList
    property var _presetIDs: []
    // The module whose category and preset are remembered; its id may come after the first
    // listing (a screen shows its panel while it is created), which is then done again when the
    // module remembers another category or preset.
    property string _moduleId: moduleBase.idName
    property var _listedFor: null
    on_ModuleIdChanged: {
        if (_listedFor !== null && String(tSettings.reOpen(_moduleId)) !== String(tSettings.reOpen(_listedFor)))
            refreshPresets()
    }
    property int _thumbBorder: 6
    property int _thumbWidth: KC.widthRightPan - _thumbBorder - 26
    property real _thumbScale: procPreviewRoi._presetW > 0 ? _thumbWidth / procPreviewRoi._presetW : 1
    property int _thumbHeight: Math.floor(_thumbScale * procPreviewRoi._presetH)

    function _validIndex(i) {
        return i >= 0 && i < _presetIDs.length
    }

    function setPresetIndex(index) {
        if (!_validIndex(index))
            return
        currentIndex = index
        previewPreset(tPresets.params(_presetIDs[index]))
    }

    function _requestTag(i) {
        presetsSearchCombobox.currentIndex = i
        presetsTag = "'" + KC.presetSearchTags[i] + "'"
        tPresets.requestIDsbyTag(presetsTag, bUserCloud)
    }

    function refreshPresets() {
        _listedFor = _moduleId
        var r = tSettings.reOpen(_moduleId)
        var c = r[0]
        console.log(KvLog.qml, "TModuleBasePresetPan refreshPresets called", _moduleId, c, KC.presetSearchTags.length)
        _requestTag((c >= 0 && c < KC.presetSearchTags.length) ? c : 0)
        var p = r[1]
        if (_validIndex(p))
            setPresetIndex(p)
        else if (_presetIDs.length > 0)
            setPresetIndex(0)
    }

    function deletePreset() {
        if (_validIndex(currentIndex))
            dlgdeletepreset.open()
    }

    function likePreset() {}
    function unLikePreset() {}

    function sharePreset() {
        if (_validIndex(currentIndex))
            dlgloader.open("TDlgPresetShare.qml")
    }

    function switchToUserPresetCategory() {
        var i = KC.presetSearchTags.indexOf("My Presets")
        _requestTag(i < 0 ? 0 : i)
        var at = _presetIDs.indexOf(addPresetID)
        if (at >= 0)
            setPresetIndex(at)
        else if (_presetIDs.length > 0)
            setPresetIndex(0)
        if (typeof moduleBase.bindSelectedPresetName === "function")
            moduleBase.bindSelectedPresetName()
    }

    function openSavePresetDlg(bOpen) {
        presetdlg.visible = bOpen
    }

    function _escaped(text) {
        return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }

    function _savePresetFromDialog() {
        var id = tPresets.addPreset(procModule.preset, "", presetdlg.presetName, presetdlg.presetDesc,
                                    "fill", 0, presetdlg.canShare, presetdlg.tags, "")
        if (id === "") {
            // Nothing stored: keep the name, the selection and the modified mark.
            saveFailedDlg.open()
            return
        }
        addPresetID = id
        if (typeof moduleBase.bUserSavePreset !== "undefined") {
            moduleBase.bUserSavePreset = true
            moduleBase.selectedPresetName = presetdlg.presetName
            moduleBase.presetParamsModified = false
        }
        presetdlg.presetName = ""
    }

    Connections {
        target: tPresets
        function onIds(idlist) {
            _top._presetIDs = idlist
            console.log(KvLog.qml, "XXXXXXXXX cache created")
        }
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: wheel.accepted = true
    }

    TToolBar {
        id: presetToolBar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        RowLayout {
            anchors.fill: parent
            spacing: 8
            Item { Layout.preferredWidth: 1 }
            TComboBox {
                id: presetsSearchCombobox
                objectName: "presetsSearchCombobox"
                editable: false
                Layout.fillWidth: true
                model: KC.presetSearchTags
                onActivated: {
                    console.log(KvLog.qml, "TModuleBasePresetPan, switching preset tag", index, KC.presetSearchTags[index])
                    _top.presetsTag = "'" + KC.presetSearchTags[index] + "'"
                    tPresets.requestIDsbyTag(_top.presetsTag, _top.bUserCloud)
                    thmbList.currentIndex = -1
                }
                Component.onDestruction: {
                    console.log(KvLog.qml, "presetsSearchCombobox -> Component.onDestruction, presetsSearchCombobox.currentIndex", currentIndex)
                    tSettings.setReOpen(_top._moduleId, currentIndex, thmbList.currentIndex)
                }
            }
            Item { Layout.preferredWidth: 12 }
            // Only a screen with parameters has a panel to switch to.
            TToolButtonIcon {
                objectName: "paramViewButton"
                action: acts.paramView
                visible: typeof hasParamPanel === "undefined" || hasParamPanel
            }
            Item { Layout.preferredWidth: 8 }
        }
    }

    Rectangle {
        anchors.top: presetToolBar.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        gradient: Gradient {
            GradientStop { position: 0; color: "#3b3d3d" }
            GradientStop { position: 1; color: "#313434" }
        }
        Rectangle { width: parent.width; height: 1; color: "#222" }
    }

    Rectangle {
        width: 14
        color: "#202020"
        anchors.top: presetToolBar.bottom
        anchors.bottom: parent.bottom
        anchors.right: parent.right
    }

    ScrollView {
        id: scroll
        anchors.top: presetToolBar.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        style: TScrollViewStyle {}

        GridView {
            id: thmbList
            objectName: "thmbList"
            model: _top._presetIDs
            delegate: TModuleBasePresetPanDelegate {}
            flow: GridView.FlowLeftToRight
            cellWidth: _top._thumbWidth + _top._thumbBorder
            cellHeight: _top._thumbHeight + _top._thumbBorder
            header: Rectangle { width: 50; height: 7; color: "#393b3b" }
            leftMargin: 7
            rightMargin: 7
            topMargin: 1
            clip: true
            z: 2
            focus: true
            currentIndex: -1
            highlightFollowsCurrentItem: false

            onActiveFocusChanged: {
                if (activeFocus && currentIndex < 0)
                    currentIndex = 0
            }

            Keys.onPressed: {
                if (event.key === Qt.Key_Down) {
                    if (_top._validIndex(currentIndex + 1))
                        _top.setPresetIndex(currentIndex + 1)
                } else if (event.key === Qt.Key_Up) {
                    if (_top._validIndex(currentIndex - 1))
                        _top.setPresetIndex(currentIndex - 1)
                } else if (event.key === Qt.Key_Return && !(event.modifiers & Qt.ControlModifier)) {
                    // Ctrl+Return is the window's Save as, passed on below.
                    _top.forceActiveFocus()
                    moduleBase.showParamsPan()
                } else if (event.key === Qt.Key_Space) {
                    tActions.viewOrig.trigger()
                } else {
                    console.log(KvLog.qml, "KvModuleBasePresetPan, onKeyPressed", event.key)
                    handleKeyPressedEvent(event)
                }
            }
            Keys.onReleased: handleKeyReleasedEvent(event)
        }
    }

    MessageDialog {
        id: dlgdeletepreset
        objectName: "dlgdeletepreset"
        title: "Alert"
        icon: StandardIcon.Question
        standardButtons: StandardButton.Cancel | StandardButton.Ok
        // Rich text with the name escaped, so a name is shown as written.
        text: _top._validIndex(_top.currentIndex)
              ? "<p>Are you sure you want to permanently delete the \"" + _top._escaped(tPresets.name(_top._presetIDs[_top.currentIndex])) + "\" effect?</p>"
              : ""
        onAccepted: {
            var id = _top._presetIDs[_top.currentIndex]
            if (id !== undefined) {
                tPresets.deletePreset(id)
                tPresets.requestIDsbyTag(_top.presetsTag, _top.bUserCloud)
                console.log(KvLog.qml, "reset thmbList currentlndex to -1")
                thmbList.currentIndex = -1
            }
        }
    }

    MessageDialog {
        id: saveFailedDlg
        objectName: "saveFailedDlg"
        title: "Alert"
        icon: StandardIcon.Warning
        standardButtons: StandardButton.Ok
        text: "Cannot save the preset."
    }

    DlgPresetProperty {
        id: presetdlg
        objectName: "presetdlg"
        onOkClicked: _top._savePresetFromDialog()
    }
}
