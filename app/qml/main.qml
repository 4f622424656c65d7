import QtQuick 2.3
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
import "KmConfigure.js" as KC

ApplicationWindow {
    id: kvMainWindow

    visible: !tAppDelegate.silentMode
    color: "black"
    minimumWidth: 640
    minimumHeight: 480
    x: tSettings.kvMainWindow_x
    y: tSettings.kvMainWindow_y
    width: tSettings.kvMainWindow_width
    height: tSettings.kvMainWindow_height
    title: KC.appName

    property bool isMac: tAppDelegate.getSysInfo().indexOf("Mac") >= 0
    property bool isRetina: Screen.pixelDensity > 3.5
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

    Settings {
        id: tSettings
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
        property string filePath: ""
        property int reOpenCategoryIndex: -1
        property int reOpenPresetIndex: 0
    }

    THideMain {
    }

    Item {
        id: keyHandler
        focus: true
        Keys.onPressed: {
            console.log("Key Pressed event", event.key)
            if (event.key === Qt.Key_Escape) {
                tActions.exit.trigger()
                event.accepted = true
            }
        }
    }

    TUtils {
        id: tUtils
    }

    TActions {
        id: tActions
    }

    TImpServer {
        id: tImpServer
        property bool canClose: false
        onRunningChanged: console.log("tImpServer - status ", arg, supportGL32C, openGLInfo)
        onError: console.log("tImpServer - ERROR!!!! ", arg)
        onFinished: {
            console.log("tImpServer - finished ")
            canClose = true
            tActions.quit()
        }
    }

    TImageSrc {
        id: tImageReader
        // The stand-in pipeline cannot apply a module, so the host's image stays out of it.
        outputTo: tAppDelegate.editorMode === 1 ? null : tImageProc.inputImage
        onImageReady: {
            isImageModified = false
            isProcViewChanged = false
            console.log("tImageReader ready")
        }
    }

    TImageSave {
        id: tTmageSave
    }

    // Stand-in pipeline until the module framework lands: each opened image's preview goes to both views.
    Item {
        id: tImageProc
        anchors.fill: parent
        property alias inputImage: _origImage
        property alias origPreviewRoi: _origPreviewRoi
        property bool _bLoaded: true
        function loadModule(idName, file) {}
        function getLastUsedParams() { return undefined }

        ZelImage {
            id: _origImage
        }
        ZelRoiImage {
            id: _origPreviewRoi
            fullInput: _origImage.output
            onFullInputChanged: {
                var s = _origImage.size
                if (s.width <= 0 || s.height <= 0)
                    return
                // About one preview pixel per screen pixel along the longer side.
                var longSide = Math.max(1, Math.max(screenWidth - KC.widthRightPan, screenHeight))
                var dec = Math.max(1, Math.round(Math.max(s.width, s.height) / longSide))
                setValue("dec", dec)
                setValue("offset", Qt.point(0, 0))
                setValue("size", Qt.size(Math.floor(s.width / dec), Math.floor(s.height / dec)))
                proc(KC.tagOrigPreview)
            }
            onOutputChanged: {
                tImageMainView.drawOrigView(output)
                tImageMainView.drawProcView(output)
            }
        }
    }

    TImageMainView {
        id: tImageMainView
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: parent.width - KC.widthRightPan
        color: KC.colorImagePanel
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

    TBusyBlocking {
        id: _kvbusy
        anchors.fill: parent
        busy: false
    }

    onClosing: {
        close.accepted = false
        tActions.exit.trigger()
    }

    Component.onCompleted: {
        console.log(" mainWindow", fontSizeStd, userDataPath, userPicturePath, visibility, width, height,
                    Screen.orientation, Screen.pixelDensity, Screen.desktopAvailableWidth, Screen.desktopAvailableHeight)
        if (tSettings.kvMainWindow_1stOpen) {
            console.log("Initial setup after installation")
            console.log("screen width", Screen.desktopAvailableWidth)
            x = -1
            y = -1
            tSettings.kvMainWindow_1stOpen = false
        }
        if (Screen.desktopAvailableWidth > 0) {
            screenWidth = Screen.desktopAvailableWidth
            screenHeight = Screen.desktopAvailableHeight
        }
        console.log("Editor Mode:", tAppDelegate.editorMode)
        tImageReader.camera = false
        title = KC.appName + " V" + tAppDelegate.getVersion()
        if (tAppDelegate.editorMode === 0) {
            if (tSettings.useExampleImage) {
                var example = userDataPath + "images/example.jpg"
                console.log("Example image file path:", example)
                title = title + " - Sample image"
                tImageReader.openImage(example)
                isImageLoaded = true
            } else if (tActions.open) {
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
            console.log("Image file from Lightroom: ", tAppDelegate.fileName)
            tImageReader.openImage(tAppDelegate.fileName)
        }
    }
}
