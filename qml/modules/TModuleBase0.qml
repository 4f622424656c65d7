import QtQuick 2.3
import MaskBlend 1.0
import "KmConfigure.js" as KC
import KvLog 1.0

// Early module base: the module's input follows the state, a preset strip along the bottom,
// and results are told apart by the command id each request returns.
Item {
    id: moduleBase
    anchors.fill: parent

    property string idName: ""
    property bool showPresetsAfterLoad: true
    property var procModule: null
    property string currPreset: ""
    property bool hasMask: false
    property int _applyUid: -1
    // Written by the pipeline when it moves the preview region.
    property bool bNeedSetPreviewRoi: false
    property int _presetPreviewUid: -1
    // The preset strip's buttons bind to these actions.
    property TModuleBaseActions acts: TModuleBaseActions { id: moduleBaseAction }

    TModuleBasePresetPan {
        id: moduleBasePresetPan
        objectName: "moduleBasePresetPan"
        height: KC.heightBottomBar
        anchors.left: moduleBase.left
        anchors.right: moduleBase.right
        anchors.bottom: moduleBase.bottom
        color: KC.colorImagePanel
        z: parent.z + 10
    }

    TProgressBarNB {
        id: progress
        height: 2
        width: parent.width
        anchors.top: parent.top
    }

    function setup() {
        console.log(KvLog.qml, "TModuleBase setup() - ", idName, showPresetsAfterLoad)
        state = showPresetsAfterLoad ? "preset-preset" : "param-preview"
        if (currPreset != "")
            procModule.preset = currPreset
        proc()
    }

    function proc() {
        progress.inprogress = true
        procModule.proc()
    }

    function resetAllParams() {
        progress.inprogress = true
        procModule.setDefault()
        currPreset = procModule.preset
        previewPreset(currPreset)
        moduleBasePresetPan.currentIndex = -1
    }

    function apply() {
        console.log(KvLog.qml, "TModuleBase.apply()")
        tImageMainView.setProcViewOverlayModel(null)
        state = "applying"
        isBusy = true
        _applyUid = procModule.proc()
    }

    function cancel() {
        console.log(KvLog.qml, "TModuleBase.cancel()")
        tImageMainView.setProcViewOverlayModel(null)
        state = "canceling"
    }

    function showPresets() {
        state = "preset-preset"
    }

    // The preset strip's own buttons.
    function showPresetsPan() { showPresets() }
    function showParamsPan() { state = "param-preview" }

    function previewPreset(preset) {
        if (preset !== "")
            currPreset = preset
        state = "preset-preview"
        progress.inprogress = true
        _presetPreviewUid = procModule.proc(currPreset)
    }

    // A result of the module; cmdUid 0 stands for a tagged request (a control's preview).
    function _onResult(cmdUid, esIm, bSuccess) {
        progress.inprogress = false
        if (_applyUid === cmdUid) {
            console.log(KvLog.qml, ">>procModule - onProced applied", cmdUid)
            _applyUid = -1
            if (!bSuccess) {
                // A failed full-size run leaves the working image as it was.
                console.log(KvLog.qml, "TModuleBase - apply failed", cmdUid)
                isBusy = false
                state = "param-preview"
                return
            }
            workingImage.push()
            workingImage.copy(procModule.output)
            procPreviewRoi.proc()
            tImageProc.presetRoi.proc()
            isImageModified = true
            state = "canceling"
        }
        if (_presetPreviewUid == cmdUid) {
            console.log(KvLog.qml, ">>procModule - onProced update preset", cmdUid, procModule.size.width, procModule.size.height)
            _presetPreviewUid = -1
            tImageMainView.drawProcView(esIm)
        }
        if (state === "param-preview")
            tImageMainView.drawProcView(esIm)
    }

    Connections {
        target: procModule
        function onProcedCmd(cmdUid, esIm, bSuccess) { moduleBase._onResult(cmdUid, esIm, bSuccess) }
        function onProced(arg, esIm) { moduleBase._onResult(0, esIm, true) }
        function onCleaned() { tImageProc.loadedModule.toUnload = true }
    }

    states: [
        State {
            name: "param-preview"
            PropertyChanges { target: moduleBasePresetPan; visible: false }
            PropertyChanges { target: procModule; input: tImageProc.procPreviewRoi.output }
        },
        State {
            name: "preset-preview"
            PropertyChanges { target: moduleBasePresetPan; visible: true }
            PropertyChanges { target: procModule; input: tImageProc.procPreviewRoi.output }
        },
        State {
            name: "preset-preset"
            PropertyChanges { target: moduleBasePresetPan; visible: true }
            PropertyChanges { target: procModule; input: tImageProc.presetRoi.output }
        },
        State {
            name: "applying"
            PropertyChanges { target: procModule; input: tImageProc.workingImage.output }
        },
        State {
            name: "canceling"
            StateChangeScript { script: procModule.clean() }
        }
    ]

    onStateChanged: console.log(KvLog.qml, "TModuleBase-onStateChanged", state)

    Component.onCompleted: {
        console.log(KvLog.qml, "base oncomplete: state", state)
        procModule.fullInput = workingImage.output
    }
}
