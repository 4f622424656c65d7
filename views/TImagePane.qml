import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Layouts 1.1
import TImageView 1.0
import "KmConfigure.js" as KC
import KvLog 1.0

// The before/after image pane of every layout: the unedited and the processed view, zoom,
// pan, wheel zoom, the unedited image on a press, the navigator and the background.
// overlap: the processed view lies over the unedited one (hasSplitLine adds a draggable line
// with the unedited image on its first side); otherwise each view has a pane of its own.
// orientation: the unedited side comes left (Qt.Horizontal) or above (Qt.Vertical).
Rectangle {
    id: root

    property bool overlap: true
    property bool hasSplitLine: false
    property int orientation: Qt.Horizontal

    property alias procViewOverlay: _procViewOverlay
    // False: left presses over the image go to the overlay (no pan, no unedited view).
    property bool singleFlick: true
    property real translationX: 0.0
    property real translationY: 0.0
    property vector3d originCenter: Qt.vector3d(0, 0, 0)
    property real rotationAngle: 0.0
    property real zoom: 1.0
    property string preTitle: ""
    property real minScale: 1.0
    property real fillScale: 1.0
    property real maxScale: 1.0
    property real fitScale: 1.0
    property real navScale: 1.0
    property var procRect: Qt.rect(0, 0, 0, 0)
    property alias showNavWindow: navWindow.visible

    readonly property bool _sideBySide: !overlap && orientation === Qt.Horizontal
    readonly property bool _stacked: !overlap && orientation === Qt.Vertical
    // The area the views are centred in and the scale limits are taken from.
    readonly property real _paneWidth: _sideBySide ? width * 0.5 : width
    readonly property real _paneHeight: _stacked ? height * 0.5 : height

    // Pane point to image pixel coordinates; both views stand at the same place in their panes.
    function _imgX(px) {
        return originCenter.x + (px - _procView.x - translationX - originCenter.x) / zoom
    }
    function _imgY(py) {
        return originCenter.y + (py - _procView.y - translationY - originCenter.y) / zoom
    }
    // The region the navigator frames: the layout's rectangle (the pane starts one pixel below
    // its top) or the processed pane.
    function _updateProcRect() {
        var area = overlap ? root : contentarea2
        procRect = Qt.rect(_imgX(0), _imgY(overlap ? -1 : 0), area.width / zoom, area.height / zoom)
        _updateDivider()
    }
    // Every move of the views goes through here: both views first, then the visible region.
    function _placeViews(x, y) {
        _procView.x = x
        _procView.y = y
        _origView.x = _procView.x
        _origView.y = _procView.y
        _updateProcRect()
    }
    function _centreViews() {
        var area = overlap ? root : contentarea
        _placeViews((area.width - _procView.width) * 0.5, (area.height - _procView.height) * 0.5)
    }
    function _recentre() {
        originCenter = Qt.vector3d(_procView._imSize.width * 0.5, _procView._imSize.height * 0.5, 0)
        _centreViews()
    }
    // Both panes written explicitly: the split view keeps a stale size after a resize. The first
    // pane is half the layout, the second takes the rest beside the 2-pixel handle.
    function _resetPanes() {
        if (overlap)
            return
        var dim = orientation === Qt.Horizontal ? "width" : "height"
        var half = root[dim] * 0.5
        if (contentarea[dim] !== half)
            contentarea[dim] = half
        var rest = Math.max(0, viewArea[dim] - half - 2)
        if (contentarea2[dim] !== rest)
            contentarea2[dim] = rest
    }
    // The boundary of the two images at the middle of the split line.
    function _updateDivider() {
        var line = splitLineLoader.item
        var effect = splitEffectLoader.item
        if (!line || !effect)
            return
        if (orientation === Qt.Horizontal && _procView.width > 0)
            effect.dividerValue = _imgX(line.x + line.width * 0.5) / _procView.width
        else if (orientation === Qt.Vertical && _procView.height > 0)
            effect.dividerValue = _imgY(line.y + line.height * 0.5) / _procView.height
    }

    // Zoom steps and frame drags keep the picture where a drag pan could bring it: on an axis
    // where it is as large as the pane it covers the pane, a smaller one stays inside it. A
    // wheel step in keeps the point under the cursor instead.
    property real _paneZoom: 1.0
    property bool _wheelAnchor: false
    function _wheelZoomIn() {
        _wheelAnchor = true
        zoomIn()
        _wheelAnchor = false
    }
    function _keepInPane() {
        if (_procView._imSize.width <= 0 || zoom <= 0)
            return
        var ox = originCenter.x * (1 - zoom) + translationX
        var oy = originCenter.y * (1 - zoom) + translationY
        var x = _paneEdge(_procView.x + ox, _procView.width * zoom, contentarea.width) - ox
        var y = _paneEdge(_procView.y + oy, _procView.height * zoom, contentarea.height) - oy
        if (x !== _procView.x || y !== _procView.y)
            _placeViews(x, y)
    }
    // The leading edge of a picture span long in a pane size long.
    function _paneEdge(edge, span, size) {
        if (span >= size)
            return Math.min(0, Math.max(size - span, edge))
        return Math.max(0, Math.min(size - span, edge))
    }

    function setProcViewVisable(visble) {
        _procView.visible = visble
    }
    // Whether a press at (ax, ay) of the processed pane is the overlay's.
    function _overlayPress(ax, ay, mouse) {
        if (singleFlick || mouse.button !== Qt.LeftButton || !_procView.visible || !_procViewOverlay.item)
            return false
        var x = _imgX(ax)
        var y = _imgY(ay)
        return x >= 0 && y >= 0 && x < _procView._imSize.width && y < _procView._imSize.height
    }
    function setProcViewOverlaySource(src) {
        _procViewOverlay.setSource(src)
    }
    function drawOrigView(esIm) {
        if (esIm === undefined || esIm === null)
            return
        console.log(KvLog.views, "drawOrigView", _origView.width, _origView.height, tUtils.size(esIm))
        _origView.draw(esIm)
    }
    function drawProcView(esIm) {
        if (esIm === undefined || esIm === null)
            return
        var sz = tUtils.size(esIm)
        console.log(KvLog.views, "drawProcView", _procView._imSize, sz)
        _procView.draw(esIm)
        if (sz.width !== 0 && sz.height !== 0
                && (sz.width !== _procView._imSize.width || sz.height !== _procView._imSize.height)) {
            _procView._imSize = sz
            _updateScaleLimits()
        }
        // A new photo is fitted once a picture of its preview's size is drawn.
        if (kvMainWindow.title !== preTitle && (!tImageProc.isPreviewSize || tImageProc.isPreviewSize(sz))) {
            setZoom(minScale)
            preTitle = kvMainWindow.title
        }
        isBusy = false
    }
    function setZoom(newZoomValue) {
        var v = Number(newZoomValue)
        if (isNaN(v)) {
            console.log(KvLog.views, "setZoom ignored", newZoomValue)
            return
        }
        if (v > maxScale) {
            zoom = maxScale
        } else if (v <= fitScale) {
            _recentre()
            zoom = v < minScale ? minScale : v
        } else {
            zoom = v
        }
    }
    function setFit() {
        _recentre()
        setZoom(fitScale)
    }
    function zoomIn() {
        setZoom(zoom * 1.1)
    }
    function zoomOut() {
        setZoom(zoom * 0.9)
    }
    function updateZoom() {
        console.log(KvLog.views, "updateZoom", zoom, minScale, root.width, root.height, _procView.width, _procView.height)
        if (zoom < minScale) {
            setZoom(zoom)
            return
        }
        _centreViews()
    }
    function _updateScaleLimits() {
        var w = _procView._imSize.width
        var h = _procView._imSize.height
        var W = _paneWidth
        var H = _paneHeight
        var dec = tImageProc.origPreviewRoi.params["dec"]
        fitScale = w <= 0 ? 1 : 0.9 * Math.min(W / w, H / h)
        fillScale = w <= 0 ? 1 : Math.max(W / w, H / h)
        maxScale = w <= 0 ? 1 : Math.max(dec, fillScale)
        minScale = Math.min(fitScale, 1)
        navScale = w <= 0 ? 1 : Math.min(250 / w, 250 / h)
        _resetPanes()
        updateZoom()
        _updateDivider()
    }

    onZoomChanged: {
        _updateProcRect()
        if (!_wheelAnchor || zoom < _paneZoom)
            _keepInPane()
        _paneZoom = zoom
    }
    onWidthChanged: {
        Qt.callLater(_resetPanes)
        _updateProcRect()
    }
    onHeightChanged: {
        Qt.callLater(_resetPanes)
        _updateProcRect()
    }
    // Each view pane has its own view; the overlapped layouts show both in the first one.
    Component.onCompleted: {
        if (!overlap)
            _procView.parent = contentarea2
    }

    ShaderEffect {
        id: tileBackground
        anchors.fill: parent
        property color color1: "#1a1a1a"
        property real tileSize: 16.0
        fragmentShader: "
               uniform lowp vec4 color1;\r
\r
               varying lowp vec2 qt_TexCoord0;\r
               void main() {\r
\r
                       gl_FragColor = color1;\r
\r
               }\r
"
    }

    SplitView {
        id: viewArea
        objectName: overlap ? "" : "viewArea"
        orientation: root.orientation
        anchors.fill: parent
        anchors.topMargin: 1
        handleDelegate: Component {
            id: splitViewHandle
            Rectangle {
                width: 2
                height: 2
                color: "#aa000000"
            }
        }
        state: "normal"
        states: [
            State { name: "normal" },
            State { name: "panning" }
        ]
        onResizingChanged: if (!resizing) Qt.callLater(root._resetPanes)

        Item {
            id: contentarea
            objectName: "contentarea"
            width: _sideBySide ? root.width * 0.5 : root.width
            height: _stacked ? root.height * 0.5 : overlap ? root.height - 1 : root.height
            clip: true
            Layout.fillWidth: overlap
            Layout.fillHeight: overlap
            state: "normal"
            states: [
                State { name: "normal" },
                State { name: "panning" }
            ]
            onWidthChanged: if (_sideBySide && !viewArea.resizing) Qt.callLater(root._resetPanes)
            onHeightChanged: if (_stacked && !viewArea.resizing) Qt.callLater(root._resetPanes)

            TImageView {
                id: _origView
                objectName: "_origView"
                z: -1
                // Under a shown processed picture only while it has none: a smaller one (a crop in
                // multi-module mode) would show the unedited picture around it. With a split line it
                // stays beneath only around a smaller processed picture; the split effect draws its
                // side. Hidden by opacity, so that it still paints the navigator's and effect's picture.
                opacity: overlap && _procView.visible && _procView._imSize.width > 0
                         && (!hasSplitLine || (_procView.width >= width && _procView.height >= height)) ? 0 : 1
                x: root._paneWidth * 0.5 - width * 0.5
                y: root._paneHeight * 0.5 - height * 0.5
                transform: [
                    Rotation { origin.x: root.originCenter.x; origin.y: root.originCenter.y; angle: root.rotationAngle },
                    Scale { origin.x: root.originCenter.x; origin.y: root.originCenter.y; xScale: root.zoom; yScale: root.zoom },
                    Translate { x: root.translationX; y: root.translationY }
                ]
            }

            // Both views below the panes' mouse areas, also when one moves into the second pane.
            TImageView {
                id: _procView
                objectName: "_procView"
                property size _imSize: Qt.size(0, 0)
                visible: true
                z: -1
                x: root._paneWidth * 0.5 - width * 0.5
                y: root._paneHeight * 0.5 - height * 0.5
                transform: [
                    Rotation { origin.x: root.originCenter.x; origin.y: root.originCenter.y; angle: root.rotationAngle },
                    Scale { origin.x: root.originCenter.x; origin.y: root.originCenter.y; xScale: root.zoom; yScale: root.zoom },
                    Translate { x: root.translationX; y: root.translationY }
                ]

                // The unedited image on the first side of the split line, drawn over the processed one.
                // The effect covers that side only, so the other side is drawn once.
                Loader {
                    id: splitEffectLoader
                    active: root.hasSplitLine
                    sourceComponent: ShaderEffect {
                        id: splitBeforeAfterEffect
                        objectName: "splitBeforeAfterEffect"
                        readonly property bool across: root.orientation === Qt.Horizontal
                        property real dividerValue: 0.5
                        readonly property real part: Math.max(0, Math.min(1, dividerValue))
                        readonly property point texPart: across ? Qt.point(part, 1) : Qt.point(1, part)
                        property variant source2: effectSource
                        width: _procView.width * texPart.x
                        height: _procView.height * texPart.y
                        visible: part > 0
                        ShaderEffectSource {
                            id: effectSource
                            sourceItem: _origView
                            live: true
                        }
                        fragmentShader: "
uniform sampler2D source2;\r
uniform highp vec2 texPart;\r
varying highp vec2 qt_TexCoord0;\r
\r
void main()\r
{\r
   gl_FragColor = texture2D(source2, qt_TexCoord0 * texPart);\r
}\r
"
                    }
                    onLoaded: root._updateDivider()
                }

                ProcViewOverlayLoader {
                    id: _procViewOverlay
                    property alias procView: _procView
                    viewport: root.overlap ? contentarea : contentarea2
                    imageLeft: _procView.x + root.originCenter.x * (1 - root.zoom) + root.translationX
                    imageTop: _procView.y + root.originCenter.y * (1 - root.zoom) + root.translationY
                    decViewZoom: root.zoom
                }
            }

            // The processed view's mouse area in the overlapped layouts, the unedited one's otherwise.
            MouseArea {
                id: firstMouseArea
                objectName: overlap ? "procMouseArea" : "origMouseArea"
                anchors.fill: parent
                hoverEnabled: true
                onPressed: root._press(firstMouseArea, mouse, overlap)
                onPositionChanged: root._pan(firstMouseArea, mouse)
                onReleased: root._release(firstMouseArea)
                onWheel: root._wheel(wheel)
            }

            Rectangle {
                anchors.top: parent.top
                anchors.topMargin: 20
                anchors.horizontalCenter: parent.horizontalCenter
                width: befAftText.implicitWidth + 30
                height: befAftText.implicitHeight + 10
                radius: 5
                color: "#aa000000"
                visible: !overlap || !_procView.visible
                Text {
                    id: befAftText
                    objectName: "befAftText"
                    text: "Original"
                    color: KC.colorText
                    font.pointSize: fontSizeStd
                    font.bold: false
                    anchors.centerIn: parent
                }
            }

            Loader {
                id: splitLineLoader
                active: root.hasSplitLine
                sourceComponent: Rectangle {
                    id: splitLine
                    objectName: "splitLine"
                    readonly property bool across: root.orientation === Qt.Horizontal
                    width: across ? 3 : root.width
                    height: across ? root.height : 3
                    x: across ? root.width * 0.5 : 0
                    y: across ? 0 : root.height * 0.5
                    color: "#ffffff"
                    onXChanged: root._updateDivider()
                    onYChanged: root._updateDivider()
                    MouseArea {
                        anchors.fill: parent
                        hoverEnabled: true
                        drag.target: splitLine
                        drag.axis: splitLine.across ? Drag.XAxis : Drag.YAxis
                        drag.minimumX: 0
                        drag.maximumX: root.width - splitLine.width
                        drag.minimumY: 0
                        drag.maximumY: root.height - splitLine.height
                        onEntered: cursorShape = splitLine.across ? Qt.SplitHCursor : Qt.SplitVCursor
                        onExited: cursorShape = Qt.ArrowCursor
                    }
                }
                onLoaded: root._updateDivider()
            }
        }

        Item {
            id: contentarea2
            objectName: overlap ? "" : "contentarea2"
            visible: !overlap
            width: _sideBySide ? root.width * 0.5 : root.width
            height: _stacked ? root.height * 0.5 : root.height
            clip: true
            Layout.fillWidth: _sideBySide
            Layout.fillHeight: _stacked
            onWidthChanged: if (_sideBySide && !viewArea.resizing) Qt.callLater(root._resetPanes)
            onHeightChanged: if (_stacked && !viewArea.resizing) Qt.callLater(root._resetPanes)

            MouseArea {
                id: procMouseArea
                objectName: overlap ? "" : "procMouseArea"
                anchors.fill: parent
                hoverEnabled: true
                enabled: !overlap
                onPressed: root._press(procMouseArea, mouse, true)
                onPositionChanged: root._pan(procMouseArea, mouse)
                onReleased: root._release(procMouseArea)
                onWheel: root._wheel(wheel)
            }
        }
    }

    // Pan state, shared by the panes: where the last step ended.
    property point _panFrom: Qt.point(-1, -1)
    // A press: the overlay's when it asks for it; otherwise a pan above the fit, and in the
    // overlapped layouts the unedited image until the release.
    function _press(area, mouse, procPane) {
        if (procPane && _overlayPress(mouse.x, mouse.y, mouse)) {
            mouse.accepted = false
            return
        }
        if (zoom > fitScale) {
            contentarea.state = "panning"
            area.cursorShape = Qt.ClosedHandCursor
            _panFrom = Qt.point(mouse.x, mouse.y)
        }
        if (overlap)
            tActions.viewOrig.trigger(area)
    }
    function _release(area) {
        area.cursorShape = Qt.ArrowCursor
        contentarea.state = "normal"
        if (overlap)
            tActions.hideOrig.trigger(area)
        else
            _procView.visible = true
    }
    // One pan step in a pane; steps stop where an image edge meets the pane's edge.
    function _pan(area, mouse) {
        if (contentarea.state !== "panning")
            return
        var dX = mouse.x - _panFrom.x
        var dY = mouse.y - _panFrom.y
        var imW = _procView._imSize.width
        var imH = _procView._imSize.height
        if (_procView.height * zoom >= area.height) {
            var top = _imgY(0)
            var bottom = _imgY(area.height)
            if (dY > 0)
                dY = Math.min(dY, Math.max(0, Math.floor(top * zoom)))
            else if (dY < 0)
                dY = Math.max(dY, -Math.max(0, Math.floor((imH - bottom) * zoom)))
        } else {
            dY = 0
        }
        if (zoom * _procView.width >= area.width) {
            var left = _imgX(0)
            var right = _imgX(area.width)
            if (dX > 0)
                dX = Math.min(dX, Math.max(0, Math.floor(left * zoom)))
            else if (dX < 0)
                dX = Math.max(dX, -Math.max(0, Math.floor((imW - right) * zoom)))
        } else {
            dX = 0
        }
        _placeViews(_procView.x + dX, _procView.y + dY)
        _panFrom = Qt.point(mouse.x, mouse.y)
    }
    function _wheel(wheel) {
        var locX = _imgX(wheel.x)
        var locY = _imgY(wheel.y)
        if (!(locX > 0 && locX < _procView._imSize.width && locY > 0 && locY < _procView.height))
            return
        var up = wheel.angleDelta.y > 0
        var postZoom = up ? zoom * 1.1 : zoom * 0.9
        if (postZoom > fitScale) {
            originCenter = Qt.vector3d(locX, locY, 0)
            _placeViews(wheel.x - locX - translationX, wheel.y - locY - translationY)
        } else {
            _recentre()
        }
        if (up)
            _wheelZoomIn()
        else
            zoomOut()
    }

    // The navigator, over the view pane (one pixel below the layout's top when overlapped).
    Item {
        id: navLayer
        anchors.fill: parent
        anchors.topMargin: overlap ? 1 : 0
        clip: true

        // Dragging anywhere on the navigator but its frame moves the navigator window.
        Component {
            id: navWindowDrag
            MouseArea {
                hoverEnabled: true
                drag.target: navWindow
                drag.minimumX: 0
                drag.maximumX: root.width - navWindow.width
                drag.minimumY: 0
                drag.maximumY: root.height - navWindow.height
                onPressed: cursorShape = Qt.ClosedHandCursor
                onReleased: cursorShape = Qt.OpenHandCursor
                onEntered: cursorShape = Qt.OpenHandCursor
            }
        }

        Rectangle {
            id: navWindow
            objectName: "navWindow"
            visible: zoom > fitScale && navButton.navWindowOn
            width: _procView._imSize.width * root.navScale + 20
            height: _procView._imSize.height * root.navScale + 20
            x: root.width - navWindow.width - 20
            y: 20
            color: "#aa000000"
            radius: 5
            clip: true
            Component.onCompleted: {
                navSource.sourceItem = _origView
                root._updateProcRect()
            }

            Rectangle {
                id: navImage
                objectName: "navImage"
                color: "#000000"
                anchors.fill: parent
                anchors.margins: 5

                ShaderEffect {
                    id: navigatorEffect
                    anchors.fill: parent
                    property variant source: ShaderEffectSource {
                        id: navSource
                        sourceItem: _origView
                        live: true
                    }
                    fragmentShader: "
                                           uniform sampler2D source;\r
\r
                                           varying highp vec2 qt_TexCoord0;\r
\r
                                           void main()\r
                                           {\r
                                              vec2 uv = qt_TexCoord0.xy;\r
                                              vec4 c = vec4(0.0);\r
\r
                                              c = texture2D(source, qt_TexCoord0);\r
\r
                                              gl_FragColor =  c;\r
                                           }\r
"
                }

                Rectangle {
                    id: navTopRect
                    objectName: "navTopRect"
                    color: "#aa000000"
                    opacity: 0.4
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.bottom: navRect.top
                    Loader { anchors.fill: parent; sourceComponent: navWindowDrag }
                }
                Rectangle {
                    id: navBottomRect
                    color: "#aa000000"
                    opacity: 0.4
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: navRect.bottom
                    anchors.bottom: parent.bottom
                    Loader { anchors.fill: parent; sourceComponent: navWindowDrag }
                }
                Rectangle {
                    id: navLeftRect
                    color: "#aa000000"
                    opacity: 0.4
                    anchors.left: parent.left
                    anchors.right: navRect.left
                    anchors.top: navTopRect.bottom
                    anchors.bottom: navBottomRect.top
                    Loader { anchors.fill: parent; sourceComponent: navWindowDrag }
                }
                Rectangle {
                    id: navRightRect
                    color: "#aa000000"
                    opacity: 0.4
                    anchors.left: navRect.right
                    anchors.right: parent.right
                    anchors.top: navTopRect.bottom
                    anchors.bottom: navBottomRect.top
                    Loader { anchors.fill: parent; sourceComponent: navWindowDrag }
                }

                // The frame of the visible region, in the processed picture's pixels (a crop in
                // multi-module mode makes it smaller than the unedited one).
                Rectangle {
                    id: navRect
                    objectName: "navRect"
                    color: "transparent"
                    border.width: 2
                    border.color: "white"
                    // Frame and views at the press of a frame drag.
                    property real pressX: 0
                    property real pressY: 0
                    property real pressViewX: 0
                    property real pressViewY: 0
                    x: boundX()
                    y: boundY()
                    width: _procView.width > 0 ? root.procRect.width / _procView.width * navImage.width : 0
                    height: _procView.height > 0 ? root.procRect.height / _procView.height * navImage.height : 0

                    function boundX() {
                        return _procView.width > 0 ? root.procRect.x / _procView.width * navImage.width : 0
                    }
                    function boundY() {
                        return _procView.height > 0 ? root.procRect.y / _procView.height * navImage.height : 0
                    }
                    // The views follow the frame's movement since the press, in image pixels times the zoom.
                    function followFrame() {
                        if (!navRectMouseArea.pressed || navImage.width <= 0 || navImage.height <= 0)
                            return
                        var sx = _procView.width / navImage.width * zoom
                        var sy = _procView.height / navImage.height * zoom
                        root._placeViews(pressViewX - (x - pressX) * sx, pressViewY - (y - pressY) * sy)
                        root._keepInPane()
                    }
                    onXChanged: {
                        if (Math.abs(x - boundX()) > 0.1)
                            followFrame()
                    }
                    onYChanged: {
                        if (Math.abs(y - boundY()) > 0.1)
                            followFrame()
                    }

                    MouseArea {
                        id: navRectMouseArea
                        objectName: "navRectMouseArea"
                        anchors.fill: parent
                        hoverEnabled: true
                        drag.target: navRect
                        drag.minimumX: navWindow.width < navRect.width ? (navWindow.width - navRect.width) * 0.5 : 0
                        drag.maximumX: navWindow.width - navRect.width
                        drag.minimumY: navWindow.height < navRect.height ? (navWindow.height - navRect.height) * 0.5 : 0
                        drag.maximumY: navWindow.height - navRect.height
                        onPressed: {
                            cursorShape = Qt.ClosedHandCursor
                            navRect.pressX = navRect.x
                            navRect.pressY = navRect.y
                            navRect.pressViewX = _procView.x
                            navRect.pressViewY = _procView.y
                        }
                        onReleased: cursorShape = Qt.OpenHandCursor
                        onEntered: cursorShape = Qt.OpenHandCursor
                    }
                }
            }
        }

        Rectangle {
            id: navButton
            objectName: "navButton"
            property bool navWindowOn: true
            anchors.top: navWindow.top
            anchors.right: navWindow.right
            anchors.topMargin: -5
            anchors.rightMargin: -5
            width: 22
            height: 22
            radius: 11
            color: "#dd1a1a1a"
            border.width: 2
            border.color: "#dd1a1a1a"
            visible: zoom > fitScale
            state: "topRight"
            states: [
                State {
                    name: "topRight"
                    AnchorChanges { target: navButton; anchors.top: navWindow.top; anchors.right: navWindow.right }
                },
                State {
                    name: "topLeft"
                    AnchorChanges { target: navButton; anchors.top: navWindow.top; anchors.left: navWindow.left }
                },
                State {
                    name: "bottomRight"
                    AnchorChanges { target: navButton; anchors.bottom: navWindow.bottom; anchors.right: navWindow.right }
                },
                State {
                    name: "bottomLeft"
                    AnchorChanges { target: navButton; anchors.bottom: navWindow.bottom; anchors.left: navWindow.left }
                }
            ]

            Text {
                id: navText
                objectName: "navText"
                text: "–"
                color: KC.colorText
                font.pointSize: 20
                anchors.centerIn: parent
                anchors.verticalCenterOffset: -2
            }
            MouseArea {
                id: navButtonMa
                objectName: "navButtonMa"
                anchors.fill: parent
                hoverEnabled: true
                drag.target: navWindow
                drag.minimumX: 0
                drag.maximumX: root.width - navWindow.width
                drag.minimumY: 0
                drag.maximumY: root.height - navWindow.height
                onClicked: {
                    navButton.navWindowOn = !navButton.navWindowOn
                    navText.text = navButton.navWindowOn ? "–" : "+"
                }
            }
        }
    }
}
