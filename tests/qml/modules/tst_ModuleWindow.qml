import QtQuick 2.3
import QtTest 1.1
import RoraVuv 1.0
import "qrc:/"
import "../fixtures/MakerPresets.js" as Maker
import "../fixtures/ScrollIntoView.js" as Scroll

// A module screen in the program's real window, as a user meets it: the view tool bar and its
// mask button, the presets and parameters as they look, the save-preset dialog by keys, and a
// walk from the sample through presets, parameters and a saved preset to Save as.
Item {
    id: root
    width: 400
    height: 300

    property var win: null
    property var proc: null
    property var presets: null

    readonly property string maskScreen: Qt.resolvedUrl("screens/TestMaskScreen.qml")

    // The effect's own render of a preset, for the thumbnails.
    RoraVuv { id: refEffect }

    // A second store over the same file, as after a restart.
    Component { id: storeComponent; TLocalStorage {} }

    SignalSpy { id: regionSpy; signalName: "proced" }
    SignalSpy { id: moduleSpy; signalName: "proced" }
    SignalSpy { id: thumbSpy; signalName: "thumbnail" }
    SignalSpy { id: refSpy; target: refEffect; signalName: "proced" }
    SignalSpy { id: loadedSpy; signalName: "loaded" }
    SignalSpy { id: shutSpy; signalName: "shutdowned" }
    SignalSpy { id: applySpy; signalName: "applyImageReady" }

    TestCase {
        id: tc
        name: "ModuleWindow"

        function child(parent, name) {
            var c = findChild(parent, name)
            verify(c !== null && c !== undefined, name)
            return c
        }
        function screen() { return root.proc.loadedModule.item }
        function typeName(o) { return String(o).replace(/_QML.*|\(.*/, "") }
        function findType(item, type) {
            for (var i = 0; i < item.children.length; ++i) {
                var c = item.children[i]
                if (typeName(c) === type)
                    return c
                var f = findType(c, type)
                if (f)
                    return f
            }
            return null
        }
        function mainView() {
            var v = findType(root.win.contentItem, "TImageMainView")
            verify(v !== null, "TImageMainView")
            return v
        }
        function dec() {
            var d = root.proc.origPreviewRoi.dec
            return d > 0 ? d : 1
        }
        function panel() { return child(screen(), "thmbList") }
        function presetPan() {
            var p = panel().parent
            while (p && p.presetsTag === undefined)
                p = p.parent
            verify(p, "preset panel")
            return p
        }
        // The panels slide in 250 ms after a switch between presets and parameters.
        function waitSlid(s) {
            var pan = presetPan(), params = child(s, "paramList")
            tryVerify(function() {
                return s.state === "preset" ? pan.x + pan.parent.x === s._xVisible : params.x === s._xVisible
            }, 60000, "panels of " + s.state)
        }
        function shot(name) { return testSupport.env("KV_SCREENSHOT_DIR") + "/" + name }

        // The window takes keys only while it is active.
        function activate(w) {
            w.requestActivate()
            tryCompare(w, "active", true, 60000)
        }

        // No new result from the region or the effect for 400 ms.
        function waitIdle() {
            var n = -1, since = 0
            tryVerify(function() {
                var c = regionSpy.count * 1000 + moduleSpy.count
                if (c !== n) {
                    n = c
                    since = Date.now()
                    return false
                }
                return Date.now() - since >= 400 && !root.win.isBusy
            }, 60000, "engine idle")
        }

        function spyOnScreen() {
            regionSpy.target = root.proc.procPreviewRoi
            moduleSpy.target = screen().procModule
            applySpy.target = root.proc.loadedModule
        }

        function initTestCase() {
            var c = Qt.createComponent("qrc:/main.qml")
            compare(c.status, Component.Ready, c.errorString())
            root.win = c.createObject(null)
            verify(root.win !== null)
            root.proc = child(root.win.contentItem, "tImageProc")
            root.presets = child(root.win.contentItem, "tPresets")
            thumbSpy.target = root.presets
            loadedSpy.target = root.proc
            shutSpy.target = root.proc
            Maker.install(testSupport, testSupport.presetDbPath())
            var mp = child(root.win.contentItem, "tMixpanel")
            mp._apiEndpoint = "http://127.0.0.1:" + testSupport.startHttpServer("1")
            mp.mixpanelToken = "0123456789abcdef0123456789abcdef"
            mp.userId = "00:11:22:33:44:55"
            // The welcome screen covers the window on a first start; closed as a user does.
            var close = child(root.win.contentItem, "startupClose")
            var cover = close
            while (cover.parent !== root.win.contentItem)
                cover = cover.parent
            tryVerify(function() { return root.proc._bLoaded && screen() !== null }, 60000, "RoraVuv screen")
            if (cover.visible) {
                waitForRendering(close)
                mouseClick(close)
            }
            tryCompare(cover, "visible", false)
            tryVerify(function() { return panel().count >= 3 }, 60000, "maker presets")
            spyOnScreen()
            waitIdle()
        }

        function cleanupTestCase() {
            if (root.win)
                root.win.destroy()
        }

        function init() {
            testSupport.takeWarnings()
        }

        // Engine and view start-up lines are not faults.
        function cleanup() {
            var w = testSupport.takeWarnings().filter(function(l) {
                return !/^("?OpenGL GL_|Created GL Context|QQuickOpenGLShaderEffect|qt\.qpa\.xcb|DatabaseManager: maker presets not installed)/.test(l)
            })
            compare(w, [], "unexpected warnings")
        }

        // Zoom in percent of the full image, typed and stepped; the slider pop-up; the layouts;
        // the mask button hidden on the program's own screen.
        function test_1_view_tool_bar() {
            var s = screen()
            var view = mainView()
            var spin = child(s, "zoomSpinBox")
            var d = dec()
            verify(d >= 1)
            compare(spin.value, Math.round(view.zoom * 100 / d))
            compare(spin.__text, spin.value + "%")
            // The whole percentage fits the box, the largest one too.
            var input = findType(spin, "TextInputWithHandles")
            verify(input !== null, "spin box text")
            verify(input.contentWidth <= input.width, input.contentWidth + " > " + input.width)
            var widest = Math.floor(spin.maximumValue) + "%"
            verify(widest.length <= 5, widest)

            // The slider hangs below the spin box while the pointer is over it.
            var pop = child(s, "zoomSliderContainer")
            mouseMove(spin, 10, spin.height / 2)
            tryCompare(pop, "visible", true)
            compare(pop.opacity, 1)
            // Over the pop-up's edge (beside the slider), then away.
            mouseMove(pop, 3, 3)
            mouseMove(view, view.width / 2, view.height / 2)
            tryCompare(pop, "visible", false, 60000)
            compare(pop.opacity, 0)

            // A typed percentage and Enter.
            activate(root.win)
            var p = Math.round((view.minScale + view.maxScale) / 2 * 100 / d)
            mouseClick(spin, 15, spin.height / 2)
            tryCompare(spin, "activeFocus", true)
            testSupport.keyClick(spin, Qt.Key_A, Qt.ControlModifier)
            testSupport.typeText(spin, String(p))
            testSupport.keyClick(spin, Qt.Key_Return)
            tryVerify(function() { return Math.abs(view.zoom - p / 100 * d) < 1e-6 }, 60000, "zoom " + p + "%: " + view.zoom)
            compare(spin.value, p)
            // Below the smallest zoom: the smallest.
            testSupport.keyClick(spin, Qt.Key_A, Qt.ControlModifier)
            testSupport.typeText(spin, "1")
            testSupport.keyClick(spin, Qt.Key_Return)
            tryVerify(function() { return Math.abs(view.zoom - view.minScale) < 1e-6 }, 60000, "min zoom: " + view.zoom)
            // The up arrow steps 5 %.
            var before = spin.value
            testSupport.keyClick(spin, Qt.Key_Up)
            verify(Math.abs(spin.value - before - 5) < 1, spin.value + " after " + before)
            tryVerify(function() { return Math.abs(view.zoom * 100 / d - spin.value) <= 5 }, 60000)

            // The zoom-mode button steps the view; the box follows.
            var z0 = view.zoom
            mouseClick(child(s, "zoomBtn"))
            tryVerify(function() { return view.zoom !== z0 }, 60000, "zoom button")
            tryCompare(spin, "value", Math.round(view.zoom * 100 / d))

            // The five layouts; "Original" shows only in the single one.
            var layouts = [["verticalSplitViewBtn", "split.view.vertical"],
                           ["horizontalSplitViewBtn", "split.view.horizontal"],
                           ["singleVSplitViewBtn", "single.view.overlap.split.vertical"],
                           ["singleHSplitViewBtn", "single.view.overlap.split.horizontal"],
                           ["singleViewBtn", "single.view.overlap"]]
            var orig = child(s, "zoonBtn")
            for (var i = 0; i < layouts.length; ++i) {
                var b = child(s, layouts[i][0])
                mouseClick(b)
                compare(view.state, layouts[i][1])
                verify(b.checked, layouts[i][0])
                for (var j = 0; j < layouts.length; ++j)
                    if (j !== i)
                        verify(!child(s, layouts[j][0]).checked, layouts[j][0] + " left checked")
                compare(orig.visible, layouts[i][1] === "single.view.overlap", layouts[i][1])
                waitForRendering(view)
            }
            verify(testSupport.grabItem(child(s, "zoomBtn").parent.parent.parent, shot("view-tool-bar.png")))

            // No mask on the program's screens: the button is hidden and its place takes no click.
            var m = child(s, "mskBtn")
            compare(m.visible, false)
            var bar = m.parent
            mouseClick(bar, bar.width / 2, bar.height / 2)
            compare(s.state, "preset")
        }

        // The mask button on a screen that has a mask brush: two clicks switch it on and off.
        function test_2_mask_button() {
            shutSpy.clear()
            screen().cancel()
            tryCompare(shutSpy, "count", 1, 60000)
            loadedSpy.clear()
            root.proc.loadModule("simple", root.maskScreen)
            tryCompare(loadedSpy, "count", 1, 60000)
            var s = screen()
            var m = child(s, "mskBtn")
            waitForRendering(m)
            verify(m.visible)
            // Centred in the bar.
            var c = m.mapToItem(m.parent.parent, m.width / 2, 0).x
            verify(Math.abs(c - m.parent.parent.width / 2) <= 1, "centre " + c + " of " + m.parent.parent.width)
            mouseClick(m)
            compare(s.maskPanVisible, true)
            mouseClick(m)
            compare(s.maskPanVisible, false)
            compare(s.maskCalls, [true, false])
            shutSpy.clear()
            s.cancel()
            tryCompare(shutSpy, "count", 1, 60000)
            loadedSpy.clear()
            root.proc.loadModule("roravuv", "KmRoraVuvGUI.qml")
            tryCompare(loadedSpy, "count", 1, 60000)
            tryVerify(function() { return panel().count >= 3 }, 60000, "maker presets")
            spyOnScreen()
            waitIdle()
        }

        // What the presets and the parameters look like; a thumbnail is the effect's own render
        // of its preset, and so is what the panel shows of it.
        function test_3_presets_and_parameters_look() {
            var s = screen()
            compare(s.state, "preset")
            var list = panel()
            var ids = presetPan()._presetIDs
            verify(ids.length >= 3)
            var guid = ids[1]

            regionSpy.clear()
            thumbSpy.clear()
            root.proc.procPreset(guid)
            // Both the region the module was given and the thumbnail it made of it.
            function seen(spy) {
                for (var i = 0; i < spy.count; ++i)
                    if (spy.signalArguments[i][0] === guid)
                        return true
                return false
            }
            tryVerify(function() { return seen(regionSpy) && seen(thumbSpy) }, 60000, "thumbnail of " + guid)
            var regionIm = null, thumbIm = null
            for (var i = 0; i < regionSpy.count; ++i)
                if (regionSpy.signalArguments[i][0] === guid)
                    regionIm = regionSpy.signalArguments[i][1]
            for (i = 0; i < thumbSpy.count; ++i)
                if (thumbSpy.signalArguments[i][0] === guid)
                    thumbIm = thumbSpy.signalArguments[i][1]
            verify(regionIm !== null && thumbIm !== null)

            refSpy.clear()
            refEffect.fullInput = root.proc.workingImage.output
            refEffect.input = regionIm
            refEffect.preset = root.presets.params(guid)
            refEffect.proc("reference")
            tryCompare(refSpy, "count", 1, 60000)
            var refPng = shot("thumbnail-reference.png"), thumbPng = shot("thumbnail.png")
            verify(testSupport.saveImage(refSpy.signalArguments[0][1], refPng))
            verify(testSupport.saveImage(thumbIm, thumbPng))
            var diff = testSupport.pictureDifference(thumbPng, refPng, 2)
            verify(diff < 0.001, "thumbnail differs from the effect's render in " + (diff * 100).toFixed(2) + "% of its pixels")

            // On screen: the delegate draws it scaled into its frame.
            waitIdle()
            var item = list.itemAtIndex(1)
            var thumb = child(item, "thumb")
            waitForRendering(thumb)
            var shownPng = shot("thumbnail-shown.png"), scaledPng = shot("thumbnail-reference-scaled.png")
            var frame = thumb.parent
            verify(testSupport.grabItem(frame, shownPng))
            verify(testSupport.writeScaledImage(refPng, scaledPng, thumb.scale))
            // The name band covers the bottom of the frame.
            var band = child(item, "presetName").parent
            var cut = Math.ceil(frame.height - band.mapToItem(frame, 0, 0).y)
            verify(cut > 0 && cut < frame.height / 2, "name band " + cut)
            var shownDiff = testSupport.centredDifference(shownPng, scaledPng, 24, cut)
            verify(shownDiff < 0.05, "shown thumbnail differs from the render in " + (shownDiff * 100).toFixed(2) + "%")

            verify(testSupport.grabItem(root.win.contentItem, shot("screen-presets.png")))
            // The selected thumbnail clicked again opens the parameters.
            mouseClick(list.itemAtIndex(list.currentIndex))
            tryCompare(s, "state", "param")
            waitSlid(s)
            waitIdle()
            waitForRendering(root.win.contentItem)
            verify(testSupport.grabItem(root.win.contentItem, shot("screen-parameters.png")))
            s.showPresetsPan()
            tryCompare(s, "state", "preset")
            waitSlid(s)
        }

        // Every key of the stored preset holds in the module's parameters.
        function holdsPreset(effect, presetText) {
            var want = JSON.parse(presetText), have = JSON.parse(effect.preset)
            for (var k in want)
                if (JSON.stringify(have[k]) !== JSON.stringify(want[k]))
                    return k + ": " + JSON.stringify(have[k]) + " != " + JSON.stringify(want[k])
            return ""
        }

        function findAll(item, pred, out) {
            out = out || []
            for (var i = 0; i < item.children.length; ++i) {
                if (pred(item.children[i]))
                    out.push(item.children[i])
                findAll(item.children[i], pred, out)
            }
            return out
        }

        // The visible button reading `text` in the window titled `title`.
        function dialogButton(title, text) {
            var content = null
            tryVerify(function() { content = testSupport.windowContent(title); return content !== null }, 60000, title)
            var b = findAll(content, function(c) { return c.text === text && c.visible && typeName(c) === "Button" })
            compare(b.length, 1, text + " in " + title)
            waitForRendering(b[0])
            return b[0]
        }

        function sliderOf(s, key) {
            var l = findAll(s, function(c) { return typeName(c) === "PmSliderStd" && c.name === key })
            compare(l.length, 1, key)
            return l[0]
        }

        // A user's walk: the sample's first preset, other presets by mouse, a slider, strength
        // and blend mode in the bottom bar, a preset saved by typing its name, then Save as.
        function test_4_walk_through() {
            var s = screen()
            var pan = presetPan()
            var list = panel()
            compare(pan.presetsTag, "'Featured'")
            var ids = pan._presetIDs
            compare(list.currentIndex, 0)
            compare(holdsPreset(s.procModule, root.presets.params(ids[0])), "")

            // Presets by mouse: each is previewed.
            for (var i = 1; i <= 2; ++i) {
                var n = moduleSpy.count
                mouseClick(list.itemAtIndex(i))
                compare(list.currentIndex, i)
                compare(s.selectedPresetName, root.presets.name(ids[i]))
                compare(holdsPreset(s.procModule, root.presets.params(ids[i])), "")
                tryVerify(function() { return moduleSpy.count > n }, 60000, "preview of " + ids[i])
                waitIdle()
            }
            mouseClick(list.itemAtIndex(2))
            tryCompare(s, "state", "param")
            waitSlid(s)

            // A slider dragged by mouse.
            var row = sliderOf(s, "sharpness")
            var sl = child(row, "sldr")
            // Scrolled into the parameter column's view.
            Scroll.reveal(tc, child(child(s, "paramList"), "plist").flickableItem, row)
            var x0 = sl.width * 0.2, x1 = sl.width * 0.8, y = sl.height / 2
            var v0 = JSON.parse(s.procModule.preset).sharpness.double
            mousePress(sl, x0, y)
            for (i = 1; i <= 5; ++i)
                mouseMove(sl, x0 + (x1 - x0) * i / 5, y, 10, Qt.LeftButton)
            mouseRelease(sl, x1, y)
            var sharp = JSON.parse(s.procModule.preset).sharpness.double
            verify(sharp !== v0, "sharpness moved")
            verify(s.presetParamsModified)
            waitIdle()

            // Strength 50 % typed, "Multiply" from the pop-up list.
            var bar = child(root.win.contentItem, "tModuleBottomBar")
            var strength = child(bar, "strengthSldrValue")
            activate(root.win)
            mouseClick(strength, 10, strength.height / 2)
            tryCompare(strength, "activeFocus", true)
            testSupport.keyClick(strength, Qt.Key_A, Qt.ControlModifier)
            testSupport.typeText(strength, "50")
            testSupport.keyClick(strength, Qt.Key_Return)
            compare(strength.value, 50)
            compare(bar.blendStrength, 0.5)
            var picker = child(bar, "blendPicker")
            mouseClick(picker)
            // The list opens on the current mode, "Normal"; the next one down is "Multiply".
            tryVerify(function() { return testSupport.popupKeyClick(Qt.Key_Down) }, 60000, "blend mode list")
            testSupport.popupKeyClick(Qt.Key_Return)
            tryCompare(picker, "text", "Multiply")
            waitIdle()

            // Save "Mine" with Neon through the dialog.
            mouseClick(child(s, "addEffectButton"))
            var dlg = child(s, "presetdlg")
            tryCompare(dlg, "visible", true)
            var field = child(dlg, "presetNameField")
            tryCompare(field, "activeFocus", true)
            compare(field.placeholderText, "Enter effect name")
            testSupport.typeText(field, "Mine")
            compare(dlg.presetName, "Mine")
            var neon = child(dlg, "presetTags").itemAtIndex(0)
            compare(neon.text, "Neon")
            mouseClick(neon)
            verify(neon.checked)
            compare(dlg.tags, " 'Neon'")
            mouseClick(dialogButton("Save New Effect", "Save"))
            tryCompare(s, "selectedPresetName", "Mine")
            compare(s.presetParamsModified, false)
            compare(dlg.presetName, "")
            activate(root.win)
            // Right after the dialog's window goes, a loaded machine may still route the first key
            // elsewhere; the toggle is synchronous, so pressing again until it shows is safe.
            tryVerify(function() {
                if (s.state !== "preset")
                    testSupport.keyClick(list, Qt.Key_P, Qt.ControlModifier)
                return s.state === "preset"
            }, 60000, "Ctrl+P shows the presets")
            waitSlid(s)
            compare(pan.presetsTag, "'My Presets'")
            var id = pan._presetIDs[list.currentIndex]
            compare(root.presets.name(id), "Mine")
            compare(child(list.itemAtIndex(list.currentIndex), "presetName").text, "Mine")

            // In the file, and read back by a fresh cache and another connection.
            var rows = testSupport.sql(testSupport.presetDbPath(), "SELECT guid, module, name, tags, params FROM presets WHERE name=?", ["Mine"])
            compare(testSupport.lastSqlError(), "")
            compare(rows.length, 1)
            compare(rows[0].guid, id)
            compare(rows[0].module, "roravuv")
            verify(rows[0].tags.indexOf("'Neon'") >= 0 && rows[0].tags.indexOf("'My Presets'") >= 0, rows[0].tags)
            compare(JSON.parse(rows[0].params).sharpness.double, sharp)
            root.presets.generatePresetCache()
            verify(root.presets.hasId(id))
            compare(JSON.parse(root.presets.params(id)).sharpness.double, sharp)

            // Save as: the file dialog, the PNG options, the applied result in the file.
            var out = testSupport.dataHome() + "/walk.png"
            testSupport.removeFile(out)
            applySpy.clear()
            testSupport.answerFileDialog(out)
            mouseClick(child(bar, "okBtn"))
            mouseClick(dialogButton("PNG Options", "Save"))
            tryCompare(applySpy, "count", 1, 120000)
            var applied = shot("walk-applied.png")
            verify(testSupport.saveImage(applySpy.signalArguments[0][0], applied))
            tryVerify(function() { return testSupport.pictureDifference(out, applied, 2) < 0.001 }, 60000,
                      "saved file against the applied result")
        }
    }
}
