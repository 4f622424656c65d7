import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Layouts 1.1
import TImageView 1.0
import "KmConfigure.js" as KC

// Unedited preview in the upper pane, processed preview in the lower one; both move together.
Rectangle {
    id: root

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

    // Pane point to image pixel coordinates; both views stand at the same place in their panes.
    function _imgX(px) {
        return originCenter.x + (px - _procView.x - translationX - originCenter.x) / zoom
    }
    function _imgY(py) {
        return originCenter.y + (py - _procView.y - translationY - originCenter.y) / zoom
    }
    function _updateProcRect() {
        procRect = Qt.rect(_imgX(0), _imgY(0), contentarea2.width / zoom, contentarea2.height / zoom)
    }
    function _placeViews(x, y) {
        _procView.x = x
        _procView.y = y
        _origView.x = _procView.x
        _origView.y = _procView.y
        _updateProcRect()
    }
    function _centreViews() {
        _placeViews((contentarea.width - _procView.width) * 0.5, (contentarea.height - _procView.height) * 0.5)
    }
    function _recentre() {
        originCenter = Qt.vector3d(_procView._imSize.width * 0.5, _procView._imSize.height * 0.5, 0)
        _centreViews()
    }
    // Both panes written explicitly: the split view keeps a stale size after a resize. The first
    // pane is half the layout, the second takes the rest beside the 2-pixel handle.
    function _resetPanes() {
        var half = root.height * 0.5
        if (contentarea.height !== half)
            contentarea.height = half
        var rest = Math.max(0, viewArea.height - half - 2)
        if (contentarea2.height !== rest)
            contentarea2.height = rest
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
        console.log("drawOrigView")
        console.log("drawOrigView", _origView.width, _origView.height, tUtils.size(esIm))
        _origView.draw(esIm)
    }
    function drawProcView(esIm) {
        if (esIm === undefined || esIm === null)
            return
        var sz = tUtils.size(esIm)
        console.log("drawProcView", _procView._imSize, sz)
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
            console.log("after change tilte:", kvMainWindow.title, _procView.x, _procView.y,
                        _procView.width, root.width)
        }
        isBusy = false
    }
    function setZoom(newZoomValue) {
        var v = Number(newZoomValue)
        if (isNaN(v)) {
            console.log("setZoom ignored", newZoomValue)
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
        console.log("updateZoom", zoom, minScale, root.width, root.height, _procView.width, _procView.height)
        console.log("updateZoominner", zoom, "procview.width", _procView.width, "root.width", root.width,
                    "_procview.height", _procView.height, "root.heigt", root.height, _procView.x, _procView.y)
        if (zoom < minScale) {
            setZoom(zoom)
            return
        }
        console.log("shift x", _procView.width, root.width, root.width * zoom, _procView.width * zoom)
        console.log("shift y", _procView.height, root.height, root.height * zoom, _procView.height * zoom)
        _centreViews()
    }
    function _updateScaleLimits() {
        var w = _procView._imSize.width
        var h = _procView._imSize.height
        var W = root.width
        var H = root.height * 0.5
        var dec = tImageProc.origPreviewRoi.params["dec"]
        fitScale = w <= 0 ? 1 : 0.9 * Math.min(W / w, H / h)
        fillScale = w <= 0 ? 1 : Math.max(W / w, H / h)
        maxScale = w <= 0 ? 1 : Math.max(dec, fillScale)
        minScale = Math.min(fitScale, 1)
        navScale = w <= 0 ? 1 : Math.min(250 / w, 250 / h)
        _resetPanes()
        updateZoom()
    }

    onZoomChanged: {
        console.log("procRect", procRect)
        var locX = _procView.x + translationX + originCenter.x
        var locY = _procView.y + translationY + originCenter.y
        console.log("procRect loc orig", locX, locY)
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
        objectName: "viewArea"
        orientation: Qt.Vertical
        anchors.fill: parent
        anchors.topMargin: 1
        handleDelegate: Component {
            id: splitViewHandle
            Rectangle {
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
            width: root.width
            height: root.height * 0.5
            clip: true
            state: "normal"
            states: [
                State { name: "normal" },
                State { name: "panning" }
            ]
            onHeightChanged: if (!viewArea.resizing) Qt.callLater(root._resetPanes)

            TImageView {
                id: _origView
                objectName: "_origView"
                visible: true
                x: contentarea.width * 0.5 - width * 0.5
                y: contentarea.height * 0.5 - height * 0.5
                transform: [
                    Rotation { origin.x: root.originCenter.x; origin.y: root.originCenter.y; angle: root.rotationAngle },
                    Scale { origin.x: root.originCenter.x; origin.y: root.originCenter.y; xScale: root.zoom; yScale: root.zoom },
                    Translate { x: root.translationX; y: root.translationY }
                ]
            }

            MouseArea {
                id: origMouseArea
                objectName: "origMouseArea"
                anchors.fill: parent
                hoverEnabled: true
                property int previousPositionX: -1
                property int previousPositionY: -1
                property int deltaX: -1
                property int deltaY: -1
                property int wheelLocationX: -1
                property int wheelLocationY: -1
                property int deltaLocationX: -1
                property int deltaLocationY: -1
                onClicked: console.log("mouse clicked")
                onDoubleClicked: {}
                onPressed: root._press(origMouseArea, mouse)
                onPositionChanged: root._pan(origMouseArea, mouse, false)
                onReleased: root._release(origMouseArea)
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
                visible: true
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
        }

        Item {
            id: contentarea2
            objectName: "contentarea2"
            width: root.width
            height: root.height * 0.5
            clip: true
            Layout.fillHeight: true
            onHeightChanged: if (!viewArea.resizing) Qt.callLater(root._resetPanes)

            TImageView {
                id: _procView
                objectName: "_procView"
                property size _imSize: Qt.size(0, 0)
                visible: true
                x: contentarea2.width * 0.5 - width * 0.5
                y: contentarea2.height * 0.5 - height * 0.5
                transform: [
                    Rotation { origin.x: root.originCenter.x; origin.y: root.originCenter.y; angle: root.rotationAngle },
                    Scale { origin.x: root.originCenter.x; origin.y: root.originCenter.y; xScale: root.zoom; yScale: root.zoom },
                    Translate { x: root.translationX; y: root.translationY }
                ]

                ProcViewOverlayLoader {
                    id: _procViewOverlay
                    property alias procView: _procView
                    viewport: contentarea2
                    imageLeft: _procView.x + root.originCenter.x * (1 - root.zoom) + root.translationX
                    imageTop: _procView.y + root.originCenter.y * (1 - root.zoom) + root.translationY
                    decViewZoom: root.zoom
                }
            }

            MouseArea {
                id: procMouseArea
                objectName: "procMouseArea"
                anchors.fill: parent
                hoverEnabled: true
                property int previousPositionX: -1
                property int previousPositionY: -1
                property int deltaX: -1
                property int deltaY: -1
                property int wheelLocationX: -1
                property int wheelLocationY: -1
                property int deltaLocationX: -1
                property int deltaLocationY: -1
                onClicked: console.log("mouse clicked")
                onDoubleClicked: {}
                onPressed: {
                    if (root._overlayPress(mouse.x, mouse.y, mouse)) {
                        mouse.accepted = false
                        return
                    }
                    root._press(procMouseArea, mouse)
                }
                onPositionChanged: root._pan(procMouseArea, mouse, true)
                onReleased: root._release(procMouseArea)
                onWheel: root._wheel(wheel)
            }
        }
    }

    function _press(area, mouse) {
        console.log("mouse pressed")
        if (zoom > fitScale) {
            contentarea.state = "panning"
            area.cursorShape = Qt.ClosedHandCursor
            area.previousPositionX = mouse.x
            area.previousPositionY = mouse.y
        }
    }
    function _release(area) {
        area.cursorShape = Qt.ArrowCursor
        contentarea.state = "normal"
        _procView.visible = true
    }
    // One pan step in a pane; steps stop where an image edge meets the pane's edge.
    function _pan(area, mouse, logIt) {
        if (contentarea.state !== "panning")
            return
        area.deltaX = mouse.x - area.previousPositionX
        area.deltaY = mouse.y - area.previousPositionY
        var dX = area.deltaX
        var dY = area.deltaY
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
        area.deltaX = dX
        area.deltaY = dY
        _placeViews(_procView.x + dX, _procView.y + dY)
        area.previousPositionX = mouse.x
        area.previousPositionY = mouse.y
        if (logIt)
            console.log("panning", _procView.x, _procView.y)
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
            console.log("onwheel", wheel.x, wheel.y, locX, locY, wheel.x, wheel.y)
            _placeViews(wheel.x - locX - translationX, wheel.y - locY - translationY)
        } else {
            _recentre()
        }
        console.log("wheel _procView.x", _procView.x, _procView.y)
        if (up)
            _wheelZoomIn()
        else
            zoomOut()
    }

    Rectangle {
        id: navWindow
        objectName: "navWindow"
        visible: zoom > fitScale && navButton.navButtonOn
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
            onWidthChanged: console.log("navrect width", width)
            onHeightChanged: console.log("navrect height", height)
            onXChanged: console.log("navrect x", x)
            onYChanged: console.log("navrect y", y)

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
                MouseArea {
                    anchors.fill: parent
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
                id: navBottomRect
                color: "#aa000000"
                opacity: 0.4
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: navRect.bottom
                anchors.bottom: parent.bottom
                MouseArea {
                    anchors.fill: parent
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
                id: navLeftRect
                color: "#aa000000"
                opacity: 0.4
                anchors.left: parent.left
                anchors.right: navRect.left
                anchors.top: navTopRect.bottom
                anchors.bottom: navBottomRect.top
                MouseArea {
                    anchors.fill: parent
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
                id: navRightRect
                color: "#aa000000"
                opacity: 0.4
                anchors.left: navRect.right
                anchors.right: parent.right
                anchors.top: navTopRect.bottom
                anchors.bottom: navBottomRect.top
                MouseArea {
                    anchors.fill: parent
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
                id: navRect
                objectName: "navRect"
                color: "transparent"
                border.width: 2
                border.color: "white"
                property int previousPositionX: 0
                property int previousPositionY: 0
                // Frame and views at the press of a frame drag.
                property real pressX: 0
                property real pressY: 0
                property real pressViewX: 0
                property real pressViewY: 0
                x: _origView.width > 0 ? root.procRect.x / _origView.width * navImage.width : 0
                y: _origView.height > 0 ? root.procRect.y / _origView.height * navImage.height : 0
                width: _origView.width > 0 ? root.procRect.width / _origView.width * navImage.width : 0
                height: _origView.height > 0 ? root.procRect.height / _origView.height * navImage.height : 0

                function boundX() {
                    return _origView.width > 0 ? root.procRect.x / _origView.width * navImage.width : 0
                }
                function boundY() {
                    return _origView.height > 0 ? root.procRect.y / _origView.height * navImage.height : 0
                }
                // The views follow the frame's movement since the press, in image pixels times the zoom.
                function followFrame() {
                    if (!navRectMouseArea.pressed || navImage.width <= 0 || navImage.height <= 0)
                        return
                    var sx = _origView.width / navImage.width * zoom
                    var sy = _origView.height / navImage.height * zoom
                    root._placeViews(pressViewX - (x - pressX) * sx, pressViewY - (y - pressY) * sy)
                    root._keepInPane()
                    previousPositionY = y
                    previousPositionX = x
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
                    onEntered: cursorShape = Qt.ClosedHandCursor
                    onExited: cursorShape = Qt.ArrowCursor
                }
            }
        }
    }

    Rectangle {
        id: navButton
        objectName: "navButton"
        property bool navButtonOn: true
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
                console.log("navbutton clicked")
                navButton.navButtonOn = !navButton.navButtonOn
                navText.text = navButton.navButtonOn ? "–" : "+"
            }
        }
    }
}
