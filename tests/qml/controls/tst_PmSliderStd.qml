import QtQuick 2.3
import QtQuick.Layouts 1.1
import QtTest 1.1
import RoraVuv 1.0
import "qrc:/"
import "qrc:/KmConfigure.js" as KC

// Slider row and number box on the real flow effect: the binding, tracking, keys and the look.
ControlScreen {
    id: screen
    procModule: m

    RoraVuv {
        id: m
    }

    ColumnLayout {
        x: 10
        y: 10
        PmSliderStd {
            id: row
            name: "vignette.center.x"
            text: "vignette center"
        }
        PmSliderStd {
            id: unbound
            text: "unbound"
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
    SignalSpy {
        id: viewOrigSpy
        target: screen.tActions.viewOrig
        signalName: "triggered"
    }

    TestCase {
        id: tc
        name: "PmSliderStd"
        when: windowShown

        property var sldr
        property var box

        function initTestCase() {
            screen.start(this)
            sldr = findChild(row, "sldr")
            box = findChild(row, "sldrTextBox")
            verify(sldr && box)
        }

        function init() {
            screen.tSettings.sliderTracking = true
            // Back to the effect's own table (real entries stay real).
            m.preset = ""
            screen.resetMarks()
            procedSpy.clear()
            paramsSpy.clear()
            viewOrigSpy.clear()
        }

        function cleanupTestCase() {
            screen.tSettings.sliderTracking = true
        }

        // The x of a slider value inside the slider (the handle is 21 wide).
        function xOf(v) {
            return 10.5 + (v - sldr.minimumValue) / (sldr.maximumValue - sldr.minimumValue) * (sldr.width - 21)
        }

        // count 0: at least one (a drag's previews coalesce only when the engine is busy)
        function waitForPreview(count) {
            if (count)
                tryCompare(procedSpy, "count", count, 60000)
            else
                tryVerify(function() { return procedSpy.count >= 1 }, 60000)
            for (var i = 0; i < procedSpy.count; ++i)
                compare(procedSpy.signalArguments[i][0], KC.tagProcPreview)
        }

        function drag(from, to, steps) {
            var y = sldr.height / 2
            mousePress(sldr, xOf(from), y)
            for (var i = 1; i <= steps; ++i)
                mouseMove(sldr, xOf(from) + (xOf(to) - xOf(from)) * i / steps, y, 10, Qt.LeftButton)
        }

        function test_readsAndShowsTheStoredValue() {
            m.setValue("vignette.center.x", 0.3)
            compare(row.value, 0.3)
            compare(box.text, "0.30")
            compare(row.defaultValue, 0)
            verify(row.hasChanged)
            compare(unbound.value, 0)
            compare(findChild(unbound, "sldrTextBox").text, "0.00")
        }

        function test_dragCommits_data() {
            return [
                { tag: "tracking on: commits while moving", tracking: true },
                { tag: "tracking off: commits at release", tracking: false }
            ]
        }
        function test_dragCommits(data) {
            screen.tSettings.sliderTracking = data.tracking
            drag(0, 0.5, 10)
            if (data.tracking) {
                verify(paramsSpy.count > 1, "commits during the drag: " + paramsSpy.count)
                verify(m.params["vignette.center.x"] > 0.3)
            } else {
                compare(paramsSpy.count, 0)
                compare(m.params["vignette.center.x"], 0)
            }
            mouseRelease(sldr, xOf(0.5), sldr.height / 2)
            if (!data.tracking)
                compare(paramsSpy.count, 1)
            fuzzyCompare(m.params["vignette.center.x"], 0.5, 0.011)
            verify(screen.presetParamsModified)
            verify(procedSpy.count >= 1 || true)
            tryVerify(function () { return procedSpy.count >= 1 }, 60000)
            compare(procedSpy.signalArguments[0][0], KC.tagProcPreview)
            compare(screen.procTags.length, 0)
        }

        // While the mouse moves, at most one preview request a frame (16 ms); the value at the
        // release always goes out, once.
        function test_dragPreviewsOncePerFrame() {
            screen.bNeedSetPreviewRoi = true
            screen.holdPreviewRoi = true
            var y = sldr.height / 2
            var key = "vignette.center.x"
            var t0 = Date.now()
            mousePress(sldr, xOf(0), y)
            var moves = 30
            for (var i = 1; i <= moves; ++i)
                mouseMove(sldr, xOf(0) + (xOf(0.4) - xOf(0)) * i / moves, y, 0, Qt.LeftButton)
            var elapsed = Date.now() - t0
            var during = screen.procTags.length
            verify(paramsSpy.count > 10, "commits while moving: " + paramsSpy.count)
            verify(during >= 1 && during <= 1 + Math.floor(elapsed / 16), during + " requests in " + elapsed + " ms")
            // The value of the last move goes out with the end of its frame.
            tryVerify(function() {
                var n = screen.procParams.length
                return n > during && Math.abs(screen.procParams[n - 1][key] - 0.4) < 0.011
            }, 60000)
            // Two moves in one frame, then the release: the value at the release is the last request.
            mouseMove(sldr, xOf(0.45), y, 0, Qt.LeftButton)
            mouseMove(sldr, xOf(0.5), y, 0, Qt.LeftButton)
            mouseRelease(sldr, xOf(0.5), y)
            var n = screen.procParams.length
            fuzzyCompare(m.params[key], 0.5, 0.011)
            compare(screen.procParams[n - 1][key], m.params[key])
            wait(100)
            compare(screen.procParams.length, n)
            verify(n < paramsSpy.count, n + " requests for " + paramsSpy.count + " commits")
            tryVerify(function () { return procedSpy.count >= 1 }, 60000)
        }

        function test_smallStepIsRefused() {
            row.stepSize = 0.005
            screen.settle(this)
            procedSpy.clear()
            paramsSpy.clear()
            sldr.forceActiveFocus()
            keyClick(Qt.Key_Right)
            compare(row.value, 0.005)
            compare(paramsSpy.count, 0, JSON.stringify(paramsSpy.signalArguments))
            verify(!screen.presetParamsModified)
            wait(300)
            compare(procedSpy.count, 0)
            row.stepSize = 0.01
        }

        function test_captionClickResetsAndMarks_data() {
            return [
                { tag: "off the default", start: 0.4, commits: 1 },
                { tag: "at the default", start: 0.0, commits: 0 }
            ]
        }
        function test_captionClickResetsAndMarks(data) {
            m.setValue("vignette.center.x", data.start)
            screen.resetMarks()
            paramsSpy.clear()
            procedSpy.clear()
            mouseClick(findChild(row, "label"), 5, 5)
            compare(m.params["vignette.center.x"], 0)
            compare(paramsSpy.count, data.commits)
            verify(screen.presetParamsModified)
            if (data.commits)
                waitForPreview(1)
        }

        function test_unboundCaptionClickMarksOnly() {
            mouseClick(findChild(unbound, "label"), 5, 5)
            verify(screen.presetParamsModified)
            compare(paramsSpy.count, 0)
        }

        function test_needPreviewRoiGoesThroughTheScreen() {
            screen.bNeedSetPreviewRoi = true
            drag(0, 0.5, 3)
            mouseRelease(sldr, xOf(0.5), sldr.height / 2)
            compare(screen.procTags[0], KC.tagProcPreview)
            verify(!screen.bNeedSetPreviewRoi)
            waitForPreview(0)
        }

        function test_upKeysStepTheNumberBox_data() {
            return [
                { tag: "Up", key: Qt.Key_Up, mod: Qt.NoModifier, start: 0.5, expect: 0.51 },
                { tag: "Shift+Up", key: Qt.Key_Up, mod: Qt.ShiftModifier, start: 0.5, expect: 0.6 },
                { tag: "Down", key: Qt.Key_Down, mod: Qt.NoModifier, start: 0.5, expect: 0.49 },
                { tag: "Shift+Down", key: Qt.Key_Down, mod: Qt.ShiftModifier, start: -0.5, expect: -0.6 },
                { tag: "Shift+Up clamps at the maximum", key: Qt.Key_Up, mod: Qt.ShiftModifier, start: 0.95, expect: 1 },
                { tag: "Shift+Down clamps at the minimum", key: Qt.Key_Down, mod: Qt.ShiftModifier, start: -0.95, expect: -1 },
                { tag: "Up at the maximum writes nothing", key: Qt.Key_Up, mod: Qt.NoModifier, start: 1, expect: 1 }
            ]
        }
        function test_upKeysStepTheNumberBox(data) {
            m.setValue("vignette.center.x", data.start)
            paramsSpy.clear()
            sldr.forceActiveFocus()
            keyClick(data.key, data.mod)
            verify(box.activeFocus)
            fuzzyCompare(m.params["vignette.center.x"], data.expect, 1e-9)
            compare(row.value, data.expect)
            compare(paramsSpy.count, data.start === data.expect ? 0 : 1)
        }

        // A press by the mouse leaves the focus on the slider; the window's keys still reach the
        // window's handler, while Left/Right keep moving the slider.
        function test_windowKeysAfterAPress_data() {
            return [
                { tag: "Ctrl+Return", key: Qt.Key_Return, mod: Qt.ControlModifier, expect: "press:" + Qt.Key_Return + ":ctrl" },
                { tag: "Esc", key: Qt.Key_Escape, mod: Qt.NoModifier, expect: "press:" + Qt.Key_Escape + ":" },
                { tag: "Ctrl+Plus", key: Qt.Key_Plus, mod: Qt.ControlModifier, expect: "press:" + Qt.Key_Plus + ":ctrl" }
            ]
        }
        function test_windowKeysAfterAPress(data) {
            m.setValue("vignette.center.x", 0)
            mouseClick(sldr, xOf(0.2), sldr.height / 2)
            verify(sldr.activeFocus)
            fuzzyCompare(row.value, 0.2, 0.011)
            screen.resetMarks()
            keyClick(data.key, data.mod)
            verify(screen.windowKeys.indexOf(data.expect) >= 0, screen.windowKeys.join(" "))
            verify(screen.windowKeys.indexOf("release:" + data.key) >= 0, screen.windowKeys.join(" "))
            verify(sldr.activeFocus)
            fuzzyCompare(row.value, 0.2, 0.011)
            screen.settle(this)
        }
        function test_arrowKeysStayWithTheSlider() {
            m.setValue("vignette.center.x", 0)
            mouseClick(sldr, xOf(0), sldr.height / 2)
            verify(sldr.activeFocus)
            screen.resetMarks()
            keyClick(Qt.Key_Right)
            fuzzyCompare(row.value, 0.01, 1e-9)
            keyClick(Qt.Key_Left)
            fuzzyCompare(row.value, 0, 1e-9)
            compare(screen.windowKeys.filter(function (k) { return k.indexOf("press:") === 0 }).length, 0)
            screen.settle(this)
        }

        function test_presetMovesTheKnobAfterADrag() {
            drag(0, 0.5, 6)
            mouseRelease(sldr, xOf(0.5), sldr.height / 2)
            fuzzyCompare(row.value, 0.5, 0.011)
            var p = JSON.parse(m.preset)
            p["vignette.center.x"] = { "double": -0.4 }
            m.preset = JSON.stringify(p)
            compare(m.params["vignette.center.x"], -0.4)
            compare(row.value, -0.4)
            compare(box.text, "-0.40")
        }

        function test_accentBarGeometry() {
            compare(sldr.width, 198)
            m.setValue("vignette.center.x", 0.5)
            var accent = findChild(row, "sldrAccent")
            verify(accent.visible)
            compare(accent.x, 99)
            compare(accent.width, 44.5)
            // Screenshot: the accent colour runs from x 99 to 143.5 of the groove.
            var img = grabImage(screen)
            var accentHex = String(Qt.darker(KC.colorSliderAccent, 1.0))
            compare(pixelHex(img, accent, 2, 1), accentHex)
            compare(pixelHex(img, accent, 30, 1), accentHex)
            compare(pixelHex(img, accent, -3, 1), String(Qt.darker(KC.colorSlider, 1.0)))
        }

        // The colour at (x, y) of item in a grab of the whole screen.
        function pixelHex(img, item, x, y) {
            var p = item.mapToItem(screen, x, y)
            return String(img.pixel(Math.floor(p.x), Math.floor(p.y)))
        }

        // Either end of the range shows whole in the number box, sign included, beside a slider
        // that still fits the row.
        function test_numberBoxHoldsBothEnds_data() {
            return [
                { tag: "-1..1", lo: -1, hi: 1 },
                { tag: "-100..100", lo: -100, hi: 100 },
                { tag: "0..1", lo: 0, hi: 1 },
                { tag: "-5..250", lo: -5, hi: 250 }
            ]
        }
        function test_numberBoxHoldsBothEnds(data) {
            var b = findChild(unbound, "sldrTextBox")
            var s = findChild(unbound, "sldr")
            unbound.minimumValue = data.lo
            unbound.maximumValue = data.hi
            var ends = [data.lo, data.hi]
            for (var i = 0; i < ends.length; ++i) {
                b.text = ends[i].toFixed(2)
                waitForRendering(b)
                verify(b.__contentWidth <= b.width - 12, b.text + " needs " + b.__contentWidth + " in " + b.width)
            }
            verify(s.width + b.width <= unbound.width, s.width + " + " + b.width + " in " + unbound.width)
            verify(b.mapToItem(unbound, 0, 0).x >= s.mapToItem(unbound, 0, 0).x + s.width)
            unbound.minimumValue = -1
            unbound.maximumValue = 1
            b.text = Qt.binding(function() { return b._shown() })
        }

        function test_hiddenAccentAtDefault() {
            verify(!findChild(row, "sldrAccent").visible)
            verify(!row.hasChanged)
        }
    }
}
