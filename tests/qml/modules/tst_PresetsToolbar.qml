import QtQuick 2.3
import QtTest 1.1
import TUtils 1.0
import "qrc:/"

// The early module base with the preset tool bar, in the program's real window on the real engine
// and the sample image: the base's states and results, and the bar by real mouse clicks.
Item {
    id: root
    width: 400
    height: 300

    property var win: null
    property var proc: null
    property var mainView: null

    readonly property string earlyScreen: Qt.resolvedUrl("screens/TestEarlyScreen.qml")

    TUtils { id: tu }

    SignalSpy { id: loadedSpy; signalName: "loaded" }
    SignalSpy { id: shutSpy; signalName: "shutdowned" }
    SignalSpy { id: resultSpy; signalName: "procedCmd" }

    TestCase {
        id: tc
        name: "PresetsToolbar"
        when: windowShown

        function child(item, name) {
            var c = findChild(item, name)
            verify(c !== null, name)
            return c
        }

        function screen() { return root.proc.loadedModule.item }
        function bar() { return child(screen(), "tbPort") }
        function button(name) { return child(bar(), name) }
        function uid(im) { return tu.uid(im) }

        // The main image view has no object name: the item that keeps the drawn processed image.
        function findView(item) {
            if (typeof item.setProcView === "function" && item.hasOwnProperty("procImg"))
                return item
            for (var i = 0; i < item.children.length; ++i) {
                var v = findView(item.children[i])
                if (v)
                    return v
            }
            return null
        }

        function initTestCase() {
            var c = Qt.createComponent("qrc:/main.qml")
            compare(c.status, Component.Ready, c.errorString())
            root.win = c.createObject(null)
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
            tryVerify(function() { return root.proc._bLoaded }, 60000, "program's screen loaded")
            unload()
        }

        function cleanupTestCase() {
            if (root.win)
                root.win.destroy()
        }

        function init() {
            testSupport.takeWarnings()
            if (!root.proc._bLoaded)
                load()
            resultSpy.target = screen().procModule
            resultSpy.clear()
        }

        function cleanup() {
            var w = testSupport.takeWarnings().filter(function(l) {
                return !/^("?OpenGL GL_|Created GL Context|QQuickOpenGLShaderEffect|qt\.qpa\.xcb)/.test(l)
            })
            compare(w, [], "unexpected warnings")
        }

        function load() {
            loadedSpy.clear()
            root.proc.loadModule("simple", root.earlyScreen)
            tryCompare(loadedSpy, "count", 1, 60000)
            compare(root.win.isBusy, false)
            // The first run of setup() lands before a case starts.
            var m = screen().procModule
            tryVerify(function() { return m.size.width > 0 }, 60000, "first result")
        }

        function unload() {
            if (!root.proc._bLoaded)
                return
            shutSpy.clear()
            screen().cancel()
            tryCompare(shutSpy, "count", 1, 60000)
        }

        // The module's input and the preset strip follow the state.
        function test_1_states_data() {
            return [
                { tag: "param-preview", state: "param-preview", input: "procPreviewRoi", strip: false },
                { tag: "preset-preview", state: "preset-preview", input: "procPreviewRoi", strip: true },
                { tag: "preset-preset", state: "preset-preset", input: "presetRoi", strip: true },
                { tag: "applying", state: "applying", input: "workingImage", strip: true },
            ]
        }

        function test_1_states(data) {
            var s = screen()
            var strip = child(s, "moduleBasePresetPan")
            s.state = "param-preview"
            s.state = data.state
            var src = root.proc[data.input]
            verify(tu.size(src.output).width > 0, data.input)
            compare(uid(s.procModule.input), uid(src.output))
            compare(strip.visible, data.strip)
            compare(strip.height, 100)
            compare(strip.y + strip.height, s.height)
            s.state = "param-preview"
        }

        // The preset region is the centred preset window of the working image.
        function test_1_presetRoi() {
            var r = root.proc.procPreviewRoi
            var p = root.proc.presetRoi
            compare(p.size.width, r._presetW)
            compare(p.size.height, r._presetH)
            compare(p.offset, Qt.point(r._presetX0, r._presetY0))
            compare(p.dec, r._presetDec)
        }

        function test_1_cbPostApply() {
            root.win.isBusy = true
            root.proc.loadedModule.cbPostApply()
            compare(root.win.isBusy, false)
        }

        // A result matching no pending id is drawn only in "param-preview"; a preset preview always.
        function test_2_results_by_id() {
            var s = screen()
            var marker = root.proc.inputImage.output
            s.state = "preset-preset"
            root.mainView.setProcView(marker)
            s.proc()
            tryCompare(resultSpy, "count", 1, 60000)
            compare(uid(root.mainView.procImg), uid(marker), "not drawn in preset-preset")

            s.state = "param-preview"
            s.proc()
            tryCompare(resultSpy, "count", 2, 60000)
            compare(uid(root.mainView.procImg), uid(resultSpy.signalArguments[1][1]))

            verify(s.procModule.setValue("brightness", 0.3))
            var p = s.procModule.preset
            s.procModule.setDefault()
            root.mainView.setProcView(marker)
            s.previewPreset(p)
            compare(s.state, "preset-preview")
            var pid = s._presetPreviewUid
            verify(pid > 0)
            compare(s.currPreset, p)
            compare(s.procModule.params.brightness, 0.3)
            tryCompare(resultSpy, "count", 3, 60000)
            compare(resultSpy.signalArguments[2][0], pid)
            compare(s._presetPreviewUid, -1)
            compare(uid(root.mainView.procImg), uid(resultSpy.signalArguments[2][1]))

            // The empty text keeps the current preset and still previews it.
            s.procModule.setDefault()
            s.previewPreset("")
            compare(s.currPreset, p)
            compare(s.procModule.params.brightness, 0.3)
            tryCompare(resultSpy, "count", 4, 60000)
            compare(s._presetPreviewUid, -1)
            s.state = "param-preview"
        }

        function test_3_geometry() {
            var b = bar()
            compare(b.height, 40)
            compare(b.width, screen().width)
            compare(b.y, 0)
            compare(b.color, Qt.rgba(0, 0, 0, 0))
        }

        // Buttons by real clicks; apply and discard close the screen (the next case reopens it).
        function test_4_buttons_data() {
            return [
                { tag: "presets", button: "presetsBtn", state: "preset-preset", closes: false },
                { tag: "disk is inert", button: "savePresetBtn", state: "param-preview", closes: false },
                { tag: "help: no module has a mask brush action", button: "helpBtn", state: "param-preview", closes: false },
                { tag: "discard", button: "discardBtn", closes: true, history: false },
                { tag: "apply", button: "applyBtn", closes: true, history: true },
            ]
        }

        function test_4_buttons(data) {
            var s = screen()
            s.state = "param-preview"
            s.procModule.setValue("brightness", 0.8)
            compare(s.procModule.params.brightness, 0.8)
            var before = root.proc.workingImage.output
            var b = button(data.button)
            verify(b.visible)
            waitForRendering(b)
            shutSpy.clear()
            mouseClick(b)
            if (!data.closes) {
                compare(s.state, data.state)
                compare(root.proc._bLoaded, true)
                compare(root.win.isBusy, false)
                compare(root.proc.workingImage.canBackward, false)
                return
            }
            tryCompare(shutSpy, "count", 1, 120000)
            compare(root.proc._bLoaded, false)
            compare(root.win.isBusy, false)
            compare(root.proc.workingImage.canBackward, data.history)
            if (!data.history) {
                compare(uid(root.proc.workingImage.output), uid(before))
                return
            }
            // The full-size result is the new working image; the old one is one step back.
            var w = root.proc.workingImage
            compare(w.size, root.proc.inputImage.size)
            compare(root.win.isImageModified, true)
            verify(testSupport.maxDiffOutside(w.output, root.proc.inputImage.output, 0, 0, 0, 0) > 0, "brightened")
            root.proc.stepBack()
            compare(w.canBackward, false)
            compare(testSupport.maxDiffOutside(w.output, root.proc.inputImage.output, 0, 0, 0, 0), 0)
            root.win.isImageModified = false
        }

        // A full-size run that fails leaves the working image and the screen as they were.
        function test_4_failed_apply() {
            var s = screen()
            var before = root.proc.workingImage.output
            s.state = "param-preview"
            s.procModule.enable = false
            mouseClick(button("applyBtn"))
            compare(root.win.isBusy, true)
            tryCompare(s, "_applyUid", -1, 60000)
            s.procModule.enable = true
            compare(root.win.isBusy, false)
            compare(s.state, "param-preview")
            compare(root.proc._bLoaded, true)
            compare(root.proc.workingImage.canBackward, false)
            compare(uid(root.proc.workingImage.output), uid(before))
        }

        // Outside the effect view only the before/after button shows, at the row's start.
        function test_5_effectView() {
            var names = ["applyBtn", "discardBtn", "presetsBtn", "savePresetBtn", "helpBtn"]
            var flag = screen().kvMainWindow
            waitForRendering(bar())
            var shown = button("beforeAfterBtn").x
            verify(shown >= button("helpBtn").x + button("helpBtn").width, "last in the row")
            flag.isEffectView = false
            for (var i = 0; i < names.length; ++i)
                verify(!button(names[i]).visible, names[i])
            var ba = button("beforeAfterBtn")
            verify(ba.visible)
            tryVerify(function() { return ba.x < shown }, 60000, "the row closes up")
            flag.isEffectView = true
            for (i = 0; i < names.length; ++i)
                verify(button(names[i]).visible, names[i])
        }

        function test_6_beforeAfterTwice() {
            var view = screen().procView
            verify(view !== null)
            verify(view.visible)
            var state = screen().state
            var ba = button("beforeAfterBtn")
            waitForRendering(ba)
            mouseClick(ba)
            verify(!view.visible)
            mouseClick(ba)
            verify(view.visible)
            compare(screen().state, state)
            compare(root.proc._bLoaded, true)
        }
    }
}
