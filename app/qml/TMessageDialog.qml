import QtQuick 2.3
import QtQuick.Dialogs 1.2
import "KmConfigure.js" as KC
import KvLog 1.0

// The one message box of the window: open/save failures, unsaved-change questions, engine errors.
MessageDialog {
    id: _top

    property string _which: ""
    property bool _exitAfterSave: false
    // Closing the message ends the program (a start whose file cannot be read).
    property bool _quitOnClose: false

    // Another message takes the dialog: a pending question about a changed file is answered No.
    function _leaveQuestion() {
        if (_which === "fileChanged" && visible)
            replaceChangedFile(false)
    }

    function cannotOpenFile() {
        _leaveQuestion()
        _which = "cannotOpenFile"
        _quitOnClose = false
        icon = StandardIcon.Warning
        title = qsTr("Warning")
        text = qsTr("Cannot open the image you selected")
        detailedText = qsTr("This is usually due to corrupted image or the image format is not supported by this program")
        standardButtons = StandardButton.Close
        visible = true
    }

    function cannotSaveFile() {
        _leaveQuestion()
        _which = "cannotSaveFile"
        _quitOnClose = false
        icon = StandardIcon.Warning
        title = qsTr("Warning")
        text = qsTr("Cannot save the image you selected")
        detailedText = qsTr("This is usually due to corrupted image or the image format is not supported by this program")
        standardButtons = StandardButton.Close
        visible = true
    }

    function imageChanged() {
        _leaveQuestion()
        _which = "imageChanged"
        _quitOnClose = false
        icon = StandardIcon.Warning
        title = qsTr("Warning")
        text = qsTr("Image Changed. Do you want to save the change?")
        detailedText = ""
        // Cancel (also Esc) leaves everything as it was.
        standardButtons = StandardButton.Yes | StandardButton.No | StandardButton.Cancel
        visible = true
    }

    function cannotLoadModule(name) {
        _leaveQuestion()
        _which = "cannotLoadModule"
        icon = StandardIcon.Warning
        title = qsTr("Warning")
        text = qsTr("Cannot open the module %1").arg(name)
        detailedText = ""
        standardButtons = StandardButton.Close
        visible = true
    }

    function exitWarning() {
        _leaveQuestion()
        _which = "exitWarning"
        _quitOnClose = false
        icon = StandardIcon.Warning
        title = qsTr("Warning")
        text = qsTr("Image Changed. Do you want to save the change before exit?")
        detailedText = ""
        standardButtons = StandardButton.Yes | StandardButton.No | StandardButton.Cancel
        visible = true
    }

    // Another program changed or replaced the file a save is about to replace.
    function fileChanged(path) {
        _which = "fileChanged"
        _quitOnClose = false
        icon = StandardIcon.Warning
        title = qsTr("Warning")
        var name = String(path)
        text = qsTr("%1 was changed by another program.\nDo you want to replace it?")
                .arg(name.substring(name.lastIndexOf("/") + 1))
        detailedText = ""
        standardButtons = StandardButton.Yes | StandardButton.No
        visible = true
        // Return and Esc keep the other program's file.
        tUtils.setMessageBoxDefault(text, StandardButton.No)
    }

    // The local preset store cannot be read; path names its file.
    function presetStoreFailed(path) {
        _leaveQuestion()
        _which = "presetStoreFailed"
        _quitOnClose = false
        icon = StandardIcon.Warning
        title = qsTr("Warning")
        text = qsTr("Cannot open the preset store") + "\n" + path
        detailedText = ""
        standardButtons = StandardButton.Close
        visible = true
    }

    function serverError(msg) {
        _leaveQuestion()
        _which = "serverError"
        _quitOnClose = false
        icon = StandardIcon.Critical
        title = qsTr("Program will close due to system requirements not met:")
        text = msg
        detailedText = tImpServer.openGLInfo
        standardButtons = StandardButton.Close
        visible = true
    }

    function _clearRequest() {
        if (_which === "imageChanged")
            bOpenAfterSave = false
        else if (_which === "exitWarning")
            _exitAfterSave = false
    }

    onYes: {
        console.log(KvLog.qml, "TMessagDialog onYes")
        if (_which === "fileChanged") {
            replaceChangedFile(true)
            return
        }
        if (_which === "imageChanged") {
            console.log(KvLog.qml, "onAccepted - will call apply")
            bOpenAfterSave = true
        } else if (_which === "exitWarning") {
            _exitAfterSave = true
            // The save under way writes the change; the program ends once it has.
            if (saveUnderWay())
                return
        }
        console.log(KvLog.qml, "tWorkspace filepath:", tWorkspace.filePath)
        saveFileUrl = tWorkspace.getSaveFileNameUsingDlg()
        console.log(KvLog.qml, "tWorkspace filepath:", saveFileUrl)
        console.log(KvLog.qml, "SaveFileUrl = ", saveFileUrl)
        if (saveFileUrl === "") {
            _clearRequest()
            return
        }
        saveFileExt = tWorkspace.getSaveFileExtension()
        console.log(KvLog.qml, "SaveFileExt=", saveFileExt)
        if (saveFileExt === "JPEG" || saveFileExt === "JPG")
            tSaveJPegDialog.visible = true
        else if (saveFileExt === "TIFF" || saveFileExt === "TIF")
            tSaveTiffDialog.visible = true
        else if (saveFileExt === "PNG")
            tSavePngDialog.visible = true
        else
            _clearRequest()
    }

    onNo: {
        console.log(KvLog.qml, "TMessagDialog onNo")
        if (_which === "fileChanged")
            replaceChangedFile(false)
        if (_which === "imageChanged") {
            console.log(KvLog.qml, "onRejected - will call openImage")
            isProcViewChanged = false
            tActions.open.trigger()
        } else if (_which === "exitWarning") {
            tActions.giveUpApplyAndQuit()
        }
    }

    onRejected: {
        if (_which === "fileChanged")
            replaceChangedFile(false)
        if (_which === "serverError" || _quitOnClose)
            tActions.quit()
    }
}
