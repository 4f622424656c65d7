import QtQuick 2.3
import QtTest 1.1
import "qrc:/"

// The colour chooser's map and its captioned sliders.
ControlScreen {
    id: screen

    Item {
        x: 10
        y: 10
        width: 420
        height: 100
        Tmisc {
            id: chooser
        }
    }

    Item {
        x: 10
        y: 200
        width: 420
        height: 20
        TColorSlider {
            id: plain
            caption: "V"
            value: 0.5
            trackItem: Rectangle {
                anchors.fill: parent
                color: "gray"
            }
        }
    }

    Component {
        id: quarterRow
        Item {
            width: 440
            height: 20
            property alias slider: s
            TColorSlider {
                id: s
                caption: "Q"
            }
        }
    }

    SignalSpy {
        id: selectedSpy
        target: chooser
        signalName: "colorSelected"
    }

    TestCase {
        name: "Tmisc"
        when: windowShown

        property var map

        function initTestCase() {
            map = findChild(chooser, "map")
            compare(map.width, 68)
            compare(map.height, 68)
        }

        function init() {
            chooser.hue = 0.5
            chooser.saturation = 1
            chooser.lightness = 0.5
            selectedSpy.clear()
            mouseMove(screen, screen.width - 5, screen.height - 5)
        }

        function pixelAt(img, item, x, y) {
            var p = item.mapToItem(screen, x, y)
            return img.pixel(Math.floor(p.x), Math.floor(p.y))
        }

        function test_startsCyanWithCrosshairAtTheTop() {
            compare(String(chooser.color), "#00ffff")
            var cross = findChild(chooser, "crosshair")
            compare(cross.x + cross.width / 2, 34)
            compare(cross.y + cross.height / 2, 0)
        }

        function test_mapCornersAndRelease_data() {
            return [
                { tag: "top-left is black", x: 0, y: 0, s: 1, l: 0, hex: "#000000" },
                { tag: "bottom-right is white", x: 68, y: 68, s: 0, l: 1, hex: "#ffffff" },
                { tag: "a drag far outside clamps", x: -300, y: 500, s: 0, l: 0, hex: "#000000" }
            ]
        }
        function test_mapCornersAndRelease(data) {
            mouseMove(map, 34, 34)
            tryCompare(map, "opacity", 1)
            mousePress(map, 34, 34)
            mouseMove(map, data.x, data.y, 10, Qt.LeftButton)
            compare(chooser.saturation, data.s)
            compare(chooser.lightness, data.l)
            compare(String(chooser.color), data.hex)
            compare(selectedSpy.count, 0)
            mouseRelease(map, data.x, data.y)
            compare(selectedSpy.count, 1)
            compare(selectedSpy.signalArguments[0][0], true)
            compare(selectedSpy.signalArguments[0][1], data.hex)
            var outside = data.x < 0 || data.x > 68 || data.y < 0 || data.y > 68
            if (outside)
                compare(map.opacity, 0.01)
        }

        function test_mapScreenshot() {
            chooser.hue = 0
            mouseMove(map, 34, 34)
            tryCompare(map, "opacity", 1)
            waitForRendering(chooser)
            var img = grabImage(screen)
            // Black at the top-left, white at the bottom-right, pure red in the middle of the top edge.
            var tl = pixelAt(img, map, 1, 1), br = pixelAt(img, map, 66, 66), top = pixelAt(img, map, 34, 1)
            verify(tl.r < 0.05 && tl.g < 0.05 && tl.b < 0.05, "top-left " + tl)
            verify(br.r > 0.95 && br.g > 0.95 && br.b > 0.95, "bottom-right " + br)
            verify(top.r > 0.95 && top.g < 0.1 && top.b < 0.1, "top middle " + top)
            mouseMove(screen, screen.width - 5, screen.height - 5)
            tryCompare(map, "opacity", 0.01)
        }

        function test_sliderAtAQuarter() {
            // A row of 440: track from 220 to 430, 210 wide, and a mouse area of 200.
            var s = createTemporaryObject(quarterRow, screen, { x: 10, y: 260 }).slider
            var a = findChild(s, "mouseArea")
            compare(findChild(s, "track").width, 210)
            compare(a.width, 200)
            mouseClick(a, 50, a.height / 2)
            compare(s.value, 0.25)
            compare(findChild(s, "handle").x, 45)
            compare(findChild(s, "valueCaption").text, "0.3")
        }

        function test_integerRounding_data() {
            return [
                { tag: "54 % gives 5", at: 0.54, value: 5 },
                { tag: "56 % gives 6", at: 0.56, value: 6 }
            ]
        }
        function test_integerRounding(data) {
            plain.minimum = 0
            plain.maximum = 10
            plain.integer = true
            var a = findChild(plain, "mouseArea")
            mouseClick(a, a.width * data.at, a.height / 2)
            compare(plain.value, data.value)
            plain.integer = false
            plain.minimum = 0
            plain.maximum = 1
            plain.value = 0.5
        }

        function test_readoutAndEmptyRange() {
            plain.value = 0.24
            compare(findChild(plain, "valueCaption").text, "0.2")
            plain.value = 1
            compare(findChild(plain, "valueCaption").text, "1.0")
            plain.maximum = 0
            compare(findChild(plain, "handle").x, 5)
            plain.maximum = 1
            plain.value = 0.5
        }
    }
}
