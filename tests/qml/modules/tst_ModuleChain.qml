import QtQuick 2.3
import QtTest 1.1
import QtQuick.Dialogs 1.2
import QtQuick.Window 2.2
import TImageSrc 1.0
import TUtils 1.0
import "qrc:/"
import "qrc:/KmConfigure.js" as KC
import "../fixtures/MakerPresets.js" as Maker

// The module chain on the program's real window and engine: the sample image, a blending test
// screen over RoraVuv and a plain one over Simple.
Item {
    id: root
    width: 400
    height: 300

    property var win: null
    property var proc: null
    property var presets: null
    property var utils: null
    property var mainView: null
    property var bottomBar: null

    readonly property string blendScreen: Qt.resolvedUrl("screens/TestBlendScreen.qml")
    readonly property string plainScreen: Qt.resolvedUrl("screens/TestPlainScreen.qml")

    TUtils { id: tu }
    TImageSrc { id: reader }

    SignalSpy { id: applySpy; signalName: "applyImageReady" }
    SignalSpy { id: loadedSpy; signalName: "loaded" }
    SignalSpy { id: shutSpy; signalName: "shutdowned" }

    TestCase {
        id: tc
        name: "ModuleChain"

        function child(name) {
            var c = findChild(root.win.contentItem, name)
            verify(c !== null, name)
            return c
        }

        function size(im) { return root.utils.size(im) }

        function screen() { return root.proc.loadedModule.item }

        function initTestCase() {
            // The window creates the tables first; the maker presets are then in place for every load.
            var c = Qt.createComponent("qrc:/main.qml")
            compare(c.status, Component.Ready, c.errorString())
            root.win = c.createObject(null)
            verify(root.win !== null)
            root.proc = child("tImageProc")
            root.presets = child("tPresets")
            root.bottomBar = child("tModuleBottomBar")
            root.utils = tu
            reader.outputTo = root.proc.inputImage
            // Usage events go to a local server.
            var mp = child("tMixpanel")
            mp._apiEndpoint = "http://127.0.0.1:" + testSupport.startHttpServer("1")
            mp.mixpanelToken = "0123456789abcdef0123456789abcdef"
            mp.userId = "00:11:22:33:44:55"
            Maker.install(testSupport, testSupport.presetDbPath())
            applySpy.target = root.proc.loadedModule
            loadedSpy.target = root.proc
            shutSpy.target = root.proc
            tryVerify(function() { return root.proc.inputImage.size.width > 0 }, 60000, "sample image")
            // The welcome screen covers the window on a first start; closed as a user does.
            var close = child("startupClose")
            var cover = close
            while (cover.parent !== root.win.contentItem)
                cover = cover.parent
            if (cover.visible) {
                waitForRendering(close)
                mouseClick(close)
            }
            tryCompare(cover, "visible", false)
            // The views load the program's own screen for the first image; the cases load theirs.
            tryVerify(function() { return root.proc._bLoaded }, 60000, "program's screen loaded")
            unload()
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
                return !/^("?OpenGL GL_|Created GL Context|QQuickOpenGLShaderEffect|qt\.qpa\.xcb)/.test(l)
            })
            compare(w, [], "unexpected warnings")
        }

        function loadScreen(id, url) {
            loadedSpy.clear()
            root.proc.loadModule(id, url)
            tryCompare(loadedSpy, "count", 1, 60000)
            verify(root.proc._bLoaded)
            compare(root.win.isBusy, false)
            compare(root.win.isMainVisible, false)
        }

        function unload() {
            if (!root.proc._bLoaded)
                return
            shutSpy.clear()
            screen().cancel()
            tryCompare(shutSpy, "count", 1, 60000)
        }

        function test_geometry_data() {
            return [
                { tag: "1200x800", w: 1200, h: 800, retina: false, r: [1, 1200, 800] },
                { tag: "1201x799 odd kept", w: 1201, h: 799, retina: false, r: [1, 1201, 799] },
                { tag: "1799x1000", w: 1799, h: 1000, retina: false, r: [1, 1799, 1000] },
                { tag: "1800x1000", w: 1800, h: 1000, retina: false, r: [2, 900, 500] },
                { tag: "6000x4000", w: 6000, h: 4000, retina: false, r: [5, 1200, 800] },
                { tag: "6000x4000 retina", w: 6000, h: 4000, retina: true, r: [3, 2000, 1332] },
                { tag: "3500x2000 retina", w: 3500, h: 2000, retina: true, r: [2, 1750, 1000] },
                { tag: "100x50", w: 100, h: 50, retina: false, r: [1, 100, 50] }
            ]
        }

        function test_geometry(data) {
            var keep = root.win.isRetina
            root.win.isRetina = data.retina
            compare(root.proc._computeDecWH(data.w, data.h, 1200, 1200), data.r)
            root.win.isRetina = keep
        }

        function test_high_density_data() {
            return [
                { tag: "96 dpi, ratio 1", screen: { pixelDensity: 3.8, devicePixelRatio: 1 }, r: false },
                { tag: "96 dpi, ratio 2", screen: { pixelDensity: 3.8, devicePixelRatio: 2 }, r: true },
                { tag: "220 dpi, ratio 1", screen: { pixelDensity: 8.7, devicePixelRatio: 1 }, r: false },
                { tag: "ratio 1.5", screen: { pixelDensity: 5.6, devicePixelRatio: 1.5 }, r: true }
            ]
        }

        function test_high_density(data) {
            compare(root.win._isHighDensity(data.screen), data.r)
        }

        // The window's own screen (ratio 1 here): a 5640 x 3172 photo in a 1600 x 1000 window
        // gets the standard-density box, not 2820 x 1586.
        function test_preview_size_at_ratio_1() {
            compare(Screen.devicePixelRatio, 1)
            compare(root.win.isRetina, false)
            var keepW = root.win.screenWidth, keepH = root.win.screenHeight
            root.win.screenWidth = 1600
            root.win.screenHeight = 1000
            compare(root.proc._computeDecWH(5640, 3172, root.win.screenWidth - KC.widthRightPan,
                                            root.win.screenHeight), [4, 1410, 792])
            root.win.screenWidth = keepW
            root.win.screenHeight = keepH
        }

        function test_thumbnail_box_data() {
            return [
                { tag: "6000x4000", w: 6000, h: 4000, retina: false, r: [13, 306, 172], x0: 1011, y0: 882 },
                { tag: "6000x4000 retina", w: 6000, h: 4000, retina: true, r: [7, 570, 320], x0: 1005, y0: 880 },
                { tag: "100x50", w: 100, h: 50, retina: false, r: [1, 50, 28.125], x0: 25, y0: 11 }
            ]
        }

        function test_thumbnail_box(data) {
            var keep = root.win.isRetina
            root.win.isRetina = data.retina
            var S = Math.min(data.w, data.h)
            var r = root.proc._computeDecWH(S, 0.5625 * S, 300, 0.5625 * 300)
            compare(r, data.r)
            var h = Math.floor(r[2])
            compare(Math.floor((data.w - r[1] * r[0]) * 0.5), data.x0)
            compare(Math.floor((data.h - h * r[0]) * 0.5), data.y0)
            root.win.isRetina = keep
        }

        function test_1_open_and_blend_screen() {
            loadScreen("roravuv", root.blendScreen)
            var s = screen()
            compare(s.state, "preset")
            compare(s.idName, "roravuv")
            // "Featured" shows and its first preset is previewed.
            var pan = findChild(s, "thmbList")
            verify(pan !== null)
            compare(s.selectedPresetName, "Neon Lines")
            compare(JSON.parse(s.procModule.preset).sharpness.double, 0.6)
            tryVerify(function() { return root.win.isProcViewChanged && size(s.blend.output).width > 0 }, 60000,
                      "preview drawn")
            verify(size(root.proc.origPreviewRoi.output).width > 0)
            compare(root.bottomBar.module, s)
            // Cancel and Done only in multi-module mode, on the tool bar.
            var done = findChild(s, "applyBtn"), cancel = findChild(s, "discardBtn")
            verify(done !== null && cancel !== null)
            verify(!done.visible && !cancel.visible)
            root.win.bMeldraApp = true
            verify(done.visible && cancel.visible && done.width > 0 && done.height > 0)
            compare(done.text, "Done")
            compare(cancel.text, "Cancel")
            root.win.bMeldraApp = false
            verify(!done.visible)
        }

        function test_2_blend_apply_full_size() {
            if (!root.proc._bLoaded)
                loadScreen("roravuv", root.blendScreen)
            applySpy.clear()
            root.proc.applyChange()
            compare(root.win.isBusy, true)
            tryCompare(applySpy, "count", 1, 120000)
            var im = applySpy.signalArguments[0][0]
            compare(size(im).width, root.proc.inputImage.size.width)
            compare(size(im).height, root.proc.inputImage.size.height)
            compare(root.win.isBusy, false)
            compare(root.proc.workingImage.canBackward, false)
            compare(screen().state, "applying")
            wait(300)
            compare(applySpy.count, 1)
        }

        function test_3_same_strength_starts_no_run() {
            if (!root.proc._bLoaded)
                loadScreen("roravuv", root.blendScreen)
            var s = screen()
            s.showParamsPan()
            tryVerify(function() { return !s.blend.output || size(s.blend.output).width > 0 }, 60000)
            wait(500)
            var blendSpy = createTemporaryObject(spyComponent, tc, { target: s.blend, signalName: "proced" })
            var moduleStart = createTemporaryObject(spyComponent, tc, { target: s.procModule, signalName: "updateStarted" })
            root.bottomBar.blendStrength = 1
            wait(300)
            compare(blendSpy.count, 0)
            root.bottomBar.blendStrength = 0.5
            tryCompare(blendSpy, "count", 1, 60000)
            compare(moduleStart.count, 0)
            compare(s.blend.params.opacity, 0.5)
            root.bottomBar.blendModeIndex = 1
            tryCompare(blendSpy, "count", 2, 60000)
            compare(s.blend.params.blendMode, "Multiply")
            compare(moduleStart.count, 0)
        }

        function test_4_second_image_unloads_and_restarts() {
            if (!root.proc._bLoaded)
                loadScreen("roravuv", root.blendScreen)
            shutSpy.clear()
            verify(testSupport.copyFile(testSupport.sourcePath("resources/images/example.jpg"), kvTestDir() + "/second.jpg"))
            var w0 = root.proc.inputImage.size.width
            loadedSpy.clear()
            // Through the window's reader, as "Open" does.
            verify(reader.openImage(kvTestDir() + "/second.jpg"))
            tryCompare(shutSpy, "count", 1, 60000)
            compare(root.proc._bLoaded, false)
            compare(root.proc.workingImage.canBackward, false)
            compare(root.proc.workingImage.size.width, w0)
        }

        function test_5_load_faults_data() {
            return [
                { tag: "missing file", id: "flow", src: "KmFlowGUI.qml", log: /TImageProc - cannot load flow KmFlowGUI\.qml.*No such file/, title: "Flow" },
                { tag: "unknown type", id: "bad", src: Qt.resolvedUrl("screens/BadScreen.qml"), log: /TImageProc - cannot load bad .*NoSuchType is not a type/, title: "bad" }
            ]
        }

        function test_5_load_faults(data) {
            unload()
            testSupport.takeLog()
            root.proc.loadModule(data.id, data.src)
            compare(root.proc._bLoaded, false)
            compare(root.win.isBusy, false)
            compare(root.win.isMainVisible, true)
            compare(root.proc.loadedModule._idName, "")
            compare(String(root.proc.loadedModule.source), "")
            var log = testSupport.takeLog().join("\n")
            verify(data.log.test(log), log)
            // The user is told, with the module's title.
            var dlg = findChild(root.win, "tMessageDialog")
            compare(dlg.visible, true)
            compare(dlg.text, "Cannot open the module " + data.title)
            dlg.visible = false
        }

        function test_6_plain_apply_history() {
            unload()
            loadScreen("simple", root.plainScreen)
            var s = screen()
            compare(s.state, "preset")
            s.showParamsPan()
            compare(s.state, "param")
            verify(s.procModule.setValue("brightness", 0.7))
            s.proc(tagProcPreview())
            shutSpy.clear()
            applySpy.clear()
            root.proc.applyChange()
            tryCompare(shutSpy, "count", 1, 60000)
            compare(root.proc._bLoaded, false)
            compare(root.proc.workingImage.canBackward, true)
            // A save waits for the full-size result: the committed working image, once closed.
            tryCompare(applySpy, "count", 1, 60000)
            compare(testSupport.maxDiffOutside(applySpy.signalArguments[0][0], root.proc.workingImage.output, 0, 0, 0, 0), 0)
            // With no screen open the working image is handed on as it is.
            root.proc.applyChange()
            compare(applySpy.count, 1)
            tryCompare(applySpy, "count", 2, 60000)
            compare(size(applySpy.signalArguments[1][0]).width, root.proc.inputImage.size.width)
            compare(root.win.isImageModified, true)
            compare(root.win.isBusy, false)
            root.proc.stepBack()
            compare(root.proc.workingImage.canBackward, false)
            compare(root.proc.workingImage.canForward, true)
            root.proc.stepForward()
            compare(root.proc.workingImage.canBackward, true)
        }

        function test_7_reload_same_module_ignored() {
            unload()
            loadScreen("roravuv", root.blendScreen)
            var s = screen()
            loadedSpy.clear()
            root.proc.loadModule("roravuv", root.blendScreen)
            compare(root.win.isBusy, false)
            compare(screen(), s)
            compare(loadedSpy.count, 0)
        }

        function panel() { return findChild(screen(), "thmbList") }

        function test_8_panel_mouse_and_keys() {
            unload()
            loadScreen("roravuv", root.blendScreen)
            var s = screen()
            var list = panel()
            compare(list.currentIndex, 0)
            compare(list.count, 3)
            var item1 = list.itemAtIndex(1)
            verify(item1 !== null)
            mouseClick(item1)
            compare(list.currentIndex, 1)
            compare(s.selectedPresetName, "Graphic Ink")
            compare(JSON.parse(s.procModule.preset).threshold.double, 0.4)
            compare(s.state, "preset")
            // A second click on the selected thumbnail opens the parameters.
            mouseClick(item1)
            compare(s.state, "param")
            s.showPresetsPan()
            tryCompare(s, "state", "preset")
            list.forceActiveFocus()
            testSupport.keyClick(list, Qt.Key_Down)
            compare(list.currentIndex, 2)
            compare(s.selectedPresetName, "Liquid Silk")
            testSupport.keyClick(list, Qt.Key_Down)
            compare(list.currentIndex, 2)
            testSupport.keyClick(list, Qt.Key_Up)
            testSupport.keyClick(list, Qt.Key_Up)
            testSupport.keyClick(list, Qt.Key_Up)
            compare(list.currentIndex, 0)
            testSupport.keyClick(list, Qt.Key_Return)
            compare(s.state, "param")
            // "Preset Previewed" went out for the previews.
            verify(testSupport.httpRequests().length > 0)
        }

        function test_9_save_and_delete_preset() {
            if (!root.proc._bLoaded)
                loadScreen("roravuv", root.blendScreen)
            var s = screen()
            s.showParamsPan()
            verify(s.procModule.setValue("sharpness", 0.33))
            s.presetParamsModified = true
            s.acts.savePreset.trigger()
            var dlg = findChild(s, "presetdlg")
            verify(dlg.visible)
            dlg.presetName = "Mine"
            dlg.tags = " 'Neon'"
            dlg.click(StandardButton.Save)
            compare(s.selectedPresetName, "Mine")
            compare(s.presetParamsModified, false)
            compare(dlg.presetName, "")
            s.showPresetsPan()
            var list = panel()
            tryCompare(s, "state", "preset")
            var pan = list.parent
            while (pan && pan.presetsTag === undefined)
                pan = pan.parent
            compare(pan.presetsTag, "'My Presets'")
            compare(list.count, 1)
            compare(list.currentIndex, 0)
            compare(s.selectedPresetName, "Mine")
            compare(JSON.parse(s.procModule.preset).sharpness.double, 0.33)
            var id = pan._presetIDs[0]
            verify(/^korvane[0-9a-f]{24}$/.test(id))
            // Delete asks first; Cancel keeps it.
            var ask = findChild(s, "dlgdeletepreset")
            pan.deletePreset()
            verify(ask.text.indexOf("\"Mine\" effect?") > 0, ask.text)
            ask.click(StandardButton.Cancel)
            verify(root.presets.hasId(id))
            pan.deletePreset()
            ask.click(StandardButton.Ok)
            verify(!root.presets.hasId(id))
            compare(list.count, 0)
            compare(list.currentIndex, -1)
        }

        function test_9b_preset_name_is_plain_text() {
            unload()
            var evil = "<b>x</b><img src=file:///etc/passwd>"
            testSupport.sql(testSupport.presetDbPath(), "INSERT INTO presets VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                            ["evil-1", "{}", "", "roravuv", 101, evil, "", "fill", 0, 1, "x", "this", "'My Presets'", "", 0])
            loadScreen("roravuv", root.blendScreen)
            var s = screen()
            var list = panel()
            // The category saved last ("My Presets") is shown again.
            compare(list.count, 1)
            var item = list.itemAtIndex(0)
            var label = findChild(item, "presetName")
            compare(label.text, evil)
            compare(label.textFormat, Text.PlainText)
            compare(list.currentIndex, 0)
            var pan = list.parent
            while (pan && pan.presetsTag === undefined)
                pan = pan.parent
            pan.deletePreset()
            var ask = findChild(s, "dlgdeletepreset")
            verify(ask.text.indexOf("&lt;b&gt;x&lt;/b&gt;&lt;img src=file:///etc/passwd&gt;") > 0, ask.text)
            ask.click(StandardButton.Ok)
            testSupport.sql(testSupport.presetDbPath(), "DELETE FROM dpresets", [])
        }

        // Every key of the stored preset holds in the module's parameters.
        function holdsPreset(effect, presetText) {
            var want = JSON.parse(presetText), have = JSON.parse(effect.preset)
            for (var k in want)
                if (JSON.stringify(have[k]) !== JSON.stringify(want[k]))
                    return k + ": " + JSON.stringify(have[k]) + " != " + JSON.stringify(want[k])
            return ""
        }

        function hostStrings(effect, sharpness) {
            return effect.paramArray.map(function(e) {
                return e.indexOf("\"sharpness\"") >= 0 ? JSON.stringify({ sharpness: { double: sharpness } }) : e
            })
        }

        // The first region result chooses the starting parameters; the worker is held so the
        // host's strings are in place before it arrives, as after a load in plug-in mode.
        function test_9c_first_preview_data() {
            return [
                { tag: "remembered preset", cat: "Featured", index: 1, want: "preset", at: 1 },
                { tag: "index past the list", cat: "Featured", index: 7, want: "preset", at: 0 },
                { tag: "negative index", cat: "Featured", index: -1, want: "preset", at: 0 },
                { tag: "empty list", cat: "My Presets", index: 0, want: "defaults" },
                { tag: "host strings over a remembered preset", cat: "Featured", index: 1, host: "strings", want: "host" },
                { tag: "empty host list", cat: "Featured", index: 1, host: "empty", want: "preset", at: 1 },
                { tag: "host list with an empty first string", cat: "Featured", index: 1, host: "blank", want: "preset", at: 1 },
                { tag: "host strings, empty list", cat: "My Presets", index: 0, host: "strings", want: "host" }
            ]
        }

        function test_9c_first_preview(data) {
            unload()
            var settings = findChild(root.win, "tSettings")
            settings.reOpenCategoryIndex = KC.presetSearchTags.indexOf(data.cat)
            settings.reOpenPresetIndex = data.index
            verify(testSupport.holdWorker(), "worker held")
            var held = true
            try {
                loadScreen("roravuv", root.blendScreen)
                var s = screen()
                verify(s.bFirstPreviewProc)
                var ids = findChild(s, "thmbList").parent
                while (ids && ids._presetIDs === undefined)
                    ids = ids.parent
                ids = ids._presetIDs
                if (data.host !== undefined) {
                    tAppDelegate.editorMode = 1
                    s.setCurrentParamArray(data.host === "strings" ? hostStrings(s.procModule, 0.123)
                                           : data.host === "empty" ? [] : [""])
                }
                testSupport.releaseWorker()
                held = false
                tryVerify(function() { return !s.bFirstPreviewProc }, 60000, "first region result")
            } finally {
                if (held)
                    testSupport.releaseWorker()
                tAppDelegate.editorMode = 0
            }
            var m = s.procModule
            if (data.want === "host") {
                fuzzyCompare(m.params.sharpness, 0.123, 1e-9)
            } else if (data.want === "defaults") {
                compare(ids.length, 0)
                compare(m.params, m.defaultParams())
            } else {
                verify(ids.length > data.at)
                compare(holdsPreset(m, root.presets.params(ids[data.at])), "")
            }
            compare(s.currPreset, m.preset)
        }

        // Thumbnails borrow the module while the user changes a parameter: with the worker held,
        // three thumbnail requests and the user's preview queue up and then come back together.
        function test_9d_borrow_race() {
            unload()
            findChild(root.win, "tSettings").reOpenCategoryIndex = 0
            loadScreen("roravuv", root.blendScreen)
            var s = screen()
            tryVerify(function() { return !s.bFirstPreviewProc }, 60000, "first region result")
            s.showParamsPan()
            var ids = findChild(s, "thmbList").parent
            while (ids && ids._presetIDs === undefined)
                ids = ids.parent
            ids = ids._presetIDs.slice(0)
            verify(ids.length >= 3)
            var thumbs = createTemporaryObject(spyComponent, tc, { target: root.presets, signalName: "thumbnail" })
            var previews = createTemporaryObject(spyComponent, tc, { target: s.blend, signalName: "proced" })
            verify(testSupport.holdWorker(), "worker held")
            try {
                for (var i = 0; i < 3; ++i)
                    root.proc.procPreset(ids[i])
                verify(s.procModule.setValue("sharpness", 0.77))
                s.proc(tagProcPreview())
            } finally {
                testSupport.releaseWorker()
            }
            tryVerify(function() {
                var got = thumbs.signalArguments.map(function(a) { return a[0] })
                return ids.slice(0, 3).every(function(id) { return got.indexOf(id) >= 0 })
            }, 60000, "three thumbnails")
            tryVerify(function() {
                return previews.signalArguments.some(function(a) { return a[0] === tagProcPreview() })
            }, 60000, "the user's preview")
            // The user's change is kept, and it is what a save or the host gets.
            compare(s.bParamsForPreset, false)
            fuzzyCompare(s.procModule.params.sharpness, 0.77, 1e-9)
            fuzzyCompare(JSON.parse(s.currPreset).sharpness.double, 0.77, 1e-9)
            verify(s.getCurrentParamArray().indexOf(JSON.stringify({ sharpness: { double: 0.77 } })) >= 0,
                   JSON.stringify(s.getCurrentParamArray()))
            s.showPresetsPan()
            tryCompare(s, "state", "preset")
            s.showParamsPan()
            fuzzyCompare(s.procModule.params.sharpness, 0.77, 1e-9)
            // The spies go with the case; later thumbnails must not reach them.
            thumbs.target = null
            previews.target = null
        }

        // A module that has just loaded draws its first preview before its preset thumbnails take
        // the worker.
        function test_9e_thumbnails_wait_for_the_first_preview() {
            unload()
            findChild(root.win, "tSettings").reOpenCategoryIndex = 0
            verify(testSupport.holdWorker(), "worker held")
            var rec
            try {
                loadScreen("roravuv", root.blendScreen)
                rec = createTemporaryObject(orderRecorder, tc, { presets: root.presets, blend: screen().blend })
            } finally {
                testSupport.releaseWorker()
            }
            tryVerify(function() { return rec.order.indexOf("thumbnail") >= 0 }, 60000, "a thumbnail")
            var firstPreview = rec.order.indexOf("preview")
            verify(firstPreview >= 0 && firstPreview < rec.order.indexOf("thumbnail"), JSON.stringify(rec.order))
        }

        function tagProcPreview() { return "==procPreviewTag==" }
        function kvTestDir() { return testSupport.dataHome() }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    // The order in which previews of the module and thumbnails come back.
    Component {
        id: orderRecorder
        Item {
            property var presets: null
            property var blend: null
            property var order: []
            Connections {
                target: presets
                function onThumbnail(id, tn) { order.push("thumbnail") }
            }
            Connections {
                target: blend
                function onProced(tag, esIm) {
                    if (tag === "==procPreviewTag==")
                        order.push("preview")
                }
            }
        }
    }
}
