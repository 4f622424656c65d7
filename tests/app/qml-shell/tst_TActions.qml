import QtQuick 2.3
import QtTest 1.1
import "qrc:/"
import "qrc:/KmConfigure.js" as KC

// The actions against stand-ins of the window's objects: zoom, original view, open, save, exit, quit.
Item {
    id: root
    width: 400
    height: 300


    property bool canCloseApp: true
    property var tracked: []
    function trackUsage(name, props) { tracked.push([name, props]) }
    property int savesGivenUp: 0
    function giveUpSave() { savesGivenUp++ }

    QtObject {
        id: kvMainWindow
        property string title: KC.appName + " V1.0.1"
        property bool isProcViewChanged: false
        property bool isBusy: false
        property string saveFileUrl: ""
        property string saveFileExt: ""
        property var busyLog: []
        onIsBusyChanged: busyLog.push(isBusy)
    }
    Item { id: keyHandler; focus: true }
    QtObject {
        id: tSettings
        property string filePath: ""
        property bool bAutoLogin: false
    }
    QtObject {
        id: tImageMainView
        property real zoom: 1
        property real minScale: 0.25
        property real fillScale: 1.5
        property real fitScale: 0.5
        property real maxScale: 4
        property var zooms: []
        property var views: []
        property var showOriginal: []
        property int navClosed: 0
        function setZoom(v) { zooms.push(v) }
        function setView(m) { views.push(m) }
        function setSingleViewShowOriginal(v) { showOriginal.push(v) }
        function closeNavgator() { navClosed++ }
    }
    QtObject {
        id: tImageProc
        property QtObject origPreviewRoi: QtObject { property int dec: 1 }
        property QtObject workingImage: QtObject { property bool canBackward: false; property bool canForward: true }
        property int applied: 0
        property int toggled: 0
        property int forward: 0
        property bool applying: false
        function applyChange() { applied++ }
        function giveUpApply() { var was = applying; applying = false; return was }
        function toggleModuleView() { toggled++ }
        function stepForward() { forward++ }
        function stepBack() {}
    }
    QtObject {
        id: tTmageSave
        property bool saving: false
    }
    QtObject {
        id: tImpServer
        property bool running: true
        property bool canClose: false
        property int exits: 0
        function exit() { exits++ }
    }
    QtObject {
        id: tWorkspace
        property string filePath: ""
        property string nextOpen: ""
        property string nextSave: ""
        function getOpenFileNameUsingDlg() { if (nextOpen !== "") filePath = nextOpen; return nextOpen }
        function getSaveFileNameUsingDlg() { if (nextSave !== "") filePath = nextSave; return nextSave }
        function getSaveFileExtension() { var i = filePath.lastIndexOf("."); return i < 0 ? "" : filePath.substring(i + 1).toUpperCase() }
    }
    QtObject {
        id: tImageReader
        property var opened: []
        property bool result: true
        function openImage(p) { opened.push(p); return result }
    }
    QtObject {
        id: tMessageDialog
        property var calls: []
        function imageChanged() { calls.push("imageChanged") }
        function exitWarning() { calls.push("exitWarning") }
        function cannotOpenFile() { calls.push("cannotOpenFile") }
    }
    QtObject { id: tSaveJPegDialog; property bool visible: false }
    QtObject { id: tSaveTiffDialog; property bool visible: false }
    QtObject { id: tSavePngDialog; property bool visible: false }
    MouseArea { id: viewMouse; anchors.fill: parent }

    Component { id: actionsComponent; TActions {} }
    property var actions


    TestCase {
        name: "TActions"
        when: windowShown
        function init() {
            tAppDelegate.editorMode = 0
            tAppDelegate.errorCode = 0
            actions = actionsComponent.createObject(root)
            tImageMainView.zooms = []
            tImageMainView.showOriginal = []
            tImageMainView.zoom = 1
            tImageReader.opened = []
            tImageReader.result = true
            tMessageDialog.calls = []
            tImpServer.exits = 0
            tImpServer.canClose = false
            tImpServer.running = true
            tImageProc.applied = 0
            kvMainWindow.title = KC.appName + " V1.0.1"
            kvMainWindow.isProcViewChanged = false
            kvMainWindow.isBusy = false
            kvMainWindow.busyLog = []
            tSaveJPegDialog.visible = tSaveTiffDialog.visible = tSavePngDialog.visible = false
            tWorkspace.filePath = ""
            tWorkspace.nextOpen = ""
            tWorkspace.nextSave = ""
            tracked = []
        }
        function cleanup() {
            actions.destroy()
            actions = null
        }

        function test_zoomCycle_data() {
            return [
                { tag: "five scales", fit: 0.5, expected: [0.5, 1, 1.5, 4, 0.25, 0.5] },
                { tag: "fit equal to minimum", fit: 0.25, expected: [1, 1.5, 4, 0.25, 1] },
            ]
        }
        function test_zoomCycle(data) {
            tImageMainView.fitScale = data.fit
            for (var i = 0; i < data.expected.length; ++i)
                actions.toggleViewZoom.trigger()
            compare(tImageMainView.zooms, data.expected)
            tImageMainView.fitScale = 0.5
        }

        function test_zoomInOut() {
            actions.zoomIn.trigger()
            actions.zoomOut.trigger()
            compare(tImageMainView.zooms, ["1.4142", String(1 / 1.4142)])
        }

        function test_zoomKeys() {
            keyClick(Qt.Key_Equal, Qt.ControlModifier)
            keyClick(Qt.Key_Minus, Qt.ControlModifier)
            compare(tImageMainView.zooms, ["1.4142", String(1 / 1.4142)])
        }

        function test_zoomItemsExclusive() {
            actions.viewfit.trigger()
            verify(actions.viewfit.checked)
            actions.view100.trigger()
            actions.viewfill.trigger()
            verify(actions.viewfill.checked)
            verify(!actions.viewfit.checked)
            verify(!actions.view100.checked)
            verify(!actions.viewmax.checked)
            compare(tImageMainView.zooms, [0.5, "100%", "fill"])
        }

        function test_layouts() {
            actions.verticalSplitView.trigger()
            compare(actions.splitViewMode, "split.view.vertical")
            verify(actions.verticalSplitView.checked)
            verify(actions.singleView.checked)
            compare(tImageMainView.views, ["split.view.vertical"])
        }

        function test_spaceHeldAcrossMousePress() {
            actions.viewOrig.trigger()
            verify(actions.viewOrig.shortcutPressed)
            verify(!actions.viewOrig.checkable)
            verify(keyHandler.activeFocus)
            // A press and release on the view while the key is held changes nothing.
            actions.viewOrig.trigger(viewMouse)
            actions.hideOrig.trigger(viewMouse)
            verify(actions.viewOrig.shortcutPressed)
            compare(tImageMainView.showOriginal, [false])
            // The key's release (the window's key item as source) shows the result again.
            actions.hideOrig.trigger(keyHandler)
            verify(!actions.viewOrig.shortcutPressed)
            verify(actions.viewOrig.checkable)
            verify(!actions.viewOrig.checked)
            compare(tImageMainView.showOriginal, [false, true])
        }

        function test_mousePressShowsOriginal() {
            actions.viewOrig.trigger(viewMouse)
            verify(!actions.viewOrig.shortcutPressed)
            verify(!actions.viewOrig.checkable)
            actions.hideOrig.trigger(viewMouse)
            compare(tImageMainView.showOriginal, [false, true])
            verify(actions.viewOrig.checkable)
        }

        function test_open_data() {
            return [
                { tag: "read", result: true, title: KC.appName + " V1.0.1 - /p/a.jpg", calls: [], defaultImage: false },
                { tag: "unreadable", result: false, title: KC.appName + " V1.0.1", calls: ["cannotOpenFile"], defaultImage: true },
            ]
        }
        function test_open(data) {
            tImageReader.result = data.result
            tWorkspace.nextOpen = "/p/a.jpg"
            actions.open.trigger()
            compare(tImageReader.opened, ["/p/a.jpg"])
            compare(kvMainWindow.title, data.title)
            compare(tMessageDialog.calls, data.calls)
            compare(actions.isDefaultImage, data.defaultImage)
            compare(actions._currFile, data.result ? "/p/a.jpg" : "")
            compare(kvMainWindow.busyLog, [true, false])
            // The file opened last is not read again.
            actions.open.trigger()
            compare(tImageReader.opened.length, data.result ? 1 : 2)
        }

        function test_openAsksWithUnsavedChanges() {
            kvMainWindow.isProcViewChanged = true
            actions.open.trigger()
            compare(tMessageDialog.calls, ["imageChanged"])
            compare(tImageReader.opened, [])
            // The sample image's preview is not worth a question.
            kvMainWindow.title = KC.appName + " V1.0.1 - Sample image"
            tWorkspace.nextOpen = "/p/b.jpg"
            actions.open.trigger()
            compare(tImageReader.opened, ["/p/b.jpg"])
        }

        function test_saveAsShowsTheFormatsOptions_data() {
            return [
                { tag: "Jpeg", path: "/p/x.Jpeg", dlg: tSaveJPegDialog },
                { tag: "tif", path: "/p/x.tif", dlg: tSaveTiffDialog },
                { tag: "PNG", path: "/p/x.PNG", dlg: tSavePngDialog },
                { tag: "webp", path: "/p/x.webp", dlg: null },
                { tag: "cancelled", path: "", dlg: null },
            ]
        }
        function test_saveAsShowsTheFormatsOptions(data) {
            tWorkspace.nextSave = data.path
            actions.saveas.trigger()
            compare(kvMainWindow.saveFileUrl, data.path)
            compare(tSaveJPegDialog.visible, data.dlg === tSaveJPegDialog)
            compare(tSaveTiffDialog.visible, data.dlg === tSaveTiffDialog)
            compare(tSavePngDialog.visible, data.dlg === tSavePngDialog)
            compare(tImageProc.applied, 0)
        }

        function test_saveNeedsAnImageOfTheUser() {
            tWorkspace.filePath = "/p/sample.png"
            actions.save.trigger()
            verify(!tSavePngDialog.visible)
            actions.isDefaultImage = false
            actions.save.trigger()
            verify(tSavePngDialog.visible)
            compare(kvMainWindow.saveFileUrl, "/p/sample.png")
        }

        function test_hostModesApplyAtOnce() {
            for (var mode = 1; mode <= 2; ++mode) {
                actions.destroy()
                tAppDelegate.editorMode = mode
                actions = actionsComponent.createObject(root)
                compare(actions.saveas.text, "OK")
                compare(actions.exit.text, "&Cancel")
                verify(!actions.open.enabled)
                actions.saveas.trigger()
                tImageReader.result = true
                actions.open.trigger()
                compare(tImageReader.opened, [])
            }
            compare(tImageProc.applied, 2)
        }

        function test_exit_data() {
            return [
                { tag: "stand-alone, unsaved", mode: 0, changed: true, calls: ["exitWarning"], exits: 0, code: 0 },
                { tag: "stand-alone, saved", mode: 0, changed: false, calls: [], exits: 1, code: 0 },
                { tag: "plug-in", mode: 1, changed: true, calls: [], exits: 1, code: 1 },
                { tag: "external editor", mode: 2, changed: true, calls: [], exits: 1, code: 0 },
                // Stand-alone: the apply (a save's) goes on while the warning asks. Elsewhere it is
                // given up (its save too) and the program ends.
                { tag: "stand-alone, applying", mode: 0, changed: true, applying: true, calls: ["exitWarning"],
                  exits: 0, code: 0, givenUp: false },
                { tag: "external editor, applying", mode: 2, changed: true, applying: true, calls: [], exits: 1,
                  code: 0, givenUp: true },
                // A file being written: Exit waits for it.
                { tag: "stand-alone, writing", mode: 0, changed: true, writing: true, calls: [], exits: 0, code: 0 },
                { tag: "external editor, writing", mode: 2, changed: true, writing: true, calls: [], exits: 0, code: 0 },
            ]
        }
        function test_exit(data) {
            actions.destroy()
            tAppDelegate.editorMode = data.mode
            actions = actionsComponent.createObject(root)
            kvMainWindow.isProcViewChanged = data.changed
            tImageProc.applying = data.applying === true
            tTmageSave.saving = data.writing === true
            root.savesGivenUp = 0
            actions.exit.trigger()
            compare(tMessageDialog.calls, data.calls)
            compare(tImpServer.exits, data.exits)
            compare(tAppDelegate.errorCode, data.code)
            compare(root.savesGivenUp, data.givenUp === true ? 1 : 0)
            compare(tImageProc.applying, data.applying === true && data.givenUp !== true)
            compare(actions._exitAfterWrite, data.writing === true)
            tTmageSave.saving = false
        }

        function test_quitAsksTheEngineOnce() {
            actions.quit()
            // From the first call on the window takes no more work.
            verify(kvMainWindow.isBusy)
            actions.quit()
            compare(tImpServer.exits, 1)
            compare(tImageMainView.navClosed >= 2, true)
            compare(tracked.length, 0)
            verify(actions.isQuitting)
        }

        function test_quitWaitsForThePipeline() {
            canCloseApp = false
            actions.quit()
            canCloseApp = true
            compare(tImpServer.exits, 0)
            verify(!actions.isQuitting)
        }

        function test_undoRedoFollowTheHistory() {
            verify(!actions.undo.enabled)
            verify(actions.redo.enabled)
            actions.undo.trigger()
            actions.redo.trigger()
            compare(tImageProc.forward, 1)
        }

    }
}
