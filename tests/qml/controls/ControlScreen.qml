import QtQuick 2.3
import QtQuick.Controls 1.2
import QtTest 1.1
import Qt.labs.settings 1.0
import TImpServer 1.0
import TImageSrc 1.0
import ZelImage 1.0
import ControlTestFiles 1.0
import "qrc:/KmConfigure.js" as KC

// Test stand-in for a module screen: declares the names the module bases offer the controls
// (procModule, proc, bNeedSetPreviewRoi, presetParamsModified, idName, setOpacityMode) and the
// window's (tSettings, tActions.viewOrig, fontSizeStd), and feeds the effect a real image.
Item {
    id: screen

    width: 460
    height: 900

    property var procModule: null
    property bool bNeedSetPreviewRoi: false
    property bool presetParamsModified: false
    property string idName: "roravuv"
    property int fontSizeStd: 9
    property alias tSettings: settings
    property alias tActions: actions
    property var tImpServer: null

    // What the screen's own entry points received, and the parameters of each request.
    property var procTags: []
    property var procParams: []
    // Keeps bNeedSetPreviewRoi, so that every preview request comes through proc.
    property bool holdPreviewRoi: false
    property var opacityModes: []
    // Keys that reached the window's handler: "press:<key>:<modifiers>" / "release:<key>".
    property var windowKeys: []

    // The window's key handler as the controls reach it; takes Esc and Ctrl+Return as it does.
    function handleKeyPressedEvent(event) {
        windowKeys.push("press:" + event.key + ":" + (event.modifiers & Qt.ControlModifier ? "ctrl" : ""))
        if (event.key === Qt.Key_Escape || (event.key === Qt.Key_Return && (event.modifiers & Qt.ControlModifier)))
            event.accepted = true
    }
    function handleKeyReleasedEvent(event) {
        windowKeys.push("release:" + event.key)
    }

    function proc(tag) {
        procTags.push(tag)
        procParams.push(procModule.params)
        if (!holdPreviewRoi)
            bNeedSetPreviewRoi = false
        procModule.proc(tag)
    }

    function setOpacityMode(mode) {
        opacityModes.push(mode)
    }

    // Reads a photo into the effect's input; a small generated one by default.
    function useImage(path) {
        if (!reader.openImage(path ? path : ControlTestFiles.makePhoto(48, 32)))
            return false
        procModule.input = inputImage.output
        return true
    }

    // From a test's initTestCase: starts the engine (once per process, which reports its GL
    // context), gives procModule its photo and runs each effect once, whose processor reports the
    // GL limits on its first run.
    function start(tc, path, effects) {
        if (!ControlTestFiles.engineStarted())
            tc.ignoreWarning(/^Created GL Context: /)
        tImpServer = serverMaker.createObject(screen)
        tc.tryVerify(function () { return tImpServer.running }, 60000, "engine running")
        tc.verify(useImage(path), "photo read")
        var all = [procModule].concat(effects ? effects : [])
        for (var i = 0; i < all.length; ++i) {
            if (all[i] !== procModule) {
                all[i].input = inputImage.output
                all[i].input1 = inputImage.output
            }
            tc.ignoreWarning(/OpenGL GL_MAX_TEXTURE_SIZE/)
            tc.ignoreWarning(/OpenGL GL_MAX_RECTANGLE_TEXTURE_SIZE/)
            var spy = spyMaker.createObject(screen, { target: all[i] })
            all[i].proc(KC.tagProcPreview)
            tc.tryVerify(function () { return spy.count > 0 }, 60000, "first run of " + all[i])
            spy.target = null
            spy.destroy()
        }
    }

    // Waits until every run queued so far has come back: the worker takes commands in order, so
    // once a command-id run queued now completes, all earlier results have been delivered.
    function settle(tc) {
        var spy = spyMaker.createObject(screen, { target: procModule, signalName: "procedCmd" })
        var id = procModule.proc()
        tc.tryVerify(function () {
            for (var i = 0; i < spy.count; ++i)
                if (spy.signalArguments[i][0] === id)
                    return true
            return false
        }, 60000, "earlier runs done")
        spy.target = null
        spy.destroy()
    }

    function resetMarks() {
        procTags = []
        procParams = []
        holdPreviewRoi = false
        opacityModes = []
        windowKeys = []
        presetParamsModified = false
        bNeedSetPreviewRoi = false
    }

    Settings {
        id: settings
        category: "controlsTest"
        property bool sliderTracking: true
    }

    QtObject {
        id: actions
        property Action viewOrig: Action {
            text: "Original"
            shortcut: "Space"
            tooltip: "View original image"
            checkable: true
        }
    }

    Component {
        id: serverMaker
        TImpServer {}
    }
    Component {
        id: spyMaker
        SignalSpy {
            signalName: "proced"
        }
    }
    ZelImage {
        id: inputImage
    }
    TImageSrc {
        id: reader
        outputTo: inputImage
    }
}
