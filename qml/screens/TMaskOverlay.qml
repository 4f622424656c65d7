import QtQuick 2.3
import KvLog 1.0

// Mouse layer over the processed view for painting a module's blend mask: brush strokes in mask
// mode 0, colour-range dots in mode 1. Positions reach the mask at half the image's resolution.
Rectangle {
    id: maskOverlay
    objectName: "maskOverlay"
    color: "transparent"

    property var mask: null
    property var imageView: parent ? parent.parent : null

    // Overlay point -> half-resolution image point.
    function _pos(mouse, log) {
        var p = Qt.point(mouse.x, mouse.y)
        var img = imageXY(p)
        var half = Qt.point(img.x * 0.5, img.y * 0.5)
        if (log) {
            console.log(KvLog.qml, "mouseXY device coordinates: ", p)
            console.log(KvLog.qml, "mouseXY image coordinates: ", img)
            console.log(KvLog.qml, "mouseXY image coordinates after div: ", half)
        }
        return half
    }

    MouseArea {
        id: ma
        objectName: "ma"
        anchors.fill: parent
        cursorShape: Qt.CrossCursor
        hoverEnabled: false

        property int lastMousePosX: -1
        property int lastMousePosY: -1
        property int px0: -1
        property int py0: -1

        onPressed: {
            lastMousePosX = mouse.x
            lastMousePosY = mouse.y
            var pos = maskOverlay._pos(mouse, true)
            if (!mask)
                return
            if (mask.maskMode === 0) {
                mask.drawStart(pos)
                mask.bShowStroke = true
                mask.proc()
            } else if (mask.maskMode === 1) {
                mask.setColorRangeDot(pos)
                mask.bShowStroke = true
                mask.proc()
            }
        }
        onPositionChanged: {
            if (!mask || (mask.maskMode !== 0 && mask.maskMode !== 1))
                return
            var pos = maskOverlay._pos(mouse, false)
            if (mask.maskMode === 0)
                mask.drawADot(pos)
            else
                mask.setColorRangeDot(pos)
            mask.proc()
        }
        onReleased: {
            lastMousePosX = -1
            lastMousePosY = -1
            if (!mask)
                return
            if (mask.maskMode === 0) {
                mask.drawEnd()
                mask.bShowStroke = false
                mask.proc()
            } else if (mask.maskMode === 1) {
                mask.setColorRangeDot(maskOverlay._pos(mouse, false))
                mask.bShowStroke = false
                mask.proc()
            }
        }
        onEntered: console.log(KvLog.qml, "Entered into Mask's overlay...")
        onExited: console.log(KvLog.qml, "Entered into Mask's overlay...")
    }
}
