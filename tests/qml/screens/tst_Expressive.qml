import QtQuick 2.3
import QtTest 1.1
import TUtils 1.0
import "qrc:/"
import "qrc:/KmConfigure.js" as KC
import "../fixtures/ScrollIntoView.js" as Scroll

// The painterly screen in the program's real window on the real engine and the sample photo,
// loaded through tImageProc.loadModule (no module entry names it) and driven by the mouse.
Item {
    id: root
    width: 400
    height: 300

    property var win: null
    property var proc: null

    TUtils { id: tu }

    SignalSpy { id: loadedSpy; signalName: "loaded" }
    SignalSpy { id: shutSpy; signalName: "shutdowned" }
    SignalSpy { id: regionSpy; signalName: "proced" }
    SignalSpy { id: procedSpy; signalName: "proced" }
    SignalSpy { id: applySpy; signalName: "applyImageReady" }

    TestCase {
        id: tc
        name: "Expressive"
        when: windowShown

        property var s: null

        function child(item, name) {
            var c = findChild(item, name)
            verify(c !== null, name)
            return c
        }

        function initTestCase() {
            var c = Qt.createComponent("qrc:/main.qml")
            compare(c.status, Component.Ready, c.errorString())
            root.win = c.createObject(null)
            verify(root.win !== null)
            root.proc = child(root.win.contentItem, "tImageProc")
            loadedSpy.target = root.proc
            shutSpy.target = root.proc
            regionSpy.target = root.proc.procPreviewRoi
            var mp = child(root.win.contentItem, "tMixpanel")
            mp._apiEndpoint = "http://127.0.0.1:" + testSupport.startHttpServer("1")
            mp.mixpanelToken = "0123456789abcdef0123456789abcdef"
            mp.userId = "00:11:22:33:44:55"
            tryVerify(function() { return root.proc.inputImage.size.width > 0 }, 60000, "sample image")
            for (var i = 0; i < root.win.contentItem.children.length; ++i) {
                var it = root.win.contentItem.children[i]
                if (String(it).indexOf("TStartup") === 0) {
                    tryCompare(it, "visible", true, 60000)
                    it.visible = false
                }
            }
            root.win.requestActivate()
            tryCompare(root.win, "active", true, 60000)

            loadedSpy.clear()
            root.proc.loadModule("expressive", "KmExpressiveGUI.qml")
            tryCompare(loadedSpy, "count", 1, 60000)
            s = root.proc.loadedModule.item
            verify(s !== null)
            compare(s.idName, "expressive")
            procedSpy.target = s.procModule
            tryVerify(function() { return regionSpy.count >= 1 }, 60000, "first region")
            waitIdle()
            if (s.state === "preset") {
                s.showParamsPan()
                tryCompare(s.paramList, "x", s._xVisible, 60000)
                waitIdle()
            }
        }

        function cleanupTestCase() {
            if (root.proc && root.proc._bLoaded) {
                shutSpy.clear()
                s.cancel()
                tryCompare(shutSpy, "count", 1, 60000)
            }
            if (root.win)
                root.win.destroy()
        }

        function init() {
            testSupport.takeWarnings()
        }

        function cleanup() {
            var w = testSupport.takeWarnings().filter(function(l) {
                return !/^("?OpenGL GL_|Created GL Context|QQuickOpenGLShaderEffect|qt\.qpa\.xcb)/.test(l)
            })
            compare(w, [], "unexpected warnings")
        }

        function waitIdle() {
            var n = -1, since = 0
            tryVerify(function() {
                var c = regionSpy.count * 1000 + procedSpy.count
                if (c !== n) {
                    n = c
                    since = Date.now()
                    return false
                }
                return Date.now() - since >= 400 && !root.win.isBusy
            }, 60000, "engine idle")
        }

        // Scrolls the parameter column so the row shows.
        function reveal(row) {
            Scroll.reveal(tc, child(s.paramList, "plist").flickableItem, row)
        }

        function xOf(sl, v) {
            return 10.5 + (v - sl.minimumValue) / (sl.maximumValue - sl.minimumValue) * (sl.width - 21)
        }

        function dragTo(row, v) {
            reveal(row)
            var sl = child(row, "sldr")
            var y = sl.height / 2
            var x0 = xOf(sl, row.value), x1 = xOf(sl, v)
            mousePress(sl, x0, y)
            for (var i = 1; i <= 5; ++i)
                mouseMove(sl, x0 + (x1 - x0) * i / 5, y, 10, Qt.LeftButton)
            mouseRelease(sl, x1, y)
        }

        function test_1_setUp() {
            compare(s.overlaySource, "KmExpressiveGUIOverlay.qml")
            compare(s.procModule.params["runningMode"], false)
            // The drawn brushes and canvases reached the data folder and the choosers.
            compare(child(s, "cb").model.length, 5)
            compare(child(s, "bgcb").model.length, 5)
            compare(s.procModule.defaultParams()["stroke.sets"], "bristle_flat.json")
            compare(s.procModule.defaultParams()["bg.canvas.texture"], "canvas_fine.jpg")
            compare(s.hoveredHSLColor, "all")
        }

        // Coverage: its transition and centre show only while coverage is off its default.
        function test_2_coverageRule() {
            var size = child(s, "revealSizeSlider")
            var spread = child(s, "revealSpreadslider"), centre = child(s, "coverCenterPicker")
            compare(spread.state, "disabled")
            compare(centre.state, "disabled")
            procedSpy.clear()
            dragTo(size, 0.5)
            fuzzyCompare(Number(s.procModule.params["reveal.size"]), 0.5, 0.011)
            tryCompare(spread, "state", "enabled")
            compare(centre.state, "enabled")
            tryVerify(function() { return procedSpy.count >= 1 }, 60000, "preview after the drag")
            waitIdle()
            mouseClick(child(size, "label"))
            compare(Number(s.procModule.params["reveal.size"]), 0)
            tryCompare(spread, "state", "disabled")
            compare(centre.state, "disabled")
            waitIdle()
        }

        function test_3_lightDirectionRule_data() {
            return [
                { tag: "volume 0.06", norm: 0.06, strength: 0, state: "enabled" },
                { tag: "both at the thresholds", norm: 0.05, strength: 0.02, state: "disabled" },
                { tag: "texture 0.03", norm: 0, strength: 0.03, state: "enabled" },
                { tag: "both 0", norm: 0, strength: 0, state: "disabled" },
            ]
        }

        function test_3_lightDirectionRule(data) {
            var m = s.procModule
            m.setValue("stroke.norm", data.norm)
            m.setValue("bg.canvas.texture.strength", data.strength)
            tryCompare(child(s, "directionPicker"), "state", data.state)
            m.setValue("stroke.norm", m.defaultParams()["stroke.norm"])
            m.setValue("bg.canvas.texture.strength", m.defaultParams()["bg.canvas.texture.strength"])
            compare(child(s, "directionPicker").state, "enabled")
            compare(child(s, "vignettespreadslider").state, "disabled")
        }

        // The background switch: the colour picker only on the "Image" side.
        function test_4_backgroundSwitch() {
            var tb = child(s, "backgroundTypeTB"), picker = child(s, "bgcolorpicker")
            compare(tb.state, "left")
            compare(picker.state, "enabled")
            reveal(tb)
            mouseClick(child(tb, "track"))
            tryCompare(tb, "state", "right")
            compare(s.procModule.params["backgroundTypeTB"], 1)
            tryCompare(picker, "state", "disabled")
            // The switch follows the effect's parameter back.
            verify(s.procModule.setValue("backgroundTypeTB", 0))
            tryCompare(tb, "state", "left")
            compare(s.procModule.params["backgroundTypeTB"], 0)
            tryCompare(picker, "state", "enabled")
            waitIdle()
        }

        // The "Brush" caption resets the brush and previews; the preset mark stays as it was.
        function test_5_brushReset() {
            var m = s.procModule
            verify(m.setValue("stroke.sets", "filbert.json"))
            s.presetParamsModified = false
            var label = child(s, "brushLabel")
            reveal(label)
            procedSpy.clear()
            mouseClick(label)
            compare(m.params["stroke.sets"], "bristle_flat.json")
            tryVerify(function() { return procedSpy.count >= 1 }, 60000, "preview after the reset")
            compare(procedSpy.signalArguments[0][0], KC.tagProcPreview)
            verify(!s.presetParamsModified)
            waitIdle()
            // At the default already: the key stays.
            mouseClick(label)
            compare(m.params["stroke.sets"], "bristle_flat.json")
            waitIdle()
        }

        // The colour control is off only while the presets panel shows.
        function test_6_colourControlInPresets() {
            var hsl = child(s, "hsl")
            verify(hsl.enabled)
            mouseClick(child(s.paramList, "presetViewButton"))
            tryCompare(s, "nState", "preset")
            verify(!hsl.enabled)
            s.showParamsPan()
            tryCompare(s, "nState", "param")
            verify(hsl.enabled)
            waitIdle()
        }

        function pickTile(chooser, file) {
            reveal(chooser)
            var grid = child(chooser, "tileGrid")
            var k = grid.model.indexOf(file)
            verify(k >= 0, file)
            grid.positionViewAtIndex(k, GridView.Contain)
            var tile = grid.itemAtIndex(k)
            verify(tile !== null, file)
            waitForRendering(grid)
            procedSpy.clear()
            mouseClick(tile)
            compare(s.procModule.params[chooser.name], file)
            tryVerify(function() { return procedSpy.count >= 1 }, 60000, "preview after choosing " + file)
            waitIdle()
        }

        // A user picks a brush and a canvas; the view shows the painting.
        function test_7_pickBrushAndCanvas() {
            pickTile(child(s, "cb"), "palette_knife.json")
            pickTile(child(s, "bgcb"), "paper_rough.png")
            verify(s.presetParamsModified)
            var path = (testSupport.env("KV_SHOT_DIR") || testSupport.dataHome()) + "/expressive-window.png"
            verify(testSupport.grabItem(root.win.contentItem, path))
            console.log("window picture:", path)
        }

        // Done hands over the full-size painting.
        function test_9_apply() {
            var full = root.proc.inputImage.size
            verify(full.width > 0)
            applySpy.target = root.proc.loadedModule
            applySpy.clear()
            s.apply()
            tryCompare(applySpy, "count", 1, 180000)
            var out = applySpy.signalArguments[0][0]
            compare(tu.size(out).width, full.width)
            compare(tu.size(out).height, full.height)
            verify(tu.uid(out) !== tu.uid(root.proc.workingImage.output))
            tryCompare(root.win, "isBusy", false)
        }
    }
}
