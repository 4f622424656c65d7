import QtQuick 2.3
import PaintedItem 1.0
import KvLog 1.0

// Pointer layer of the spot-heal screen over the processed view. Its own coordinates are
// preview pixels; a press becomes a stroke once held for 300 ms. Heals, marks a new clone or
// drags the clone's regions, and keeps the screen's loupe on the stroke point.
Item {
    id: myItem
    objectName: "spotHealOverlay"
    anchors.fill: parent

    property var tmodule: null

    Component.onCompleted: console.log(KvLog.qml, "new spot overlay created", width, height, x, y, z)

    function assignPaintedItemToProcModule() {
        console.log(KvLog.qml, "assignPaintedItemToProcModule - ", tmodule)
        tmodule.procModule.paintedItem_p = _brushDraw
        _brushDraw.qimageViewer_p = tmodule.spOverlayQImage
    }

    // Healing in the empty state and in the base's own panel states.
    function _healing() {
        var s = tmodule ? tmodule.state : "canceling"
        return s !== "CLONESTART" && s !== "CLONEEDIT" && s !== "applying" && s !== "canceling"
    }

    MouseArea {
        id: ma
        objectName: "spotHealMouseArea"
        anchors.fill: parent
        cursorShape: Qt.CrossCursor
        hoverEnabled: false

        property bool bStart: false
        property bool bCloneEditStart: false
        property bool bMoveSrcDst: false
        property int px0: -1
        property int py0: -1
        property var decBoundary: decImageXY(Qt.point(parent.width, parent.height))
        property int lpImageMinimumX: tmodule ? tmodule.lpImage.wx0 * 2 - decBoundary.x : 0
        property int lpImageMinimumY: tmodule ? tmodule.lpImage.wy0 * 2 - decBoundary.y : 0
        property bool bAcceptMouseEvent: false
        property bool brushUsingQPainter: true

        // The canvas lies over the image in the view's own (zoomed) coordinates.
        PaintedItem {
            id: _brushDraw
            objectName: "brushDraw"
            visible: false
            x: 0
            y: 0
            width: procView.width
            height: procView.height
            opacity: 0.5
            Component.onCompleted: _brushDraw.createQImage(procView.width, procView.height)
        }

        Timer {
            id: spMouseTimer
            interval: 300
            running: false
            repeat: false
            onTriggered: {
                console.log(KvLog.qml, "timer is triggered")
                disablePinchArea()
                ma.bAcceptMouseEvent = true
            }
        }

        function placeLoupe(decPos, startVariant) {
            var L = tmodule.lpImage
            var c = tmodule.sploupe.centerX
            var h = tmodule.sploupe.halfVertH
            var V = tmodule.vertLine
            L.x = L.wx0 - decPos.x
            L.y = L.wy0 - decPos.y
            if (L.x < lpImageMinimumX) {
                V.x = c + lpImageMinimumX - L.x
                L.x = lpImageMinimumX
            } else if (L.x > 0) {
                V.x = startVariant ? Math.max(0, c - L.x) : c - L.x
                L.x = 0
            } else {
                V.x = c
            }
            if (L.y < lpImageMinimumY) {
                V.y = c - h + lpImageMinimumY - L.y
                L.y = lpImageMinimumY
            } else if (L.y > 0) {
                V.y = c - h - L.y
                L.y = 0
            } else {
                V.y = c - h
            }
        }

        // The loupe moves away from a pointer in the upper half of the visible pane (layout pixels).
        function loupeSide(mouse) {
            var vx = mouse.x * decViewZoom - flick.contentX
            var vy = mouse.y * decViewZoom - flick.contentY
            if (vy < flick.height * 0.5) {
                if (vx < flick.width * 0.5)
                    tmodule.sploupe.moveToRight()
                else
                    tmodule.sploupe.moveToLeft()
            }
        }

        function placeOverlayImage() {
            tmodule.spOverlayQImage.x = tmodule.lpImage.x
            tmodule.spOverlayQImage.y = tmodule.lpImage.y
        }

        function inRect(p, r) {
            return p.x >= r.x && p.y >= r.y && p.x < r.x + r.width && p.y < r.y + r.height
        }

        // Ends the press: the open stroke or drag by mode, then every flag back to idle.
        function endPress() {
            spMouseTimer.stop()
            var pm = tmodule ? tmodule.procModule : null
            if (pm && bAcceptMouseEvent && bStart) {
                if (tmodule.state === "CLONESTART") {
                    pm.clonePaintEnd()
                    pm.bShowStroke = false
                    pm.proc()
                } else if (tmodule.state === "CLONEEDIT") {
                    if (bCloneEditStart) {
                        if (bMoveSrcDst)
                            pm.cloneMoveSrcEnd()
                        else
                            pm.cloneMoveDstEnd()
                        pm.proc()
                    }
                } else if (myItem._healing()) {
                    if (brushUsingQPainter)
                        pm.paintEnd()
                    else
                        pm.drawEnd()
                    pm.bShowStroke = false
                    pm.proc()
                }
            }
            if (tmodule) {
                tmodule.lpImage.shown = false
                tmodule.spOverlayQImage.shown = false
            }
            bCloneEditStart = false
            solidLine.opacity = 0
            bStart = false
            bAcceptMouseEvent = false
            _brushDraw.visible = false
            enablePinchArea()
        }

        onEntered: {
            bAcceptMouseEvent = false
            spMouseTimer.restart()
            enablePinchArea()
            console.log(KvLog.qml, "healing, onEntered")
        }
        onPressed: {
            console.log(KvLog.qml, "healing, onPressed", mouse.x, mouse.y, myItem.width, myItem.height, decViewZoom,
                        flick.width, flick.height)
            console.log(KvLog.qml, "healing, onPressed flick's content XY", flick.contentX, flick.contentY,
                        flick.contentWidth, flick.contentHeight)
        }
        onPositionChanged: {
            if (!bAcceptMouseEvent || !tmodule)
                return
            var pm = tmodule.procModule
            if (pm.bComputing())
                return
            if (!(mouse.x >= 0 && mouse.x < myItem.width && mouse.y >= 0 && mouse.y < myItem.height))
                return
            var maskPos = Qt.point(mouse.x, mouse.y)
            var imPos = imageXY(maskPos)
            var decPos = decImageXY(maskPos)
            var st = tmodule.state
            if (!bStart) {
                bStart = true
                px0 = -1
                py0 = -1
                if (myItem._healing() || st === "CLONESTART") {
                    tmodule.lpImage.shown = true
                    tmodule.spOverlayQImage.shown = true
                    placeLoupe(decPos, true)
                    placeOverlayImage()
                    loupeSide(mouse)
                    if (brushUsingQPainter) {
                        pm.paintStart(decPos)
                        _brushDraw.visible = true
                    } else {
                        pm.drawStart()
                    }
                } else if (st === "CLONEEDIT") {
                    var binDst = inRect(decPos, pm.dstROI())
                    var binSrc = !binDst && inRect(decPos, pm.srcROI())
                    if (binDst) {
                        bCloneEditStart = true
                        bMoveSrcDst = false
                        pm.cloneMoveDstStart(imPos)
                    } else if (binSrc) {
                        bCloneEditStart = true
                        bMoveSrcDst = true
                        pm.cloneMoveSrcStart(imPos)
                    } else {
                        bCloneEditStart = false
                    }
                    if (binDst || binSrc) {
                        tmodule.lpImage.shown = true
                        placeLoupe(decPos, true)
                        loupeSide(mouse)
                    }
                }
                return
            }
            if (tmodule.lpImage.shown) {
                placeLoupe(decPos, false)
                placeOverlayImage()
                loupeSide(mouse)
            }
            if (myItem._healing() || st === "CLONESTART") {
                pm.bShowContour = false
                pm.bShowStroke = true
                if (px0 < 0 || py0 < 0) {
                    px0 = imPos.x
                    py0 = imPos.y
                }
                if (brushUsingQPainter)
                    pm.paintDot(decPos)
                else
                    pm.drawDot(Qt.point(px0, py0), imPos)
                px0 = imPos.x
                py0 = imPos.y
                pm.proc()
            } else if (st === "CLONEEDIT" && bCloneEditStart) {
                if (bMoveSrcDst)
                    pm.cloneMoveSrc(imPos)
                else
                    pm.cloneMoveDst(imPos)
                pm.proc()
            }
        }
        onReleased: {
            console.log(KvLog.qml, "healing, onReleased")
            endPress()
        }
        // A cancelled press ends like a release: an open stroke would otherwise join the next one.
        onCanceled: {
            console.log(KvLog.qml, "healing, onCanceled")
            endPress()
        }
        onExited: {}
    }

    Rectangle {
        id: solidLine
        color: "white"
        width: 2
        opacity: 0
        smooth: true
        transformOrigin: Item.TopLeft
        property alias x1: solidLine.x
        property alias y1: solidLine.y
        property real x2: 0
        property real y2: 0
        property bool gradientEnabled: false
        height: getWidth(x1, y1, x2, y2)
        rotation: getSlope(x1, y1, x2, y2)

        function getWidth(sx1, sy1, sx2, sy2) {
            return Math.sqrt(Math.pow(sx2 - sx1, 2) + Math.pow(sy2 - sy1, 2))
        }
        function getSlope(sx1, sy1, sx2, sy2) {
            var dx = sx2 - sx1
            var dy = sy2 - sy1
            if (dx === 0)
                return dy < 0 ? 180 : 0
            var d = Math.atan(dy / dx) * 180 / Math.PI
            if (isNaN(d))
                return 270
            return dx < 0 ? d + 90 : d + 270
        }
    }
}
