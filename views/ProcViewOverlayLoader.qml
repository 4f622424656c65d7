import QtQuick 2.3

// The overlay slot inside a layout's processed view. It fills the view, so an overlay's own
// coordinates are preview pixels; the layout zooms and pans the view by its transform. A loaded
// overlay reaches these members by name (the loader is its context object).
Loader {
    id: _slot
    anchors.fill: parent

    // The pane that shows the processed view, and the image's top-left corner in it.
    property Item viewport: null
    property real imageLeft: 0
    property real imageTop: 0
    // Preview pixels to layout pixels.
    property real decViewZoom: 1.0
    // No pinch gesture in these layouts: the switch is kept for overlays that ask for it.
    property bool pinchAreaEnabled: true

    // The visible pane as a scrolling viewport over the zoomed image.
    property QtObject flick: QtObject {
        readonly property real width: _slot.viewport ? _slot.viewport.width : 0
        readonly property real height: _slot.viewport ? _slot.viewport.height : 0
        readonly property real contentX: -_slot.imageLeft
        readonly property real contentY: -_slot.imageTop
        readonly property real contentWidth: _slot.width * _slot.decViewZoom
        readonly property real contentHeight: _slot.height * _slot.decViewZoom
    }

    function _dec() {
        if (typeof tImageProc === "undefined" || !tImageProc || !tImageProc.procPreviewRoi)
            return 1
        var d = tImageProc.procPreviewRoi._previewDec
        return d > 0 ? d : 1
    }
    // Overlay point to full-image pixels (the preview is the whole image, decimated).
    function imageXY(p) {
        var d = _dec()
        return Qt.point(p.x * d, p.y * d)
    }
    // Overlay point to preview pixels.
    function decImageXY(p) {
        return Qt.point(p.x, p.y)
    }
    function enablePinchArea() {
        pinchAreaEnabled = true
    }
    function disablePinchArea() {
        pinchAreaEnabled = false
    }
    // Called by a module once it has handed itself to the overlay.
    function finishSetup() {
        if (item && typeof item.assignPaintedItemToProcModule === "function")
            item.assignPaintedItemToProcModule()
    }
}
