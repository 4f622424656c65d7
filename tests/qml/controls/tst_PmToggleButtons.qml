import QtQuick 2.3
import QtQuick.Layouts 1.1
import QtTest 1.1
import RoraVuv 1.0
import "qrc:/"
import "qrc:/KmConfigure.js" as KC

// The two slide switches on the flow effect's "inverse" parameters.
ControlScreen {
    id: screen
    procModule: m

    RoraVuv {
        id: m
    }

    ColumnLayout {
        x: 10
        y: 10
        spacing: 4
        PmToggleButtonStd1 {
            id: slide
            name: "inverse"
            text: "auralo type"
            leftText: "Light"
            rightText: "Dark"
            sliderWidth: 120
        }
        PmToggleButtonStd {
            id: pill
            name: "inverse1"
            text: "second type"
            leftText: "L"
            rightText: "D"
        }
    }

    Component {
        id: lateSwitch
        PmToggleButtonStd1 {
            name: "inverse"
            leftText: "Light"
            rightText: "Dark"
        }
    }

    SignalSpy {
        id: procedSpy
        target: m
        signalName: "proced"
    }
    SignalSpy {
        id: paramsSpy
        target: m
        signalName: "paramsChanged"
    }

    TestCase {
        name: "PmToggleButtons"
        when: windowShown

        function initTestCase() {
            screen.start(this)
        }

        function init() {
            m.setValue("inverse", 0)
            m.setValue("inverse1", 0)
            tryCompare(slide, "state", "left")
            tryCompare(pill, "state", "left")
            wait(120)
            screen.resetMarks()
            procedSpy.clear()
            paramsSpy.clear()
        }

        function switches() {
            return [
                { tag: "slide switch", sw: slide, key: "inverse", left: 0 },
                { tag: "pill switch", sw: pill, key: "inverse1", left: 1 }
            ]
        }

        function knobX(sw) {
            return findChild(sw, "knob").x
        }

        function test_clickFlipsAndWrites_data() {
            return switches()
        }
        function test_clickFlipsAndWrites(data) {
            var track = findChild(data.sw, "track")
            mouseClick(track, 5, track.height / 2)
            compare(data.sw.state, "right")
            compare(m.params[data.key], 1)
            verify(screen.presetParamsModified)
            tryCompare(procedSpy, "count", 1, 60000)
            compare(procedSpy.signalArguments[0][0], KC.tagProcPreview)
            tryCompare(findChild(data.sw, "knob"), "x", track.width - findChild(data.sw, "knob").width)
            mouseClick(findChild(data.sw, "label"), 3, 3)
            compare(data.sw.state, "left")
            compare(m.params[data.key], 0)
            tryCompare(findChild(data.sw, "knob"), "x", data.left)
        }

        function test_shortDragFlipsDragBackDoesNot_data() {
            return switches()
        }
        function test_shortDragFlipsDragBackDoesNot(data) {
            var track = findChild(data.sw, "track")
            var y = track.height / 2
            // A drag of a few pixels to the right, past the drag threshold on its way.
            mousePress(track, 8, y)
            for (var x = 10; x <= 30; x += 4)
                mouseMove(track, x, y, 5, Qt.LeftButton)
            mouseRelease(track, 30, y)
            compare(data.sw.state, "right")
            compare(m.params[data.key], 1)
            tryCompare(findChild(data.sw, "knob"), "x", track.width - findChild(data.sw, "knob").width)

            // From the right, away and back to the right end: stays.
            paramsSpy.clear()
            var right = track.width - 5
            mousePress(track, right, y)
            for (x = right; x >= right - 24; x -= 4)
                mouseMove(track, x, y, 5, Qt.LeftButton)
            for (x = right - 24; x <= right + 30; x += 6)
                mouseMove(track, x, y, 5, Qt.LeftButton)
            mouseRelease(track, right + 30, y)
            compare(data.sw.state, "right")
            compare(paramsSpy.count, 0)
        }

        function test_presetSlidesWithoutPreviewOrMark_data() {
            return switches()
        }
        function test_presetSlidesWithoutPreviewOrMark(data) {
            screen.settle(this)
            procedSpy.clear()
            var p = JSON.parse(m.preset)
            p[data.key] = { "int": 1 }
            m.preset = JSON.stringify(p)
            compare(data.sw.state, "right")
            tryCompare(findChild(data.sw, "knob"), "x", findChild(data.sw, "track").width - findChild(data.sw, "knob").width)
            verify(!screen.presetParamsModified)
            wait(300)
            compare(procedSpy.count, 0)
        }

        function test_createdOnOneShowsRight() {
            m.setValue("inverse", 1)
            screen.resetMarks()
            paramsSpy.clear()
            var sw = createTemporaryObject(lateSwitch, screen)
            compare(sw.state, "right")
            compare(sw.stateValue, "right")
            compare(paramsSpy.count, 0)
            verify(!screen.presetParamsModified)
        }

        function test_otherValuesAreNotFollowed() {
            m.setValue("inverse", 2)
            compare(slide.state, "left")
            m.setValue("inverse", 1.0)
            compare(slide.state, "right")
        }

        function test_knobSideScreenshot() {
            var track = findChild(slide, "track")
            var hexAt = function (x) {
                var p = track.mapToItem(screen, x, 2)
                return String(grabImage(screen).pixel(Math.floor(p.x), Math.floor(p.y)))
            }
            // Left: the accent knob over the left half, the bare track on the right.
            compare(hexAt(track.width * 0.25), "#0f9af8")
            compare(hexAt(track.width * 0.75), "#4f5151")
            mouseClick(track, 5, track.height / 2)
            tryCompare(findChild(slide, "knob"), "x", track.width / 2)
            compare(hexAt(track.width * 0.25), "#4f5151")
            compare(hexAt(track.width * 0.75), "#0f9af8")
        }

        function test_pillLookByState() {
            var track = findChild(pill, "track")
            compare(String(track.color), "#5a5e5f")
            mouseClick(track, 5, track.height / 2)
            tryVerify(function () { return String(track.color) === "#0f9af8" })
        }
    }
}
