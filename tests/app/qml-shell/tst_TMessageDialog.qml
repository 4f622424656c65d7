import QtQuick 2.3
import QtQuick.Dialogs 1.2
import QtTest 1.1
import "qrc:/"

// The message dialog's contents and its answers against stand-ins of the window's objects.
Item {
    id: root
    width: 400
    height: 300


    property bool bOpenAfterSave: false
    property bool isProcViewChanged: true
    property string saveFileUrl: ""
    property string saveFileExt: ""
    property bool saving: false
    function saveUnderWay() { return saving }

    QtObject {
        id: tImpServer
        property string openGLInfo: "GL: llvmpipe"
    }
    QtObject {
        id: tActions
        property int quits: 0
        property int opens: 0
        property int givenUp: 0
        property QtObject open: QtObject { function trigger() { tActions.opens++ } }
        function quit() { quits++ }
        function giveUpApplyAndQuit() { givenUp++; quit() }
    }
    QtObject {
        id: tWorkspace
        property string filePath: "/p/a.jpg"
        property string nextSave: ""
        function getSaveFileNameUsingDlg() { if (nextSave !== "") filePath = nextSave; return nextSave }
        function getSaveFileExtension() { var i = filePath.lastIndexOf("."); return i < 0 ? "" : filePath.substring(i + 1).toUpperCase() }
    }
    QtObject { id: tSaveJPegDialog; property bool visible: false }
    QtObject { id: tSaveTiffDialog; property bool visible: false }
    QtObject { id: tSavePngDialog; property bool visible: false }

    TMessageDialog { id: dlg }


    TestCase {
        name: "TMessageDialog"
        when: windowShown
        function init() {
            bOpenAfterSave = false
            isProcViewChanged = true
            saveFileUrl = ""
            dlg._exitAfterSave = false
            tActions.quits = 0
            tActions.opens = 0
            tActions.givenUp = 0
            saving = false
            tWorkspace.nextSave = ""
            tSaveJPegDialog.visible = tSaveTiffDialog.visible = tSavePngDialog.visible = false
        }
        function cleanup() {
            dlg.visible = false
        }

        function test_messages_data() {
            var details = "This is usually due to corrupted image or the image format is not supported by this program"
            return [
                { tag: "cannotOpenFile", call: function() { dlg.cannotOpenFile() }, icon: StandardIcon.Warning, title: "Warning",
                  text: "Cannot open the image you selected", details: details, buttons: StandardButton.Close },
                { tag: "cannotSaveFile", call: function() { dlg.cannotSaveFile() }, icon: StandardIcon.Warning, title: "Warning",
                  text: "Cannot save the image you selected", details: details, buttons: StandardButton.Close },
                { tag: "imageChanged", call: function() { dlg.cannotOpenFile(); dlg.imageChanged() }, icon: StandardIcon.Warning,
                  title: "Warning", text: "Image Changed. Do you want to save the change?", details: "",
                  buttons: StandardButton.Yes | StandardButton.No | StandardButton.Cancel },
                { tag: "exitWarning", call: function() { dlg.exitWarning() }, icon: StandardIcon.Warning, title: "Warning",
                  text: "Image Changed. Do you want to save the change before exit?", details: "",
                  buttons: StandardButton.Yes | StandardButton.No | StandardButton.Cancel },
                { tag: "serverError", call: function() { dlg.serverError("Shader failed") }, icon: StandardIcon.Critical,
                  title: "Program will close due to system requirements not met:", text: "Shader failed",
                  details: "GL: llvmpipe", buttons: StandardButton.Close },
            ]
        }
        function test_messages(data) {
            data.call()
            compare(dlg._which, data.tag)
            compare(dlg.icon, data.icon)
            compare(dlg.title, data.title)
            compare(dlg.text, data.text)
            compare(dlg.detailedText, data.details)
            compare(dlg.standardButtons, data.buttons)
            verify(dlg.visible)
        }

        function test_yes_data() {
            return [
                { tag: "open after PNG save", call: "imageChanged", target: "/p/x.png", dlg: tSavePngDialog, open: true, exit: false },
                { tag: "exit after JPEG save", call: "exitWarning", target: "/p/x.JPG", dlg: tSaveJPegDialog, open: false, exit: true },
                { tag: "file dialog cancelled", call: "exitWarning", target: "", dlg: null, open: false, exit: false },
                { tag: "no options for webp", call: "imageChanged", target: "/p/x.webp", dlg: null, open: false, exit: false },
                // A save under way writes the change: the program ends once it has, no second save.
                { tag: "exit while a save runs", call: "exitWarning", target: "", dlg: null, open: false, exit: true,
                  saving: true },
            ]
        }
        function test_yes(data) {
            saving = data.saving === true
            dlg[data.call]()
            tWorkspace.nextSave = data.target
            dlg.yes()
            compare(saveFileUrl, data.target)
            compare(bOpenAfterSave, data.open)
            compare(dlg._exitAfterSave, data.exit)
            compare(tSavePngDialog.visible, data.dlg === tSavePngDialog)
            compare(tSaveJPegDialog.visible, data.dlg === tSaveJPegDialog)
            compare(tActions.quits + tActions.opens, 0)
        }

        function test_no() {
            dlg.imageChanged()
            dlg.no()
            verify(!isProcViewChanged)
            compare(tActions.opens, 1)
            // No to the exit warning gives an apply under way up and ends the program.
            dlg.exitWarning()
            dlg.no()
            compare(tActions.quits, 1)
            compare(tActions.givenUp, 1)
        }

        function test_closeQuitsOnlyAfterAnEngineErrorOrAnUnreadableStart() {
            dlg.cannotOpenFile()
            dlg.rejected()
            compare(tActions.quits, 0)
            dlg.serverError("x")
            dlg.rejected()
            compare(tActions.quits, 1)
            dlg.cannotOpenFile()
            dlg._quitOnClose = true
            dlg.rejected()
            compare(tActions.quits, 2)
            dlg.cannotOpenFile()
            dlg.rejected()
            compare(tActions.quits, 2)
        }

        function test_cancelKeepsEverything() {
            for (var i = 0; i < 2; ++i) {
                dlg[i ? "exitWarning" : "imageChanged"]()
                dlg.rejected()
                compare(tActions.quits + tActions.opens, 0)
                verify(isProcViewChanged)
                verify(!bOpenAfterSave && !dlg._exitAfterSave)
            }
        }

    }
}
