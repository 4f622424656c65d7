import QtQuick 2.3
import QtTest 1.1
import MaskBlend 1.0
import "qrc:/"

// The mask brush panel over a real mask blend, by real mouse clicks.
Item {
    id: root
    width: 1200
    height: 400

    MaskBlend { id: maskblend }

    Component { id: panelComponent; TMaskBrush { } }

    TestCase {
        name: "MaskBrush"
        when: windowShown

        property var pan: null

        function init() {
            testSupport.takeWarnings()
            maskblend.resetMask()
            maskblend.maskMode = 0
            pan = createTemporaryObject(panelComponent, root)
            verify(pan !== null)
            waitForRendering(pan)
        }

        function cleanup() {
            compare(testSupport.takeWarnings().filter(function(l) { return !/^("?OpenGL GL_|Created GL Context|qt\.qpa\.xcb)/.test(l) }), [],
                    "unexpected warnings")
        }

        function item(name) {
            var c = findChild(pan, name)
            verify(c !== null, name)
            return c
        }

        function click(name) {
            var b = item(name)
            verify(b.visible, name)
            mouseClick(b)
        }

        function test_geometry() {
            var row = item("maskRow")
            compare(row.x, (root.width - 300) * 0.5 + 20)
            compare(row.width, (root.width - 300) / 3)
            compare(item("brushTools").width, 278)
            compare(item("brushTools").height, 150)
            compare(item("brushTools").y, row.y + row.height)
        }

        // Clicks in order; then the mask tool, which drop-down shows, which tool button is checked.
        function test_tools_data() {
            return [
                { tag: "brush", clicks: ["btn_brush"], mode: 0, shown: "brushTools", checked: "btn_brush" },
                { tag: "colour range closes the brush", clicks: ["btn_brush", "btn_colorRange"], mode: 1,
                  shown: "colorRangeTools", checked: "btn_colorRange" },
                { tag: "stroke closes the colour range", clicks: ["btn_colorRange", "btn_stroke"], mode: 2,
                  shown: "strokeTools", checked: "btn_stroke" },
                { tag: "brush closes the stroke", clicks: ["btn_stroke", "btn_brush"], mode: 0,
                  shown: "brushTools", checked: "btn_brush" },
                { tag: "second click hides, tool kept", clicks: ["btn_colorRange", "btn_colorRange"], mode: 1,
                  shown: "", checked: "" },
                { tag: "close button keeps the tool", clicks: ["btn_stroke", "btn_brush", "brushClose"], mode: 0,
                  shown: "", checked: "" },
                { tag: "colour range close", clicks: ["btn_colorRange", "colorRangeClose"], mode: 1,
                  shown: "", checked: "" },
                { tag: "stroke buttons change nothing", clicks: ["btn_stroke", "btn_keep", "btn_cut", "btn_compute"],
                  mode: 2, shown: "strokeTools", checked: "btn_stroke" },
            ]
        }

        function test_tools(data) {
            for (var i = 0; i < data.clicks.length; ++i)
                click(data.clicks[i])
            compare(maskblend.maskMode, data.mode)
            var pans = ["brushTools", "colorRangeTools", "strokeTools"]
            var btns = ["btn_brush", "btn_colorRange", "btn_stroke"]
            for (i = 0; i < 3; ++i) {
                compare(item(pans[i]).visible, pans[i] === data.shown, pans[i])
                compare(item(btns[i]).checked, btns[i] === data.checked, btns[i])
            }
        }

        // Invert, undo, redo and reset edit the mask's history.
        function test_history() {
            click("btn_invert")
            verify(maskblend.bCanUndo())
            click("btn_undo")
            verify(maskblend.bCanRedo())
            click("btn_redo")
            verify(maskblend.bCanUndo())
            verify(!maskblend.bCanRedo())
            click("btn_reset")
            verify(maskblend.bCanUndo())
            verify(!maskblend.bCanRedo())
        }

        // The colour-range sliders write the mask blend; a held slider shows the stroke.
        function test_colourRangeSliders() {
            click("btn_colorRange")
            var s = item("sldr_colorRangeSize")
            compare(s.value, 0.8)
            var a = item("sldr_colorRangeAwareness")
            compare(a.value, 0.1)
            mousePress(s, 2, s.height / 2)
            tryCompare(maskblend, "bShowStroke", true)
            mouseRelease(s, 2, s.height / 2)
            tryCompare(maskblend, "bShowStroke", false)
            verify(maskblend.crSize < 0.3, "value at the groove's start: " + maskblend.crSize)
            compare(maskblend.crSize, s.value)
        }
    }
}
