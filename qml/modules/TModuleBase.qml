import QtQuick 2.3
import "KmConfigure.js" as KC
import KvLog 1.0

// Plain module base: region -> module -> view. An apply commits the result into the working
// image and its history, then closes the screen.
Item {
    id: moduleBase
    anchors.fill: parent

    property string idName: ""
    property bool showPresetsAfterLoad: false
    property var procModule: null
    property string currPreset: ""
    property bool hasMask: false
    property bool bNeedSetPreviewRoi: false
    property TModuleBaseActions acts: TModuleBaseActions { id: moduleBaseAction }
    property int _applyUid: -1
    // A full-size apply runs; the panel state it came from.
    property bool _applyInFlight: false
    // The full-size result has just become the working image.
    signal committed()
    property string _stateBeforeApply: ""
    property int _presetPreviewUid: -1
    // Read and written by the parameter controls and the parameter list.
    property bool presetParamsModified: false
    property string selectedPresetName: ""
    property int _xVisible: width - KC.widthRightPan
    // The screen's own overlay document, loaded over the processed view by setup().
    property string overlayQmlUrl: ""
    // A screen hides its own controls while this is false.
    property bool controlVisible: true
    property bool _bNeedRefreshPresets: true
    // The screen's parameter list, when it has one; a screen without keeps its presets in view.
    property Item _paramPanel: null
    readonly property bool hasParamPanel: _paramPanel !== null
    // The processed view as a screen sees it: its scale is the layout's zoom.
    readonly property QtObject procView: QtObject {
        readonly property real scale: typeof tImageMainView !== "undefined" && tImageMainView ? tImageMainView.zoom : 1
    }

    TModuleToolbarStd { id: moduleToolBar }
    // Where a screen's own buttons in the view tool bar may start.
    readonly property real viewToolBarCentreMinX: moduleToolBar.centreMinX
    // ... and where they must end: before Cancel and Done when they show, else before the panel.
    readonly property real viewToolBarCentreMaxX: (applyRow.visible ? applyRow.x : width - KC.widthRightPan) - 12

    // The module's Cancel and Done in multi-module mode.
    TModuleApplyRow { id: applyRow; actions: acts }

    TModuleBasePresetPan {
        id: moduleBasePresetPan
        width: KC.widthRightPan
        height: parent.height
        anchors.top: parent.top
        anchors.right: parent.right
        z: parent.z + 1
        onVisibleChanged: {
            if (!visible)
                moduleBase.proc(KC.tagProcPreview)
        }
    }

    TProgressBarNB {
        id: progress
        width: parent.width - KC.widthRightPan
        height: KC.heightProgressBar
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.topMargin: KC.heightTopBar
        z: parent.z + 2
    }

    states: [
        State { name: "param"; PropertyChanges { target: moduleBasePresetPan; visible: !moduleBase.hasParamPanel } },
        State {
            name: "preset"
            PropertyChanges { target: moduleBasePresetPan; visible: true }
            // The module's presets are listed when the panel is first shown.
            StateChangeScript {
                script: {
                    if (moduleBase._bNeedRefreshPresets) {
                        moduleBase._bNeedRefreshPresets = false
                        moduleBasePresetPan.refreshPresets()
                    }
                }
            }
        },
        State { name: "applying" },
        State {
            name: "canceling"
            StateChangeScript {
                script: {
                    isBusy = false
                    procModule.clean()
                }
            }
        }
    ]

    onStateChanged: console.log(KvLog.qml, "TModuleBase-onStateChanged", state)

    Component.onCompleted: {
        console.log(KvLog.qml, "TModuleBase Component.onCompleted, state=", state)
        for (var i = 0; i < children.length; ++i)
            if (children[i].objectName === "paramList")
                _paramPanel = children[i]
        procModule.fullInput = Qt.binding(function() { return workingImage.output })
        procModule.input = Qt.binding(function() { return procPreviewRoi.output })
    }

    // Hands the screen to its overlay; again after a layout switch reloads the overlay.
    function _handOverOverlay() {
        var slot = tImageMainView.procViewOverlay
        if (!slot || !slot.item)
            return
        slot.item.tmodule = moduleBase
        console.log(KvLog.qml, "TModuleBase init() - after setting overlay.item.tmodule ...", slot.item, moduleBase)
        slot.finishSetup()
    }

    function setup() {
        console.log(KvLog.qml, "TModuleBase setup() - ...", idName)
        if (overlayQmlUrl !== "") {
            console.log(KvLog.qml, "TModuleBase init() - setting overlay.item.tmodule ...")
            tImageMainView.setProcViewOverlaySource(overlayQmlUrl)
            _handOverOverlay()
        }
        state = showPresetsAfterLoad ? "preset" : "param"
        if (currPreset !== "")
            procModule.preset = currPreset
        proc(KC.tagProcPreview)
        isBusy = false
    }

    function proc(tag) {
        console.log(KvLog.qml, ">>TModuleBase proc(tag), will call  procPreviewRoi.proc()", tag)
        progress.inprogress = true
        if (tag == KC.tagProcPreview || tag == KC.tagOrigPreview)
            setPreviewRoi()
        else if (tag == KC.tagProcFull) {
            _applyInFlight = true
            setFullRoi()
        }
        else
            setPresetRoi()
        procPreviewRoi.proc(tag)
    }

    function apply() {
        console.log(KvLog.qml, "TModuleBase.apply()")
        isBusy = true
        tImageMainView.setProcViewOverlayModel(null)
        _startFullApply()
    }

    function _startFullApply() {
        if (state !== "applying")
            _stateBeforeApply = state
        _applyInFlight = true
        state = "applying"
        proc(KC.tagProcFull)
    }

    // Esc during an apply: its requests stop at their next pass boundary and nothing of it is
    // committed; the screen is as before the apply. True when an apply was running.
    function giveUpApply() {
        if (!_applyInFlight && _applyUid === -1)
            return false
        if (_applyUid !== -1) {
            _applyUid = -1
            procModule.toCancel()
        }
        _applyInFlight = false
        tImpServer.cancelTagged(KC.tagProcFull)
        progress.inprogress = false
        if (state === "applying")
            state = _stateBeforeApply !== "" ? _stateBeforeApply : "param"
        tImageMainView.setProcViewOverlayModel(moduleBase)
        isBusy = false
        return true
    }

    function cancel() {
        console.log(KvLog.qml, "TModuleBase.cancel()")
        tImageProc.showPreviewRoi(true, true)
        tImageMainView.setProcViewOverlayModel(null)
        state = "canceling"
    }

    function resetAllParams() {
        if (procModule.setParams(procModule.defaultParams())) {
            progress.inprogress = true
            currPreset = procModule.preset
            proc(KC.tagProcPreview)
            moduleBasePresetPan.currentIndex = -1
            presetParamsModified = false
        }
    }

    function resetParamsToCurrentPreset() {
        previewPreset(currPreset)
    }

    function showPresetsPan() { state = "preset" }
    function showParamsPan() {
        if (hasParamPanel)
            state = "param"
    }

    function previewPreset(pt) {
        if (pt !== "") {
            procModule.preset = pt
            currPreset = procModule.preset
            presetParamsModified = false
        }
        proc(KC.tagProcPreview)
    }

    function _isProcessingTag(tag) {
        return tag == KC.tagOrigPreview || tag == KC.tagProcPreview || tag == KC.tagProcFull
    }

    Connections {
        target: procPreviewRoi
        function onProced(arg, esIm) {
            if (moduleBase.state === "canceling")
                return
            if (!moduleBase._isProcessingTag(arg)) {
                // A thumbnail borrows the module for one request; the command keeps its copy.
                if (!tPresets.hasId(arg))
                    return
                var params = tPresets.params(arg)
                if (params === "") {
                    console.log(KvLog.qml, "ERROR!!! - TModuleBase onProced")
                    procModule.proc(arg)
                    return
                }
                var kept = procModule.preset
                procModule.preset = params
                procModule.proc(arg)
                procModule.preset = kept
                return
            }
            procModule.proc(arg)
        }
    }

    Connections {
        target: procModule
        function onProced(arg, esIm) {
            progress.inprogress = false
            console.log(KvLog.qml, ">>blend - onProcedChanged applied", arg)
            if (moduleBase.state === "canceling")
                return
            if (arg == KC.tagProcFull) {
                if (!moduleBase._applyInFlight)
                    return
                moduleBase._applyInFlight = false
                tImageProc.showPreviewRoi(true, false)
                workingImage.push()
                workingImage.copy(esIm)
                isImageModified = true
                moduleBase.committed()
                moduleBase.state = "canceling"
            } else if (arg == KC.tagProcPreview) {
                tImageMainView.drawProcView(esIm)
            } else if (tPresets.hasId(arg)) {
                tPresets.setThumbnail(arg, esIm)
            }
        }
        // Id requests (a screen driving its module directly): drawn while the screen is open; the
        // apply request's completion starts the full-size render that commits.
        function onProcedCmd(cmdUid, esIm, bSuccess) {
            progress.inprogress = false
            if (moduleBase.state === "canceling")
                return
            if (bSuccess)
                tImageMainView.drawProcView(esIm)
            if (cmdUid === moduleBase._applyUid) {
                console.log(KvLog.qml, ">>procModule - onProcedCmd applied", cmdUid)
                moduleBase._applyUid = -1
                isBusy = true
                moduleBase._startFullApply()
            }
        }
        function onOutputChanged() { progress.inprogress = false }
        function onCleaned() { toUnload = true }
    }

    Connections {
        target: overlayQmlUrl !== "" && typeof tImageMainView !== "undefined" ? tImageMainView : null
        function onProcViewOverlayReloaded() {
            if (moduleBase.state !== "canceling")
                moduleBase._handOverOverlay()
        }
    }

    Connections {
        target: workingImage
        function onOutputChanged() {
            console.log(KvLog.qml, "TModuleBase - on tImageProc.workingImage onOutputChanged")
            if (moduleBase.state == "")
                moduleBase.setup()
        }
    }
}
