import QtQuick 2.3
import QtTest 1.1
import TUtils 1.0
import TImageSrc 1.0
import "qrc:/"
import "qrc:/KmConfigure.js" as KC

// The crop-and-rotate screen in the program's real window on the sample photo: buttons, the
// straighten slider, handle drags, pan and wheel on the frame, then apply.
Item {
    id: root
    width: 400
    height: 300

    property var win: null
    property var proc: null

    TUtils { id: tu }
    TImageSrc { id: reader }

    // An overlay of its own for the worked numbers, over a view that only keeps its scale.
    QtObject { id: plainView; property real scale: 1; property real transX: 0; property real transY: 0; property real rot: 0 }
    KmCropRotateOverlay { id: geo; imageView: plainView }

    SignalSpy { id: loadedSpy; signalName: "loaded" }
    SignalSpy { id: shutSpy; signalName: "shutdowned" }

    TestCase {
        id: tc
        name: "CropRotate"
        when: windowShown

        property var allowed: null

        property var s: null
        property var ov: null

        function child(item, name) {
            var c = findChild(item, name)
            verify(c !== null, name)
            return c
        }

        function screen() { return root.proc.loadedModule.item }

        function initTestCase() {
            var c = Qt.createComponent("qrc:/main.qml")
            compare(c.status, Component.Ready, c.errorString())
            root.win = c.createObject(null)
            verify(root.win !== null)
            root.proc = child(root.win.contentItem, "tImageProc")
            loadedSpy.target = root.proc
            shutSpy.target = root.proc
            // Usage events go to a local server.
            var mp = child(root.win.contentItem, "tMixpanel")
            mp._apiEndpoint = "http://127.0.0.1:" + testSupport.startHttpServer("1")
            mp.mixpanelToken = "0123456789abcdef0123456789abcdef"
            mp.userId = "00:11:22:33:44:55"
            tryVerify(function() { return root.proc.inputImage.size.width > 0 }, 60000, "sample image")
            // The start screen, closed as the user closes it.
            var startup = null
            for (var i = 0; i < root.win.contentItem.children.length; ++i) {
                if (String(root.win.contentItem.children[i]).indexOf("TStartup") === 0)
                    startup = root.win.contentItem.children[i]
            }
            verify(startup !== null)
            tryCompare(startup, "visible", true, 60000)
            startup.visible = false
        }

        function cleanupTestCase() {
            unload()
            if (root.win)
                root.win.destroy()
        }

        function init() {
            testSupport.takeWarnings()
            if (!root.proc._bLoaded || screen().idName !== "crop")
                load()
        }

        function cleanup() {
            var w = testSupport.takeWarnings().filter(function(l) {
                return !/^("?OpenGL GL_|Created GL Context|QQuickOpenGLShaderEffect|qt\.qpa\.xcb)/.test(l)
                        && !(tc.allowed && tc.allowed.test(l))
            })
            tc.allowed = null
            compare(w, [], "unexpected warnings")
        }

        function unload() {
            if (!root.proc._bLoaded)
                return
            shutSpy.clear()
            screen().cancel()
            tryCompare(shutSpy, "count", 1, 60000)
        }

        function load() {
            unload()
            loadedSpy.clear()
            root.proc.loadModule("crop", "KmCropRotateGUI.qml")
            tryCompare(loadedSpy, "count", 1, 60000)
            s = screen()
            compare(s.idName, "crop")
            tryCompare(s, "_started", true, 60000)
            ov = child(s, "cropOverlay")
        }

        function fullSize() { return tu.size(root.proc.workingImage.output) }

        function params() { return s.procModule.params }

        // The frame on screen (the overlay's centre rectangle) in the crop area's coordinates.
        function frameRect() {
            var area = child(s, "cropArea")
            var c = child(ov, "cropCenterArea")
            var p = c.mapToItem(area, 0, 0)
            return Qt.rect(p.x, p.y, c.width, c.height)
        }

        function test_1_startsOnTheWholePicture() {
            mouseClick(child(s, "cropReset"))
            var fs = fullSize()
            verify(fs.width > 0)
            compare(ov.cropSize.width, fs.width)
            compare(ov.cropSize.height, fs.height)
            compare(ov.cropShift, Qt.point(0, 0))
            verify(s.moduleInputSize.width > 0)
            verify(s.moduleInputDec >= 1)
            var view = child(s, "cropImageView")
            compare(view.width, s.moduleInputSize.width)
            compare(view.height, s.moduleInputSize.height)
            // The picture fills at most 80 % of the screen either way, and exactly in one.
            var area = child(s, "cropArea")
            var fit = Math.min(area.width * 0.8 / view.width, area.height * 0.8 / view.height)
            fuzzyCompare(view.scale, fit, 1e-6)
            compare(s.rotateAngle, 0)
            compare(Number(params().rotate), 0)
            compare(child(s, "cropAspect").text, "Aspect Ratio: Unconstrained")
            // The frame covers the shown picture.
            var r = frameRect()
            fuzzyCompare(r.width, view.width * view.scale, 1.01)
            fuzzyCompare(r.height, view.height * view.scale, 1.01)
        }

        // The screen's bar covers the base's tool bar, Cancel and Done (multi-module mode) and takes
        // their clicks.
        function test_1b_barCoversTheBaseToolBar() {
            root.win.bMeldraApp = true
            var done = child(s, "applyBtn"), split = child(s, "horizontalSplitViewBtn")
            verify(done.visible && split.visible)
            var checked = split.checked, state = s.state
            mouseClick(done)
            mouseClick(split)
            wait(50)
            root.win.bMeldraApp = false
            verify(root.proc._bLoaded)
            compare(s.state, state)
            compare(root.win.isBusy, false)
            compare(split.checked, checked)
        }

        function test_2_quarterTurns() {
            var fs = fullSize()
            var btn = child(s, "cropRotateCW")
            var view = child(s, "cropImageView")
            for (var i = 1; i <= 4; ++i) {
                mouseClick(btn)
                compare(s.rotateAngle, (90 * i) % 360)
                compare(Number(params().rotate), ((90 * i) % 360) / 180, "rotate written exactly")
                compare(view.rot, (90 * i) % 360)
                var odd = i % 2 === 1
                compare(Math.round(ov.cropSize.width), odd ? fs.height : fs.width)
                compare(Math.round(ov.cropSize.height), odd ? fs.width : fs.height)
            }
        }

        function straightenX(sl, v) {
            return 9 + (v + 1) / 2 * (sl.width - 18)
        }

        function test_3_straightenEnds_data() {
            return [
                { tag: "left end", to: -2, rotate: -0.25 },
                { tag: "right end", to: 2, rotate: 0.25 }
            ]
        }

        function test_3_straightenEnds(data) {
            var sl = child(s, "cropStraighten")
            var y = sl.height / 2
            mousePress(sl, sl.width / 2, y)
            // Ten grid lines while the slider is held.
            compare(ov.isRotating, true)
            mouseMove(sl, data.to < 0 ? -50 : sl.width + 50, y, 10, Qt.LeftButton)
            mouseRelease(sl, data.to < 0 ? -50 : sl.width + 50, y)
            compare(ov.isRotating, false)
            compare(sl.value, data.to < 0 ? -1 : 1)
            compare(Number(params().rotate), data.rotate)
            compare(child(s, "cropImageView").rot, data.rotate * 180)
            // The frame stays inside the turned picture: smaller than the whole.
            verify(ov.cropSize.width < fullSize().width)
            verify(ov.cropSize.height < fullSize().height)
            // Reset: slider, quarter turn and "rotate" back to 0, the whole picture again.
            mouseClick(child(s, "cropReset"))
            compare(sl.value, 0)
            compare(s.rotateAngle, 0)
            compare(Number(params().rotate), 0)
            compare(ov.cropSize.width, fullSize().width)
            compare(ov.cropSize.height, fullSize().height)
        }

        // The frame's corners in the crop view's own pixels (through the view's transforms).
        function frameInView() {
            var view = child(s, "cropImageView")
            var c = child(ov, "cropCenterArea")
            return { tl: c.mapToItem(view, 0, 0), tr: c.mapToItem(view, c.width, 0), bl: c.mapToItem(view, 0, c.height),
                     br: c.mapToItem(view, c.width, c.height) }
        }

        function dist(a, b) { return Math.sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y)) }

        // A press-move-release in steps on an item, from its centre by (dx, dy).
        function dragBy(item, dx, dy) {
            var x = item.width / 2, y = item.height / 2
            mousePress(item, x, y)
            for (var i = 1; i <= 5; ++i)
                mouseMove(item, x + dx * i / 5, y + dy * i / 5, 10, Qt.LeftButton)
            mouseRelease(item, x + dx, y + dy)
        }

        function test_4_handleDragKeepsTheOppositeEdge_data() {
            return [
                { tag: "right", handle: "rightBorderRect", dx: -60, dy: 0, keep: ["tl", "bl"] },
                { tag: "left", handle: "leftBorderRect", dx: 60, dy: 0, keep: ["tr", "br"] },
                { tag: "top", handle: "topBorderRect", dx: 0, dy: 50, keep: ["bl", "br"] },
                { tag: "bottom", handle: "bottomBorderRect", dx: 0, dy: -50, keep: ["tl", "tr"] },
                // The bottom corner handles carry each other's names.
                { tag: "bottom-right corner", handle: "bottomLeftCornerRect", dx: -60, dy: -40, keep: ["tl"] },
                { tag: "top-left corner", handle: "topLeftCornerRect", dx: 60, dy: 40, keep: ["br"] }
            ]
        }

        function test_4_handleDragKeepsTheOppositeEdge(data) {
            mouseClick(child(s, "cropReset"))
            var before = frameInView()
            var w0 = ov.cropSize.width, h0 = ov.cropSize.height
            dragBy(child(ov, data.handle), data.dx, data.dy)
            var after = frameInView()
            for (var i = 0; i < data.keep.length; ++i)
                verify(dist(before[data.keep[i]], after[data.keep[i]]) < 1.5,
                       data.keep[i] + " kept: " + before[data.keep[i]] + " -> " + after[data.keep[i]])
            if (data.dx !== 0)
                verify(ov.cropSize.width < w0 - 10, "narrower")
            else
                compare(ov.cropSize.width, w0)
            if (data.dy !== 0)
                verify(ov.cropSize.height < h0 - 10, "lower")
            else
                compare(ov.cropSize.height, h0)
            // The frame fills the crop area again after the release.
            var r = frameRect(), area = child(s, "cropArea")
            verify(Math.abs(r.width - area.width * 0.8) < 2 || Math.abs(r.height - s.height * 0.8) < 2
                   || r.width <= area.width, "refitted")
        }

        function test_5_wheel() {
            mouseClick(child(s, "cropReset"))
            var c = child(ov, "cropCenterArea")
            var fs = fullSize()
            // At the whole picture, zooming out is refused.
            mouseWheel(c, c.width / 2, c.height / 2, 0, -120)
            compare(ov.cropSize.width, fs.width)
            compare(ov.cropSize.height, fs.height)
            mouseWheel(c, c.width / 2, c.height / 2, 0, 120)
            fuzzyCompare(ov.cropSize.width, fs.width * 0.9, 1e-6)
            fuzzyCompare(ov.cropSize.height, fs.height * 0.9, 1e-6)
            mouseWheel(c, c.width / 2, c.height / 2, 0, -120)
            fuzzyCompare(ov.cropSize.width, fs.width, 1e-6)
            mouseWheel(c, c.width / 2, c.height / 2, 0, -120)
            fuzzyCompare(ov.cropSize.width, fs.width, 1e-6)
            // Zoomed in the frame pans over the picture, not past its edge.
            mouseWheel(c, c.width / 2, c.height / 2, 0, 120)
            mouseWheel(c, c.width / 2, c.height / 2, 0, 120)
            var before = frameInView()
            dragBy(c, -30, 0)
            var after = frameInView()
            verify(after.tl.x > before.tl.x + 5, "panned right over the picture")
            dragBy(c, -2000, 0)
            after = frameInView()
            verify(after.tr.x <= s.moduleInputSize.width + 0.5, "stops at the edge: " + after.tr.x)
        }

        // Zooming in by the wheel or by spreading two fingers is never refused, also where the
        // frame comes to cover fewer than the 10 image pixels a handle drag stops at.
        function test_5_wheelAndPinchZoomInNeverRefused() {
            mouseClick(child(s, "cropReset"))
            var c = child(ov, "cropCenterArea")
            var view = child(s, "cropImageView")
            var shown = c.width
            for (var steps = 0; ov.cropSize.width >= 8 && steps < 100; ++steps) {
                var w = ov.cropSize.width, h = ov.cropSize.height, k = view.scale
                mouseWheel(c, c.width / 2, c.height / 2, 0, 120)
                fuzzyCompare(ov.cropSize.width, w * 0.9, 1e-6)
                fuzzyCompare(ov.cropSize.height, h * 0.9, 1e-6)
                fuzzyCompare(view.scale, k / 0.9, 1e-6 * k)
            }
            verify(ov.cropSize.width < 8, "zoomed in to " + ov.cropSize.width)
            fuzzyCompare(c.width, shown, 1)
            var w1 = ov.cropSize.width
            verify(testSupport.pinch(c, c.width / 2, c.height / 2, 100, 160))
            verify(ov.cropSize.width < w1 / 1.3, "pinched in to " + ov.cropSize.width + " from " + w1)
            fuzzyCompare(c.width, shown, 1)
        }

        function test_6_aspectRatio() {
            mouseClick(child(s, "cropReset"))
            var list = child(s, "cropAspectList")
            var btn = child(s, "cropAspect")
            mouseClick(btn)
            verify(list.visible)
            var item = list.itemAtIndex(3)
            verify(item !== null)
            mouseClick(item)
            verify(!list.visible)
            compare(s.aspectRatio, "4:3")
            compare(btn.text, "Aspect Ratio: 4:3")
            fuzzyCompare(ov.cropSize.width / ov.cropSize.height, 4 / 3, 0.01)
            // A corner drag keeps the ratio.
            dragBy(child(ov, "bottomLeftCornerRect"), -50, -20)
            fuzzyCompare(ov.cropSize.width / ov.cropSize.height, 4 / 3, 0.01)
            // Reset puts the frame over the whole picture again and keeps the ratio chosen.
            mouseClick(child(s, "cropReset"))
            compare(s.aspectRatio, "4:3")
            compare(ov.currRatio, "4:3")
            fuzzyCompare(ov._aspectRatio, 1.33333, 1e-9)
            compare(ov.cropSize.width, fullSize().width)
            compare(ov.cropSize.height, fullSize().height)
            compare(ov.targetCropSize, ov.cropSize)
            compare(ov.cropShift, Qt.point(0, 0))
            compare(ov.cropAngle, 0)
            mouseClick(btn)
            mouseClick(list.itemAtIndex(0))
            compare(s.aspectRatio, "Unconstrained")
            mouseClick(child(s, "cropReset"))
            compare(ov.cropSize.width, fullSize().width)
        }

        // The sample photo three times enlarged, so the crop view shows it decimated.
        function openBigPhoto() {
            var path = testSupport.dataHome() + "/big.jpg"
            verify(testSupport.writeScaledImage(testSupport.sourcePath("resources/images/example.jpg"), path, 5))
            unload()
            reader.outputTo = root.proc.inputImage
            verify(reader.openImage(path))
            tryVerify(function() { return tu.size(root.proc.workingImage.output).width === 3755 }, 60000, "enlarged photo")
            load()
            verify(s.moduleInputDec >= 2, "decimation " + s.moduleInputDec)
        }

        function test_7_applyGivesWhatTheFrameShows_data() {
            return [
                { tag: "0 deg, straighten +", turns: 0, slide: 40, corner: [-60, -30], pan: [25, 10] },
                { tag: "90 deg, straighten -", turns: 1, slide: -35, corner: [-40, -50], pan: [-15, 20] },
                { tag: "180 deg, straighten +", turns: 2, slide: 25, corner: [-50, -20], pan: [10, -25] },
                { tag: "270 deg, straighten -", turns: 3, slide: -45, corner: [-30, -40], pan: [-20, -10] }
            ]
        }

        // Turn, straighten, resize and pan by the mouse, apply, and compare the working image with
        // the full image cut by OpenCV along the frame as the view shows it.
        function test_7_applyGivesWhatTheFrameShows(data) {
            // A preview request still queued from before the turn may cut the unturned frame from the
            // turned preview; the effect clips it and says so. The crop view does not show it.
            tc.allowed = /colour crop outside the plane, clipped/
            if (tu.size(root.proc.workingImage.output).width !== 3755)
                openBigPhoto()
            mouseClick(child(s, "cropReset"))
            for (var i = 0; i < data.turns; ++i)
                mouseClick(child(s, "cropRotateCW"))
            var sl = child(s, "cropStraighten")
            mousePress(sl, sl.width / 2, sl.height / 2)
            mouseMove(sl, sl.width / 2 + data.slide, sl.height / 2, 10, Qt.LeftButton)
            mouseRelease(sl, sl.width / 2 + data.slide, sl.height / 2)
            verify(sl.value !== 0)
            compare(Number(s.procModule.params.rotate), sl.value * 0.25 + data.turns * 0.5)
            dragBy(child(ov, "bottomLeftCornerRect"), data.corner[0], data.corner[1])
            dragBy(child(ov, "cropCenterArea"), data.pan[0], data.pan[1])
            var f = frameInView()
            var full = root.proc.workingImage.output
            var fs = tu.size(full)
            var kx = fs.width / s.moduleInputSize.width, ky = fs.height / s.moduleInputSize.height
            function img(p) { return Qt.point(p.x * kx, p.y * ky) }
            var w = Math.round(Math.abs(ov.cropSize.width)), h = Math.round(Math.abs(ov.cropSize.height))
            // The frame's sides as the view shows them agree with the crop size.
            fuzzyCompare(dist(img(f.tl), img(f.tr)), w, 0.01 * w + 2)
            fuzzyCompare(dist(img(f.tl), img(f.bl)), h, 0.01 * h + 2)
            shutSpy.clear()
            mouseClick(child(s, "cropApply"))
            tryCompare(shutSpy, "count", 1, 120000)
            var out = root.proc.workingImage.output
            var os = tu.size(out)
            verify(Math.abs(os.width - w) <= 1, "width " + os.width + " vs " + w)
            verify(Math.abs(os.height - h) <= 1, "height " + os.height + " vs " + h)
            // The result's rows run along the frame's top edge as seen on screen.
            var c = testSupport.compareFrameCut(out, full, img(f.tl), img(f.tr), img(f.bl), os.width, os.height)
            verify(c.mean < 3 && c.p99 < 25, "differs from the frame's cut: mean " + c.mean + ", p99 " + c.p99
                   + "; best at (" + c.bestDx + ", " + c.bestDy + "): " + c.bestMean)
            // Undo restores the picture, redo the crop.
            root.proc.stepBack()
            compare(tu.size(root.proc.workingImage.output), fs)
            root.proc.stepForward()
            compare(tu.size(root.proc.workingImage.output), os)
            root.proc.stepBack()
            load()
        }

        // crop(): picture W x H turned by angle (degrees) and offset by shift, target tw x th ->
        // the fitted frame w x h, worked by hand (the largest frame of the target's ratio whose
        // corners stay inside the turned picture, never larger than the target).
        function test_8_cropTable_data() {
            return [
                { tag: "whole picture", W: 3000, H: 2000, angle: 0, tw: 3000, th: 2000, w: 3000, h: 2000 },
                { tag: "wider target, cut by the sides", W: 300, H: 200, angle: 0, tw: 600, th: 300, w: 300, h: 150 },
                { tag: "square at 45", W: 1000, H: 1000, angle: 45, tw: 1000, th: 1000, w: 707.11, h: 707.11 },
                { tag: "straighten +10", W: 3000, H: 2000, angle: 10, tw: 3000, th: 2000, w: 2409.10, h: 1606.06 },
                { tag: "straighten -10", W: 3000, H: 2000, angle: -10, tw: 3000, th: 2000, w: 2409.10, h: 1606.06 },
                { tag: "quarter turn, swapped target", W: 3000, H: 2000, angle: 90, tw: 2000, th: 3000, w: 2000, h: 3000 },
                { tag: "half turn", W: 3000, H: 2000, angle: 180, tw: 3000, th: 2000, w: 3000, h: 2000 },
                { tag: "half turn + 20", W: 3000, H: 2000, angle: 200, tw: 3000, th: 2000, w: 2065.09, h: 1376.73 },
                { tag: "270 + 15", W: 3000, H: 2000, angle: 285, tw: 2000, th: 3000, w: 1476.94, h: 2215.40 },
                { tag: "270 + 30 (300)", W: 3000, H: 2000, angle: 300, tw: 2000, th: 3000, w: 1237.60, h: 1856.41 },
                { tag: "315", W: 3000, H: 2000, angle: 315, tw: 3000, th: 2000, w: 1697.06, h: 1131.37 },
                // The picture's centre 100 to the right: its left edge at -1400 limits the frame.
                { tag: "offset 100 right", W: 3000, H: 2000, angle: 0, tw: 3000, th: 2000, shift: Qt.point(100, 0),
                  w: 2800, h: 1866.67 },
                // A zero target has no ratio: the frame stays as it was.
                { tag: "zero target", W: 3000, H: 2000, angle: 10, tw: 0, th: 0, w: 1234, h: 567 }
            ]
        }

        function test_8_cropTable(data) {
            geo.fitImDec = 1
            geo.cropSize = Qt.size(1234, 567)
            var shift = data.shift || Qt.point(0, 0)
            var r = geo.crop(data.W, data.H, data.angle, data.tw, data.th, shift)
            fuzzyCompare(r.width, data.w, 0.01)
            fuzzyCompare(r.height, data.h, 0.01)
            fuzzyCompare(r.x, -data.w / 2, 0.01)
            fuzzyCompare(r.y, -data.h / 2, 0.01)
            fuzzyCompare(geo.cropSize.width, data.w, 0.01)
            fuzzyCompare(geo.cropSize.height, data.h, 0.01)
            // The frame lies inside the turned picture (the overlay's own containment test).
            if (data.tw > 0)
                verify(geo.test(0, Qt.size(r.width, r.height), Qt.point(-shift.x, -shift.y), data.angle,
                                Qt.size(data.W, data.H)), "inside the picture")
        }

        // test(), affine(), minPoint(), intersection() and the frame functions on worked numbers.
        function test_9_frameFunctions() {
            geo.fitImDec = 1
            var pic = Qt.size(3000, 2000)
            // 0.01 image pixels of tolerance: a corner 0.009 outside passes, 0.02 outside fails,
            // whichever the direction.
            verify(geo.test(0, Qt.size(3000, 2000), Qt.point(0.009, 0), 0, pic))
            verify(geo.test(1, Qt.size(3000, 2000), Qt.point(0.009, 0), 0, pic))
            verify(!geo.test(0, Qt.size(3000, 2000), Qt.point(0.02, 0), 0, pic))
            verify(!geo.test(-1, Qt.size(3000, 2000), Qt.point(0, -0.02), 0, pic))
            // A frame turned 10 degrees over the whole picture leaves it.
            verify(!geo.test(0, Qt.size(3000, 2000), Qt.point(0, 0), 10, pic))
            // affine at decimation 2 and 90 degrees: a move (10, 0) is (0, -10) along the picture.
            geo.fitImDec = 2
            var p = geo.affine(Qt.point(5, 5), Qt.point(10, 0), 90, 0)
            fuzzyCompare(p.x, 5, 1e-9)
            fuzzyCompare(p.y, -5, 1e-9)
            p = geo.affine(Qt.point(5, 5), Qt.point(10, 0), 90, 1)
            fuzzyCompare(p.x, 5, 1e-9)
            fuzzyCompare(p.y, 15, 1e-9)
            // At angle 0, half the decimation: (6, -4) * 0.5 * 2.
            p = geo.affine(Qt.point(0, 0), Qt.point(6, -4), 0, 0)
            compare([p.x, p.y], [6, -4])
            // There and back again.
            var q = geo.affine(geo.affine(Qt.point(12, -7), Qt.point(31, 17), 33, 1), Qt.point(31, 17), 33, -1)
            fuzzyCompare(q.x, 12, 1e-9)
            fuzzyCompare(q.y, -7, 1e-9)
            geo.fitImDec = 1
            // Equal distance: the second point.
            var m = geo.minPoint(Qt.point(3, 4), Qt.point(-4, 3))
            compare([m.x, m.y], [-4, 3])
            m = geo.minPoint(Qt.point(1, 1), Qt.point(-4, 3))
            compare([m.x, m.y], [1, 1])
            // Crossings: x = 2 with y = x; parallel lines have none.
            var c = geo.intersection([Qt.point(0, 0), Qt.point(1, 1)], [Qt.point(2, -5), Qt.point(2, 5)])
            compare([c.x, c.y], [2, 2])
            compare(geo.intersection([Qt.point(0, 0), Qt.point(1, 1)], [Qt.point(0, 1), Qt.point(1, 2)]), null)
        }

        function test_9_aspectAndQuarterTurn_data() {
            return [
                { tag: "Square", ratio: "Square", w: 2000, h: 2000, r: 1 },
                { tag: "3:4", ratio: "3:4", w: 1500, h: 2000, r: 0.75 },
                { tag: "4:3", ratio: "4:3", w: 2666.66, h: 2000, r: 1.33333 },
                { tag: "6:4", ratio: "6:4", w: 3000, h: 2000, r: 1.5 },
                { tag: "5:7", ratio: "5:7", w: 1428.572, h: 2000, r: 0.714286 },
                { tag: "Unconstrained", ratio: "Unconstrained", w: 3000, h: 2000, r: -1 }
            ]
        }

        function test_9_aspectAndQuarterTurn(data) {
            geo.currRatio = "Unconstrained"
            geo._aspectRatio = -1
            geo.cropSize = Qt.size(3000, 2000)
            geo.targetCropSize = geo.cropSize
            geo.cropShift = Qt.point(40, -30)
            // From "Unconstrained" to itself nothing changes; the first change always applies.
            geo.doAspectRatioChange(data.ratio === "Unconstrained" ? "Unconstrained" : data.ratio)
            fuzzyCompare(geo.cropSize.width, data.w, 0.01)
            fuzzyCompare(geo.cropSize.height, data.h, 0.01)
            fuzzyCompare(geo._aspectRatio, data.r, 1e-9)
            compare(geo.targetCropSize, geo.cropSize)
            // The same name again changes nothing.
            geo.cropSize = Qt.size(3000, 2000)
            geo.doAspectRatioChange(data.ratio)
            compare(geo.cropSize, Qt.size(3000, 2000))
            // A quarter turn swaps the frame and makes it the target; the offset stays.
            geo.doRotateCW90d()
            compare(geo.cropSize, Qt.size(2000, 3000))
            compare(geo.targetCropSize, Qt.size(2000, 3000))
            compare(geo.cropShift, Qt.point(40, -30))
        }

        // The re-zoom never writes a non-finite scale; a zoom-in step is never refused.
        function test_9_degenerateFrames() {
            geo.fitImDec = 1
            geo.preCropFitImWidth = 300
            geo.preCropFitImHeight = 200
            geo.preCropFitImScale = 1
            geo.fitImScale = 1
            plainView.scale = 1
            geo.cropSize = Qt.size(0, 2000)
            geo.scaleCropRectToFit()
            compare(plainView.scale, 1)
            compare(geo.fitImScale, 1)
            // 150 x 100 drawn at scale 1 fills the 300 x 200 start area at scale 2.
            geo.cropSize = Qt.size(150, 100)
            geo.scaleCropRectToFit()
            fuzzyCompare(plainView.scale, 2, 1e-9)
            compare(geo.fitImScale, plainView.scale)
            plainView.scale = 1
            geo.fitImScale = 1
            geo.cropSize = Qt.size(10.5, 500)
            verify(geo.zoomStep(1 / 0.9), "zoom in past the smallest frame a drag leaves")
            geo.cropSize = Qt.size(100, 100)
            verify(geo.zoomStep(1 / 0.9))
        }

        // Two fingers on the frame: spreading zooms in, closing them at the whole picture is refused.
        function test_10_pinch() {
            mouseClick(child(s, "cropReset"))
            var c = child(ov, "cropCenterArea")
            var view = child(s, "cropImageView")
            var fs = fullSize()
            var shown0 = c.width, scale0 = view.scale
            verify(testSupport.pinch(c, c.width / 2, c.height / 2, 200, 120))
            compare(ov.cropSize.width, fs.width)
            compare(ov.cropSize.height, fs.height)
            compare(view.scale, scale0)
            verify(testSupport.pinch(c, c.width / 2, c.height / 2, 100, 160))
            var k = fs.width / ov.cropSize.width
            verify(k > 1.3 && k < 1.7, "zoomed in by " + k)
            fuzzyCompare(ov.cropSize.height, fs.height / k, 0.01)
            fuzzyCompare(view.scale, scale0 * k, 1e-6)
            // The frame keeps its size on screen while it covers less of the picture.
            fuzzyCompare(c.width, shown0, 1)
            // Closing them part of the way zooms out again, within the picture.
            var w1 = ov.cropSize.width
            verify(testSupport.pinch(c, c.width / 2, c.height / 2, 160, 130))
            verify(ov.cropSize.width > w1 + 1 && ov.cropSize.width <= fs.width + 0.01,
                   "zoomed out to " + ov.cropSize.width)
            fuzzyCompare(c.width, shown0, 1)
            // A pinch commits nothing.
            compare(ov.targetCropSize, Qt.size(fs.width, fs.height))
        }

        function white(c) { return c.r > 0.98 && c.g > 0.98 && c.b > 0.98 }

        // White within a pixel across a line (dx, dy: the direction across it).
        function whiteNear(img, x, y, dx, dy) {
            for (var k = -1; k <= 1; ++k) {
                if (white(img.pixel(x + k * dx, y + k * dy)))
                    return true
            }
            return false
        }

        function shot(img, name) {
            var dir = testSupport.env("KV_SCREENSHOT_DIR")
            if (dir !== "")
                img.save(dir + "/" + name + ".png")
        }

        // 1-px white frame, 4 grid lines (10 while straightening), a third of the panel colour
        // over the picture outside, 20 x 4 and 4 x 24 wedges outside each corner.
        function test_0_look() {
            mouseClick(child(s, "cropReset"))
            var c = child(ov, "cropCenterArea")
            mouseWheel(c, c.width / 2, c.height / 2, 0, 120)
            mouseWheel(c, c.width / 2, c.height / 2, 0, 120)
            // The grab is addressed in window pixels (the menu bar above the screen included).
            var p = c.mapToItem(null, 0, 0)
            var x0 = Math.round(p.x), y0 = Math.round(p.y), w = Math.round(c.width), h = Math.round(c.height)
            waitForRendering(s)
            var img = grabImage(s)
            shot(img, "crop-look")
            // Frame edges.
            verify(whiteNear(img, x0, y0 + h / 2 + 7, 1, 0), "left edge")
            verify(whiteNear(img, x0 + w - 1, y0 + h / 2 + 7, 1, 0), "right edge")
            verify(whiteNear(img, x0 + w / 2 + 7, y0, 0, 1), "top edge")
            verify(whiteNear(img, x0 + w / 2 + 7, y0 + h - 1, 0, 1), "bottom edge")
            verify(!white(img.pixel(x0 + 1, y0 + h / 2 + 7)) || !white(img.pixel(x0 + 2, y0 + h / 2 + 7)), "1 px wide")
            // Grid: thirds drawn, sixths only while straightening.
            var ym = y0 + Math.round(h * 0.4) + 3
            verify(whiteNear(img, x0 + Math.floor(w / 3), ym, 1, 0), "vertical third")
            verify(whiteNear(img, x0 + Math.floor(2 * w / 3), ym, 1, 0), "vertical two thirds")
            verify(whiteNear(img, x0 + Math.round(w * 0.4), y0 + Math.floor(h / 3), 0, 1), "horizontal third")
            var sixth = x0 + Math.floor(w / 6)
            var lines = 0
            for (var x = x0 + 2; x < x0 + w - 2; ++x)
                lines += white(img.pixel(x, ym)) ? 1 : 0
            verify(lines <= 3, "two vertical lines inside (counted " + lines + ")")
            var sl = child(s, "cropStraighten")
            mousePress(sl, sl.width / 2, sl.height / 2)
            waitForRendering(s)
            var held = grabImage(s)
            shot(held, "crop-look-straighten")
            // The press may move the angle a little and so the frame: measured again.
            var q = c.mapToItem(null, 0, 0)
            var hx0 = Math.round(q.x), hw = Math.round(c.width), hy = Math.round(q.y + c.height * 0.4) + 3
            mouseRelease(sl, sl.width / 2, sl.height / 2)
            verify(whiteNear(held, hx0 + Math.floor(hw / 6), hy, 1, 0), "sixth while straightening")
            lines = 0
            for (x = hx0 + 2; x < hx0 + hw - 2; ++x)
                lines += white(held.pixel(x, hy)) ? 1 : 0
            verify(lines >= 5 && lines <= 8, "five vertical lines inside (counted " + lines + ")")
            // Wedges just outside the top-left corner.
            verify(white(img.pixel(x0 + 10, y0 - 2)), "top wedge")
            verify(!white(img.pixel(x0 + 26, y0 - 2)), "top wedge is 20 long")
            verify(white(img.pixel(x0 - 2, y0 + 15)), "side wedge")
            verify(white(img.pixel(x0 + w + 1, y0 + h - 15)), "bottom-right side wedge")
            verify(white(img.pixel(x0 + w - 10, y0 + h + 1)), "bottom-right bottom wedge")
            // Dimming: the picture outside the frame shows through two thirds of the panel colour.
            var before = child(s, "cropBeforeAfter")
            mouseClick(before)
            verify(before.checked)
            verify(!ov.visible)
            waitForRendering(s)
            var plain = grabImage(s)
            shot(plain, "crop-look-before")
            mouseClick(before)
            verify(!before.checked)
            var px = x0 + w / 2, py = y0 - 12
            var a = img.pixel(px, py), b = plain.pixel(px, py)
            var panel = 0x1a / 255
            fuzzyCompare(a.r, 0.67 * b.r + 0.33 * panel, 0.02)
            fuzzyCompare(a.g, 0.67 * b.g + 0.33 * panel, 0.02)
        }
    }
}
