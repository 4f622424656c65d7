import QtQuick 2.3
import QtQml 2.14
import MaskBlend 1.0
import "KmConfigure.js" as KC
import KvLog 1.0

// Module base with a painted mask: module -> mask blend (module result over the module's input
// through the user's mask) -> view. Results are told apart by the command id of each request;
// an apply commits the full-size masked image into the working image and its history.
Item {
    id: moduleBase
    anchors.fill: parent

    property string idName: ""
    property bool showPresetsAfterLoad: true
    property var moduleInput: null
    property var moduleFullInput: null
    property var moduleOutput: maskblend.output
    property alias mask: maskblend
    property alias maskPanVisible: maskPan.visible
    property bool hasMask: true
    // False while the mask brush is on: a screen hides its own parameter controls with it.
    property bool controlVisible: true
    property var procModule: null
    property string currPreset: ""
    // The screen's own overlay document, loaded over the processed view by setup().
    property string overlayQmlUrl: ""
    // True from the first result of the mask blend on.
    property bool ready: false
    property TModuleBaseActions acts: TModuleBaseActions { id: moduleBaseAction }
    property int _applyUid: -1
    property int _presetPreviewUid: -1
    // The mask blend's run that follows a preset preview of the module.
    property int _maskPreviewUid: -1

    // Written by the pipeline's region functions and read by the parameter controls.
    property bool bNeedSetPreviewRoi: false
    // Written by the parameter controls and the preset panel's save flow.
    property bool presetParamsModified: false
    property string selectedPresetName: ""
    property int _xVisible: width - KC.widthRightPan

    MaskBlend {
        id: maskblend
        opacity: 1.0
    }
    Binding {
        target: maskblend; property: "input"; value: procModule.input
        when: procModule !== null; restoreMode: Binding.RestoreNone
    }
    Binding {
        target: maskblend; property: "fullInput"; value: procModule.fullInput
        when: procModule !== null; restoreMode: Binding.RestoreNone
    }
    Binding {
        target: maskblend; property: "input1"; value: procModule.output
        when: procModule !== null; restoreMode: Binding.RestoreNone
    }

    TMaskBrush {
        id: maskPan
        objectName: "maskPan"
        z: parent.z + 100
        visible: false
        onMaskPanelClosed: moduleBase.enableMaskBrush(false)
    }

    TModuleBasePresetPan {
        id: moduleBasePresetPan
        objectName: "moduleBasePresetPan"
        width: KC.widthRightPan
        height: parent.height
        anchors.top: parent.top
        anchors.right: parent.right
        z: parent.z + 1
    }

    TProgressBarNB {
        id: progress
        objectName: "progress"
        width: parent.width - KC.widthRightPan
        height: KC.heightProgressBar
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.topMargin: KC.heightTopBar
        z: parent.z + 2
    }

    states: [
        State { name: "param"; PropertyChanges { target: moduleBasePresetPan; visible: false } },
        State { name: "preset"; PropertyChanges { target: moduleBasePresetPan; visible: true } },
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

    onStateChanged: console.log(KvLog.qml, "TModuleBaseWithMask-onStateChanged", state)
    onHasMaskChanged: console.log(KvLog.qml, "onHasMaskChanged", hasMask)

    onModuleInputChanged: {
        console.log(KvLog.qml, "TModuleBaseWithMask - onModuleInputChanged", moduleInput)
        procModule.input = moduleInput
    }
    onModuleFullInputChanged: {
        console.log(KvLog.qml, "TModuleBaseWithMask - onModuleFullInputChanged", moduleFullInput)
        procModule.fullInput = moduleFullInput
    }

    Component.onCompleted: {
        console.log(KvLog.qml, "TModuleBaseWithMask Component.onCompleted", procModule.fullInput, procModule.input)
        procModule.fullInput = workingImage.output
        procModule.input = tImageProc.procPreviewRoi.output
        console.log(KvLog.qml, "TModuleBaseWithMask Component.onCompleted finish", procModule.fullInput, procModule.input)
    }

    // A screen unloaded with the brush on leaves the views panning again.
    property bool _brushOn: false
    Component.onDestruction: {
        if (_brushOn && typeof tImageMainView !== "undefined" && tImageMainView)
            tImageMainView.singleFlick = true
    }

    // Hands the screen to its overlay, or the mask blend to the mask overlay while the brush is on.
    function _handOverOverlay() {
        var slot = tImageMainView.procViewOverlay
        if (!slot || !slot.item)
            return
        if (_brushOn) {
            slot.item.mask = maskblend
            return
        }
        slot.item.tmodule = moduleBase
        console.log(KvLog.qml, "TModuleBase init() - after setting overlay.item.tmodule ...", slot.item, moduleBase)
        slot.finishSetup()
    }

    function setup() {
        console.log(KvLog.qml, "TModuleBaseWithMask setup() - ...", idName)
        if (overlayQmlUrl !== "") {
            console.log(KvLog.qml, "TModuleBase init() - setting overlay.item.tmodule ...")
            tImageMainView.setProcViewOverlaySource(overlayQmlUrl)
            _handOverOverlay()
        }
        state = showPresetsAfterLoad ? "preset" : "param"
        if (currPreset !== "")
            procModule.preset = currPreset
        isBusy = false
    }

    // Processes the module alone; a control may pass its tag, which is not used.
    function proc(tag) {
        console.log(KvLog.qml, "TModuleBaseWithMask proc()")
        progress.inprogress = true
        procModule.proc()
    }

    function resetAllParams() {
        console.log(KvLog.qml, "TModuleBaseWithMask resetAllParams()")
        progress.inprogress = true
        procModule.setDefault()
        currPreset = procModule.preset
        tImageProc.setPreviewRoi()
        procModule.proc()
        moduleBasePresetPan.currentIndex = -1
    }

    function apply() {
        console.log(KvLog.qml, "TModuleBase.apply()")
        isBusy = true
        tImageMainView.setProcViewOverlaySource("")
        state = "applying"
        setFullRoi()
        moduleInput = workingImage.output
        _applyUid = procModule.proc()
    }

    function cancel() {
        console.log(KvLog.qml, "TModuleBase.cancel()")
        tImageProc.showPreviewRoi(true, true)
        tImageMainView.setProcViewOverlaySource("")
        state = "canceling"
    }

    function showPresetsPan() { state = "preset" }
    function showParamsPan() { state = "param" }

    function toggleView() {
        if (state === "preset")
            showParamsPan()
        else if (state === "param")
            showPresetsPan()
    }

    // The preset text reaches the effect through proc(text), which also makes it the module's
    // parameters, so an apply afterwards applies what was previewed.
    function previewPreset(preset) {
        setPreviewRoi()
        if (preset !== "")
            currPreset = preset
        progress.inprogress = true
        _presetPreviewUid = currPreset !== "" ? procModule.proc(currPreset) : procModule.proc()
    }

    function getCurrentParamArray() {
        return procModule.paramArray
    }

    // The host's last parameters, handed in before setup().
    function setCurrentParamArray(arr) {
        var n = (arr === undefined || arr === null) ? 0 : arr.length
        console.log(KvLog.qml, "TModuleBaseWithMask - setCurrentParamArray", n)
        if (n >= 1 && arr[0] !== "")
            procModule.paramArray = arr
    }

    function enableMaskBrush(bEnable) {
        console.log(KvLog.qml, "enableMaskBrush is called with bEnable - ", bEnable)
        maskPan.visible = bEnable
        if (bEnable)
            maskblend.maskMode = 0
        controlVisible = !bEnable
        console.log(KvLog.qml, "doMask - tbd")
        _brushOn = bEnable
        // Presses over the image paint while the brush is on; they pan again without it.
        tImageMainView.singleFlick = !bEnable
        if (bEnable) {
            tImageMainView.setProcViewOverlaySource("TMaskOverlay.qml")
            _handOverOverlay()
        } else {
            tImageMainView.setProcViewOverlaySource("")
        }
    }

    // Esc during an apply: the running request stops at its next pass boundary, the queued ones
    // are dropped, nothing is committed. True when an apply was running.
    function giveUpApply() {
        if (_applyUid === -1)
            return false
        procModule.toCancel()
        maskblend.toCancel()
        tImpServer.cancelProc(true)
        _applyFailed("given up")
        return true
    }

    // Leaves the apply after a failed run: the working image stays as it was, the screen open.
    function _applyFailed(what) {
        console.log(KvLog.qml, "TModuleBaseWithMask - apply failed", what)
        _applyUid = -1
        moduleInput = tImageProc.procPreviewRoi.output
        tImageProc.setPreviewRoi()
        isBusy = false
        state = "param"
        if (_brushOn)
            enableMaskBrush(true)
        else if (overlayQmlUrl !== "") {
            tImageMainView.setProcViewOverlaySource(overlayQmlUrl)
            _handOverOverlay()
        }
    }

    // A module result; cmdUid 0 stands for a control's tagged preview, which matches no id.
    function _onModuleResult(cmdUid, esIm, bSuccess) {
        progress.inprogress = false
        if (state === "canceling")
            return
        var mbUid = maskblend.proc()
        if (cmdUid === _applyUid) {
            console.log(KvLog.qml, ">>procModule - onProced applied", cmdUid)
            if (!bSuccess) {
                _applyFailed("module")
                return
            }
            // The commit waits for the mask blend over this full-size result.
            _applyUid = mbUid
        }
        if (_presetPreviewUid == cmdUid) {
            console.log(KvLog.qml, ">>procModule - onProced preview a preset", cmdUid, procModule.size)
            _presetPreviewUid = -1
            _maskPreviewUid = mbUid
            if (bSuccess)
                tImageMainView.drawProcView(esIm)
        }
        if (state === "param" && bSuccess)
            tImageMainView.drawProcView(esIm)
    }

    function _onMaskResult(cmdUid, esIm, bSuccess) {
        if (!ready)
            ready = true
        progress.inprogress = false
        if (state === "canceling")
            return
        if (cmdUid === _applyUid) {
            console.log(KvLog.qml, ">>mask - proced ", maskblend.size, _applyUid, cmdUid, bSuccess)
            if (!bSuccess) {
                _applyFailed("mask")
                return
            }
            console.log(KvLog.qml, ">>maskblend - onProced applied", cmdUid)
            tImageProc.showPreviewRoi(true, false)
            workingImage.push()
            workingImage.copy(esIm)
            procPreviewRoi.proc()
            isImageModified = true
            _applyUid = -1
            currentModule.cbPostApply()
            state = "canceling"
            return
        }
        var preview = _maskPreviewUid === cmdUid
        if (preview) {
            console.log(KvLog.qml, ">>procModule - onProced preview a preset", cmdUid, maskblend.size)
            _maskPreviewUid = -1
        }
        if ((preview || state === "param") && bSuccess)
            tImageMainView.drawProcView(esIm)
    }

    Connections {
        target: procModule
        function onProcedCmd(cmdUid, esIm, bSuccess) { moduleBase._onModuleResult(cmdUid, esIm, bSuccess) }
        function onProced(arg, esIm) { moduleBase._onModuleResult(0, esIm, true) }
        function onCleaned() {
            tImageProc.setPreviewRoi()
            toUnload = true
        }
    }

    Connections {
        target: maskblend
        function onProcedCmd(cmdUid, esIm, bSuccess) { moduleBase._onMaskResult(cmdUid, esIm, bSuccess) }
    }

    // A layout switch loads the overlay document again.
    Connections {
        target: typeof tImageMainView !== "undefined" ? tImageMainView : null
        function onProcViewOverlayReloaded() {
            if (moduleBase.state !== "canceling" && (moduleBase._brushOn || moduleBase.overlayQmlUrl !== ""))
                moduleBase._handOverOverlay()
        }
    }
}
