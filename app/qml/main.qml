import QtQuick 2.3
import DatabaseManager 1.0
import QtQuick.Window 2.1
import QtQuick.Controls 1.2
import QtQuick.Controls.Styles 1.2
import QtQuick.Dialogs 1.2
import QtQuick.Layouts 1.1
import Qt.labs.settings 1.0
import TUtils 1.0
import ZelImage 1.0
import TImpServer 1.0
import ZelRoiImage 1.0
import ZelImageWithHistory 1.0
import TImageSrc 1.0
import TImageSave 1.0
import Workspace 1.0
import "KmConfigure.js" as KC
import KvLog 1.0

ApplicationWindow {
    id: kvMainWindow
    // Message boxes find the main window by this name.
    objectName: "kvMainWindow"

    visible: !tAppDelegate.silentMode
    color: "black"
    minimumWidth: 640
    minimumHeight: 480
    x: tSettings.kvMainWindow_x
    y: tSettings.kvMainWindow_y
    width: fitWidth(tSettings.kvMainWindow_width)
    height: fitHeight(tSettings.kvMainWindow_height)
    title: KC.appName
    menuBar: TMainMenu { id: tMainMenu }

    property bool isMac: tAppDelegate.getSysInfo().indexOf("Mac") >= 0
    // High density: more device pixels than logical ones, whatever the dots per millimetre.
    property bool isRetina: _isHighDensity(Screen)
    property bool isImageLoaded: false
    property bool isImageModified: false
    property bool isProcViewChanged: false
    property alias isBusy: _kvbusy.busy
    property bool canCloseApp: true
    property bool bMeldraApp: false
    property bool bOpenAfterSave: false
    property int screenWidth: 1800 - KC.widthRightPan
    property int screenHeight: 1200
    property bool isMainVisible: true
    property string saveFileUrl: ""
    property string saveFileExt: ""
    property var saveFileParams
    property int fontSizeStd: Math.round(10 * fontScale)

    function _isHighDensity(screen) {
        return screen.devicePixelRatio > 1
    }

    // A stored size held inside the available desktop and above the minimum size.
    function fitWidth(w) {
        return Math.max(minimumWidth, Math.min(w, Screen.desktopAvailableWidth > 0 ? Screen.desktopAvailableWidth : w))
    }
    function fitHeight(h) {
        return Math.max(minimumHeight, Math.min(h, Screen.desktopAvailableHeight > 0 ? Screen.desktopAvailableHeight : h))
    }

    // Usage events go out only with the user's consent, through the analytics client.
    function trackUsage(eventName, properties) {
        if (!tSettings.permission_collect_usage)
            return
        if (typeof tMixpanel === "undefined" || tMixpanel === null)
            return
        tMixpanel.track(eventName, properties)
    }

    function _currentModule() {
        if (typeof tImageProc === "undefined" || tImageProc === null || !tImageProc.loadedModule)
            return null
        return tImageProc.loadedModule.item
    }

    // Option map of a confirmed options dialog: the full result is applied, the map waits for it.
    function _saveConfirmed(params) {
        saveFileUrl = tWorkspace.filePath
        if (typeof tImageProc !== "undefined" && tImageProc !== null)
            tImageProc.applyChange()
        params["FILE_URL"] = saveFileUrl
        saveFileParams = params
    }

    function _saveCancelled() {
        bOpenAfterSave = false
        tMessageDialog._exitAfterSave = false
    }

    // A save the user asked for is applying its result or writing its file.
    function saveUnderWay() {
        if (tTmageSave.saving)
            return true
        return saveFileParams !== undefined && typeof tImageProc !== "undefined" && tImageProc !== null
               && tImageProc._applyAwaited
    }

    // The apply a save waited for was given up: the options it had are dropped.
    function giveUpSave() {
        saveFileParams = undefined
        _saveCancelled()
    }

    // The applied full-resolution result, saved as the launch mode demands.
    function _onApplyImageReady(esIm) {
        console.log(KvLog.qml, "onApplyImageReady")
        if (tAppDelegate.editorMode === 1) {
            tPSImageData.savePSImage(esIm)
            tActions.isDefaultImage = false
            return
        }
        if (tAppDelegate.editorMode === 2) {
            saveFileUrl = tAppDelegate.fileName
            saveFileParams = { "FILE_URL": tAppDelegate.fileName }
        } else if (tAppDelegate.editorMode !== 0 || saveFileParams === undefined) {
            return
        }
        // A file another program changed since it was read or saved is replaced only when the
        // user says so.
        if (tTmageSave.replacesChangedFile(saveFileParams["FILE_URL"])) {
            _heldResult = esIm
            isProcViewChanged = true
            tMessageDialog.fileChanged(saveFileParams["FILE_URL"])
            return
        }
        _saveResult(esIm)
    }

    // The save of an applied result: once its file is written the window opens the next image or
    // ends, as the user asked before.
    property bool _saveFollowsUp: false

    function _saveResult(esIm) {
        _saveFollowsUp = tAppDelegate.editorMode === 0
        tTmageSave.save(esIm, saveFileParams)
    }

    function _followUpSave() {
        if (!_saveFollowsUp)
            return
        _saveFollowsUp = false
        if (bOpenAfterSave) {
            bOpenAfterSave = false
            tActions.open.trigger()
        }
        if (tMessageDialog._exitAfterSave)
            tActions.quit()
    }

    // The window stays busy while a file is written and once the program ends.
    onIsBusyChanged: {
        if (!isBusy && (tTmageSave.saving || tActions.isQuitting))
            isBusy = true
    }

    // The result waiting for the answer to the question about a changed file.
    property var _heldResult: null

    // The answer: replace the file, or leave it as it is and keep the change unsaved.
    function replaceChangedFile(replace) {
        var esIm = _heldResult
        _heldResult = null
        if (esIm === null)
            return
        if (replace) {
            _saveResult(esIm)
            return
        }
        _saveCancelled()
        isProcViewChanged = true
    }

    Settings {
        id: tSettings
        objectName: "tSettings"
        property bool kvMainWindow_1stOpen: true
        property bool permission_collect_usage: true
        property bool showWelcome: true
        property bool useExampleImage: true
        property bool startWithPresetPanel: true
        property bool highResolution: false
        property bool sliderTracking: true
        property bool bAutoLogin: true
        property int kvMainWindow_v: Window.Windowed
        property int kvMainWindow_x: 0
        property int kvMainWindow_y: 0
        property int kvMainWindow_width: 1200
        property int kvMainWindow_height: 800
        property alias filePath: tWorkspace.filePath
        property int reOpenCategoryIndex: -1
        property int reOpenPresetIndex: 0
        // The other modules' category and preset, by module id: {"develop": [category, preset]}.
        property string reOpenByModule: "{}"

        // The main effect keeps the two settings above.
        function reOpen(id) {
            if (id === "" || id === "roravuv")
                return [reOpenCategoryIndex, reOpenPresetIndex]
            var m = {}
            try { m = JSON.parse(reOpenByModule) } catch (e) {}
            var r = m[id]
            return Array.isArray(r) && r.length === 2 ? r : [-1, 0]
        }
        function setReOpen(id, category, preset) {
            if (id === "" || id === "roravuv") {
                reOpenCategoryIndex = category
                reOpenPresetIndex = preset
                return
            }
            var m = {}
            try { m = JSON.parse(reOpenByModule) } catch (e) {}
            m[id] = [category, preset]
            reOpenByModule = JSON.stringify(m)
        }
        property string mixpanelToken: ""
        property string mixpanelEndpoint: "https://api.mixpanel.com"
    }

    THideMain {
    }

    TMainToolbar {
        id: mainToolbar
        anchors.top: parent.top
        anchors.left: parent.left
        width: parent.width - KC.widthRightPan
        visible: isMainVisible
    }

    TSaveJPEGDialog {
        id: tSaveJPegDialog
        onOkClicked: {
            console.log(KvLog.qml, "enter saveJpeg dialog")
            _saveConfirmed({
                "COLOR_SPACE": jpegColorSpace,
                "IMAGE_FORMAT": "JPEG",
                "JPEG_FORMAT": jpegFormatOption,
                "JPEG_QUALITY": jpegQuality
            })
            console.log(KvLog.qml, "exit saveJpeg dialog")
        }
        onCancelClicked: _saveCancelled()
    }
    TSaveTiffDialog {
        id: tSaveTiffDialog
        onOkClicked: {
            _saveConfirmed({
                "COLOR_SPACE": tiffColorSpace,
                "IMAGE_FORMAT": "TIFF",
                "SAVE_ALPHA": tiffSaveAlpha,
                "TIFF_BITDEPTH": tiffBitDepth,
                "TIFF_COMPRESSION": tiffCompression
            })
            console.log(KvLog.qml, "save data 1")
        }
        onCancelClicked: _saveCancelled()
    }
    TSavePngDialog {
        id: tSavePngDialog
        onOkClicked: {
            _saveConfirmed({
                "COLOR_SPACE": pngColorSpace,
                "IMAGE_FORMAT": "PNG",
                "PNG_BITDEPTH": pngBitDepth,
                "PNG_COMPRESSION": pngCompression,
                "PNG_INTERLACE": pngInterlace
            })
            console.log(KvLog.qml, "save data 3")
        }
        onCancelClicked: _saveCancelled()
    }
    TAboutDialog {
        id: tAboutDialog
    }
    TPrefDialog {
        id: tPrefDialog
    }

    Item {
        id: keyHandler
        focus: true
        Keys.onPressed: {
            console.log(KvLog.qml, "Key Pressed event", event.key)
            if (event.key === Qt.Key_Escape) {
                tActions.exit.trigger()
                event.accepted = true
            } else if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                       && (event.modifiers & Qt.ControlModifier)) {
                tActions.saveas.trigger()
                event.accepted = true
            }
        }
        Keys.onReleased: {
            if (event.key !== Qt.Key_Space || event.isAutoRepeat)
                return
            console.log(KvLog.qml, "onReleased event of keyHandler in main")
            tActions.hideOrig.trigger(keyHandler)
            var module = _currentModule()
            if (module && module.state === "preset")
                module.setFocusToPresetPanel()
        }
        onActiveFocusChanged: {
            if (!activeFocus && tActions.viewOrig.shortcutPressed)
                tActions.viewOrig.shortcutPressed = false
        }
    }

    function setMainWindowActiveFocus() {
        keyHandler.focus = true
    }

    function handleKeyPressedEvent(event) {
        console.log(KvLog.qml, "handleKeyPressedEvent", event.key)
        var ctrl = (event.modifiers & Qt.ControlModifier) !== 0
        var hasViews = typeof tImageMainView !== "undefined" && tImageMainView !== null
        if (ctrl && (event.key === Qt.Key_Plus || event.key === Qt.Key_Equal)) {
            if (hasViews)
                tImageMainView.setZoom((tImageMainView.zoom * 1.4142).toString())
            event.accepted = true
        } else if (ctrl && event.key === Qt.Key_Minus) {
            console.log(KvLog.qml, "Zoom Out event", event.key)
            if (hasViews)
                tImageMainView.setZoom((tImageMainView.zoom / 1.4142).toString())
            event.accepted = true
        } else if (event.key === Qt.Key_Escape) {
            tActions.exit.trigger()
            event.accepted = true
        } else if (ctrl && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)) {
            tActions.saveas.trigger()
            event.accepted = true
        } else if (event.key === Qt.Key_P) {
            if (typeof tImageProc !== "undefined" && tImageProc !== null)
                tImageProc.toggleModuleView()
        } else if (event.key === Qt.Key_Space) {
            if (hasViews)
                tImageMainView.setSingleViewShowOriginal(false)
        }
    }

    function handleKeyReleasedEvent(event) {
        if (event.key === Qt.Key_Space && typeof tImageMainView !== "undefined" && tImageMainView !== null)
            tImageMainView.setSingleViewShowOriginal(true)
    }

    TUtils {
        id: tUtils
    }

    TActions {
        id: tActions
    }

    Workspace {
        id: tWorkspace
    }

    TImpServer {
        id: tImpServer
        property bool canClose: false
        onRunningChanged: console.log(KvLog.qml, "tImpServer - status ", arg, supportGL32C, openGLInfo)
        onError: {
            console.log(KvLog.qml, "tImpServer - ERROR!!!! ", arg)
            tMessageDialog.serverError(arg)
        }
        onFinished: {
            console.log(KvLog.qml, "tImpServer - finished ")
            canClose = true
            tActions.quit()
        }
    }

    TImageSrc {
        id: tImageReader
        outputTo: tImageProc.inputImage
        onImageReady: {
            isImageModified = false
            isProcViewChanged = false
            console.log(KvLog.qml, "tImageReader ready")
            var size = typeof tImageProc !== "undefined" && tImageProc !== null ? tImageProc.inputImage.size
                                                                                : tUtils.size(image)
            trackUsage("imageLoaded", {
                "editMode": tAppDelegate.editorMode,
                "imageFormat": tWorkspace.getFileExtension(),
                "imageHeight": size.height,
                "imageWidth": size.width,
                "name": "Auralo",
                "version": tAppDelegate.getVersion()
            })
        }
    }

    TImageSave {
        id: tTmageSave
        onSavingChanged: {
            if (saving)
                isBusy = true
            else if (!tActions.isQuitting)
                isBusy = false
        }
        // The window's state follows a save only once the file is written.
        onSaved: {
            if (result) {
                isProcViewChanged = false
                isImageModified = false
                tActions.isDefaultImage = false
                var module = _currentModule()
                trackUsage("imageSaved", {
                    "editMode": tAppDelegate.editorMode,
                    "name": "Auralo",
                    "preset modified": module ? module.presetParamsModified : false,
                    "preset name": module ? module.selectedPresetName : "",
                    "version": tAppDelegate.getVersion()
                })
                if (tAppDelegate.editorMode === 2)
                    tActions.quit()
            } else {
                _saveCancelled()
                // The change is not saved: Exit still asks.
                isProcViewChanged = true
                tMessageDialog.cannotSaveFile()
            }
            _followUpSave()
            if (tActions._exitAfterWrite) {
                tActions._exitAfterWrite = false
                tActions.exit.trigger()
            }
        }
    }

    TWebPan {
        id: tWebPan
        objectName: "tWebPan"
        anchors.fill: parent
    }

    Connections {
        target: typeof tImageProc !== "undefined" && tImageProc !== null ? tImageProc.loadedModule : null
        ignoreUnknownSignals: true
        function onApplyImageReady(esIm) { _onApplyImageReady(esIm) }
    }

    TImageMainView {
        id: tImageMainView
        anchors.left: parent.left
        anchors.top: mainToolbar.bottom
        anchors.bottom: tModuleBottomBar.top
        width: parent.width - KC.widthRightPan
        color: KC.colorImagePanel
    }

    TLocalStorage {
        id: tLS
        objectName: "tLS"
    }

    TBackend {
        id: tBackend
        objectName: "tBackend"
    }

    Mixpanel {
        id: tMixpanel
        objectName: "tMixpanel"
        mixpanelToken: tSettings.mixpanelToken
        _apiEndpoint: tSettings.mixpanelEndpoint
        // The hardware address is read only while the user allows usage data.
        userId: tSettings.permission_collect_usage ? tAppDelegate.getUserID() : ""
    }

    TPresets {
        id: tPresets
        objectName: "tPresets"
    }

    // Copies the maker's presets into the store once per shipped version.
    DatabaseManager {
        id: tDB
        objectName: "tDB"
        onSyncDone: tPresets.bReadyToAccessDB = true
    }

    TImageProc {
        id: tImageProc
        objectName: "tImageProc"
        anchors.fill: parent
        onLoaded: {
            console.log(KvLog.qml, "imageproc: onloaded")
            tModuleBottomBar.module = tImageProc.loadedModule.item
            if (typeof tImageMainView !== "undefined")
                tImageMainView.setProcViewOverlayModel(tImageProc.loadedModule.item)
        }
        onShutdowned: {
            canCloseApp = true
            // The closed screen took the keyboard focus with it: the window's keys work again.
            setMainWindowActiveFocus()
        }
    }

    TModulesView {
        id: tModulesView
        objectName: "tModulesView"
        width: KC.widthRightPan
        anchors.top: parent.top
        anchors.bottom: tModuleBottomBar.top
        anchors.right: parent.right
        enabled: bMeldraApp
        visible: bMeldraApp && isMainVisible
        Component.onCompleted: console.log(KvLog.qml, "moduleview", JSON.stringify(KC.availableModules()))
    }

    TModuleBottomBar {
        id: tModuleBottomBar
        objectName: "tModuleBottomBar"
        width: parent.width
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        z: 2
    }

    Connections {
        target: tAppDelegate.editorMode === 1 ? tPSImageData : null
        ignoreUnknownSignals: true
        function onPsImageSaved(bSaved) {
            if (bSaved) {
                var params = typeof tImageProc !== "undefined" ? tImageProc.getLastUsedParams() : undefined
                if (params !== undefined)
                    tPSImageData.saveParamsToPS(params)
                tAppDelegate.errorCode = 0
            } else {
                tAppDelegate.errorCode = 2
            }
            tActions.quit()
        }
    }

    TMessageDialog {
        id: tMessageDialog
        objectName: "tMessageDialog"
    }

    TStartup {
        id: tStartup
    }

    TCloudLogin {
        id: tCloudLogin
        objectName: "tCloudLogin"
    }

    TBusyBlocking {
        id: _kvbusy
        anchors.fill: parent
        busy: false
    }

    function _loadDefaultModule() {
        if (KC.moduleDefault >= 0 && typeof tImageProc !== "undefined" && tImageProc !== null) {
            var entry = KC.availableModules(true)[KC.moduleDefault]
            tImageProc.loadModule(entry[0], entry[5])
        }
    }

    // The file of an external-editor run.
    function _openStartFile() {
        if (tImageReader.openImage(tAppDelegate.fileName)) {
            // The main effect of single-module mode loads with the image, not once the original
            // view is drawn: its first preview starts sooner.
            if (!bMeldraApp && KC.moduleDefault < 0)
                tImageMainView.loadMainModule()
            else
                _loadDefaultModule()
            return
        }
        isBusy = false
        // Nothing to edit: the run ends, as cancelled after Esc, else with the message and an error.
        tAppDelegate.errorCode = tImageReader.cancelled ? 1 : 2
        if (tImageReader.cancelled) {
            tActions.quit()
            return
        }
        tMessageDialog.cannotOpenFile()
        tMessageDialog._quitOnClose = true
        _loadDefaultModule()
    }

    onClosing: {
        close.accepted = false
        tActions.exit.trigger()
    }

    Component.onCompleted: {
        console.log(KvLog.qml, " mainWindow", fontSizeStd, userDataPath, userPicturePath, visibility, width, height,
                    Screen.orientation, Screen.pixelDensity, Screen.desktopAvailableWidth, Screen.desktopAvailableHeight)
        if (tSettings.kvMainWindow_1stOpen) {
            console.log(KvLog.qml, "Initial setup after installation")
            console.log(KvLog.qml, "screen width", Screen.desktopAvailableWidth)
            tWorkspace.filePath = userPicturePath
            x = -1
            y = -1
            tSettings.kvMainWindow_1stOpen = false
        }
        if (Screen.desktopAvailableWidth > 0) {
            screenWidth = Screen.desktopAvailableWidth
            screenHeight = Screen.desktopAvailableHeight
        }
        // The store's tables exist before the maker's presets are copied into them.
        tLS.initializeDB()
        tDB.sync()
        if (tSettings.permission_collect_usage) {
            trackUsage("appStarted", {
                "editMode": tAppDelegate.editorMode,
                "gpuVendor": tAppDelegate.getGPUInfo()[0],
                "gpuModel": tAppDelegate.getGPUInfo()[1],
                "gpuDriver": tAppDelegate.getGPUInfo()[2],
                "locale": Qt.locale().name,
                "name": "Auralo",
                "startTime": new Date().toString(),
                "sysInfo": tAppDelegate.getSysInfo(),
                "version": tAppDelegate.getVersion()
            })
        }
        console.log(KvLog.qml, "Editor Mode:", tAppDelegate.editorMode)
        tImageReader.camera = false
        title = KC.appName + " V" + tAppDelegate.getVersion()
        if (tAppDelegate.editorMode === 0) {
            if (tSettings.useExampleImage) {
                var example = userDataPath + "images/example.jpg"
                console.log(KvLog.qml, "Example image file path:", example)
                title = title + " - Sample image"
                tImageReader.openImage(example)
                isImageLoaded = true
            } else {
                tActions.open.trigger()
            }
        } else if (tAppDelegate.editorMode === 1) {
            isImageLoaded = tImageReader.openPSImage(tPSImageData.getPSImage())
            title = KC.appName + " V" + tAppDelegate.getVersion() + " - Photoshop Plugin"
            if (!isImageLoaded && tAppDelegate.silentMode) {
                // nothing can be applied without the host's image
                tAppDelegate.errorCode = 2
                tActions.quit()
            }
        } else if (tAppDelegate.editorMode === 2) {
            console.log(KvLog.qml, "Image file from Lightroom: ", tAppDelegate.fileName)
            title = KC.appName + " V" + tAppDelegate.getVersion()
            // The file is read while the program starts. Read in full already: the module loads at
            // once, and its first preview runs while the window first paints. Else the rest is
            // read once the event loop runs, so the window paints its busy overlay and Esc gives
            // the read up; the module (previews, thumbnails) loads after the image.
            if (tImageReader.isStartFileRead(tAppDelegate.fileName)) {
                _openStartFile()
            } else {
                isBusy = true
                Qt.callLater(_openStartFile)
            }
        }
        if (tAppDelegate.editorMode !== 2)
            _loadDefaultModule()
        tStartup.visible = tSettings.showWelcome && !tAppDelegate.silentMode
        if (!tStartup.visible && tSettings.bAutoLogin && typeof tBackend !== "undefined" && tBackend !== null)
            tBackend.loginAuto()
    }
}
