import QtQuick 2.3
import QtTest 1.1
import "qrc:/"

Item {
    id: root
    width: 800
    height: 600

    Rectangle {
        anchors.fill: parent
        color: "black"
        MouseArea {
            id: below
            anchors.fill: parent
            property int presses: 0
            onPressed: presses++
        }
    }

    TBusyBlocking {
        id: busy
        anchors.fill: parent
    }

    TestCase {
        name: "TBusyBlocking"
        when: windowShown

        function cleanup() {
            busy.busy = false
            below.presses = 0
        }

        function test_startsHidden() {
            compare(busy.busy, false)
            compare(busy.visible, false)
            compare(busy.enabled, false)
            mouseClick(root, 400, 300)
            compare(below.presses, 1)
        }

        function test_swallowsPresses() {
            busy.busy = true
            verify(busy.visible && busy.enabled)
            mousePress(root, 20, 20)
            mouseRelease(root, 20, 20)
            mouseClick(root, 250, 300)
            mouseClick(root, 780, 580, Qt.RightButton)
            compare(below.presses, 0)
            busy.busy = false
            mouseClick(root, 20, 20)
            compare(below.presses, 1)
        }

        function test_boxLeftOfCentre() {
            busy.busy = true
            waitForRendering(root)
            var img = grabImage(root)
            // the box spans 215..285 across and 265..335 down; the picture covers its middle
            var inBox = img.pixel(218, 300)
            fuzzyCompare(inBox.r, 0x85 / 255, 0.02)
            fuzzyCompare(inBox.g, 0x85 / 255, 0.02)
            compare(img.pixel(212, 300).r, 0)
            compare(img.pixel(288, 300).r, 0)
            compare(img.pixel(250, 262).r, 0)
            compare(img.pixel(400, 300).r, 0)
            busy.busy = false
            waitForRendering(root)
            compare(grabImage(root).pixel(218, 300).r, 0)
        }

        function test_indicatorTurnsWhileBusy() {
            var ind = busy.children[0].children[0]
            busy.busy = true
            compare(ind.state, "rotated")
            tryVerify(function() { return ind.rotation > 0 && ind.rotation < 360 }, 60000)
            busy.busy = false
            compare(ind.state, "")
        }
    }
}
