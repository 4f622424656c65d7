import QtQuick 2.3
import QtTest 1.1
import "qrc:/"

// The mask overlay by real mouse events: what reaches the mask object, in which order, at half
// the image's resolution. The loader's file provides imageXY (image = 2 x overlay pixels).
Item {
    id: root
    width: 400
    height: 300

    function imageXY(p) { return Qt.point(p.x * 2, p.y * 2) }

    QtObject {
        id: recorder
        property int maskMode: 0
        property bool bShowStroke: false
        property var calls: []
        function _add(c) { var l = calls; l.push(c); calls = l }
        function drawStart(pos) { _add("drawStart " + pos.x + "," + pos.y + " " + bShowStroke) }
        function drawADot(pos) { _add("drawADot " + pos.x + "," + pos.y) }
        function drawEnd() { _add("drawEnd " + bShowStroke) }
        function setColorRangeDot(pos) { _add("dot " + pos.x + "," + pos.y + " " + bShowStroke) }
        function proc() { _add("proc " + bShowStroke) }
    }

    Loader {
        id: loader
        width: 300
        height: 200
        source: "qrc:/TMaskOverlay.qml"
        onLoaded: item.mask = recorder
    }

    TestCase {
        name: "MaskOverlay"
        when: windowShown

        function init() {
            testSupport.takeWarnings()
            recorder.calls = []
            recorder.bShowStroke = false
            loader.item.width = 300
            loader.item.height = 200
        }

        function cleanup() {
            var w = testSupport.takeWarnings().filter(function(l) {
                return !/^(qml: mouseXY|qml: Entered|qt\.qpa\.xcb)/.test(l)
            })
            compare(w, [], "unexpected warnings")
        }

        function test_gestures_data() {
            return [
                { tag: "click paints one dab", mode: 0, moves: [], calls: [
                    "drawStart 200,100 false", "proc true", "drawEnd true", "proc false"] },
                { tag: "drag paints", mode: 0, moves: [[210, 110]], calls: [
                    "drawStart 200,100 false", "proc true", "drawADot 210,110", "proc true", "drawEnd true", "proc false"] },
                { tag: "colour range: press, move and release each add a dot", mode: 1, moves: [[210, 110]], calls: [
                    "dot 200,100 false", "proc true", "dot 210,110 true", "proc true", "dot 210,110 true", "proc false"] },
                { tag: "other modes do nothing", mode: 2, moves: [[210, 110]], calls: [] },
            ]
        }

        function test_gestures(data) {
            recorder.maskMode = data.mode
            var ma = findChild(loader.item, "ma")
            mousePress(ma, 200, 100)
            compare(ma.lastMousePosX, 200)
            compare(ma.lastMousePosY, 100)
            var last = [200, 100]
            for (var i = 0; i < data.moves.length; ++i) {
                mouseMove(ma, data.moves[i][0], data.moves[i][1], -1, Qt.LeftButton)
                last = data.moves[i]
            }
            mouseRelease(ma, last[0], last[1])
            compare(ma.lastMousePosX, -1)
            compare(ma.lastMousePosY, -1)
            compare(recorder.calls, data.calls)
        }
    }
}
