import QtQuick 2.3
import QtQuick.Controls 1.2
import Qt.labs.settings 1.0
import TImpServer 1.0
import TImageSrc 1.0
import ZelImage 1.0
import ControlTestFiles 1.0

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
    property alias tImpServer: server

    // What the screen's own entry points received.
    property var procTags: []
    property var opacityModes: []

    function proc(tag) {
        procTags.push(tag)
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

    function resetMarks() {
        procTags = []
        opacityModes = []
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

    TImpServer {
        id: server
    }
    ZelImage {
        id: inputImage
    }
    TImageSrc {
        id: reader
        outputTo: inputImage
    }
}
