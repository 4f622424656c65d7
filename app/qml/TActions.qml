import QtQuick 2.3
import QtQuick.Controls 1.2
import "KmConfigure.js" as KC
import KvLog 1.0

// Every application command, triggered alike by menus, keys, dialogs and views; the orderly quit.
Item {
    id: _actions

    property string splitViewMode: "single.view.overlap"
    property string saveFileUrl: ""
    property string saveFileExt: ""
    property string _currFile: ""
    property bool isQuitting: false
    property bool isDefaultImage: true

    readonly property bool _standalone: tAppDelegate.editorMode === 0

    property alias open: _open
    property alias save: _save
    property alias saveas: _saveas
    property alias undo: _undo
    property alias redo: _redo
    property alias exit: _exit
    property alias viewfit: _viewfit
    property alias viewfill: _viewfill
    property alias viewmax: _viewmax
    property alias view100: _view100
    property alias toggleParamPanels: _toggleParamPanels
    property alias zoomIn: _zoomIn
    property alias zoomOut: _zoomOut
    property alias toggleViewZoom: _toggleViewZoom
    property alias viewOrig: _viewOrig
    property alias hideOrig: _hideOrig
    property alias loupe: _loupe
    property alias singleView: _singleView
    property alias singleHSplitView: _singleHSplitView
    property alias singleVSplitView: _singleVSplitView
    property alias horizontalSplitView: _horizontalSplitView
    property alias verticalSplitView: _verticalSplitView
    property alias help: _help
    property alias preference: _preference
    property alias autologin: _autologin
    property alias loginout: _loginout
    property alias kstore: _kstore
    property alias cloudsync: _cloudsync

    TDeployment { id: _deployment }

    function _sampleTitle() {
        return KC.appName + " V" + tAppDelegate.getVersion() + " - Sample image"
    }

    function _hasUnsavedChanges() {
        return kvMainWindow.isProcViewChanged && kvMainWindow.title !== _sampleTitle()
    }

    function _hasViews() { return typeof tImageMainView !== "undefined" && tImageMainView !== null }
    function _hasProc() { return typeof tImageProc !== "undefined" && tImageProc !== null }
    function _hasBackend() { return typeof tBackend !== "undefined" && tBackend !== null }

    // Shows the options dialog of the save target's format; false when the format has none.
    function _showSaveOptions(ext) {
        if (ext === "JPEG" || ext === "JPG")
            tSaveJPegDialog.visible = true
        else if (ext === "TIFF" || ext === "TIF")
            tSaveTiffDialog.visible = true
        else if (ext === "PNG")
            tSavePngDialog.visible = true
        else
            return false
        return true
    }

    function _saveTo(url) {
        saveFileUrl = url
        kvMainWindow.saveFileUrl = url
        console.log(KvLog.qml, "SaveFileUrl = ", url)
        if (url === "")
            return
        saveFileExt = tWorkspace.getSaveFileExtension()
        kvMainWindow.saveFileExt = saveFileExt
        console.log(KvLog.qml, "SaveFileExt=", saveFileExt)
        _showSaveOptions(saveFileExt)
    }

    function _applyAndReturn() {
        if (tAppDelegate.editorMode === 1)
            console.log(KvLog.qml, "Save result back to PS")
        else
            console.log(KvLog.qml, "Save result back to Lightroom")
        if (_hasProc())
            tImageProc.applyChange()
    }

    function _setZoom(value) {
        if (_hasViews())
            tImageMainView.setZoom(value)
    }

    function _setView(mode, action) {
        splitViewMode = mode
        action.checked = true
        if (_hasViews())
            tImageMainView.setView(splitViewMode)
    }

    function _showOriginal(show) {
        if (_hasViews())
            tImageMainView.setSingleViewShowOriginal(!show)
    }

    function hideOriginalImage() {
        if (_hasViews())
            tImageMainView.setSingleViewShowOriginal(true)
        _viewOrig.checkable = true
        _viewOrig.checked = false
        _viewOrig.shortcutPressed = false
    }

    // Exit pressed while a file was being written.
    property bool _exitAfterWrite: false

    // An apply under way is given up: nothing of it is written; then the program ends.
    function giveUpApplyAndQuit() {
        if (_hasProc() && tImageProc.giveUpApply())
            giveUpSave()
        quit()
    }

    function quit() {
        console.log(KvLog.qml, "tActions.quit() - entered: ", isQuitting, tImpServer.canClose)
        if (!canCloseApp)
            return
        if (!isQuitting) {
            isQuitting = true
            // From here on the window takes no more work.
            kvMainWindow.isBusy = true
            // An engine that never started reports no finish: nothing to wait for.
            if (tImpServer.running)
                tImpServer.exit()
            else
                tImpServer.canClose = true
        }
        if (_hasViews())
            tImageMainView.closeNavgator()
        if (!tImpServer.canClose)
            return
        console.log(KvLog.qml, "tActions.quit() -  Qt.exit()")
        trackUsage("appQuit", {
            "editMode": tAppDelegate.editorMode,
            "exitCode": tAppDelegate.errorCode,
            "name": "Auralo",
            "version": tAppDelegate.getVersion()
        })
        // An external-editor run that could not read its file ends with its error.
        Qt.exit(tAppDelegate.editorMode === 2 ? tAppDelegate.errorCode : 0)
    }

    Action {
        id: _open
        text: "&Open"
        shortcut: StandardKey.Open
        tooltip: "Open a new image"
        enabled: _standalone
        onTriggered: {
            console.log(KvLog.qml, "===openimage===", kvMainWindow.title, KC.appName + " - Sample image")
            if (_hasUnsavedChanges()) {
                tMessageDialog.imageChanged()
                return
            }
            saveFileUrl = tWorkspace.getOpenFileNameUsingDlg()
            console.log(KvLog.qml, "Open file, fileName=", saveFileUrl, "currFile=", _currFile)
            if (saveFileUrl === "" || saveFileUrl === _currFile)
                return
            kvMainWindow.isBusy = true
            if (tImageReader.openImage(saveFileUrl)) {
                kvMainWindow.title = KC.appName + " V" + tAppDelegate.getVersion() + " - " + saveFileUrl
                tWorkspace.filePath = saveFileUrl
                _currFile = saveFileUrl
                isDefaultImage = false
            } else if (!tImageReader.cancelled) {
                // A read given up by Esc needs no message.
                tMessageDialog.cannotOpenFile()
            }
            kvMainWindow.isBusy = false
        }
    }
    Action {
        id: _save
        text: _standalone ? "Save" : "OK"
        shortcut: StandardKey.Save
        tooltip: "(Ctrl+S) Save image"
        onTriggered: {
            if (isDefaultImage)
                return
            if (!_standalone) {
                _applyAndReturn()
                return
            }
            console.log(KvLog.qml, "tWorkspace filepath:", tWorkspace.filePath)
            _saveTo(tWorkspace.filePath)
        }
    }
    Action {
        id: _saveas
        text: _standalone ? "Save as..." : "OK"
        shortcut: StandardKey.SaveAs
        tooltip: _standalone ? "(Ctrl+Enter) Save image to new file" : "(Ctrl+Enter) Save result and return back to host."
        onTriggered: {
            if (!_standalone) {
                _applyAndReturn()
                return
            }
            console.log(KvLog.qml, "_saveas tWorkspace filepath:", tWorkspace.filePath, tSettings.filePath)
            var url = tWorkspace.getSaveFileNameUsingDlg()
            console.log(KvLog.qml, "_saveas tWorkspace filepath:", url)
            _saveTo(url)
        }
    }
    Action {
        id: _undo
        text: "&Undo"
        shortcut: StandardKey.Undo
        tooltip: "Undo"
        enabled: _hasProc() && tImageProc.workingImage ? tImageProc.workingImage.canBackward : false
        onTriggered: tImageProc.stepBack()
    }
    Action {
        id: _redo
        text: "&Redo"
        shortcut: StandardKey.Redo
        tooltip: "Redo"
        enabled: _hasProc() && tImageProc.workingImage ? tImageProc.workingImage.canForward : false
        onTriggered: tImageProc.stepForward()
    }
    Action {
        id: _exit
        text: _standalone ? "&Exit" : "&Cancel"
        shortcut: StandardKey.Quit
        tooltip: "(ESC) Exit"
        onTriggered: {
            // A file being written is finished first; Exit is answered once it is.
            if (tTmageSave.saving) {
                _exitAfterWrite = true
                return
            }
            if (tAppDelegate.editorMode === 1)
                tAppDelegate.errorCode = 1
            // Stand-alone with unsaved changes: the user decides, and an apply under way (a save's)
            // goes on meanwhile.
            if (_standalone && _hasUnsavedChanges()) {
                tMessageDialog.exitWarning()
                return
            }
            giveUpApplyAndQuit()
        }
    }

    ExclusiveGroup { id: zoomExclusiveGroup }
    Action {
        id: _viewfit
        text: "&Fit"
        shortcut: "Ctrl+0"
        tooltip: "Zoom to fit"
        checkable: true
        exclusiveGroup: zoomExclusiveGroup
        onTriggered: {
            if (_hasViews())
                tImageMainView.setZoom(tImageMainView.fitScale)
            checked = true
        }
    }
    Action {
        id: _viewfill
        text: "&Fill"
        tooltip: "Zoom to fill"
        checkable: true
        exclusiveGroup: zoomExclusiveGroup
        onTriggered: { _setZoom("fill"); checked = true }
    }
    Action {
        id: _viewmax
        text: "&Maximum"
        tooltip: "Zoom to max"
        checkable: true
        exclusiveGroup: zoomExclusiveGroup
        onTriggered: { _setZoom("max"); checked = true }
    }
    Action {
        id: _view100
        text: "&100%"
        shortcut: "Ctrl+1"
        tooltip: "Zoom to 100%"
        checkable: true
        exclusiveGroup: zoomExclusiveGroup
        onTriggered: { _setZoom("100%"); checked = true }
    }
    Action {
        id: _toggleParamPanels
        text: "&Toggle Panels"
        shortcut: "Ctrl+P"
        tooltip: "Toggle between the Presets and Parameters panels"
        onTriggered: {
            if (_hasProc())
                tImageProc.toggleModuleView()
        }
    }
    Action {
        id: _zoomIn
        text: "&Zoom In"
        shortcut: StandardKey.ZoomIn
        onTriggered: {
            if (_hasViews())
                tImageMainView.setZoom((tImageMainView.zoom * 1.4142).toString())
        }
    }
    Action {
        shortcut: "Ctrl+="
        onTriggered: _zoomIn.trigger()
    }
    Action {
        id: _zoomOut
        text: "&Zoom Out"
        shortcut: StandardKey.ZoomOut
        onTriggered: {
            if (_hasViews())
                tImageMainView.setZoom((tImageMainView.zoom / 1.4142).toString())
        }
    }
    Action {
        id: _toggleViewZoom
        property int zoomidx: 0
        text: "View Mode"
        tooltip: "Zoom mode"
        onTriggered: {
            if (!_hasViews() || !_hasProc())
                return
            var zoomArray = [tImageMainView.minScale, tImageMainView.fillScale, tImageMainView.fitScale,
                             tImageMainView.maxScale, tImageProc.origPreviewRoi.dec]
            console.log(KvLog.qml, "zoomArray", zoomArray)
            zoomArray.sort(function(a, b) { return a - b })
            var unique = []
            for (var i = 0; i < zoomArray.length; ++i)
                if (unique.indexOf(zoomArray[i]) < 0)
                    unique.push(zoomArray[i])
            console.log(KvLog.qml, "zoomArray", unique)
            zoomidx += 1
            if (zoomidx >= unique.length)
                zoomidx = 0
            tImageMainView.setZoom(unique[zoomidx])
        }
    }
    Action {
        id: _viewOrig
        property bool shortcutPressed: false
        text: "Original"
        shortcut: "Space"
        tooltip: "View original image"
        checkable: true
        onTriggered: {
            var src = source === undefined || source === null ? "" : String(source)
            console.log(KvLog.qml, "viewOrig in TActions onTriggered", src)
            if (shortcutPressed)
                return
            console.log(KvLog.qml, "!shortcutPressed")
            if (src.substring(0, 11) === "TToolButton") {
                if (checked)
                    _showOriginal(true)
                else
                    _hideOrig.trigger()
            } else if (src.substring(0, 15) === "QQuickMouseArea") {
                console.log(KvLog.qml, "Mouse event")
                checkable = false
                _showOriginal(true)
            } else if (src === "") {
                shortcutPressed = true
                checkable = false
                keyHandler.forceActiveFocus()
                _showOriginal(true)
            }
        }
    }
    Action {
        id: _hideOrig
        onTriggered: {
            var src = source === undefined || source === null ? "" : String(source)
            console.log(KvLog.qml, "hideOrig in TActions onTriggered", src)
            if (_viewOrig.shortcutPressed && src.substring(0, 10) !== "QQuickItem")
                return
            hideOriginalImage()
        }
    }
    Action {
        id: _loupe
        text: "&Loupe"
        checkable: true
        iconSource: "resources/picturePort.png"
    }
    Action {
        id: _singleView
        checkable: true
        checked: true
        iconSource: "resources/single.png"
        onTriggered: _setView("single.view.overlap", _singleView)
    }
    Action {
        id: _singleHSplitView
        checkable: true
        iconSource: "resources/single-split-horizontal.png"
        onTriggered: _setView("single.view.overlap.split.horizontal", _singleHSplitView)
    }
    Action {
        id: _singleVSplitView
        checkable: true
        iconSource: "resources/single-split-vertical.png"
        onTriggered: _setView("single.view.overlap.split.vertical", _singleVSplitView)
    }
    Action {
        id: _horizontalSplitView
        checkable: true
        iconSource: "resources/split-horizontal.png"
        onTriggered: _setView("split.view.horizontal", _horizontalSplitView)
    }
    Action {
        id: _verticalSplitView
        checkable: true
        iconSource: "resources/split-vertical.png"
        onTriggered: _setView("split.view.vertical", _verticalSplitView)
    }
    Action {
        id: _help
        text: "&Help"
        tooltip: "Help"
        checkable: true
    }
    Action {
        id: _preference
        text: "&Preference"
        tooltip: "Change settings"
        checkable: true
    }
    Action {
        id: _autologin
        text: qsTr("Automatically login")
        tooltip: "login/out Korvane online"
        checkable: true
        checked: tSettings.bAutoLogin
        onTriggered: {
            tSettings.bAutoLogin = checked
            if (checked && _hasBackend())
                tBackend.login()
        }
    }
    Action {
        id: _loginout
        text: _hasBackend() && tBackend.isLoggedIn ? qsTr("Logout Korvane online") : qsTr("Login Korvane online...")
        tooltip: "login/out Korvane online"
        enabled: _hasBackend() && tBackend.enabled
        onTriggered: {
            if (tBackend.isLoggedIn)
                tBackend.logout()
            else
                tBackend.login()
        }
    }
    Action {
        id: _kstore
        text: qsTr("Browse Korvane Exchange")
        tooltip: "Browse Korvane Exchange"
        onTriggered: {
            if (typeof tWebPan === "undefined" || tWebPan === null)
                return
            tWebPan.isSimple = false
            tWebPan.wScale = 0.9
            tWebPan.hScale = 0.98
            tWebPan.z = 10
            tWebPan.weburl = _hasBackend() ? tBackend.settings.exchangeSiteUrl : ""
            tWebPan.visible = true
        }
    }
    Action {
        id: _cloudsync
        text: qsTr("Sync Presets (may take 30sec)")
        tooltip: "force a preset synchronization"
        enabled: _hasBackend() && tBackend.enabled && tBackend.isLoggedIn
        onTriggered: tBackend.syncDB()
    }
}
