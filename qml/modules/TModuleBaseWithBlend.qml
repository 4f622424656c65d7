import QtQuick 2.3
import Blend 1.0
import "KmConfigure.js" as KC
import KvLog 1.0

// Module base with a blend stage: region -> module -> blend -> view. Outside multi-module mode
// an apply hands the blended full-size result to the window and the screen stays open.
Item {
    id: moduleBase
    anchors.fill: parent

    property string idName: ""
    property bool showPresetsAfterLoad: true
    property var procModule: null
    property alias blend: _blend
    property var paramFromPS: undefined
    property string currPreset: ""
    property bool hasMask: false
    property bool bFirstPreviewProc: false
    property string nState: ""
    property string overlaySource: ""
    property bool bParamsForPreset: false
    property bool bUserSavePreset: false
    property bool bNeedSetPreviewRoi: false
    // A preview region request not answered yet, and whether setup has run: the request the
    // preset panel sends while the screen is created also serves the first setup's preview.
    property bool _previewRegionPending: false
    property bool _setupDone: false
    property int _xVisible: width - KC.widthRightPan
    property int _xRight: width
    property int _xLeft: _xVisible - KC.widthRightPan
    property string selectedPresetName: _presetNameBinding()
    property bool presetParamsModified: false
    property bool bNeedRefreshPresets: true
    // A full-size apply runs; the panel state it came from.
    property bool _applyInFlight: false
    property string _stateBeforeApply: ""
    property TModuleBaseActions acts: TModuleBaseActions { id: moduleBaseAction }

    function _presetNameBinding() {
        var i = moduleBasePresetPan.currentIndex
        if (i === -1)
            return ""
        return tPresets.name(moduleBasePresetPan._presetIDs[i])
    }

    function bindSelectedPresetName() {
        selectedPresetName = Qt.binding(function() { return moduleBase._presetNameBinding() })
    }

    Blend {
        id: _blend
        onOutputChanged: progress.inprogress = false
        onCleaned: toUnload = true
        onProced: moduleBase._onBlendProced(tag, esIm)
    }

    TModuleToolbarStd { id: moduleToolBar }

    // The module's Cancel and Done in multi-module mode: there the result goes into the working
    // image, and these are the user's way to commit it or leave.
    TModuleApplyRow { id: applyRow; actions: acts }

    Item {
        id: presetColumn
        width: KC.widthRightPan
        height: parent.height - 45
        anchors.top: parent.top
        anchors.right: parent.right
        z: parent.z + 1
        clip: true

        TModuleBasePresetPan {
            id: moduleBasePresetPan
            width: parent.width
            height: parent.height
            anchors.top: parent.top
            clip: true
            x: moduleBase._xVisible - parent.x
        }
    }

    TProgressBarNB {
        id: progress
        width: parent.width - KC.widthRightPan
        height: KC.heightProgressBar
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.topMargin: KC.heightTopBar - 2
    }

    TWalkthrough {
        id: tWalkthrough
        anchors.fill: parent
        z: 10
    }

    TDlgLoader {
        id: dlgloader
        anchors.fill: parent
    }

    states: [
        State {
            name: "param"
            PropertyChanges { target: moduleBasePresetPan; x: moduleBase._xLeft - moduleBasePresetPan.parent.x }
            PropertyChanges { target: paramList; x: moduleBase._xVisible }
            StateChangeScript {
                script: {
                    console.log(KvLog.qml, "*********************State changes to param")
                    moduleBase._completeParamControls()
                }
            }
        },
        State {
            name: "preset"
            PropertyChanges { target: moduleBasePresetPan; x: moduleBase._xVisible - moduleBasePresetPan.parent.x }
            PropertyChanges { target: paramList; x: moduleBase._xRight }
            StateChangeScript {
                script: {
                    console.log(KvLog.qml, "*********************State changes to preset")
                    if (moduleBase.bNeedRefreshPresets) {
                        moduleBase.bNeedRefreshPresets = false
                        moduleBasePresetPan.refreshPresets()
                    }
                    moduleBase.setFocusToPresetPanel()
                }
            }
        },
        State { name: "applying" },
        State {
            name: "canceling"
            StateChangeScript {
                script: {
                    isBusy = false
                    tImpServer.cancelProc()
                    procModule.clean()
                    _blend.clean()
                }
            }
        }
    ]

    transitions: [
        Transition {
            from: "*"; to: "preset"
            NumberAnimation { properties: "x"; duration: 250; easing.type: Easing.InOutQuad }
        },
        Transition {
            from: "preset"; to: "*"
            NumberAnimation { properties: "x"; duration: 250; easing.type: Easing.InOutQuad }
        }
    ]

    onStateChanged: {
        console.log(KvLog.qml, "TModuleBase-onStateChanged", state)
        nState = state
    }

    Component.onCompleted: {
        console.log(KvLog.qml, "TModuleBase Component.onCompleted, state=", state)
        procModule.fullInput = Qt.binding(function() { return workingImage.output })
        procModule.input = Qt.binding(function() { return procPreviewRoi.output })
        _blend.input = Qt.binding(function() { return procModule.output })
        _blend.input1 = Qt.binding(function() { return procModule.input })
    }

    function setup() {
        var mode = tAppDelegate.editorMode
        if (mode === 1 && tAppDelegate.silentMode) {
            state = "param"
            if (paramFromPS === undefined || paramFromPS === null) {
                // No strings from the host: the defaults, so the run still ends.
                console.log(KvLog.qml, "ERROR - param passed by PS is undefined or null")
                procModule.setParams(procModule.defaultParams())
            } else {
                procModule.paramArray = paramFromPS
            }
            apply()
            return
        }
        if (mode === 1)
            console.log(KvLog.qml, "TModuleBase - setup - editorMode === 1")
        if (mode === 0 || mode === 1 || mode === 2) {
            bFirstPreviewProc = true
            state = showPresetsAfterLoad ? "preset" : "param"
            if (_setupDone || !_previewRegionPending)
                proc(KC.tagProcPreview)
            _setupDone = true
        }
    }

    // A look asked for is an unsaved change from that moment on, not only once its preview has
    // been drawn (which may take seconds): Exit, Esc and Open ask meanwhile too.
    function _lookChanged() {
        if (nState !== "canceling")
            isProcViewChanged = true
    }

    function proc(tag) {
        console.log(KvLog.qml, ">>TModuleBase proc(tag), will call  procPreviewRoi.proc()", tag)
        progress.inprogress = true
        if (tag == KC.tagProcPreview) {
            _previewRegionPending = true
            _lookChanged()
        }
        if (tag == KC.tagProcPreview || tag == KC.tagOrigPreview)
            setPreviewRoi()
        else if (tag == KC.tagProcFull)
            setFullRoi()
        else
            setPresetRoi()
        procPreviewRoi.proc(tag)
    }

    function apply() {
        console.log(KvLog.qml, "TModuleBaseWithBlend.apply()")
        isBusy = true
        if (bMeldraApp)
            tImageMainView.setProcViewOverlayModel(null)
        if (state !== "applying")
            _stateBeforeApply = state
        _applyInFlight = true
        state = "applying"
        proc(KC.tagProcFull)
    }

    // Esc during an apply: its requests stop at their next pass boundary and nothing of it is
    // handed on; the screen is as before the apply. True when an apply was running.
    function giveUpApply() {
        if (!_applyInFlight)
            return false
        _applyInFlight = false
        tImpServer.cancelTagged(KC.tagProcFull)
        progress.inprogress = false
        state = _stateBeforeApply !== "" ? _stateBeforeApply : "param"
        if (bMeldraApp)
            tImageMainView.setProcViewOverlayModel(moduleBase)
        isBusy = false
        return true
    }

    function cancel() {
        console.log(KvLog.qml, "TModuleBaseWithBlend.cancel()")
        _blend.toCancel()
        procModule.toCancel()
        procPreviewRoi.toCancel()
        tImageProc.showPreviewRoi(true, bMeldraApp)
        tImageMainView.setProcViewOverlayModel(null)
        state = "canceling"
    }

    function setOpacityValue(value) {
        if (_blend.setValue("opacity", value))
            proc(KC.tagProcPreview)
    }

    function setOpacityMode(mode) {
        if (_blend.setValue("blendMode", mode))
            proc(KC.tagProcPreview)
    }

    function resetBlendParams() {
        _blend.setValue("opacity", 1)
        _blend.setValue("blendMode", "Normal")
        tModuleBottomBar.blendStrength = 1
        tModuleBottomBar.blendModeIndex = 0
    }

    function resetAllParams() {
        if (!procModule.setParams(procModule.defaultParams()))
            return
        progress.inprogress = true
        currPreset = procModule.preset
        resetBlendParams()
        proc(KC.tagProcPreview)
        moduleBasePresetPan.currentIndex = -1
        presetParamsModified = false
    }

    function previewPreset(preset) {
        console.log(KvLog.qml, "previewPreset called... ", JSON.stringify(preset))
        console.log(KvLog.qml, new Error().stack)
        if (preset === "")
            return
        procModule.preset = preset
        currPreset = procModule.preset
        if (tSettings.permission_collect_usage)
            tMixpanel.track("Preset Previewed", { "name": "Auralo", "preset name": selectedPresetName,
                                                  "version": tAppDelegate.getVersion() })
        resetBlendParams()
        presetParamsModified = false
        proc(KC.tagProcPreview)
    }

    function showPresetsPan() {
        currPreset = procModule.preset
        if (bUserSavePreset) {
            bUserSavePreset = false
            moduleBasePresetPan.switchToUserPresetCategory()
        }
        console.log(KvLog.qml, "1111114 will set state to preset")
        state = "preset"
    }

    function showParamsPan() {
        state = "param"
        procModule.preset = currPreset
        console.log(KvLog.qml, "##TModuleBaseWithBlend showParamsPan ")
        proc(KC.tagProcPreview)
    }

    function toggleView() {
        if (state === "preset")
            showParamsPan()
        else if (state === "param")
            showPresetsPan()
    }

    function getCurrentParamArray() {
        return procModule.paramArray
    }

    function setCurrentParamArray(arr) {
        var n = (arr === undefined || arr === null) ? 0 : arr.length
        console.log(KvLog.qml, "TModuleBase - setCurrentParamArray", n)
        if (n >= 1 && arr[0] !== "")
            paramFromPS = arr
        console.log(KvLog.qml, "TModuleBase - setCurrentParamArray", n)
    }

    function setFocusToPresetPanel() {
        moduleBasePresetPan._thmbList.forceActiveFocus()
    }

    // Parameter rows a screen builds late (a ParamList given controls): built now.
    function _completeParamControls() {
        if (typeof paramList.completeControls === "function")
            paramList.completeControls()
    }

    // The tour points at the parameter groups: they are built first.
    function _startTutorial() {
        _completeParamControls()
        tWalkthrough.state = "preset"
    }

    function _isProcessingTag(tag) {
        return tag == KC.tagOrigPreview || tag == KC.tagProcPreview || tag == KC.tagProcFull
    }

    // Region result: a thumbnail borrows the module for one request only (the queued command
    // keeps its copy of the parameters), so the user's parameters are never lost to it.
    function _onRegionProced(arg, esIm) {
        console.log(KvLog.qml, ">>procPreviewRoi onProced", nState)
        if (arg == KC.tagProcPreview)
            _previewRegionPending = false
        if (nState === "canceling")
            return
        if (!_isProcessingTag(arg)) {
            if (!tPresets.hasId(arg))
                return
            var params = tPresets.params(arg)
            if (params === "") {
                console.log(KvLog.qml, "ERROR!!! - TModuleBase onProced")
                procModule.proc(arg)
                return
            }
            if (!bParamsForPreset)
                currPreset = procModule.preset
            bParamsForPreset = true
            procModule.preset = params
            procModule.proc(arg)
            procModule.preset = currPreset
            bParamsForPreset = false
            return
        }
        console.log(KvLog.qml, ">>procPreviewRoi onProced, will call procModule proc", arg)
        if ((arg === KC.tagProcPreview || arg === KC.tagProcFull) && bFirstPreviewProc) {
            bFirstPreviewProc = false
            var ids = moduleBasePresetPan._presetIDs
            console.log(KvLog.qml, "bFirstPreviewProc", bFirstPreviewProc)
            console.log(KvLog.qml, "paramFromPS is undefined or null:", paramFromPS === undefined || paramFromPS === null)
            console.log(KvLog.qml, "preset ids:", ids.length)
            if (tAppDelegate.editorMode === 1 && paramFromPS !== undefined && paramFromPS !== null) {
                procModule.paramArray = paramFromPS
            } else if (ids.length === 0) {
                procModule.setParams(procModule.defaultParams())
            } else {
                var i = tSettings.reOpen(idName)[1]
                var id = (i >= 0 && i < ids.length) ? ids[i] : ids[0]
                procModule.preset = tPresets.params(id)
            }
            currPreset = procModule.preset
        }
        if (bParamsForPreset) {
            procModule.preset = currPreset
            bParamsForPreset = false
        }
        procModule.proc(arg)
        if (paramList.controlsReady === false)
            Qt.callLater(moduleBase._completeParamControls)
    }

    function _onModuleProced(arg, esIm) {
        console.log(KvLog.qml, ">>procModule - onProced arg ", arg, tUtils.size(esIm), nState)
        if (arg == KC.tagProcPreview)
            tImageMainView.setSingleViewShowOriginal(true)
        if (nState === "canceling")
            return
        if (tPresets.hasId(arg)) {
            progress.inprogress = false
            console.log(KvLog.qml, ">>procModule - onProced, will call  setThumbnail", arg)
            tPresets.setThumbnail(arg, esIm)
            return
        }
        if (!_isProcessingTag(arg))
            return
        console.log(KvLog.qml, ">>procModule - onProced, will call  blend.proc()", arg,
                    tUtils.size(procModule.output), tUtils.size(procModule.input),
                    tUtils.size(_blend.input), tUtils.size(_blend.input1))
        _blend.proc(arg)
    }

    function _onBlendProced(arg, esIm) {
        progress.inprogress = false
        console.log(KvLog.qml, ">>blend - onProcedChanged applied", arg, nState)
        if (nState === "canceling")
            return
        if (arg == KC.tagProcFull) {
            if (!_applyInFlight)
                return
            _applyInFlight = false
            // The result is applied: no change is pending. The window, saving it, marks the change
            // again when the save does not go ahead, so the flags are set before it is handed on.
            isImageModified = true
            isProcViewChanged = false
            if (!bMeldraApp) {
                applyImageReady(esIm)
                isBusy = false
            } else {
                tImageProc.showPreviewRoi(true, false)
                workingImage.push()
                workingImage.copy(esIm)
                state = "canceling"
            }
        } else if (arg == KC.tagProcPreview) {
            isProcViewChanged = true
            tImageMainView.drawProcView(esIm)
        }
    }

    Connections {
        target: procPreviewRoi
        function onProced(tag, esIm) { moduleBase._onRegionProced(tag, esIm) }
    }

    Connections {
        target: procModule
        function onProced(tag, esIm) { moduleBase._onModuleProced(tag, esIm) }
        // A control's change (its preview may go to the module alone); a preset lent to a
        // thumbnail is none.
        function onParamsChanged() {
            if (!moduleBase.bParamsForPreset)
                moduleBase._lookChanged()
        }
        function onUpdateStarted() {
            console.log(KvLog.qml, "******************** onUpdatedStarted")
            progress.inprogress = true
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

    Connections {
        target: (typeof tStartup !== "undefined") ? tStartup : null
        ignoreUnknownSignals: true
        function onStartTutorial() { moduleBase._startTutorial() }
    }

    Connections {
        target: (typeof tMainMenu !== "undefined") ? tMainMenu : null
        ignoreUnknownSignals: true
        function onStartTutorial() { moduleBase._startTutorial() }
    }
}
