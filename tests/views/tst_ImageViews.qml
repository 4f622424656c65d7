import QtQuick 2.3
import QtQuick.Controls 1.2
import QtTest 1.1
import TUtils 1.0
import TImageSrc 1.0
import ZelImage 1.0
import "qrc:/"
import "qrc:/KmConfigure.js" as KC

// The view host and its five layouts in a window of their own, with the real actions, real
// mouse, wheel and key events, and images read from files through the real reader.
Item {
    id: kvMainWindow
    width: 1000
    height: 800

    // What the layouts and the actions reach in the application window.
    property string title: "first.png"
    property bool isBusy: true
    property int fontSizeStd: 10
    property string saveFileUrl: ""
    property string saveFileExt: ""
    property bool bMeldraApp: false
    property bool canCloseApp: true
    property bool isProcViewChanged: false
    function trackUsage(name, props) {}

    readonly property var modes: ["single.view.overlap", "single.view.overlap.split.vertical",
        "single.view.overlap.split.horizontal", "split.view.vertical", "split.view.horizontal"]

    TUtils { id: tUtils }
    Item { id: keyHandler; focus: true }
    QtObject {
        id: tSettings
        property string filePath: ""
        property bool bAutoLogin: false
        property bool permission_collect_usage: false
    }
    QtObject {
        id: tImageProc
        property bool _bLoaded: true
        property int loads: 0
        property var origPreviewRoi: QtObject {
            property int dec: 1
            property var params: ({ "dec": 1 })
        }
        property QtObject workingImage: QtObject { property bool canBackward: false; property bool canForward: false }
        function loadModule(id, file) { loads++ }
        function setDec(d) {
            origPreviewRoi.dec = d
            origPreviewRoi.params = { "dec": d }
        }
    }
    QtObject { id: tImpServer; property bool running: false; property bool canClose: false; function exit() {} }
    QtObject { id: tWorkspace; property string filePath: "" }
    QtObject { id: tMessageDialog; property int shown: 0; function cannotOpenFile() { shown++ } }
    QtObject { id: tBackend; property bool enabled: false; property bool isLoggedIn: false }
    QtObject { id: tWebPan; property bool visible: false; property bool isSimple: false; property string weburl: "" }
    QtObject { id: tSaveJPegDialog; property bool visible: false }
    QtObject { id: tSaveTiffDialog; property bool visible: false }
    QtObject { id: tSavePngDialog; property bool visible: false }

    // The program's own actions: the views trigger them, and they call the host back.
    TActions { id: tActions }

    // Images come from files written here and read back by the program's reader.
    Rectangle { id: painter; z: -10; visible: true; width: 10; height: 10 }
    ZelImage { id: holder }
    TImageSrc { id: tImageReader; outputTo: holder }

    TImageMainView {
        id: tImageMainView
        x: 0
        y: 0
        width: 1000
        height: 800
        color: KC.colorImagePanel
    }

    Component {
        id: zoomButtonComponent
        TToolButtonZoom {}
    }
    Component {
        id: actionComponent
        Action { text: "View Mode"; tooltip: "Zoom mode"; property int count: 0; onTriggered: count++ }
    }

    TestCase {
        id: testCase
        name: "ImageViews"
        when: windowShown

        property var images: ({})
        property int shots: 0

        function makeImage(w, h, c) {
            var key = w + "x" + h + c
            if (images[key] !== undefined)
                return images[key]
            painter.width = w
            painter.height = h
            painter.color = c
            var path = kvTestTempDir + "/view_" + w + "x" + h + "_" + c.replace("#", "") + ".png"
            var done = false
            verify(painter.grabToImage(function (r) { r.saveToFile(path); done = true }, Qt.size(w, h)))
            tryVerify(function () { return done }, 60000)
            verify(tImageReader.openImage(path))
            images[key] = holder.output
            return images[key]
        }

        function layout() { return findChild(tImageMainView, "viewLoader").item }
        function part(name) { return findChild(layout(), name) }

        // A newly opened file of the given size in the given mode, drawn as both previews.
        function show(mode, w, h, dec, origColour, procColour) {
            tImageMainView.width = 1000
            tImageMainView.height = 800
            tImageProc.setDec(dec)
            // A fresh layout: it computes its limits with this decimation.
            tImageMainView.setView(mode === modes[0] ? modes[1] : modes[0])
            tImageMainView.setView(mode)
            title = "file " + w + "x" + h + " " + Math.random()
            tImageMainView.drawOrigView(makeImage(w, h, origColour || "#ff0000"))
            tImageMainView.drawProcView(makeImage(w, h, procColour || "#0000ff"))
            compare(part("_procView")._imSize.width, w)
        }

        // The image pixel at the top-left corner of the processed pane (or of the layout).
        function visibleOrigin() {
            var pane = part("contentarea2") ? part("contentarea2") : layout()
            return part("_procView").mapFromItem(pane, 0, 0)
        }
        function isRed(img, x, y) {
            return img.red(x, y) > 240 && img.green(x, y) < 15 && img.blue(x, y) < 15
        }
        function isBlue(img, x, y) {
            return img.red(x, y) < 15 && img.green(x, y) < 15 && img.blue(x, y) > 240
        }

        function init() {
            tImageMainView.width = 1000
            tImageMainView.height = 800
            tImageMainView.setView("single.view.overlap")
            tActions.hideOriginalImage()
        }

        function test_zoomCommands_data() {
            return [
                { tag: "fit", arg: "fit", zoom: 0.45 },
                { tag: "fill", arg: "fill", zoom: 0.8 },
                { tag: "max", arg: "max", zoom: 3 },
                { tag: "100% with dec 3", arg: "100%", zoom: 3 },
                { tag: "number 1.5", arg: 1.5, zoom: 1.5 },
                { tag: "text 1.5", arg: "1.5", zoom: 1.5 },
                { tag: "capitals are no keyword", arg: "FIT", zoom: 1.2 }
            ]
        }
        function test_zoomCommands(data) {
            show("single.view.overlap", 2000, 1000, 3)
            tImageMainView.setZoom(1.2)
            compare(tImageMainView.zoom, 1.2)
            tImageMainView.setZoom(data.arg)
            fuzzyCompare(tImageMainView.zoom, data.zoom, 1e-9)
            compare(layout().zoom, tImageMainView.zoom)
            compare(tImageMainView.zoomText, String(data.arg))
        }

        function test_hostMirrorsAndWritesZoom() {
            show("single.view.overlap", 2000, 1000, 2)
            compare(tImageMainView.fitScale, layout().fitScale)
            compare(tImageMainView.maxScale, 2)
            // The tool bar's slider writes the host's zoom; it reaches the layout unclamped.
            tImageMainView.zoom = 2.5
            compare(layout().zoom, 2.5)
        }

        function test_modeSwitches() {
            var count = 0
            for (var i = 0; i < modes.length; ++i) {
                for (var j = 0; j < modes.length; ++j) {
                    if (i === j)
                        continue
                    tImageMainView.setView(modes[i])
                    tImageMainView.drawOrigView(makeImage(400, 200, "#ff0000"))
                    tImageMainView.drawProcView(makeImage(400, 200, "#0000ff"))
                    tImageMainView.setView(modes[j])
                    compare(tImageMainView.state, modes[j])
                    // The new layout shows the stored images at once.
                    compare(part("_origView").width, 400, modes[i] + " -> " + modes[j])
                    compare(part("_procView").width, 400)
                    compare(part("_procView").visible, true)
                    ++count
                }
            }
            compare(count, 20)
            // An unknown mode keeps the layout.
            var before = layout()
            var state = tImageMainView.state
            tImageMainView.setView("single.view")
            compare(layout(), before)
            compare(tImageMainView.state, state)
        }

        function test_showOriginalPerMode() {
            for (var i = 0; i < modes.length; ++i) {
                tImageMainView.setView(modes[i])
                tImageMainView.drawProcView(makeImage(400, 200, "#0000ff"))
                tImageMainView.setSingleViewShowOriginal(false)
                var single = modes[i].indexOf("single") === 0
                compare(part("_procView").visible, !single, modes[i])
                compare(tImageMainView.orignalChecked, !single)
                tImageMainView.setSingleViewShowOriginal(true)
                compare(part("_procView").visible, true)
            }
            // A switch shows the processed view again.
            tImageMainView.setView("single.view.overlap")
            tImageMainView.setSingleViewShowOriginal(false)
            tImageMainView.setView("single.view.overlap.split.vertical")
            compare(part("_procView").visible, true)
        }

        function test_overlayModelSurvivesSwitches() {
            var model = Qt.createQmlObject('import QtQuick 2.3; QtObject { property string overlaySource: "'
                                           + Qt.resolvedUrl("Overlay.qml") + '" }', kvMainWindow)
            tImageMainView.setProcViewOverlayModel(model)
            for (var i = 0; i < modes.length; ++i) {
                tImageMainView.setView(modes[i])
                verify(layout().procViewOverlay.item, modes[i])
                compare(layout().procViewOverlay.item.modelFX, model)
                compare(layout().procViewOverlay.item.view, part("_procView"))
            }
            tImageMainView.setProcViewOverlayModel(null)
            verify(!layout().procViewOverlay.item)
            compare(tImageMainView.overlayModel, model)
            tImageMainView.setView("single.view.overlap")
            verify(layout().procViewOverlay.item)
            tImageMainView.setProcViewOverlayModel(null)
            model.destroy()
            wait(0)
            tImageMainView.setView("split.view.vertical")
            verify(!layout().procViewOverlay.item)
        }

        // Scale limits by layout kind: the single views use the whole 1000 x 800 layout, the side-by-side
        // view a pane of 500 x 800, the stacked view a pane of 1000 x 400.
        function test_scaleLimits_data() {
            var rows = [
                { w: 2000, h: 1000, dec: 2, nav: 0.125,
                  single: [0.45, 0.8, 2, 0.45], svh: [0.225, 0.8, 2, 0.225], svv: [0.36, 0.5, 2, 0.36] },
                { w: 400, h: 200, dec: 1, nav: 0.625,
                  single: [2.25, 4, 4, 1], svh: [1.125, 4, 4, 1], svv: [1.8, 2.5, 2.5, 1] },
                { w: 500, h: 500, dec: 3, nav: 0.5,
                  single: [1.44, 2, 3, 1], svh: [0.9, 1.6, 3, 0.9], svv: [0.72, 2, 3, 0.72] },
                { w: 4000, h: 3000, dec: 4, nav: 0.0625,
                  single: [0.225, 0.2667, 4, 0.225], svh: [0.1125, 0.2667, 4, 0.1125], svv: [0.12, 0.25, 4, 0.12] }
            ]
            var data = []
            for (var m = 0; m < modes.length; ++m) {
                for (var r = 0; r < rows.length; ++r) {
                    var kind = modes[m] === "split.view.horizontal" ? "svh" : modes[m] === "split.view.vertical" ? "svv" : "single"
                    data.push({ tag: modes[m] + " " + rows[r].w + "x" + rows[r].h, mode: modes[m], w: rows[r].w,
                                h: rows[r].h, dec: rows[r].dec, nav: rows[r].nav, e: rows[r][kind] })
                }
            }
            return data
        }
        function test_scaleLimits(data) {
            show(data.mode, data.w, data.h, data.dec)
            var l = layout()
            fuzzyCompare(l.fitScale, data.e[0], 1e-3)
            fuzzyCompare(l.fillScale, data.e[1], 1e-3)
            fuzzyCompare(l.maxScale, data.e[2], 1e-3)
            fuzzyCompare(l.minScale, data.e[3], 1e-3)
            fuzzyCompare(l.navScale, data.nav, 1e-9)
            verify(l.minScale <= l.fitScale && l.fitScale <= l.fillScale && l.fillScale <= l.maxScale)
            // A new file starts at the lowest zoom, centred.
            fuzzyCompare(l.zoom, l.minScale, 1e-9)
            var pane = part("contentarea2") || part("contentarea")
            var c = part("_procView").mapToItem(pane, data.w / 2, data.h / 2)
            fuzzyCompare(c.x, pane.width / 2, 1)
            fuzzyCompare(c.y, (data.mode.indexOf("split") === 0 ? pane.height : pane.height + 1) / 2, 2)
            // setZoom: above the maximum gives the maximum, below the minimum gives the minimum, centred.
            l.setZoom(100)
            compare(l.zoom, l.maxScale)
            l.setZoom(l.minScale / 2)
            compare(l.zoom, l.minScale)
            l.zoomIn()
            fuzzyCompare(l.zoom, Math.min(l.minScale * 1.1, l.maxScale), 1e-9)
            // A second preview of the same file keeps the zoom; a resize keeps it and re-centres.
            l.setZoom(l.maxScale)
            tImageMainView.drawProcView(makeImage(data.w, data.h, "#0000ff"))
            compare(l.zoom, l.maxScale)
            var zoomBefore = l.zoom
            tImageMainView.width = 900
            compare(l.zoom, zoomBefore)
            verify(!isBusy)
        }

        function test_wheelKeepsThePointUnderTheCursor_data() {
            return [
                { tag: "single", mode: "single.view.overlap", x: 620, y: 300 },
                { tag: "split line", mode: "single.view.overlap.split.horizontal", x: 380, y: 500 },
                { tag: "side by side, left pane", mode: "split.view.horizontal", x: 200, y: 420 },
                { tag: "side by side, right pane", mode: "split.view.horizontal", x: 800, y: 420 },
                { tag: "stacked, upper pane", mode: "split.view.vertical", x: 420, y: 180 },
                { tag: "stacked, lower pane", mode: "split.view.vertical", x: 420, y: 600 }
            ]
        }
        function test_wheelKeepsThePointUnderTheCursor(data) {
            show(data.mode, 2000, 1000, 4)
            var l = layout()
            var view = data.mode.indexOf("split") === 0 && (data.x < 500 && data.mode === "split.view.horizontal"
                                                            || data.y < 400 && data.mode === "split.view.vertical")
                    ? part("_origView") : part("_procView")
            for (var step = 0; step < 6; ++step) {
                var before = view.mapFromItem(tImageMainView, data.x, data.y)
                var z = l.zoom
                mouseWheel(tImageMainView, data.x, data.y, 0, 120)
                fuzzyCompare(l.zoom, Math.min(z * 1.1, l.maxScale), 1e-9)
                var after = view.mapToItem(tImageMainView, before.x, before.y)
                fuzzyCompare(after.x, data.x, 0.5)
                fuzzyCompare(after.y, data.y, 0.5)
            }
            // Outside the image nothing zooms.
            l.setFit()
            var z0 = l.zoom
            mouseWheel(tImageMainView, 5, 400, 0, 120)
            compare(l.zoom, z0)
        }

        function test_pressAtFitShowsOriginalAndDoesNotPan() {
            show("single.view.overlap", 2000, 1000, 2)
            var v = part("_procView")
            var x0 = v.x
            mousePress(tImageMainView, 500, 400)
            compare(v.visible, false)
            compare(part("befAftText").text, "Original")
            verify(part("befAftText").parent.visible)
            mouseMove(tImageMainView, 600, 450)
            compare(v.x, x0)
            mouseRelease(tImageMainView, 600, 450)
            compare(v.visible, true)
            verify(!part("befAftText").parent.visible)
        }

        // While Space holds the unedited image (the action triggered without a source), a press
        // and release in the view pan but leave it shown; the key's release shows the result again.
        function test_spaceHoldsTheOriginalThroughAPan() {
            show("single.view.overlap", 2000, 1000, 3)
            var l = layout(), v = part("_procView")
            l.setZoom(1.5)
            tActions.viewOrig.trigger()
            verify(tActions.viewOrig.shortcutPressed)
            verify(keyHandler.activeFocus)
            compare(v.visible, false)
            compare(part("befAftText").text, "Original")
            var x0 = v.x
            mousePress(tImageMainView, 500, 400)
            for (var i = 1; i <= 5; ++i)
                mouseMove(tImageMainView, 500 - i * 10, 400)
            mouseRelease(tImageMainView, 450, 400)
            compare(v.x, x0 - 50)
            compare(v.visible, false)
            // A release from anything but the key handler item changes nothing either.
            tActions.hideOrig.trigger(part("procMouseArea"))
            compare(v.visible, false)
            tActions.hideOrig.trigger(keyHandler)
            compare(v.visible, true)
            verify(!tActions.viewOrig.shortcutPressed)
            verify(tActions.viewOrig.checkable)
            // A mouse press shows it again, through the same action.
            mousePress(tImageMainView, 500, 400)
            compare(v.visible, false)
            mouseRelease(tImageMainView, 500, 400)
            compare(v.visible, true)
        }

        // The window's zoom actions against the host: 2000 x 1000 at decimation 3 in 1000 x 800.
        function test_zoomActions_data() {
            return [
                { tag: "fit", action: "viewfit", from: 1.5, zoom: 0.45 },
                { tag: "fill", action: "viewfill", from: 1.5, zoom: 0.8 },
                { tag: "max is clamped", action: "viewmax", from: 1, zoom: 3 },
                { tag: "100% is the decimation", action: "view100", from: 1, zoom: 3 },
                { tag: "zoom in", action: "zoomIn", from: 1, zoom: 1.4142 },
                { tag: "zoom in clamped", action: "zoomIn", from: 2.5, zoom: 3 },
                { tag: "zoom out", action: "zoomOut", from: 1, zoom: 1 / 1.4142 },
                { tag: "zoom out to the minimum", action: "zoomOut", from: 0.5, zoom: 0.45 }
            ]
        }
        function test_zoomActions(data) {
            show("single.view.overlap", 2000, 1000, 3)
            tImageMainView.setZoom(data.from)
            tActions[data.action].trigger()
            fuzzyCompare(tImageMainView.zoom, data.zoom, 1e-9)
            compare(layout().zoom, tImageMainView.zoom)
        }

        function test_zoomToggleCyclesTheDistinctScales() {
            show("single.view.overlap", 2000, 1000, 3)
            tActions.toggleViewZoom.zoomidx = 0
            var seen = []
            for (var i = 0; i < 4; ++i) {
                tActions.toggleViewZoom.trigger()
                seen.push(Math.round(tImageMainView.zoom * 100) / 100)
            }
            // Sorted and distinct: 0.45 (min = fit), 0.8 (fill), 3 (max = decimation).
            compare(seen, [0.8, 3, 0.45, 0.8])
        }

        function test_viewModeActions() {
            var actions = [["horizontalSplitView", "split.view.horizontal"], ["verticalSplitView", "split.view.vertical"],
                           ["singleHSplitView", "single.view.overlap.split.horizontal"],
                           ["singleVSplitView", "single.view.overlap.split.vertical"], ["singleView", "single.view.overlap"]]
            tImageMainView.drawOrigView(makeImage(400, 200, "#ff0000"))
            tImageMainView.drawProcView(makeImage(400, 200, "#0000ff"))
            for (var i = 0; i < actions.length; ++i) {
                tActions[actions[i][0]].trigger()
                compare(tImageMainView.state, actions[i][1])
                compare(tActions.splitViewMode, actions[i][1])
                verify(tActions[actions[i][0]].checked)
                compare(part("_procView").width, 400)
            }
        }

        function test_dragPansClampedAtTheEdges_data() {
            return [
                { tag: "single", mode: "single.view.overlap" },
                { tag: "side by side", mode: "split.view.horizontal" },
                { tag: "stacked", mode: "split.view.vertical" }
            ]
        }
        function test_dragPansClampedAtTheEdges(data) {
            show(data.mode, 2000, 1000, 3)
            var l = layout()
            l.setZoom(1.5)
            var pane = part("contentarea2") || part("contentarea")
            var p = pane.mapToItem(tImageMainView, pane.width / 2, pane.height / 2)
            // Right and down far beyond the edges: the image's top-left corner stops at the pane's.
            mousePress(tImageMainView, p.x, p.y)
            for (var i = 1; i <= 40; ++i)
                mouseMove(tImageMainView, p.x + i * 40, p.y + i * 30)
            mouseRelease(tImageMainView, p.x + 1600, p.y + 1200)
            var tl = part("_procView").mapToItem(pane, 0, 0)
            fuzzyCompare(tl.x, 0, 1)
            if (1000 * l.zoom >= pane.height)
                fuzzyCompare(tl.y, 0, 1)
            // Left and up: the bottom-right corner stops at the pane's.
            mousePress(tImageMainView, p.x, p.y)
            for (i = 1; i <= 80; ++i)
                mouseMove(tImageMainView, p.x - i * 40, p.y - i * 30)
            mouseRelease(tImageMainView, p.x - 3200, p.y - 2400)
            var br = part("_procView").mapToItem(pane, 2000, 1000)
            fuzzyCompare(br.x, pane.width, 1)
            if (1000 * l.zoom >= pane.height)
                fuzzyCompare(br.y, pane.height, 1)
            compare(part("_origView").x, part("_procView").x)
            compare(part("_origView").y, part("_procView").y)
        }

        function frameMatches(l) {
            var r = l.procRect
            var f = part("navRect"), img = part("navImage"), o = part("_origView")
            fuzzyCompare(f.x, r.x / o.width * img.width, 1e-6)
            fuzzyCompare(f.y, r.y / o.height * img.height, 1e-6)
            fuzzyCompare(f.width, r.width / o.width * img.width, 1e-6)
            // The visible region is what the views show.
            var tl = visibleOrigin()
            fuzzyCompare(r.x, tl.x, 0.01)
            fuzzyCompare(r.y, tl.y, 0.01)
        }

        function test_navigator_data() {
            var data = []
            for (var i = 0; i < modes.length; ++i)
                data.push({ tag: modes[i], mode: modes[i] })
            return data
        }
        function test_navigator(data) {
            show(data.mode, 2000, 1000, 3)
            var l = layout()
            var nav = part("navWindow"), button = part("navButton")
            verify(!nav.visible)
            verify(!button.visible)
            l.setZoom(l.fitScale * 1.1)
            verify(nav.visible)
            verify(button.visible)
            compare(nav.width, 270)
            compare(nav.height, 145)
            compare(nav.x, l.width - 290)
            compare(nav.y, 20)

            // Button: off shows "+", on again "–".
            var b = button.mapToItem(tImageMainView, 11, 11)
            mouseClick(tImageMainView, b.x, b.y)
            compare(part("navText").text, "+")
            verify(!nav.visible)
            verify(button.visible)
            mouseClick(tImageMainView, b.x, b.y)
            compare(part("navText").text, "–")
            verify(nav.visible)

            // The frame follows every pan step.
            l.setZoom(1.2)
            var pane = part("contentarea2") || part("contentarea")
            var p = pane.mapToItem(tImageMainView, pane.width / 2 - 100, pane.height / 2)
            mousePress(tImageMainView, p.x, p.y)
            for (var i = 1; i <= 10; ++i) {
                mouseMove(tImageMainView, p.x + i * 7, p.y + i * 3)
                frameMatches(l)
            }
            mouseRelease(tImageMainView, p.x + 70, p.y + 30)

            // Dragging the frame: it stays under the pointer and the views show the framed region.
            var f = part("navRect")
            var fx0 = f.x, fy0 = f.y
            var start = f.mapToItem(tImageMainView, f.width / 2, f.height / 2)
            mousePress(tImageMainView, start.x, start.y)
            var px = f.x, py = f.y
            for (i = 1; i <= 8; ++i) {
                mouseMove(tImageMainView, start.x - i * 4, start.y - i * 2)
                if (i >= 5) { // past the drag threshold the frame moves with the pointer
                    fuzzyCompare(f.x - px, -4, 0.5)
                    fuzzyCompare(f.y - py, -2, 0.5)
                }
                px = f.x
                py = f.y
                frameMatches(l)
            }
            verify(f.x < fx0 - 10 && f.y < fy0 - 4)
            mouseRelease(tImageMainView, start.x - 32, start.y - 16)
            fuzzyCompare(visibleOrigin().x, f.x / part("navImage").width * 2000, 2)

            // A close from the host lasts.
            tImageMainView.closeNavgator()
            verify(!nav.visible)
            l.zoomIn()
            verify(!nav.visible)
        }

        function test_panesStayHalf_data() {
            return [
                { tag: "side by side", mode: "split.view.horizontal", dim: "width" },
                { tag: "stacked", mode: "split.view.vertical", dim: "height" }
            ]
        }
        function test_panesStayHalf(data) {
            show(data.mode, 2000, 1000, 2)
            var a = part("contentarea"), b = part("contentarea2")
            compare(a[data.dim], layout()[data.dim] / 2)
            tImageMainView.width = 900
            tImageMainView.height = 700
            wait(0)
            compare(a[data.dim], layout()[data.dim] / 2)
            verify(Math.abs(b[data.dim] - layout()[data.dim] / 2) <= 3, b[data.dim] + " " + layout()[data.dim])
            // Drag the handle between the panes and let go: it returns to the middle.
            var h = data.dim === "width" ? Qt.point(a.width + 1, 300) : Qt.point(400, a.height + 2)
            var hp = a.parent.mapToItem(tImageMainView, h.x, h.y)
            mousePress(tImageMainView, hp.x, hp.y)
            for (var i = 1; i <= 10; ++i)
                mouseMove(tImageMainView, hp.x + (data.dim === "width" ? i * 10 : 0), hp.y + (data.dim === "height" ? i * 10 : 0))
            mouseRelease(tImageMainView, hp.x + (data.dim === "width" ? 100 : 0), hp.y + (data.dim === "height" ? 100 : 0))
            wait(0)
            compare(a[data.dim], layout()[data.dim] / 2)
            verify(Math.abs(b[data.dim] - layout()[data.dim] / 2) <= 3)
        }

        function test_zoomButton() {
            var action = actionComponent.createObject(kvMainWindow)
            var button = zoomButtonComponent.createObject(kvMainWindow, { "x": 900, "y": 700, "action": action })
            waitForRendering(button)
            verify(button.width >= 21 && button.height >= 21)
            // No text anywhere in the button.
            function texts(item) {
                var n = 0
                for (var i = 0; i < item.children.length; ++i) {
                    var c = item.children[i]
                    if (c.hasOwnProperty("text") && c.text === "View Mode" && c.visible)
                        ++n
                    n += texts(c)
                }
                return n
            }
            compare(texts(button), 0)
            mouseClick(button)
            compare(action.count, 1)
            // Dark while pressed.
            var up = grabImage(button)
            mousePress(button)
            waitForRendering(button)
            var down = grabImage(button)
            var cx = 3, cy = Math.floor(button.height / 2)
            verify(down.red(cx, cy) < up.red(cx, cy) - 30, up.pixel(cx, cy) + " " + down.pixel(cx, cy))
            fuzzyCompare(down.red(cx, cy), 0x1c, 2)
            mouseRelease(button)
            button.destroy()
            action.destroy()
        }

        function test_background() {
            show("single.view.overlap", 400, 200, 1)
            var img = grabImage(tImageMainView)
            compare(img.red(20, 400), 0x1a)
            compare(img.green(20, 400), 0x1a)
            compare(img.blue(20, 400), 0x1a)
            verify(isBlue(img, 500, 400))
        }

        // A processed picture smaller than the unedited one (a crop): the unedited picture shows
        // around it with the split line only; the line's side of the processed picture is unedited.
        function test_smallerProcessedPicture_data() {
            return [
                { tag: "overlap", mode: "single.view.overlap", around: "background" },
                { tag: "split line", mode: "single.view.overlap.split.horizontal", around: "red" }
            ]
        }
        function test_smallerProcessedPicture(data) {
            show(data.mode, 800, 600, 1)
            tImageMainView.drawProcView(makeImage(400, 300, "#0000ff"))
            tImageMainView.zoom = 0.5
            var orig = part("_origView"), proc = part("_procView")
            tryVerify(function () { return Math.abs(orig.width - 800) < 1 && Math.abs(proc.width - 400) < 1 })
            var img = grabImage(tImageMainView)
            var out = orig.mapToItem(tImageMainView, 40, 300)
            var inRight = proc.mapToItem(tImageMainView, 360, 150)
            verify(out.x > 0 && inRight.x < tImageMainView.width, "both inside the view")
            if (data.around === "red")
                verify(isRed(img, out.x, out.y), "unedited around the processed picture")
            else
                compare(img.red(out.x, out.y), 0x1a)
            verify(isBlue(img, inRight.x, inRight.y), "processed picture")
        }

        // Red unedited, blue processed: the two sides of the line after each kind of change.
        function boundaryAt(vertical) {
            var line = part("splitLine")
            var img = grabImage(tImageMainView)
            var c = line.mapToItem(tImageMainView, line.width / 2, line.height / 2)
            if (vertical) {
                var yl = 600
                verify(isRed(img, Math.floor(c.x) - 3, yl), "left of the line")
                verify(isBlue(img, Math.ceil(c.x) + 3, yl), "right of the line")
            } else {
                var xl = 300
                verify(isRed(img, xl, Math.floor(c.y) - 3), "above the line")
                verify(isBlue(img, xl, Math.ceil(c.y) + 3), "below the line")
            }
        }
        function test_splitBoundary_data() {
            return [
                { tag: "vertical line", mode: "single.view.overlap.split.horizontal", vertical: true },
                { tag: "horizontal line", mode: "single.view.overlap.split.vertical", vertical: false }
            ]
        }
        function test_splitBoundary(data) {
            show(data.mode, 800, 600, 2)
            var l = layout(), line = part("splitLine")
            boundaryAt(data.vertical)
            // Line drag.
            var c = line.mapToItem(tImageMainView, 1, 1)
            mousePress(tImageMainView, c.x, c.y)
            for (var i = 1; i <= 5; ++i)
                mouseMove(tImageMainView, c.x - (data.vertical ? i * 12 : 0), c.y - (data.vertical ? 0 : i * 12))
            mouseRelease(tImageMainView, c.x - (data.vertical ? 60 : 0), c.y - (data.vertical ? 0 : 60))
            boundaryAt(data.vertical)
            // Zoom in from the keys' action, then pan, then a wheel step.
            tActions.zoomIn.trigger()
            verify(l.zoom > l.fitScale)
            boundaryAt(data.vertical)
            mousePress(tImageMainView, 700, 150)
            for (i = 1; i <= 6; ++i)
                mouseMove(tImageMainView, 700 - i * 9, 150 - i * 7)
            mouseRelease(tImageMainView, 646, 108)
            boundaryAt(data.vertical)
            mouseWheel(tImageMainView, 620, 420, 0, 120)
            boundaryAt(data.vertical)
            // Above the fit again through the slider's path (the host's zoom).
            tImageMainView.zoom = l.zoom * 1.2
            boundaryAt(data.vertical)
        }
    }
}
