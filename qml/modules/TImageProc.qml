import QtQuick 2.3
import ZelImage 1.0
import ZelImageWithHistory 1.0
import ZelRoiImage 1.0
import "KmConfigure.js" as KC
import KvLog 1.0

// The image chain of the open module: the unedited image, the working image with its history,
// the two view regions and the loader of the module screen.
Item {
    id: tImageProcRoot

    property alias inputImage: _origImage
    property alias workingImage: _workingImage
    property alias origPreviewRoi: _origPreviewRoi
    property alias procPreviewRoi: _procPreviewRoi
    property alias presetRoi: _presetRoi
    property alias loadedModule: currentModule
    property bool _bLoaded: false

    signal loaded()
    signal shutdowned()

    function _screen() {
        var it = currentModule.item
        return (it === undefined || it === null) ? null : it
    }

    function loadModule(id, qmlSource) {
        var it = _screen()
        if (it && currentModule._idName === id && _bLoaded) {
            console.log(KvLog.qml, "TImageProc - loadModule: already loaded, ignored:", id)
            return
        }
        tPresets.module = id
        tPresets.generatePresetCache()
        _holdThumbnails()
        currentModule.load(id, qmlSource)
    }

    // Preset thumbnails of a module that has just loaded wait for its first preview to be drawn
    // (or for the timer), so the view answers before the preset panel fills.
    property bool _thumbsHeld: false
    property var _heldThumbs: []
    property bool _drawingRegion: false

    function _holdThumbnails() {
        _heldThumbs = []
        _thumbsHeld = true
        _thumbHoldTimer.restart()
    }

    function _releaseThumbnails() {
        _thumbHoldTimer.stop()
        if (!_thumbsHeld)
            return
        _thumbsHeld = false
        var held = _heldThumbs
        _heldThumbs = []
        for (var i = 0; i < held.length; ++i)
            procPreset(held[i])
    }

    Timer {
        id: _thumbHoldTimer
        interval: 3000
        onTriggered: tImageProcRoot._releaseThumbnails()
    }

    Connections {
        target: typeof tImageMainView !== "undefined" ? tImageMainView : null
        ignoreUnknownSignals: true
        function onProcViewDrawn() {
            if (tImageProcRoot._thumbsHeld && !tImageProcRoot._drawingRegion)
                Qt.callLater(tImageProcRoot._releaseThumbnails)
        }
    }

    // A save asks for the applied full-size image. A screen that commits into the working image
    // (plain base, multi-module mode) and then closes hands on the working image once closed;
    // with no screen open the working image is the result already.
    property bool _applyAwaited: false

    function applyChange() {
        var it = _screen()
        if (it) {
            _applyAwaited = true
            it.apply()
        } else {
            Qt.callLater(_handOnWorkingImage)
        }
    }

    // Esc or Exit during an apply: the apply stops and nothing of it is handed on. True when an
    // apply was running.
    function giveUpApply() {
        var awaited = _applyAwaited
        _applyAwaited = false
        var it = _screen()
        var screenApplying = it !== null && typeof it.giveUpApply === "function" && it.giveUpApply()
        return awaited || screenApplying
    }

    function _handOnWorkingImage() {
        if (_workingImage.size.width > 0)
            currentModule.applyImageReady(_workingImage.output)
    }

    function stepBack() { _workingImage.backward() }
    function stepForward() { _workingImage.forward() }

    function showPreviewRoi(bShow, bEmit) {
        console.log(KvLog.qml, "showPreviewROI called", bShow, bEmit)
        _procPreviewRoi.drawPreview = bShow
        if (bEmit && bShow)
            _procPreviewRoi.drawLastPreview()
    }

    // Whether the view showed the whole photo fitted when the screen opened; a closing screen
    // leaves it so again, also once the next preview (a new size after a crop) is drawn.
    property bool _viewWasFitted: true
    property bool _fitOnNextDraw: false

    function _keepViewState() {
        _viewWasFitted = tImageMainView.zoom <= tImageMainView.fitScale + 1e-6
        _fitOnNextDraw = false
    }

    // Once the screen has gone; a screen opened meanwhile keeps the view as it sets it.
    function _restoreViewState() {
        if (!_viewWasFitted || _bLoaded)
            return
        _fitOnNextDraw = true
        _fit()
    }

    function _fit() {
        if (Math.abs(tImageMainView.zoom - tImageMainView.fitScale) > 1e-6)
            tImageMainView.setZoom("fit")
    }

    // Whether a picture of this size can be the working image's preview (a late result for the
    // previous photo cannot).
    function isPreviewSize(sz) {
        var r = _procPreviewRoi
        return !(r._previewW > 0) || (sz.width === r._previewW && sz.height === r._previewH)
    }

    // The registry's title of a module, for messages.
    function _moduleTitle(id) {
        var all = KC.availableModules()
        for (var i = 0; i < all.length; ++i)
            if (all[i][0] === id)
                return all[i][2] !== "" ? all[i][1] + " " + all[i][2] : all[i][1]
        return id
    }

    function _setRoi(flag, x, y, dec, w, h) {
        var it = _screen()
        if (it)
            it.bNeedSetPreviewRoi = flag
        _procPreviewRoi.setValue("offset", Qt.point(x, y))
        _procPreviewRoi.setValue("dec", dec)
        _procPreviewRoi.setValue("size", Qt.size(w, h))
    }

    function setPreviewRoi() {
        var r = _procPreviewRoi
        console.log(KvLog.qml, "set preview roi: ", r._previewDec, r._previewW, r._previewH)
        _setRoi(false, 0, 0, r._previewDec, r._previewW, r._previewH)
    }

    function setPresetRoi() {
        var r = _procPreviewRoi
        console.log(KvLog.qml, "set preset roi: ", r._presetX0, r._presetY0, r._presetDec, r._presetW, r._presetH)
        _setRoi(true, r._presetX0, r._presetY0, r._presetDec, r._presetW, r._presetH)
    }

    function setFullRoi() {
        var s = _workingImage.size
        console.log(KvLog.qml, "set Full roi: ", _workingImage.dec, s.width, s.height)
        _setRoi(true, 0, 0, _workingImage.dec, s.width, s.height)
    }

    // Thumbnail of a cached preset; an unknown or empty preset gets no request.
    function procPreset(guid) {
        if (!tPresets.hasId(guid))
            return
        var p = tPresets.params(guid)
        if (p == undefined || p == "")
            return
        if (_thumbsHeld) {
            if (_heldThumbs.indexOf(guid) < 0)
                _heldThumbs.push(guid)
            return
        }
        setPresetRoi()
        _procPreviewRoi.proc(guid)
    }

    function getLastUsedParams() {
        var it = _screen()
        if (_bLoaded && it && typeof it.getCurrentParamArray === "function")
            return it.getCurrentParamArray()
        return undefined
    }

    function toggleModuleView() {
        var it = _screen()
        if (it && typeof it.toggleView === "function")
            it.toggleView()
    }

    function shutdown() {
        console.log(KvLog.qml, "TImageProc shutdown called")
        var it = _screen()
        if (_bLoaded && it)
            it.cancel()
    }

    function _thumbBoxSide() {
        return tUtils.isDesktop() ? KC.widthRightPan : KC.heightBottomBar
    }

    function _computeDecWH(imW, imH, tW, tH) {
        var winll = Math.max(tW, tH)
        if (isRetina)
            winll = 2 * winll
        var imll = Math.max(imW, imH)
        var dec = Math.floor(imll / winll + 0.5)
        if (dec < 1)
            dec = 1
        if (imll / dec > 3400)
            dec = dec + 1
        if (dec === 1)
            return [dec, imW, imH]
        return [dec, 2 * Math.floor(imW / dec * 0.5), 2 * Math.floor(imH / dec * 0.5)]
    }

    ZelImage {
        id: _origImage
        onOutputChanged: {
            tImageProcRoot._applyAwaited = false
            console.log(KvLog.qml, "_origImage onOutputChanged...", "will call _workingImage.clean")
            var it = tImageProcRoot._screen()
            if (it) {
                console.log(KvLog.qml, "tImageReader ready - tImageProc.loadedModule.item")
                it.cancel()
            }
            _workingImage.clean()
            console.log(KvLog.qml, "after call _workingImage.clean")
            console.log(KvLog.qml, "_origImage changed", size.width, size.height)
            isBusy = false
        }
    }

    ZelImageWithHistory {
        id: _workingImage
        onCleaned: {
            console.log(KvLog.qml, "_workingImage - onCleaned ")
            copy(_origImage.output)
        }
    }

    ZelRoiImage {
        id: _origPreviewRoi
        fullInput: _origImage.output

        function setup() {
            var s = _origImage.size
            var r = tImageProcRoot._computeDecWH(s.width, s.height, screenWidth - KC.widthRightPan, screenHeight)
            console.log(KvLog.qml, "_origPreviewRoi setup - computed dec, width, height", r[0], r[1], r[2])
            setValue("dec", r[0])
            setValue("offset", Qt.point(0, 0))
            setValue("size", Qt.size(r[1], r[2]))
        }

        onFullInputChanged: {
            var s = _origImage.size
            console.log(KvLog.qml, "_origPreviewRoi::onFullInputChanged", s.width, s.height)
            if (s.width <= 0 || s.height <= 0)
                return
            setup()
            proc(KC.tagOrigPreview)
        }
        onOutputChanged: tImageMainView.drawOrigView(output)
    }

    ZelRoiImage {
        id: _procPreviewRoi
        fullInput: _workingImage.output

        property bool drawPreview: true
        property int _previewDec: 1
        property int _previewW: 0
        property int _previewH: 0
        property int _presetDec: 1
        property int _presetW: 0
        property int _presetH: 0
        property int _presetX0: 0
        property int _presetY0: 0

        function setup() {
            var s = _workingImage.size
            var W = s.width, H = s.height
            if (W <= 0 || H <= 0)
                return
            console.log(KvLog.qml, "_procPreviewRoi setup()", W, H)
            var p = tImageProcRoot._computeDecWH(W, H, screenWidth - KC.widthRightPan, screenHeight)
            _previewDec = p[0]; _previewW = p[1]; _previewH = p[2]
            var L = tImageProcRoot._thumbBoxSide()
            var S = Math.min(W, H)
            var t = tImageProcRoot._computeDecWH(S, 0.5625 * S, L, 0.5625 * L)
            _presetDec = t[0]; _presetW = t[1]; _presetH = t[2]
            _presetX0 = Math.floor((W - _presetW * _presetDec) * 0.5)
            _presetY0 = Math.floor((H - _presetH * _presetDec) * 0.5)
            tImageProcRoot.setPreviewRoi()
            _presetRoi.setValue("offset", Qt.point(_presetX0, _presetY0))
            _presetRoi.setValue("dec", _presetDec)
            _presetRoi.setValue("size", Qt.size(_presetW, _presetH))
            _presetRoi.proc()
            console.log(KvLog.qml, ">>_procPreviewRoi setup: will call proc:")
            proc(KC.tagProcPreview)
        }

        // The last result of the preview region: what the view shows of the working image. Other
        // results of this region (preset thumbnails, the full image) are never drawn.
        property var _lastPreview: null

        function drawLastPreview() {
            if (_lastPreview !== null)
                _draw(_lastPreview)
        }

        function _draw(esIm) {
            tImageProcRoot._drawingRegion = true
            tImageMainView.drawProcView(esIm)
            tImageProcRoot._drawingRegion = false
            if (tImageProcRoot._fitOnNextDraw && !tImageProcRoot._bLoaded) {
                tImageProcRoot._fitOnNextDraw = false
                tImageProcRoot._fit()
            }
        }

        onFullInputChanged: setup()
        onProced: {
            if (tag !== KC.tagProcPreview)
                return
            _lastPreview = esIm
            if (drawPreview)
                _draw(esIm)
        }
    }

    // The preset window of the working image, the early base's input while it shows presets.
    ZelRoiImage {
        id: _presetRoi
        fullInput: _workingImage.output
    }

    Loader {
        id: currentModule
        anchors.fill: parent
        visible: !isMainVisible

        property string _idName: ""
        property bool toUnload: false
        signal applyImageReady(var esIm)

        onApplyImageReady: tImageProcRoot._applyAwaited = false

        // A screen calls it when its apply has landed in the working image.
        function cbPostApply() {
            isBusy = false
        }

        function load(id, qmlSource) {
            tImageProcRoot._keepViewState()
            isBusy = true
            console.log(KvLog.qml, "load... isBusy set to true")
            isMainVisible = false
            console.log(KvLog.qml, "to load: ", id, qmlSource)
            _idName = id
            // A screen that cannot be compiled (missing file, unknown type) is not loaded at all.
            var c = Qt.createComponent(Qt.resolvedUrl(qmlSource))
            if (c.status === Component.Error) {
                console.log(KvLog.qml, "TImageProc - cannot load", id, qmlSource, c.errorString())
                _loadFailed()
                return
            }
            source = qmlSource
        }

        function _loadFailed() {
            var title = tImageProcRoot._moduleTitle(_idName)
            source = ""
            _idName = ""
            tImageProcRoot._bLoaded = false
            tImageProcRoot.showPreviewRoi(true, true)
            isMainVisible = true
            isBusy = false
            tImageProcRoot._restoreViewState()
            tMessageDialog.cannotLoadModule(title)
        }

        onLoaded: {
            console.log(KvLog.qml, "onLoaded ", source, _idName)
            tImageProcRoot.showPreviewRoi(false, false)
            item.idName = _idName
            if (tAppDelegate.editorMode === 1 && typeof item.setCurrentParamArray === "function")
                item.setCurrentParamArray(tPSImageData.getParamsFromPS())
            item.showPresetsAfterLoad = tSettings.startWithPresetPanel
            item.setup()
            console.log(KvLog.qml, "onLoaded... isBusy set to false")
            isBusy = false
            tImageProcRoot._bLoaded = true
            tImageProcRoot.loaded()
        }

        // A screen that cannot be loaded leaves nothing half open.
        onStatusChanged: {
            if (status !== Loader.Error)
                return
            console.log(KvLog.qml, "TImageProc - Loader error, cannot load", _idName, source)
            _loadFailed()
        }

        onToUnloadChanged: {
            console.log(KvLog.qml, "TImageProc - Loader onToUnloadChanged, ", toUnload)
            if (!toUnload)
                return
            _idName = ""
            source = ""
            isMainVisible = true
            isBusy = false
            toUnload = false
            tImageProcRoot._bLoaded = false
            Qt.callLater(tImageProcRoot._restoreViewState)
            // A closing screen cancels what the engine had queued, the working image's preview
            // too: it is asked for again, so the view shows the working image.
            _procPreviewRoi.setup()
            if (tImageProcRoot._applyAwaited) {
                tImageProcRoot._applyAwaited = false
                Qt.callLater(tImageProcRoot._handOnWorkingImage)
            }
            tImageProcRoot.shutdowned()
        }
    }
}
