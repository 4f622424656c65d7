import QtQuick 2.3
import QtQml 2.14
import QtQuick.Window 2.2
import TImageView 1.0
import TGLImageView 1.0
import "KmConfigure.js" as KC
import KvLog 1.0

// The image area: one before/after layout at a time, fed with the last previews.
Rectangle {
    id: _top

    // The loaded layout's overlay slot.
    readonly property var procViewOverlay: viewLoader.item ? viewLoader.item.procViewOverlay : null
    property var origImg
    property var procImg
    property var overlayModel
    property bool orignalChecked: false
    property real minScale: 1.0
    property real fitScale: 1.0
    property real maxScale: 1.0
    property real fillScale: 1.0
    property real zoom: 1.0
    property string zoomText: "fit"
    // False: left presses over the image go to the overlay; the layouts neither pan nor show
    // the unedited view for them.
    property bool singleFlick: true
    // The document set by setProcViewOverlaySource, loaded again after a layout switch.
    property string _overlaySource: ""
    // Frames to swap until the first processed picture is on the screen (-1: shown already).
    property int _firstProcFrames: 0

    // A layout switch has loaded the overlay document again.
    signal procViewOverlayReloaded()
    // A processed picture has been handed to the layout.
    signal procViewDrawn()

    readonly property var _modes: ["single.view.overlap", "single.view.overlap.split.vertical",
        "single.view.overlap.split.horizontal", "split.view.vertical", "split.view.horizontal"]

    function setSingleViewShowOriginal(checked) {
        if (state !== "single.view.overlap.split.horizontal" && state !== "single.view.overlap.split.vertical"
                && state !== "single.view.overlap")
            return
        orignalChecked = checked
        if (viewLoader.item)
            viewLoader.item.setProcViewVisable(orignalChecked)
    }
    function setOrigView(esIm) {
        origImg = esIm
    }
    function setProcView(esIm) {
        procImg = esIm
    }
    function closeNavgator() {
        if (!viewLoader.item)
            return
        viewLoader.item.showNavWindow = false
    }
    // The main effect, the one screen of single-module mode, unless a screen is loaded.
    function loadMainModule() {
        if (!tImageProc._bLoaded)
            tImageProc.loadModule("roravuv", "KmRoraVuvGUI.qml")
    }
    function drawOrigView(esIm) {
        setOrigView(esIm)
        if (viewLoader.item)
            viewLoader.item.drawOrigView(origImg)
        if (!bMeldraApp)
            loadMainModule()
    }
    function drawProcView(esIm) {
        setProcView(esIm)
        if (viewLoader.item)
            viewLoader.item.drawProcView(procImg)
        if (_firstProcFrames === 0)
            _firstProcFrames = 2
        procViewDrawn()
    }

    // A frame already under way may show the view before the picture: the second swap after it
    // shows the picture.
    Connections {
        target: _top._firstProcFrames > 0 ? _top.Window.window : null
        function onFrameSwapped() {
            if (--_top._firstProcFrames === 0) {
                _top._firstProcFrames = -1
                console.log(KvLog.views, "first processed frame shown")
            }
        }
    }
    function setView(viewMode) {
        console.log(KvLog.views, "set view Mode", viewMode)
        if (_modes.indexOf(viewMode) < 0) {
            console.log(KvLog.views, "set view Mode: unknown mode kept out", viewMode)
            return
        }
        state = viewMode
    }
    function setZoom(zoomMode) {
        if (viewLoader.item) {
            if (zoomMode === "fit")
                viewLoader.item.setFit()
            else if (zoomMode === "fill")
                viewLoader.item.setZoom(fillScale)
            else if (zoomMode === "max")
                viewLoader.item.setZoom(4)
            else if (zoomMode === "100%")
                viewLoader.item.setZoom(tImageProc.origPreviewRoi.dec)
            else
                viewLoader.item.setZoom(zoomMode)
        }
        zoomText = zoomMode
    }
    function setProcViewOverlayModel(model) {
        if (!viewLoader.item)
            return
        if (model) {
            console.log(KvLog.views, "model is", model)
            overlayModel = model
            // A screen without an overlay document leaves the slot to its own overlay.
            if (model.overlaySource === undefined)
                return
            _overlaySource = ""
            viewLoader.item.procViewOverlay.source = model.overlaySource ? model.overlaySource : ""
            if (viewLoader.item.procViewOverlay.item)
                viewLoader.item.procViewOverlay.item.modelFX = model
        } else {
            _overlaySource = ""
            viewLoader.item.procViewOverlay.source = ""
        }
    }
    function setProcViewOverlaySource(src) {
        _overlaySource = src ? src : ""
        if (viewLoader.item)
            viewLoader.item.setProcViewOverlaySource(_overlaySource)
    }
    // A dropped file's URL as a local path; other text unchanged.
    // A dropped URL as a local path; empty for anything that is not a file on this machine.
    function _localPath(url) {
        var s = url.toString()
        if (s.substring(0, 7).toLowerCase() !== "file://")
            return ""
        s = s.substring(7)
        if (s.substring(0, 9).toLowerCase() === "localhost")
            s = s.substring(9)
        if (s.charAt(0) !== "/")
            return ""
        try {
            return decodeURIComponent(s)
        } catch (e) {
            return ""
        }
    }

    onWidthChanged: if (viewLoader.item) viewLoader.item._updateScaleLimits()
    onHeightChanged: if (viewLoader.item) viewLoader.item._updateScaleLimits()

    Binding {
        target: _top; property: "minScale"; when: viewLoader.item; restoreMode: Binding.RestoreNone
        value: viewLoader.item ? viewLoader.item.minScale : _top.minScale
    }
    Binding {
        target: _top; property: "fitScale"; when: viewLoader.item; restoreMode: Binding.RestoreNone
        value: viewLoader.item ? viewLoader.item.fitScale : _top.fitScale
    }
    Binding {
        target: _top; property: "fillScale"; when: viewLoader.item; restoreMode: Binding.RestoreNone
        value: viewLoader.item ? viewLoader.item.fillScale : _top.fillScale
    }
    Binding {
        target: _top; property: "maxScale"; when: viewLoader.item; restoreMode: Binding.RestoreNone
        value: viewLoader.item ? viewLoader.item.maxScale : _top.maxScale
    }
    Binding {
        target: _top; property: "zoom"; when: viewLoader.item; restoreMode: Binding.RestoreNone
        value: viewLoader.item ? viewLoader.item.zoom : _top.zoom
    }
    Binding {
        target: viewLoader.item; property: "singleFlick"; when: viewLoader.item; restoreMode: Binding.RestoreNone
        value: _top.singleFlick
    }
    Binding {
        target: viewLoader.item; property: "zoom"; when: viewLoader.item; restoreMode: Binding.RestoreNone
        value: _top.zoom
    }

    Loader {
        id: viewLoader
        objectName: "viewLoader"
        anchors.fill: parent
        asynchronous: false
        onLoaded: {
            console.log(KvLog.views, "current stat:", _top.state, _top.width)
            item.drawOrigView(origImg)
            item.drawProcView(procImg)
            if (_overlaySource !== "") {
                item.setProcViewOverlaySource(_overlaySource)
                procViewOverlayReloaded()
            } else {
                setProcViewOverlayModel(overlayModel)
            }
            item.setProcViewVisable(orignalChecked)
        }
    }

    DropArea {
        id: imDropArea
        objectName: "imDropArea"
        anchors.fill: parent
        anchors.margins: 15
        enabled: tAppDelegate.editorMode == 0
        onEntered: {
            if (!drag.hasUrls)
                return
            console.log(KvLog.views, "Drag hasUrls", drag.urls)
            drag.acceptProposedAction()
        }
        onDropped: {
            if (!drop.hasUrls || drop.urls.length === 0)
                return
            // The drop is taken, so the source sees it was copied.
            drop.accept(drop.proposedAction)
            var fileName = drop.urls[0]
            console.log(KvLog.views, "Drop fileName", fileName)
            var path = _localPath(fileName)
            if (path === "") {
                tMessageDialog.cannotOpenFile()
                return
            }
            saveFileUrl = path
            isBusy = true
            if (tImageReader.openImage(path)) {
                kvMainWindow.title = KC.appName + " V" + tAppDelegate.getVersion() + " - " + path
                tWorkspace.filePath = path
                // The dropped file is the current one, as after Open: Save writes it.
                tActions._currFile = path
                tActions.isDefaultImage = false
            } else if (!tImageReader.cancelled) {
                tMessageDialog.cannotOpenFile()
            }
            isBusy = false
        }
    }

    state: "single.view.overlap"
    states: [
        State {
            name: "single.view.overlap"
            PropertyChanges { target: _top; orignalChecked: true }
            PropertyChanges { target: viewLoader; source: "SingleViewOverlap.qml" }
        },
        State {
            name: "single.view.overlap.split.vertical"
            PropertyChanges { target: _top; orignalChecked: true }
            PropertyChanges { target: viewLoader; source: "SingleViewOverlapSplitVertical.qml" }
        },
        State {
            name: "single.view.overlap.split.horizontal"
            PropertyChanges { target: _top; orignalChecked: true }
            PropertyChanges { target: viewLoader; source: "SingleViewOverlapSplitHorizontal.qml" }
        },
        State {
            name: "split.view.vertical"
            PropertyChanges { target: _top; orignalChecked: true }
            PropertyChanges { target: viewLoader; source: "SplitViewVertical.qml" }
        },
        State {
            name: "split.view.horizontal"
            PropertyChanges { target: _top; orignalChecked: true }
            PropertyChanges { target: viewLoader; source: "SplitViewHorizontal.qml" }
        }
    ]
}
