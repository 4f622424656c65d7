import QtQuick 2.3
import QtTest 1.1
import TImageSrc 1.0
import "qrc:/"

// The spot-heal screen in the program's real window and engine, opened from the module list,
// driven by mouse events on its overlay; results read from the effect and its pixels.
Item {
    id: root
    width: 400
    height: 300

    property var win: null
    property var proc: null
    property var view: null

    // A 3000 x 2000 photo stand-in: a gradient with stripes, a dark dust spot and a bright object.
    readonly property int imW: 3000
    readonly property int imH: 2000
    readonly property point dust: Qt.point(1200, 800)
    readonly property point object: Qt.point(2000, 1300)

    Rectangle {
        id: painter
        z: -10
        width: root.imW
        height: root.imH
        gradient: Gradient {
            GradientStop { position: 0; color: "#5d7fa4" }
            GradientStop { position: 1; color: "#c7b07a" }
        }
        Repeater {
            model: 100
            Rectangle { x: index * 30; width: 6; height: root.imH; color: "#18000000" }
        }
        Rectangle {
            x: root.dust.x - 14; y: root.dust.y - 14; width: 28; height: 28; radius: 14
            color: "#1c1c1c"
        }
        Rectangle {
            x: root.object.x - 20; y: root.object.y - 20; width: 40; height: 40; radius: 20
            color: "#f4f4f4"
        }
    }

    TImageSrc { id: reader }
    SignalSpy { id: loadedSpy; signalName: "loaded" }
    SignalSpy { id: shutSpy; signalName: "shutdowned" }

    TestCase {
        id: tc
        name: "SpotHeal"
        when: windowShown

        property int shots: 0

        function child(parent, name) {
            var c = findChild(parent, name)
            verify(c !== null, name)
            return c
        }
        // The window's image view host: the item with the overlay switch.
        function mainView(item) {
            for (var i = 0; i < item.children.length; ++i) {
                var c = item.children[i]
                if (c.singleFlick !== undefined && typeof c.setProcViewOverlaySource === "function")
                    return c
                var r = mainView(c)
                if (r)
                    return r
            }
            return null
        }
        function screen() { return root.proc.loadedModule.item }
        function m() { return screen().procModule }
        function overlay() { return root.view.procViewOverlay.item }
        function area() { return child(overlay(), "spotHealMouseArea") }
        function dec() { return root.proc.procPreviewRoi._previewDec }
        function idle() {
            tryVerify(function() { return !m().bComputing() && !root.win.isBusy }, 60000, "idle")
        }
        function shot(name) {
            var dir = testSupport.env("KV_SCREENSHOTS")
            if (dir === "")
                dir = testSupport.dataHome()
            var done = false
            verify(root.win.contentItem.grabToImage(function(r) {
                r.saveToFile(dir + "/spotheal_" + name + ".png")
                done = true
            }))
            tryVerify(function() { return done }, 60000)
        }

        // The overlay point that a mouse event at preview point p delivers (window pixels are whole).
        function delivered(a, p) {
            var w = a.mapToItem(null, p.x, p.y)
            return a.mapFromItem(null, Math.round(w.x), Math.round(w.y))
        }
        // A press held until accepted (a few window pixels left of the first point), then moved
        // through the preview points, so the stroke runs from the first point to the last.
        function stroke(points, keepPressed) {
            idle()
            var a = area()
            var off = 3 / (a.mapToItem(null, 1, 0).x - a.mapToItem(null, 0, 0).x)
            mousePress(a, points[0].x - off, points[0].y, Qt.LeftButton)
            tryCompare(a, "bAcceptMouseEvent", true, 60000)
            for (var i = 0; i < points.length; ++i) {
                tryVerify(function() { return !m().bComputing() }, 60000)
                mouseMove(a, points[i].x, points[i].y, -1, Qt.LeftButton)
            }
            if (keepPressed)
                return
            var last = points[points.length - 1]
            mouseRelease(a, last.x, last.y, Qt.LeftButton)
            idle()
        }
        function line(x0, y0, x1, y1, n) {
            var pts = []
            for (var i = 0; i <= n; ++i)
                pts.push(Qt.point(x0 + (x1 - x0) * i / n, y0 + (y1 - y0) * i / n))
            return pts
        }
        function dist(a, b) {
            return Math.sqrt(Math.pow(a[0] - b[0], 2) + Math.pow(a[1] - b[1], 2) + Math.pow(a[2] - b[2], 2))
        }

        function initTestCase() {
            var c = Qt.createComponent("qrc:/main.qml")
            compare(c.status, Component.Ready, c.errorString())
            root.win = c.createObject(null, { bMeldraApp: true })
            verify(root.win !== null)
            root.proc = child(root.win.contentItem, "tImageProc")
            root.view = mainView(root.win.contentItem)
            verify(root.view !== null, "tImageMainView")
            loadedSpy.target = root.proc
            shutSpy.target = root.proc
            reader.outputTo = root.proc.inputImage
            tryVerify(function() { return root.proc.inputImage.size.width > 0 }, 60000, "sample image")
            // The welcome card closes as a user closes it.
            var close = child(root.win.contentItem, "startupClose")
            tryVerify(function() { return close.visible }, 60000)
            mouseClick(close)
            // A preview box of the screen's size, so the 3000 x 2000 photo is decimated.
            root.win.isRetina = false
            var path = testSupport.dataHome() + "/spotheal_input.png"
            var done = false
            verify(painter.grabToImage(function(r) { r.saveToFile(path); done = true }, Qt.size(root.imW, root.imH)))
            tryVerify(function() { return done }, 60000)
            verify(reader.openImage(path))
            tryCompare(root.proc.workingImage.size, "width", root.imW, 60000)
            tryVerify(function() { return !root.win.isBusy }, 60000)
            // The view shows the new preview, fitted.
            var pv = findChild(root.view, "_procView")
            tryVerify(function() { return pv.width === root.proc.procPreviewRoi._previewW }, 60000)
            root.view.setZoom("fit")
            compare(root.view.zoom, root.view.fitScale)
            tryVerify(function() { return dec() >= 2 }, 60000, "the preview is decimated: " + dec() + " " + root.win.screenWidth + "x" + root.win.screenHeight)
        }

        function cleanupTestCase() {
            if (root.win)
                root.win.destroy()
        }

        function init() { testSupport.takeWarnings() }

        function cleanup() {
            var w = testSupport.takeWarnings().filter(function(l) {
                return !/^("?OpenGL GL_|Created GL Context|QQuickOpenGLShaderEffect|qt\.qpa\.xcb)/.test(l)
            })
            compare(w, [], "unexpected warnings")
        }

        function test_1_opens_from_module_tile() {
            var list = child(root.win.contentItem, "effScroll")
            var ids = list.model.map(function(e) { return e[0] })
            var i = ids.indexOf("spotheal")
            verify(i >= 0)
            list.positionViewAtIndex(i, ListView.Beginning)
            var tile = list.itemAtIndex(i)
            verify(tile)
            compare(tile.name + " " + tile.name2, "Spot Healing")
            loadedSpy.clear()
            mouseClick(tile, tile.width / 2, tile.height / 2)
            tryCompare(loadedSpy, "count", 1, 60000)
            var s = screen()
            compare(s.objectName, "spotHealScreen")
            compare(s.idName, "spotheal")
            idle()
            // The overlay is over the processed view, handed the screen, its canvas handed to the effect.
            verify(overlay())
            compare(overlay().objectName, "spotHealOverlay")
            compare(overlay().tmodule, s)
            compare(m().paintedItem_p, child(overlay(), "brushDraw"))
            compare(root.view.singleFlick, false)
            compare(child(s, "sldr").maximumValue, Math.min(root.win.width, root.win.height) / 6)
            compare(child(s, "thealing").font.pointSize, 14)
            // The base's setup chose its panel state; strokes heal there too.
            compare(s.state, "preset")
            // The brush is the slider's diameter on the screen, in preview pixels.
            fuzzyCompare(m().paintedBrushSize(), 20 / root.view.zoom, 1e-6)
            shot("opened")
        }

        function test_2_short_press_calls_nothing() {
            idle()
            var a = area()
            var log = testSupport.takeLog()
            var p = Qt.point(root.dust.x / dec() + 100, root.dust.y / dec())
            mousePress(a, p.x, p.y, Qt.LeftButton)
            mouseMove(a, p.x + 10, p.y, -1, Qt.LeftButton)
            mouseMove(a, p.x + 20, p.y, -1, Qt.LeftButton)
            mouseRelease(a, p.x + 20, p.y, Qt.LeftButton)
            compare(a.bStart, false)
            compare(m().bCanUndo(), false)
            compare(m().bComputing(), false)
            compare(screen().sploupe.visible, false)
            log = testSupport.takeLog()
            verify(log.some(function(l) { return l.indexOf("healing, onReleased") >= 0 }))
            verify(!log.some(function(l) { return l.indexOf("timer is triggered") >= 0 }))
            // The layout kept the press: no unedited view, no pan.
            compare(root.view.orignalChecked, true)
        }

        function test_3_stroke_heals_dust() {
            var s = screen()
            var d = dec()
            var c = Qt.point(root.dust.x / d, root.dust.y / d)
            var before = testSupport.ringMean(m().input, c.x, c.y, 0, 5)
            verify(before[0] < 60, "dust is dark: " + before)
            var pts = line(c.x - 20, c.y, c.x + 20, c.y, 4)
            stroke(pts, true)
            // While the stroke runs the loupe and its overlay frame show.
            compare(s.sploupe.visible, true)
            compare(s.spOverlayQImage.shown, true)
            compare(child(overlay(), "brushDraw").visible, true)
            shot("stroke")
            mouseRelease(area(), pts[4].x, pts[4].y, Qt.LeftButton)
            idle()
            compare(s.sploupe.visible, false)
            compare(m().bCanUndo(), true)
            var out = m().output
            compare(testSupport.imageSize(out), testSupport.imageSize(m().input))
            var inside = testSupport.ringMean(out, c.x, c.y, 0, 5)
            var ring = testSupport.ringMean(out, c.x, c.y, 40, 46)
            verify(dist(inside, ring) < 12, "healed " + inside + " ring " + ring)
            // Nothing outside the stroke's box changed.
            var r = m().paintedBrushSize() / 2 + 8
            compare(testSupport.maxDiffOutside(out, m().input, c.x - 20 - r, c.y - r, 40 + 2 * r, 2 * r), 0)
            // The view shows the healed preview.
            shot("healed")
        }

        // A cancelled press ends its stroke like a release; the next stroke is a stroke of its own.
        function test_3b_cancelled_press_ends_stroke() {
            var s = screen()
            var d = dec()
            var c = Qt.point(root.dust.x / d, root.dust.y / d)
            idle()
            m().undo()
            m().proc()
            idle()
            verify(!m().bCanUndo())
            stroke(line(c.x - 20, c.y, c.x + 20, c.y, 4), true)
            var a = area()
            // The overlay loses the press (as when the view takes the mouse away).
            overlay().visible = false
            overlay().visible = true
            compare(a.bStart, false)
            compare(s.sploupe.visible, false)
            idle()
            verify(m().bCanUndo())
            mouseRelease(a, c.x + 20, c.y, Qt.LeftButton)
            // A second stroke far away: the healed area between them is untouched.
            stroke(line(c.x - 20, c.y + 200, c.x + 20, c.y + 200, 4))
            var healed = m().output
            m().undo()
            m().proc()
            idle()
            compare(testSupport.maxDiffOutside(healed, m().output, c.x - 60, c.y + 140, 120, 120), 0)
        }

        function test_4_loupe_side_and_clamp() {
            var s = screen()
            var a = area()
            var W = a.width, H = a.height
            // Upper-left quarter of the visible pane: the loupe goes right.
            stroke([Qt.point(W * 0.2, H * 0.2), Qt.point(W * 0.21, H * 0.2)], true)
            compare(s.sploupe.visible, true)
            compare(s.sploupe.x, s.width - 300 - s.sploupe.width)
            // Upper-right quarter: left.
            tryVerify(function() { return !m().bComputing() }, 60000)
            mouseMove(a, W * 0.8, H * 0.2, -1, Qt.LeftButton)
            compare(s.sploupe.x, 0)
            // Inside: the cross-hair is on the loupe centre.
            compare(s.vertLine.x, s.sploupe.centerX)
            // Near the right and bottom edges the image stops and the cross-hair leaves the centre.
            tryVerify(function() { return !m().bComputing() }, 60000)
            mouseMove(a, W - 3, H - 3, -1, Qt.LeftButton)
            compare(s.lpImage.x, a.lpImageMinimumX)
            compare(s.lpImage.y, a.lpImageMinimumY)
            verify(s.vertLine.x > s.sploupe.centerX)
            shot("loupe_clamped")
            // Lower half: the loupe stays where it is.
            compare(s.sploupe.x, 0)
            tryVerify(function() { return !m().bComputing() }, 60000)
            mouseMove(a, 5, H - 5, -1, Qt.LeftButton)
            compare(s.sploupe.x, 0)
            compare(s.lpImage.x, 0)
            verify(s.vertLine.x < s.sploupe.centerX)
            mouseRelease(a, 5, H - 5, Qt.LeftButton)
            idle()
            m().undo()
            m().proc()
            idle()
        }

        // The mode button's two labels, one above the other.
        function labelsApart(s) {
            var mode = child(s, "btnmode"), h = child(s, "thealing"), c = child(s, "tclone")
            var top = h.mapToItem(mode, 0, 0), bottom = c.mapToItem(mode, 0, 0)
            verify(top.y + h.height <= bottom.y, "Healing ends at " + (top.y + h.height) + ", Clone starts at " + bottom.y)
        }

        function test_5_clone_start_edit_and_commit() {
            idle()
            var s = screen()
            var d = dec()
            var mode = child(s, "btnmode")
            var plus = child(s, "btnoutline")
            // From the base's panel state the first click is healing, the second clone.
            compare(s.state, "preset")
            mouseClick(mode)
            compare(s.state, "")
            compare(child(s, "thealing").font.pointSize, 14)
            labelsApart(s)
            mouseClick(mode)
            compare(s.state, "CLONESTART")
            compare(child(s, "tclone").font.pointSize, 14)
            compare(child(s, "thealing").font.pointSize, 8)
            labelsApart(s)
            compare(child(s, "btn").source.toString().indexOf("plus-light-s.png") >= 0, true)
            // The new-clone button does nothing before a clone is marked.
            mouseClick(plus)
            compare(s.state, "CLONESTART")
            var steps = m().bCanUndo()
            var o = Qt.point(root.object.x / d, root.object.y / d)
            stroke(line(o.x - 4, o.y, o.x + 4, o.y, 2))
            tryCompare(s, "state", "CLONEEDIT", 60000)
            compare(m().bShowContour, true)
            idle()
            var dst = m().dstROI()
            var src = m().srcROI()
            verify(dst.width > 0 && src.width > 0)
            verify(dst.x <= o.x && dst.x + dst.width > o.x && dst.y <= o.y && dst.y + dst.height > o.y)
            // The object is gone from the preview: the source texture is copied over it.
            var inside = testSupport.ringMean(m().output, o.x, o.y, 0, 6)
            verify(inside[0] < 220, "object covered: " + inside)
            shot("clone_edit")
            // Drag the destination by (12, 6) preview pixels.
            var dc = Qt.point(dst.x + dst.width / 2, dst.y + dst.height / 2)
            var a = area()
            var dEnd = Qt.point(dc.x + 12, dc.y + 6)
            stroke([dc, Qt.point(dc.x + 6, dc.y + 3), dEnd])
            var moved = Qt.point(delivered(a, dEnd).x - delivered(a, dc).x, delivered(a, dEnd).y - delivered(a, dc).y)
            verify(moved.x > 5 && moved.y > 2)
            var dst2 = m().dstROI()
            fuzzyCompare(dst2.x, dst.x + moved.x, 0.01)
            fuzzyCompare(dst2.y, dst.y + moved.y, 0.01)
            // Drag the source (away from the destination).
            src = m().srcROI()
            var sc = Qt.point(src.x + src.width / 2, src.y + src.height / 2)
            if (dst2.x <= sc.x && sc.x < dst2.x + dst2.width && dst2.y <= sc.y && sc.y < dst2.y + dst2.height)
                sc = Qt.point(src.x < dst2.x ? src.x + 1 : src.x + src.width - 2, sc.y)
            var sEnd = Qt.point(sc.x - 10, sc.y)
            stroke([sc, Qt.point(sc.x - 5, sc.y), sEnd])
            var src2 = m().srcROI()
            fuzzyCompare(src2.x, src.x + delivered(a, sEnd).x - delivered(a, sc).x, 0.01)
            compare(m().dstROI().x, dst2.x)
            // The mode button commits it and returns to healing.
            mouseClick(mode)
            compare(s.state, "")
            compare(m().bShowContour, false)
            idle()
            verify(m().bCanUndo())
            // A second clone, committed by the new-clone button, stays in clone mode.
            mouseClick(mode)
            compare(s.state, "CLONESTART")
            stroke(line(o.x - 40, o.y - 40, o.x - 36, o.y - 40, 2))
            tryCompare(s, "state", "CLONEEDIT", 60000)
            idle()
            mouseClick(plus)
            compare(s.state, "CLONESTART")
            compare(m().bShowContour, false)
            idle()
            verify(!m().bCanRedo())
            mouseClick(mode)
            compare(s.state, "")
        }

        function test_6_guarded_history_buttons() {
            var s = screen()
            idle()
            var undoBtn = child(s, "undoBtn"), redoBtn = child(s, "redoBtn"), resetBtn = child(s, "resetBtn")
            // Right of the view tool bar's "Original", never over it.
            var orig = child(s, "zoonBtn")
            verify(orig.visible)
            var origEnd = orig.mapToItem(null, orig.width, 0).x
            ;[resetBtn, undoBtn, redoBtn].forEach(function(b) {
                verify(b.mapToItem(null, 0, 0).x >= origEnd, b.objectName + " at " + b.mapToItem(null, 0, 0).x + ", Original ends at " + origEnd)
            })
            testSupport.takeLog()
            // Nothing to redo: the click does nothing.
            verify(!m().bCanRedo())
            mouseClick(redoBtn)
            verify(!testSupport.takeLog().some(function(l) { return l.indexOf("Button redo is clicked") >= 0 }))
            var healed = m().output
            mouseClick(undoBtn)
            idle()
            verify(m().bCanRedo())
            mouseClick(redoBtn)
            idle()
            compare(testSupport.maxDiffOutside(m().output, healed, 0, 0, 0, 0), 0)
            mouseClick(resetBtn)
            idle()
            compare(testSupport.maxDiffOutside(m().output, m().input, 0, 0, 0, 0), 0)
            verify(!m().bCanReset())
            testSupport.takeLog()
            mouseClick(resetBtn)
            verify(!testSupport.takeLog().some(function(l) { return l.indexOf("Button reset is clicked") >= 0 }))
            // The reset is one step back.
            mouseClick(undoBtn)
            idle()
            compare(testSupport.maxDiffOutside(m().output, healed, 0, 0, 0, 0), 0)
            mouseClick(resetBtn)
            idle()
        }

        // Renders that fail are told once on the control strip, until one succeeds.
        function test_6b_failed_render_is_told_once_on_the_control_strip() {
            var s = screen()
            idle()
            var status = child(s, "renderStatus")
            var undoBtn = child(s, "undoBtn"), redoBtn = child(s, "redoBtn")
            verify(!status.visible)
            verify(m().bCanUndo())
            m().injectFailures(2)
            mouseClick(undoBtn)
            idle()
            verify(status.visible)
            compare(status.text, "The edits could not be shown.")
            mouseClick(redoBtn)
            idle()
            verify(status.visible)
            compare(testSupport.takeWarnings().filter(function(l) { return l.indexOf("a render failed") >= 0 }).length, 1)
            shot("render_failed")
            mouseClick(undoBtn)
            idle()
            verify(!status.visible)
            mouseClick(redoBtn)
            idle()
        }

        function test_7_brush_slider_and_zoom() {
            var s = screen()
            var sl = child(s, "sldr")
            var circle = child(s, "maskSize")
            compare(circle.visible, false)
            mousePress(sl, 5, sl.height / 2)
            compare(circle.visible, true)
            compare(circle.width, Math.round(sl.value))
            fuzzyCompare(circle.x + circle.width / 2, s.width / 2, 1)
            shot("brush_circle")
            mouseRelease(sl, 5, sl.height / 2)
            compare(circle.visible, false)
            sl.value = 40
            fuzzyCompare(m().paintedBrushSize(), 40 / root.view.zoom, 1e-6)
            var z = root.view.zoom
            root.view.setZoom(z * 1.5)
            verify(root.view.zoom !== z)
            compare(sl.value, 40)
            fuzzyCompare(m().paintedBrushSize(), 40 / root.view.zoom, 1e-6)
            root.view.setZoom("fit")
            sl.value = 20
        }

        function test_8_strokes_after_layout_switch() {
            root.view.setView("split.view.vertical")
            tryVerify(function() { return overlay() && overlay().tmodule === screen() }, 60000)
            compare(m().paintedItem_p, child(overlay(), "brushDraw"))
            var d = dec()
            var c = Qt.point(root.dust.x / d, root.dust.y / d)
            stroke(line(c.x - 10, c.y, c.x + 10, c.y, 3))
            verify(m().bCanUndo())
            var inside = testSupport.ringMean(m().output, c.x, c.y, 0, 5)
            var ring = testSupport.ringMean(m().output, c.x, c.y, 40, 46)
            verify(dist(inside, ring) < 12, "healed " + inside + " ring " + ring)
            shot("split_view")
            m().reset()
            m().proc()
            idle()
            root.view.setView("single.view.overlap")
            tryVerify(function() { return overlay() && overlay().tmodule === screen() }, 60000)
        }

        function test_9_done_commits_full_size() {
            var s = screen()
            var d = dec()
            var c = Qt.point(root.dust.x / d, root.dust.y / d)
            var input = root.proc.workingImage.output
            compare(root.proc.workingImage.canBackward, false)
            var area0 = area()
            var p0 = delivered(area0, Qt.point(c.x - 20, c.y)), p1 = delivered(area0, Qt.point(c.x + 20, c.y))
            stroke(line(c.x - 20, c.y, c.x + 20, c.y, 4))
            var diameter = m().paintedBrushSize() * d
            shutSpy.clear()
            // Done, by the mouse, at the tool bar's right end left of the right-hand column.
            var done = child(s, "applyBtn")
            verify(done.visible && done.enabled)
            compare(done.text, "Done")
            verify(child(s, "discardBtn").visible)
            var dp = done.mapToItem(s, 0, 0)
            verify(dp.y >= 0 && dp.y + done.height <= 40 && dp.x + done.width <= s.width - 300, "at " + dp)
            shot("done_button")
            mouseClick(done)
            tryCompare(shutSpy, "count", 1, 120000)
            compare(root.proc._bLoaded, false)
            tryCompare(root.view, "singleFlick", true, 60000)
            verify(!root.view.procViewOverlay.item)
            var out = root.proc.workingImage.output
            compare(testSupport.imageSize(out), [root.imW, root.imH])
            compare(root.proc.workingImage.canBackward, true)
            var inside = testSupport.ringMean(out, root.dust.x, root.dust.y, 0, 10)
            var ring = testSupport.ringMean(out, root.dust.x, root.dust.y, 80, 90)
            verify(dist(inside, ring) < 12, "healed " + inside + " ring " + ring)
            // Against OpenCV's own Telea inpainting of the same stroke on the full image.
            var x0 = p0.x * d, x1 = p1.x * d, y = p0.y * d
            var diff = testSupport.inpaintDiff(out, input, x0, y, x1, y, diameter)
            verify(diff >= 0 && diff < 8, "mean difference to OpenCV " + diff)
            var r = diameter / 2 + 16
            compare(testSupport.maxDiffOutside(out, input, x0 - r, y - r, x1 - x0 + 2 * r, 2 * r), 0)
            shot("done")
        }
    }
}
