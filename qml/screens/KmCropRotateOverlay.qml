import QtQuick 2.3
import "KmConfigure.js" as KC
import KvLog 1.0

// Crop-and-straighten frame over the crop screen's image view. The frame stays centred; the picture
// moves and turns behind it. Sizes and the shift are in image pixels (full resolution).
Rectangle {
    id: root
    color: "transparent"
    width: 0
    height: 0

    property point cropShift: Qt.point(0, 0)
    property size cropSize
    property real cropAngle: 0
    property size targetCropSize
    property var procModule
    property var imageView
    property real preCropFitImScale: 0
    property int preCropFitImWidth: 0
    property int preCropFitImHeight: 0
    property size originalSize: procModule && procModule.fullInput ? tUtils.size(procModule.fullInput) : Qt.size(0, 0)
    property real fitImScale: 0
    property int fitImDec: 1
    property int fitImWidth: 0
    property int fitImHeight: 0
    property int cornerWedgeWidth: KC.widthCropCornerWedge
    property int cornerWedgeLength: KC.heightCropCornerWedge
    property int cropBorderSpace: KC.widthCropBorderSpace
    property int minCropWidth: 10
    property int minCropHeight: 10
    property string currRatio: "Unconstrained"
    property real _aspectRatio: -1
    property bool isRotating: false
    property real outRectOpacity: 0.33
    property string outRectColor: KC.colorImagePanel
    property int px0: -1
    property int py0: -1
    property real _oldScale: 1.0
    property real _oldFitImScale: 1.0
    property real _oldCropWidth: 0
    property real _oldCropHeight: 0
    property real _lastRotate: 0
    // The frame's interior, for the screen to measure what it shows.
    readonly property alias frameArea: centerArea

    readonly property var _ratios: ({
        "Original": -2, "Square": 1, "4:3": 1.33333, "3:4": 0.75, "6:4": 1.5, "4:6": 0.666667,
        "7:5": 1.4, "5:7": 0.714286, "10:8": 1.25, "8:10": 0.8
    })

    // The crop screen's moduleInput as { width, height, decimation }, or null before it is there.
    function previewInput() {
        var s = root.parent && root.parent.parent ? root.parent.parent : null
        if (!s || !s.moduleInput)
            return null
        return { width: s.moduleInputSize.width, height: s.moduleInputSize.height, decimation: s.moduleInputDec }
    }

    function start() {
        console.log(KvLog.qml, "crop start")
        if (!procModule)
            return
        var input = previewInput()
        var w = input ? input.width : 0
        var h = input ? input.height : 0
        preCropFitImWidth = w
        preCropFitImHeight = h
        preCropFitImScale = imageView.scale
        fitImDec = input ? input.decimation : 1
        fitImWidth = w
        fitImHeight = h
        fitImScale = imageView.scale
        console.log(KvLog.qml, "FitImage, w, h, dec", fitImWidth, fitImHeight, fitImDec)
        cropSize = tUtils.size(procModule.fullInput)
        targetCropSize = cropSize
        cropAngle = 0
        cropShift = Qt.point(0, 0)
    }

    // The frame over the whole picture at angle 0; the ratio in force stays chosen.
    function reset() {
        fitImScale = imageView.scale
        cropSize = Qt.size(fitImWidth * fitImDec, fitImHeight * fitImDec)
        targetCropSize = cropSize
        cropAngle = 0
        cropShift = Qt.point(0, 0)
    }

    function doRotateCW90d() {
        var w = cropSize.width
        var h = cropSize.height
        cropSize.width = h
        cropSize.height = w
        targetCropSize = cropSize
        scaleCropRectToFit()
    }

    function scaleCropRectToFit() {
        var fw = cropRect.width
        var fh = cropRect.height
        if (!(fw > 0) || !(fh > 0))
            return
        var s = Math.min(preCropFitImWidth * preCropFitImScale / fw, preCropFitImHeight * preCropFitImScale / fh)
        if (!isFinite(s) || !(s > 0))
            return
        imageView.scale = s * imageView.scale
        fitImScale = imageView.scale
    }

    function shrinkToRatio(r) {
        if (cropSize.width / cropSize.height > r)
            cropSize.width = cropSize.height * r
        else
            cropSize.height = cropSize.width / r
    }

    function doAspectRatioChange(newRatio) {
        console.log(KvLog.qml, "doAspectRatioChang", currRatio, newRatio)
        if (newRatio === currRatio)
            return
        currRatio = newRatio
        if (newRatio === "Unconstrained") {
            _aspectRatio = -1
            return
        }
        var r = _ratios[newRatio]
        if (r === undefined) {
            // Not an aspect this screen offers: no constraint.
            _aspectRatio = -1
            return
        }
        _aspectRatio = r === -2 ? fitImWidth / fitImHeight : r
        shrinkToRatio(_aspectRatio)
        targetCropSize = cropSize
    }

    function onRotateChanged(rotate) {
        cropAngle = rotate * 180
        console.log(KvLog.qml, "TCropOverlay, rotation changed", cropAngle, targetCropSize.width, targetCropSize.height, cropShift)
        var input = previewInput()
        if (!input)
            return
        var d = input.decimation
        crop(input.width * d, input.height * d, cropAngle, Math.abs(targetCropSize.width),
             Math.abs(targetCropSize.height), cropShift)
    }

    // The largest frame of the target's ratio, centred, inside the picture turned by angle and
    // offset by shift; never larger than the target. Sets cropSize.
    function crop(originalWidth, originalHeight, angle, targetWidth, targetHeight, shift) {
        console.log(KvLog.qml, "crop called with optimal cropShift", shift)
        var W = originalWidth, H = originalHeight, tw = targetWidth, th = targetHeight
        if (!(tw > 0) || !(th > 0) || !(W > 0) || !(H > 0))
            return Qt.rect(-0.5 * cropSize.width, -0.5 * cropSize.height, cropSize.width, cropSize.height)
        // Angles come in as (-90, 360): pair rays and edges on (-90, 270].
        var a = angle
        while (a > 270)
            a -= 360
        while (a <= -90)
            a += 360
        var rad = a * (Math.PI / 180)
        var corners = [Qt.point(0, 0), Qt.point(W, 0), Qt.point(W, H), Qt.point(0, H)]
        console.log(KvLog.qml, "before", corners)
        var rotated = rotateAll(translateAll(corners, -0.5 * W + shift.x, -0.5 * H + shift.y), rad)
        console.log(KvLog.qml, "rotated", rotated)
        var o = Qt.point(0, 0)
        var rays = [[o, Qt.point(-0.5 * tw, -0.5 * th)], [o, Qt.point(0.5 * tw, -0.5 * th)],
                    [o, Qt.point(0.5 * tw, 0.5 * th)], [o, Qt.point(-0.5 * tw, 0.5 * th)]]
        console.log(KvLog.qml, "ray:", rays)
        var edges = [[rotated[0], rotated[1]], [rotated[1], rotated[2]], [rotated[2], rotated[3]],
                     [rotated[3], rotated[0]]]
        console.log(KvLog.qml, "edge:", edges)
        var pairing
        if (a >= 0) {
            console.log(KvLog.qml, "angle >0", a)
            pairing = a <= 90 ? [3, 0, 1, 2] : (a <= 180 ? [2, 3, 0, 1] : [1, 2, 3, 0])
        } else {
            console.log(KvLog.qml, "angle < 0", a)
            pairing = [0, 1, 2, 3]
        }
        var best = null
        for (var k = 0; k < 4; ++k) {
            var p = intersection(rays[k], edges[pairing[k]])
            if (p === null)
                continue
            best = best === null ? p : minPoint(best, p)
        }
        if (best === null)
            return Qt.rect(-0.5 * cropSize.width, -0.5 * cropSize.height, cropSize.width, cropSize.height)
        var x = Math.min(Math.abs(best.x), 0.5 * tw)
        var y = Math.min(Math.abs(best.y), 0.5 * th)
        var newRect = Qt.rect(-x, -y, 2 * x, 2 * y)
        cropSize.width = newRect.width
        cropSize.height = newRect.height
        return newRect
    }

    function test(direction, size, shift, angle, original) {
        var w = size.width, h = size.height
        var cs = [affine(shift, Qt.point(w, h), angle, direction), affine(shift, Qt.point(-w, h), angle, direction),
                  affine(shift, Qt.point(-w, -h), angle, direction), affine(shift, Qt.point(w, -h), angle, direction)]
        for (var i = 0; i < 4; ++i) {
            var c = cs[i]
            if (!(c.x >= -0.5 * original.width - 0.01) || !(c.x <= 0.5 * original.width + 0.01)
                    || !(c.y >= -0.5 * original.height - 0.01) || !(c.y <= 0.5 * original.height + 0.01))
                return false
        }
        return true
    }

    function affine(orig, shift, angle, direction) {
        var t = Math.PI * angle / 180
        var k = 0.5 * fitImDec
        var dx = shift.x * k * Math.cos(t) + shift.y * k * Math.sin(t)
        var dy = shift.y * k * Math.cos(t) - shift.x * k * Math.sin(t)
        return direction > 0 ? Qt.point(orig.x - dx, orig.y - dy) : Qt.point(orig.x + dx, orig.y + dy)
    }

    // Crossing of the lines through a and b; null for parallel lines.
    function intersection(a, b) {
        var x1 = a[0].x, y1 = a[0].y, x2 = a[1].x, y2 = a[1].y
        var x3 = b[0].x, y3 = b[0].y, x4 = b[1].x, y4 = b[1].y
        var D = (y3 - y4) * (x1 - x2) - (x3 - x4) * (y1 - y2)
        if (Math.abs(D) < 1e-12)
            return null
        var x = ((x3 - x4) * (x1 * y2 - x2 * y1) - (x1 - x2) * (x3 * y4 - x4 * y3)) / D
        var y = ((y3 - y4) * (x1 * y2 - x2 * y1) - (y1 - y2) * (x3 * y4 - x4 * y3)) / D
        return Qt.point(x, y)
    }

    function rotate(p, a) {
        return Qt.point(p.x * Math.cos(a) - p.y * Math.sin(a), p.x * Math.sin(a) + p.y * Math.cos(a))
    }

    function translate(p, x, y) {
        return Qt.point(p.x + x, p.y + y)
    }

    function rotateAll(ps, a) {
        var out = []
        for (var i = 0; i < ps.length; ++i)
            out.push(rotate(ps[i], a))
        return out
    }

    function translateAll(ps, x, y) {
        var out = []
        for (var i = 0; i < ps.length; ++i)
            out.push(translate(ps[i], x, y))
        return out
    }

    function minPoint(a, b) {
        return a.x * a.x + a.y * a.y < b.x * b.x + b.y * b.y ? a : b
    }

    // One handle step: containment tests, ratio guard and the minimum size, then the new size and
    // shift. wSign, hSign: how the width and height follow dx and dy for the handle.
    function handleStep(dx, dy, wSign, hSign) {
        var w = cropSize.width, h = cropSize.height, d = fitImDec
        if (!test(0, Qt.size((w + wSign * d * dx) / d, h / d), affine(cropShift, Qt.point(dx, 0), cropAngle, 0),
                  cropAngle, originalSize))
            dx = 0
        if (!test(0, Qt.size((w + wSign * d * dx) / d, (h + hSign * d * dy) / d),
                  affine(cropShift, Qt.point(dx, dy), cropAngle, 0), cropAngle, originalSize))
            dy = 0
        if (_aspectRatio > 0 && (dx === 0 || dy === 0)) {
            dx = 0
            dy = 0
        }
        // No side below the minimum: the step stops there (with a ratio both sides together).
        var nw = w + wSign * d * dx, nh = h + hSign * d * dy
        if (nw < minCropWidth || nh < minCropHeight) {
            if (_aspectRatio > 0)
                return
            if (nw < minCropWidth)
                dx = 0
            if (nh < minCropHeight)
                dy = 0
            nw = w + wSign * d * dx
            nh = h + hSign * d * dy
        }
        cropSize.height = nh
        cropSize.width = nw
        cropShift = affine(cropShift, Qt.point(dx, dy), cropAngle, 0)
    }

    // Whether a zoom step by factor may apply: zooming out (factor < 1, the frame covers more of
    // the picture) only while the frame stays inside the picture; zooming in always.
    function zoomStep(factor) {
        if (factor >= 1)
            return true
        var w = cropSize.width / factor, h = cropSize.height / factor
        return test(1, Qt.size(w / fitImDec, h / fitImDec), affine(cropShift, Qt.point(0, 0), cropAngle, 1), cropAngle,
                    originalSize)
    }

    Binding {
        target: imageView
        when: imageView !== undefined && imageView !== null
        property: "transX"
        value: cropShift.x / fitImDec * (imageView ? imageView.scale : 1)
    }
    Binding {
        target: imageView
        when: imageView !== undefined && imageView !== null
        property: "transY"
        value: cropShift.y / fitImDec * (imageView ? imageView.scale : 1)
    }
    Binding {
        target: imageView
        when: imageView !== undefined && imageView !== null
        property: "rot"
        value: procModule && procModule.params.rotate !== undefined ? procModule.params.rotate * 180 : 0
    }

    Connections {
        target: root.parent ? root.parent.parent : null
        ignoreUnknownSignals: true
        function onAspectRatioChanged() { root.doAspectRatioChange(root.parent.parent.aspectRatio) }
    }

    Connections {
        target: procModule ? procModule : null
        ignoreUnknownSignals: true
        function onParamsChanged() {
            var r = procModule.params.rotate
            if (r === undefined || r === root._lastRotate)
                return
            root._lastRotate = r
            root.onRotateChanged(r)
        }
    }

    // Interior: pan by drag, zoom by wheel and pinch.
    Rectangle {
        id: centerRect
        color: "transparent"
        anchors.centerIn: parent
        width: cropSize.width / fitImDec * fitImScale
        height: cropSize.height / fitImDec * fitImScale

        PinchArea {
            anchors.fill: parent
            onPinchStarted: {
                _oldScale = imageView.scale
                _oldCropWidth = cropSize.width
                _oldCropHeight = cropSize.height
                _oldFitImScale = fitImScale
            }
            onPinchUpdated: {
                var s = pinch.scale
                if (!(s > 0))
                    return
                if (s < 1 && !test(1, Qt.size(cropSize.width / s / fitImDec, cropSize.height / s / fitImDec),
                                   affine(cropShift, Qt.point(0, 0), cropAngle, 1), cropAngle, originalSize))
                    return
                imageView.scale = _oldScale * s
                fitImScale = _oldFitImScale * s
                cropSize.width = _oldCropWidth / s
                cropSize.height = _oldCropHeight / s
            }

            MouseArea {
                id: centerArea
                objectName: "cropCenterArea"
                anchors.fill: parent
                hoverEnabled: true
                onEntered: cursorShape = Qt.OpenHandCursor
                onPressed: {
                    cursorShape = Qt.ClosedHandCursor
                    px0 = mouse.x
                    py0 = mouse.y
                }
                onPositionChanged: {
                    if (!pressed)
                        return
                    var d = fitImDec
                    var w = cropSize.width, h = cropSize.height
                    var dx = d * (px0 - mouse.x) / imageView.scale
                    var dy = d * (py0 - mouse.y) / imageView.scale
                    if (!test(1, Qt.size(w / d, h / d), affine(cropShift, Qt.point(dx, 0), cropAngle, 1), cropAngle,
                              originalSize))
                        dx = 0
                    if (!test(1, Qt.size(w / d, h / d), affine(cropShift, Qt.point(0, dy), cropAngle, 1), cropAngle,
                              originalSize))
                        dy = 0
                    cropShift = affine(cropShift, Qt.point(dx, dy), cropAngle, 1)
                    px0 = mouse.x
                    py0 = mouse.y
                }
                onReleased: {
                    cursorShape = Qt.OpenHandCursor
                    targetCropSize = cropSize
                    px0 = mouse.x
                    py0 = mouse.y
                }
                onWheel: {
                    var factor = wheel.angleDelta.y < 0 ? 0.9 : 1 / 0.9
                    if (!zoomStep(factor))
                        return
                    var w = cropSize.width, h = cropSize.height
                    imageView.scale = imageView.scale * factor
                    fitImScale = fitImScale * factor
                    cropSize.width = w / factor
                    cropSize.height = h / factor
                }
            }
        }
    }

    // Handles: edge bands and corner squares outside the frame.
    Repeater {
        model: [
            // name, wSign, hSign, uses dx, uses dy, derive (0 none, 1 dx from dy, 2 dy from dx), sign, cursor
            ["topBorderRect", -1, 1, false, true, 1, -1, Qt.SizeVerCursor],
            ["bottomBorderRect", -1, -1, false, true, 1, 1, Qt.SizeVerCursor],
            ["leftBorderRect", 1, -1, true, false, 2, -1, Qt.SizeHorCursor],
            ["rightBorderRect", -1, -1, true, false, 2, 1, Qt.SizeHorCursor],
            ["topLeftCornerRect", 1, 1, true, true, 2, 1, Qt.SizeFDiagCursor],
            ["topRightCornerRect", -1, 1, true, true, 2, -1, Qt.SizeBDiagCursor],
            ["bottomLeftCornerRect", -1, -1, true, true, 2, 1, Qt.SizeFDiagCursor],
            ["bottomRightCornerRect", 1, -1, true, true, 2, -1, Qt.SizeBDiagCursor]
        ]
        delegate: Rectangle {
            id: handle
            objectName: modelData[0]
            color: "transparent"
            readonly property bool isEdgeH: index < 2
            readonly property bool isEdgeV: index === 2 || index === 3
            width: isEdgeH ? centerRect.width : cropBorderSpace
            height: isEdgeV ? centerRect.height : cropBorderSpace
            x: {
                var l = centerRect.x, r = centerRect.x + centerRect.width, s = cropBorderSpace
                switch (index) {
                case 0: case 1: return l
                case 2: return l - s
                case 3: return r
                case 4: return l - s
                case 5: return r
                case 6: return r
                default: return l - s
                }
            }
            y: {
                var t = centerRect.y, b = centerRect.y + centerRect.height, s = cropBorderSpace
                switch (index) {
                case 0: return t - s
                case 1: return b
                case 2: case 3: return t
                case 4: case 5: return t - s
                default: return b
                }
            }
            MouseArea {
                anchors.fill: parent
                hoverEnabled: true
                onEntered: cursorShape = modelData[7]
                onPressed: {
                    px0 = mouse.x
                    py0 = mouse.y
                }
                onPositionChanged: {
                    if (!pressed)
                        return
                    cursorShape = modelData[7]
                    var dx = modelData[3] ? px0 - mouse.x : 0
                    var dy = modelData[4] ? py0 - mouse.y : 0
                    var r = _aspectRatio
                    if (r > 0) {
                        if (modelData[5] === 1)
                            dx = modelData[6] * dy * r
                        else
                            dy = modelData[6] * dx / r
                    }
                    if (index === 0)
                        console.log(KvLog.qml, " before, dx, dy, cropShift", dx, dy, cropShift)
                    handleStep(dx, dy, modelData[1], modelData[2])
                    if (index === 0)
                        console.log(KvLog.qml, "After, dx, dy, cropShift", dx, dy, cropShift, cropSize)
                }
                onReleased: {
                    px0 = mouse.x
                    py0 = mouse.y
                    targetCropSize = cropSize
                    scaleCropRectToFit()
                }
            }
        }
    }

    // The frame, its grid, the dimming outside it and the corner wedges; no pointer input.
    Rectangle {
        id: cropRect
        color: "transparent"
        border.width: 1
        border.color: KC.colorCropRectGrid
        x: Math.min(centerRect.x, centerRect.x + centerRect.width)
        y: Math.min(centerRect.y, centerRect.y + centerRect.height)
        width: Math.abs(centerRect.width)
        height: Math.abs(centerRect.height)

        Repeater {
            model: [[1 / 6, true], [1 / 3, false], [0.5, true], [2 / 3, false], [5 / 6, true]]
            delegate: Rectangle {
                x: Math.floor(cropRect.width * modelData[0])
                y: 0
                width: 1
                height: cropRect.height
                color: KC.colorCropRectGrid
                visible: !modelData[1] || isRotating
            }
        }
        Repeater {
            model: [[1 / 6, true], [1 / 3, false], [0.5, true], [2 / 3, false], [5 / 6, true]]
            delegate: Rectangle {
                x: 0
                y: Math.floor(cropRect.height * modelData[0])
                width: cropRect.width
                height: 1
                color: KC.colorCropRectGrid
                visible: !modelData[1] || isRotating
            }
        }

        readonly property real dh: root.parent ? (root.parent.height - height) * 0.5 : 0
        readonly property real dw: root.parent ? (root.parent.width - width) * 0.5 : 0
        Rectangle { id: outTopRect; color: outRectColor; opacity: outRectOpacity
            x: 0; width: cropRect.width; y: -cropRect.dh; height: Math.max(0, cropRect.dh) }
        Rectangle { id: outBottomRect; color: outRectColor; opacity: outRectOpacity
            x: 0; width: cropRect.width; y: cropRect.height; height: Math.max(0, cropRect.dh) }
        Rectangle { id: outLeftRect; color: outRectColor; opacity: outRectOpacity
            x: -cropRect.dw; width: Math.max(0, cropRect.dw); y: 0; height: cropRect.height }
        Rectangle { id: outRightRect; color: outRectColor; opacity: outRectOpacity
            x: cropRect.width; width: Math.max(0, cropRect.dw); y: 0; height: cropRect.height }
        Rectangle { id: outTopLeftRect; color: outRectColor; opacity: outRectOpacity
            x: outLeftRect.x; width: outLeftRect.width; y: -cropRect.dh; height: Math.max(0, cropRect.dh) }
        Rectangle { id: outtopRightRect; color: outRectColor; opacity: outRectOpacity
            x: outRightRect.x; width: outRightRect.width; y: -cropRect.dh; height: Math.max(0, cropRect.dh) }
        Rectangle { id: outBottomLeftRect; color: outRectColor; opacity: outRectOpacity
            x: outLeftRect.x; width: outLeftRect.width; y: cropRect.height; height: Math.max(0, cropRect.dh) }
        Rectangle { id: outBottomRightRect; color: outRectColor; opacity: outRectOpacity
            x: outRightRect.x; width: outRightRect.width; y: cropRect.height; height: Math.max(0, cropRect.dh) }

        // Corner wedges: L x T along the edge and T x (L + T) beside it, just outside each corner.
        Rectangle { id: topleftcornertop; color: KC.colorCropRectGrid
            x: 0; y: -cornerWedgeWidth; width: cornerWedgeLength; height: cornerWedgeWidth }
        Rectangle { color: KC.colorCropRectGrid
            x: -cornerWedgeWidth; y: topleftcornertop.y; width: cornerWedgeWidth; height: cornerWedgeLength + cornerWedgeWidth }
        Rectangle { id: topRightCornerTop; color: KC.colorCropRectGrid
            x: cropRect.width - cornerWedgeLength; y: -cornerWedgeWidth; width: cornerWedgeLength; height: cornerWedgeWidth }
        Rectangle { color: KC.colorCropRectGrid
            x: cropRect.width; y: topRightCornerTop.y; width: cornerWedgeWidth; height: cornerWedgeLength + cornerWedgeWidth }
        Rectangle { id: bottomLeftCornerBottom; color: KC.colorCropRectGrid
            x: 0; y: cropRect.height; width: cornerWedgeLength; height: cornerWedgeWidth }
        Rectangle { color: KC.colorCropRectGrid
            x: -cornerWedgeWidth; y: cropRect.height + cornerWedgeWidth - height; width: cornerWedgeWidth
            height: cornerWedgeLength + cornerWedgeWidth }
        Rectangle { id: bottomRightCornerBottom; color: KC.colorCropRectGrid
            x: cropRect.width - cornerWedgeLength; y: cropRect.height; width: cornerWedgeLength; height: cornerWedgeWidth }
        Rectangle { color: KC.colorCropRectGrid
            x: cropRect.width; y: cropRect.height + cornerWedgeWidth - height; width: cornerWedgeWidth
            height: cornerWedgeLength + cornerWedgeWidth }
    }
}
