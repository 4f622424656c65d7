import QtQuick 2.3
import QtTest 1.1
import TUtils 1.0
import TImageSrc 1.0
import TImageSave 1.0
import ZelImageWithHistory 1.0
import "qrc:/"
import "qrc:/Jsutils.js" as Jsutils

// Documents of the shell that the live window does not create, hosted with the ids they use.
Item {
    id: kvMainWindow
    width: 600
    height: 400

    property var saveFileParams
    property bool isBusy: false
    property bool isImageLoaded: false

    TUtils { id: tUtils }
    QtObject { id: tActions; property string _currFile: "" }
    QtObject { id: tImageProc; property var workingImage: working }
    ZelImageWithHistory { id: working }
    TImageSrc { id: tImageReader; outputTo: working }
    TImageSave {
        id: tTmageSave
        property var results: []
        onSaved: results = results.concat([result])
    }
    Item { id: importGUI; visible: false }

    SignalSpy { id: yesSpy; signalName: "yesClicked" }
    SignalSpy { id: noSpy; signalName: "noClicked" }
    SignalSpy { id: cancelSpy; signalName: "cancelClicked" }

    Component { id: dlgComp; TImModifiedDlg { } }
    Component { id: fileDialogComp; TFileDialog { } }

    TestCase {
    name: "ShellDocuments"
    when: windowShown

    function test_guid() {
        var a = Jsutils.guid(), b = Jsutils.guid()
        verify(a !== b)
        for (var i = 0; i < 200; ++i) {
            var g = Jsutils.guid()
            compare(g.length, 36)
            verify(/^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}[0-9a-f]{8}$/.test(g), g)
        }
    }

    function test_urlToFolder_data() {
        return [
            { tag: "file", url: "file:///home/u/pics/a.jpg", folder: "file:///home/u/pics/" },
            { tag: "folder", url: "file:///home/u/pics/", folder: "file:///home/u/pics/" },
            { tag: "spaces", url: "file:///home/u/my%20pics/b.png", folder: "file:///home/u/my pics/" },
            { tag: "root", url: "file:///c.tif", folder: "file:///" }
        ]
    }

    function test_urlToFolder(data) {
        var d = fileDialogComp.createObject(kvMainWindow)
        compare(d.urlToFolder(data.url), data.folder)
        compare(d.visible, false)
        compare(d.selectMultiple, false)
        compare(d.selectFolder, false)
        d.destroy()
    }

    function openSample() {
        verify(tImageReader.openImage(Qt.resolvedUrl("../../../resources/images/example.jpg")))
        verify(working.size.width > 0)
    }

    function rowClick(dlg, row) {
        // rows below the two-row title, each kRowHeight high
        mouseClick(dlg, dlg.width / 2, dlg.kRowHeight * (2 + row) + dlg.kRowHeight / 2)
    }

    function makeDialog() {
        var dlg = dlgComp.createObject(kvMainWindow)
        yesSpy.target = dlg; noSpy.target = dlg; cancelSpy.target = dlg
        yesSpy.clear(); noSpy.clear(); cancelSpy.clear()
        importGUI.visible = false
        tTmageSave.results = []
        return dlg
    }

    function test_modifiedDialogRows() {
        var dlg = makeDialog()
        compare(dlg.width, 600)
        compare(dlg.opacity, 0.8)
        waitForRendering(dlg)
        rowClick(dlg, 2)
        compare(cancelSpy.count, 1)
        compare(importGUI.visible, false)
        rowClick(dlg, 1)
        compare(noSpy.count, 1)
        compare(importGUI.visible, true)
        compare(yesSpy.count, 0)
        compare(tTmageSave.results.length, 0)
        dlg.destroy()
    }

    function test_modifiedDialogSavesOnlyConfirmedTargets() {
        openSample()
        var target = kvTestTempDir + "/edited.png"
        var options = { "FILE_URL": target, "IMAGE_FORMAT": "PNG", "PNG_COMPRESSION": "Best Speed",
                        "PNG_BITDEPTH": "8 bits", "PNG_INTERLACE": "NONE" }
        var dlg = makeDialog()
        waitForRendering(dlg)
        // nothing confirmed: no file
        saveFileParams = undefined
        rowClick(dlg, 0)
        compare(yesSpy.count, 1)
        compare(importGUI.visible, true)
        compare(tTmageSave.results.length, 0)
        // the target is the opened file: refused
        saveFileParams = options
        tActions._currFile = target
        rowClick(dlg, 0)
        compare(tTmageSave.results.length, 0)
        // a confirmed new target is written
        tActions._currFile = "/elsewhere/original.jpg"
        rowClick(dlg, 0)
        compare(yesSpy.count, 3)
        // the file is written on a thread of its own
        tryVerify(function() { return tTmageSave.results.length === 1 }, 600000)
        compare(tTmageSave.results, [true])
        verify(tImageReader.openImage(target))
        dlg.destroy()
    }
}
}
