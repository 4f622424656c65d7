import QtQuick 2.3
import QtTest 1.1
import TUtils 1.0
import Simple 1.0
import MaskBlend 1.0
import TImageSrc 1.0
import "qrc:/"

// The masking module base in the program's real window on the real engine and the sample image:
// a screen over the simple effect, painted by real mouse events on the mask overlay; results read
// from the module, the mask blend and the working image.
Item {
    id: root
    width: 400
    height: 300

    property var win: null
    property var proc: null
    property var mainView: null

    // A blended picture keeps its colour at half resolution again: a few levels at colour edges.
    readonly property int chromaTolerance: 10
    readonly property string maskScreen: Qt.resolvedUrl("screens/TestMaskBaseScreen.qml")
    readonly property string ownOverlayScreen: Qt.resolvedUrl("screens/TestMaskBaseOverlayScreen.qml")

    TUtils { id: tu }
    TImageSrc { id: reader }

    // The reference of an apply: the effect and the mask blend run by the test on the full image.
    Simple { id: refSimple }
    MaskBlend { id: refMask }

    SignalSpy { id: loadedSpy; signalName: "loaded" }
    SignalSpy { id: shutSpy; signalName: "shutdowned" }
    SignalSpy { id: moduleSpy; signalName: "proced" }
    SignalSpy { id: moduleCmdSpy; signalName: "procedCmd" }
    SignalSpy { id: maskSpy; signalName: "procedCmd" }
    SignalSpy { id: readySpy; signalName: "readyChanged" }
    SignalSpy { id: refSpy; target: refSimple; signalName: "procedCmd" }
    SignalSpy { id: refMaskSpy; target: refMask; signalName: "procedCmd" }

    TestCase {
        id: tc
        name: "MaskBase"
        when: windowShown

        function child(item, name) {
            var c = findChild(item, name)
            verify(c !== null, name)
            return c
        }
        function screen() { return root.proc.loadedModule.item }
        function mask() { return screen().mask }
        function m() { return screen().procModule }
        function overlay() { return root.mainView.procViewOverlay.item }
        function dec() { return root.proc.procPreviewRoi._previewDec }
        function uid(im) { return tu.uid(im) }

        // The main image view: the item with the overlay switch.
        function findView(item) {
            for (var i = 0; i < item.children.length; ++i) {
                var c = item.children[i]
                if (c.singleFlick !== undefined && typeof c.setProcViewOverlaySource === "function")
                    return c
                var r = findView(c)
                if (r)
                    return r
            }
            return null
        }

        // The window as a picture, for a look at the panel and the tinted mask.
        function shot(name) {
            var dir = testSupport.env("KV_SCREENSHOT_DIR")
            if (dir === "")
                return
            var done = false
            verify(root.win.contentItem.grabToImage(function(r) { r.saveToFile(dir + "/" + name); done = true }))
            tryVerify(function() { return done }, 60000)
        }

        function initTestCase() {
            var c = Qt.createComponent("qrc:/main.qml")
            compare(c.status, Component.Ready, c.errorString())
            // Multi-module mode: no screen opens by itself for a new image.
            root.win = c.createObject(null, { bMeldraApp: true })
            verify(root.win !== null)
            root.proc = child(root.win.contentItem, "tImageProc")
            root.mainView = findView(root.win.contentItem)
            verify(root.mainView !== null, "main image view")
            var mp = child(root.win.contentItem, "tMixpanel")
            mp._apiEndpoint = "http://127.0.0.1:" + testSupport.startHttpServer("1")
            mp.mixpanelToken = "0123456789abcdef0123456789abcdef"
            mp.userId = "00:11:22:33:44:55"
            loadedSpy.target = root.proc
            shutSpy.target = root.proc
            tryVerify(function() { return root.proc.inputImage.size.width > 0 }, 60000, "sample image")
            var close = child(root.win.contentItem, "startupClose")
            var cover = close
            while (cover.parent !== root.win.contentItem)
                cover = cover.parent
            if (cover.visible) {
                waitForRendering(close)
                mouseClick(close)
            }
            tryCompare(cover, "visible", false)
            root.win.requestActivate()
            tryCompare(root.win, "active", true, 60000)
            // The sample photo five times larger, so the preview is decimated and an apply's
            // full-size result is told from a preview.
            root.win.isRetina = false
            var path = testSupport.dataHome() + "/maskbase_input.jpg"
            verify(testSupport.writeScaledImage(testSupport.sourcePath("resources/images/example.jpg"), path, 5))
            reader.outputTo = root.proc.inputImage
            verify(reader.openImage(path))
            tryVerify(function() { return root.proc.workingImage.size.width > 3000 }, 60000, "large photo")
            tryVerify(function() { return !root.win.isBusy }, 60000)
            tryVerify(function() { return dec() >= 2 }, 60000, "the preview is decimated")
            tryVerify(function() { return tu.size(root.proc.procPreviewRoi.output).width === root.proc.procPreviewRoi._previewW }, 60000)
        }

        function cleanupTestCase() {
            if (root.win)
                root.win.destroy()
        }

        function init() {
            testSupport.takeWarnings()
            if (!root.proc._bLoaded)
                load()
            // The whole photo in view.
            root.mainView.setZoom("fit")
            compare(root.mainView.zoom, root.mainView.fitScale)
            // Each case starts with the brush off.
            if (screen().maskPanVisible)
                screen().enableMaskBrush(false)
            moduleSpy.target = m()
            moduleCmdSpy.target = m()
            maskSpy.target = mask()
            moduleSpy.clear()
            moduleCmdSpy.clear()
            maskSpy.clear()
        }

        function cleanup() {
            var w = testSupport.takeWarnings().filter(function(l) {
                return !/^("?OpenGL GL_|Created GL Context|QQuickOpenGLShaderEffect|qt\.qpa\.xcb|qml: mouseXY|qml: Entered)/.test(l)
            })
            compare(w, [], "unexpected warnings")
        }

        function load(url) {
            loadedSpy.clear()
            root.proc.loadModule("simple", url === undefined ? root.maskScreen : url)
            tryCompare(loadedSpy, "count", 1, 60000)
            compare(root.win.isBusy, false)
            readySpy.target = screen()
            readySpy.clear()
        }

        function unload() {
            if (!root.proc._bLoaded)
                return
            shutSpy.clear()
            screen().cancel()
            tryCompare(shutSpy, "count", 1, 60000)
        }

        // Waits until the spy has seen the completion of request id.
        function waitId(spy, id) {
            tryVerify(function() {
                for (var i = spy.count - 1; i >= 0; --i)
                    if (spy.signalArguments[i][0] === id)
                        return true
                return false
            }, 120000, "request " + id + " done")
        }
        // Waits until the mask blend has finished every run asked so far (the engine keeps order).
        function settle() {
            waitId(maskSpy, mask().proc())
        }

        // A slider change by mouse: the module's tagged preview, then its mask blend.
        function setBrightness(x) {
            var s = screen()
            s.showParamsPan()
            var sl = child(child(s, "paramList"), "sldr")
            verify(sl.visible)
            waitForRendering(sl)
            var n = moduleSpy.count
            var before = m().params.brightness
            mouseClick(sl, sl.width * x, sl.height / 2)
            verify(m().params.brightness > 0.3, "brightness set by the click")
            if (m().params.brightness !== before)
                tryVerify(function() { return moduleSpy.count > n }, 60000, "module preview")
            verify(tu.size(m().output).width > 0, "a module result")
            settle()
        }

        function brushOn() {
            var s = screen()
            if (!s.maskPanVisible) {
                var b = child(s, "mskBtn")
                waitForRendering(b)
                mouseClick(b)
            }
            compare(s.maskPanVisible, true)
            verify(overlay() !== null)
            waitForRendering(overlay())
        }

        // The overlay point that a mouse event at p delivers (window pixels are whole).
        function delivered(a, p) {
            var w = a.mapToItem(null, p.x, p.y)
            return a.mapFromItem(null, Math.round(w.x), Math.round(w.y))
        }
        // Dab radius in preview pixels at the panel's default brush size.
        function dabRadius() {
            var s = tu.size(root.proc.workingImage.output)
            return 0.2 * 0.25 * Math.min(Math.ceil(s.width / 2), Math.ceil(s.height / 2)) / 2 * 2 / dec()
        }
        function mean(im, p, r0, r1) {
            var v = testSupport.ringMean(im, p.x, p.y, r0, r1)
            verify(v[3] > 0, "pixels in the ring")
            return v
        }
        function near(a, b, tol) {
            return Math.abs(a[0] - b[0]) <= tol && Math.abs(a[1] - b[1]) <= tol && Math.abs(a[2] - b[2]) <= tol
        }
        // Where the mask holds the module back (input) or lets it show (module), around p.
        function shows(p, share) {
            var r = dabRadius() * (share === undefined ? 0.5 : share)
            var out = mean(mask().output, p, 0, r)
            var inp = mean(m().input, p, 0, r)
            var mod = mean(m().output, p, 0, r)
            verify(!near(inp, mod, 8), "the module changes the picture at " + p)
            if (near(out, inp, 2))
                return "input"
            if (near(out, mod, 2))
                return "module"
            return "mixed " + out + " input " + inp + " module " + mod
        }

        // Loaded: no run started, the module holds the pipeline's images, no mask tools yet.
        function test_1_loaded() {
            var s = screen()
            compare(s.objectName, "maskBaseScreen")
            compare(s.idName, "simple")
            compare(s.state, s.showPresetsAfterLoad ? "preset" : "param")
            compare(s.ready, false)
            compare(s.hasMask, true)
            compare(s.maskPanVisible, false)
            compare(s.controlVisible, true)
            compare(uid(m().input), uid(root.proc.procPreviewRoi.output))
            compare(uid(m().fullInput), uid(root.proc.workingImage.output))
            compare(uid(mask().input), uid(m().input))
            compare(uid(mask().fullInput), uid(m().fullInput))
            compare(typeof s.doMaskBrush, "undefined")
            compare(root.mainView.singleFlick, true)
            // The engine runs requests in order: once a later one is done, none came from setup().
            waitId(refSpy, refSimple.proc())
            compare(moduleCmdSpy.count + moduleSpy.count + maskSpy.count, 0, "setup starts no run")
            compare(s.ready, false)
        }

        // A control's tagged preview runs the mask blend; ready turns true once.
        function test_2_slider_preview_and_ready() {
            var s = screen()
            setBrightness(0.8)
            compare(s.ready, true)
            compare(readySpy.count, 1)
            compare(uid(root.mainView.procImg), uid(mask().output), "the masked result is drawn")
            compare(testSupport.maxDiffOutside(mask().output, m().output, 0, 0, 0, 0), 0, "unedited mask shows the module")
            setBrightness(0.6)
            compare(readySpy.count, 1)
        }

        // The brush by the tool bar's mask button: panel over the image, controls hidden, presses paint.
        function test_3_brush_switch() {
            var s = screen()
            brushOn()
            compare(child(s, "maskPan").visible, true)
            compare(child(s, "paramList").visible, false)
            compare(s.controlVisible, false)
            compare(root.mainView.singleFlick, false)
            compare(overlay().objectName, "maskOverlay")
            compare(overlay().mask, mask())
            compare(mask().maskMode, 0)
            // Another layout loads the overlay again; it gets the mask blend again.
            root.mainView.setView("split.view.vertical")
            tryVerify(function() { return overlay() !== null && overlay().mask === mask() }, 60000, "mask handed again")
            root.mainView.setView("single.view.overlap")
            tryVerify(function() { return overlay() !== null && overlay().mask === mask() }, 60000, "mask handed again")
            root.mainView.setZoom("fit")
            mouseClick(child(s, "mskBtn"))
            compare(s.maskPanVisible, false)
            compare(s.controlVisible, true)
            compare(root.mainView.singleFlick, true)
            compare(overlay(), null)
        }

        // A click and a drag paint: the masked result is the module's result except where painted,
        // and the input there.
        function test_4_paint_data() {
            return [
                { tag: "click", path: [[0.5, 0.5]] },
                { tag: "drag", path: [[0.3, 0.4], [0.45, 0.45], [0.6, 0.5]] },
            ]
        }

        function test_4_paint(data) {
            var s = screen()
            setBrightness(0.8)
            brushOn()
            mask().resetMask()
            var a = child(overlay(), "ma")
            var pts = []
            for (var i = 0; i < data.path.length; ++i)
                pts.push(delivered(a, Qt.point(a.width * data.path[i][0], a.height * data.path[i][1])))
            mousePress(a, pts[0].x, pts[0].y)
            for (i = 1; i < pts.length; ++i)
                mouseMove(a, pts[i].x, pts[i].y, -1, Qt.LeftButton)
            mouseRelease(a, pts[pts.length - 1].x, pts[pts.length - 1].y)
            compare(mask().bShowStroke, false)
            settle()
            compare(mask().bCanUndo(), true)
            compare(uid(root.mainView.procImg), uid(mask().output))
            // A drag dabs every quarter diameter, so its last dab may stop short of the end point.
            for (i = 0; i < pts.length; ++i)
                compare(shows(pts[i], 0.2), "input", "painted at " + pts[i])
            var r = dabRadius() + 3
            var x0 = Math.min(pts[0].x, pts[pts.length - 1].x) - r
            var y0 = Math.min(pts[0].y, pts[pts.length - 1].y) - r
            var x1 = Math.max(pts[0].x, pts[pts.length - 1].x) + r
            var y1 = Math.max(pts[0].y, pts[pts.length - 1].y) + r
            verify(testSupport.maxDiffOutside(mask().output, m().output, Math.floor(x0), Math.floor(y0),
                                              Math.ceil(x1 - x0), Math.ceil(y1 - y0)) <= root.chromaTolerance, "unpainted shows the module")
            verify(testSupport.maxDiffOutside(mask().output, m().output, 0, 0, 0, 0) > 100, "painted differs")
            mask().resetMask()
        }

        // Invert, undo, redo and reset by the panel's buttons, each reprocessing at once.
        function test_5_mask_buttons() {
            var s = screen()
            setBrightness(0.8)
            brushOn()
            mask().resetMask()
            var a = child(overlay(), "ma")
            var p = delivered(a, Qt.point(a.width * 0.5, a.height * 0.5))
            var far = delivered(a, Qt.point(a.width * 0.1, a.height * 0.1))
            mouseClick(a, p.x, p.y)
            settle()
            var steps = [
                ["btn_invert", "module", "input"],
                ["btn_undo", "input", "module"],
                ["btn_redo", "module", "input"],
                ["btn_undo", "input", "module"],
                ["btn_undo", "module", "module"],
                ["btn_redo", "input", "module"],
                ["btn_reset", "module", "module"],
            ]
            for (var i = 0; i < steps.length; ++i) {
                var b = child(s, steps[i][0])
                var n = maskSpy.count
                mouseClick(b)
                tryVerify(function() { return maskSpy.count > n }, 60000, steps[i][0] + " reprocesses")
                settle()
                compare(shows(p), steps[i][1], i + " " + steps[i][0] + " at the dab")
                compare(shows(far), steps[i][2], i + " " + steps[i][0] + " away")
            }
            compare(testSupport.maxDiffOutside(mask().output, m().output, 0, 0, 0, 0), 0, "reset shows the module")
        }

        // Colour range: a drag sets dots; the slider values reprocess only while dots exist,
        // a press and a release of a slider each reprocess.
        function test_6_colour_range() {
            var s = screen()
            setBrightness(0.8)
            brushOn()
            mask().resetMask()
            mouseClick(child(s, "btn_colorRange"))
            compare(mask().maskMode, 1)
            var size = child(s, "sldr_colorRangeSize")
            verify(size.visible)

            // No dots: a value change stores without a run.
            compare(mask().bActiveCRDot, false)
            var n = maskSpy.count
            size.value = 0.5
            compare(mask().crSize, 0.5)
            settle()
            compare(maskSpy.count, n + 1, "only the settling run")

            // The tool stays when its drop-down closes, which uncovers the image below it.
            mouseClick(child(s, "colorRangeClose"))
            verify(!size.visible)
            compare(mask().maskMode, 1)
            var a = child(overlay(), "ma")
            // Dots on the grey sky: the sky is held back, the bricks show the module.
            var p0 = delivered(a, Qt.point(a.width * 0.5, a.height * 0.12))
            var p1 = delivered(a, Qt.point(a.width * 0.52, a.height * 0.12))
            var brick = delivered(a, Qt.point(a.width * 0.05, a.height * 0.5))
            mousePress(a, p0.x, p0.y)
            mouseMove(a, p1.x, p1.y, -1, Qt.LeftButton)
            mouseRelease(a, p1.x, p1.y)
            settle()
            compare(mask().bActiveCRDot, true)
            compare(shows(p0), "input", "the dot's colour is held back")
            compare(shows(brick), "module", "other colours show the module")

            mouseClick(child(s, "btn_colorRange"))
            verify(size.visible)
            // With dots every value change runs once.
            n = maskSpy.count
            size.value = 0.6
            settle()
            compare(maskSpy.count, n + 2, "the value's run and the settling run")

            // Press and release by mouse: one run each, the red tint only while held.
            var aw = child(s, "sldr_colorRangeAwareness")
            waitForRendering(aw)
            var hx = aw.width * aw.value
            n = maskSpy.count
            mousePress(aw, hx, aw.height / 2)
            compare(mask().bShowStroke, true)
            settle()
            shot("maskbase_colour_range_held.png")
            mouseRelease(aw, hx, aw.height / 2)
            compare(mask().bShowStroke, false)
            settle()
            verify(maskSpy.count >= n + 3, "press and release reprocess")
            mask().resetMask()
            compare(mask().bActiveCRDot, false)
            mouseClick(child(s, "btn_brush"))
            compare(mask().maskMode, 0)
        }

        // A preset preview goes through proc(text): the module's parameters are the preset, and
        // the masked preview is drawn last.
        function test_7_preview_preset_data() {
            return [ { tag: "param" }, { tag: "preset" } ]
        }

        function test_7_preview_preset(data) {
            var s = screen()
            setBrightness(0.8)
            brushOn()
            mask().resetMask()
            var a = child(overlay(), "ma")
            var p = delivered(a, Qt.point(a.width * 0.5, a.height * 0.5))
            mouseClick(a, p.x, p.y)
            settle()
            verify(m().setValue("brightness", 0.4))
            var preset = m().preset
            m().setDefault()
            s.state = data.tag
            s.previewPreset(preset)
            compare(s.currPreset, preset)
            compare(m().params.brightness, 0.4)
            var pid = s._presetPreviewUid
            verify(pid > 0)
            waitId(moduleCmdSpy, pid)
            compare(s._presetPreviewUid, -1)
            tryCompare(s, "_maskPreviewUid", -1, 60000)
            compare(uid(root.mainView.procImg), uid(mask().output), "masked preview drawn last")
            compare(shows(p), "input")
            s.state = "param"
            mask().resetMask()
        }

        // enableMaskBrush(false) with no overlay loaded empties the slot and shows the controls.
        function test_8_disable_without_overlay() {
            var s = screen()
            s.enableMaskBrush(false)
            compare(overlay(), null)
            s.controlVisible = false
            s.enableMaskBrush(false)
            compare(overlay(), null)
            compare(s.controlVisible, true)
            compare(s.maskPanVisible, false)
            compare(root.mainView.singleFlick, true)
        }

        // Cancel closes the screen and leaves the working image; the views pan again.
        function test_8_cancel() {
            var s = screen()
            setBrightness(0.8)
            brushOn()
            var before = root.proc.workingImage.output
            shutSpy.clear()
            s.acts.cancel.trigger()
            tryCompare(shutSpy, "count", 1, 60000)
            compare(root.proc._bLoaded, false)
            compare(root.proc.loadedModule.item, null)
            compare(uid(root.proc.workingImage.output), uid(before))
            compare(root.proc.workingImage.canBackward, false)
            compare(root.mainView.singleFlick, true)
            compare(root.win.isBusy, false)
        }

        // A full-size run that fails leaves the working image as it was and the screen open on
        // the preview, the brush still painting.
        function test_8_failed_apply() {
            var s = screen()
            setBrightness(0.8)
            brushOn()
            var before = root.proc.workingImage.output
            m().enable = false
            s.apply()
            compare(root.win.isBusy, true)
            tryCompare(s, "_applyUid", -1, 60000)
            m().enable = true
            compare(root.win.isBusy, false)
            compare(s.state, "param")
            compare(root.proc._bLoaded, true)
            compare(root.proc.workingImage.canBackward, false)
            compare(uid(root.proc.workingImage.output), uid(before))
            compare(uid(m().input), uid(root.proc.procPreviewRoi.output))
            compare(overlay().mask, mask())
            compare(root.mainView.singleFlick, false)
        }

        // Apply commits the full-size masked image: the test's own effect and mask blend on the
        // full input give the same picture; the old image is one step back; the screen closes.
        function test_9_apply() {
            var s = screen()
            setBrightness(0.8)
            var brightness = m().params.brightness
            brushOn()
            mask().resetMask()
            var a = child(overlay(), "ma")
            var p = delivered(a, Qt.point(a.width * 0.4, a.height * 0.6))
            mouseClick(a, p.x, p.y)
            settle()
            // The overlay's mask point: preview pixels times the decimation, halved.
            var q = Qt.point(p.x * dec() * 0.5, p.y * dec() * 0.5)
            var full = root.proc.workingImage.output
            var fullSize = tu.size(full)
            compare(root.proc.workingImage.canBackward, false)
            shutSpy.clear()
            readySpy.clear()
            root.proc.applyChange()
            compare(root.win.isBusy, true)
            tryCompare(shutSpy, "count", 1, 120000)
            compare(readySpy.count, 0)
            compare(root.proc._bLoaded, false)
            compare(root.win.isBusy, false)
            compare(root.win.isImageModified, true)
            compare(root.mainView.singleFlick, true)
            var w = root.proc.workingImage
            compare(w.canBackward, true)
            compare(tu.size(w.output), fullSize, "full size, not the preview")

            refSimple.fullInput = full
            refSimple.input = full
            verify(refSimple.setValue("brightness", brightness))
            waitId(refSpy, refSimple.proc())
            compare(tu.size(refSimple.output), fullSize)
            refMask.fullInput = full
            refMask.input = full
            refMask.input1 = refSimple.output
            refMask.drawStart(q)
            refMask.drawEnd()
            waitId(refMaskSpy, refMask.proc())
            compare(testSupport.maxDiffOutside(w.output, refMask.output, 0, 0, 0, 0), 0, "the masked full-size image")
            verify(testSupport.maxDiffOutside(w.output, refSimple.output, 0, 0, 0, 0) > 100, "the mask held back")

            root.proc.stepBack()
            compare(w.canBackward, false)
            compare(testSupport.maxDiffOutside(w.output, full, 0, 0, 0, 0), 0)
            root.win.isImageModified = false
        }

        // A screen's own overlay: set up with the screen, cleared by the brush, gone with the screen.
        function test_z_own_overlay() {
            unload()
            load(root.ownOverlayScreen)
            var s = screen()
            var o = overlay()
            verify(o !== null, "the screen's overlay")
            compare(o.objectName, "testOwnOverlay")
            verify(o.tmodule === s, "the overlay has the screen")
            compare(o.assigned, 1)
            brushOn()
            verify(overlay().mask === mask(), "the mask overlay in its place")
            s.enableMaskBrush(false)
            compare(overlay(), null)
            compare(s.controlVisible, true)
            shutSpy.clear()
            s.acts.cancel.trigger()
            tryCompare(shutSpy, "count", 1, 60000)
            compare(overlay(), null)
        }
    }
}
