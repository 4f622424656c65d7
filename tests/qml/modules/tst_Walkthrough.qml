import QtQuick 2.3
import QtTest 1.1
import "qrc:/"
import "../fixtures/MakerPresets.js" as Maker

// The guided tour in the program's real window over the real RoraVuv screen: started from the
// start screen, stepped through by mouse and keys, closed, restarted; then on a blending screen
// without the four panels.
Item {
    id: root
    width: 400
    height: 300

    property var win: null
    property var proc: null

    readonly property var steps: [
        { state: "preset", card: "stepPreset", base: "preset", hi: "paramList", yPos: 150,
          panels: ["expanded", "expanded", "expanded", "expanded"] },
        { state: "params", card: "stepParams", base: "param", hi: "paramList", yPos: 40,
          panels: ["expanded", "expanded", "expanded", "expanded"] },
        { state: "auralo1", card: "stepAuralo1", base: "param", hi: "auralo1Panel", yPos: 14,
          panels: ["expanded", "collapsed", "collapsed", "collapsed"] },
        { state: "auralo2", card: "stepAuralo2", base: "param", hi: "auralo2Panel", yPos: 54,
          panels: ["collapsed", "expanded", "collapsed", "collapsed"] },
        { state: "color", card: "stepColor", base: "param", hi: "colorPanel", yPos: 94,
          panels: ["collapsed", "collapsed", "expanded", "collapsed"] },
        { state: "final", card: "stepFinal", base: "param", hi: "finishingPanel", yPos: 134,
          panels: ["collapsed", "collapsed", "collapsed", "expanded"] }
    ]
    readonly property var panelNames: ["auralo1Panel", "auralo2Panel", "colorPanel", "finishingPanel"]
    readonly property var cardNames: ["stepPreset", "stepParams", "stepAuralo1", "stepAuralo2", "stepColor", "stepFinal"]

    TestCase {
        id: tc
        name: "Walkthrough"

        property string ruleBroken: ""

        function child(parent, name) {
            var c = findChild(parent, name)
            verify(c !== null && c !== undefined, name)
            return c
        }
        function screen() { return root.proc.loadedModule.item }
        function tour() { return child(screen(), "tWalkthrough") }
        function card(name) { return child(tour(), name) }
        function part(name) { return child(screen(), name) }
        function button(cardName, side) { return child(card(cardName), side + "Button") }

        // A card's buttons are live exactly while the card is not fully transparent.
        function checkButtonRule() {
            for (var i = 0; i < root.cardNames.length; ++i) {
                var c = card(root.cardNames[i])
                var live = c.opacity !== 0
                var l = child(c, "leftButton"), r = child(c, "rightButton")
                if (l.enabled !== live || l.visible !== live || r.enabled !== live || r.visible !== live)
                    ruleBroken = root.cardNames[i] + " at opacity " + c.opacity
            }
        }

        // Waits for the card of a step to have faded in and all others out, checking the button
        // rule on the way.
        function waitCard(name) {
            tryVerify(function() {
                checkButtonRule()
                for (var i = 0; i < root.cardNames.length; ++i) {
                    var o = card(root.cardNames[i]).opacity
                    if (o !== (root.cardNames[i] === name ? 1 : 0))
                        return false
                }
                return true
            }, 60000, "card " + name)
            compare(ruleBroken, "", "button rule")
        }

        function waitIdle() {
            tryCompare(tour(), "state", "*")
            waitCard("")
            compare(child(tour(), "overlay").visible, false)
            compare(screen().state, "preset")
            for (var i = 0; i < root.panelNames.length; ++i)
                compare(part(root.panelNames[i]).state, "expanded", root.panelNames[i])
        }

        function checkStep(n) {
            var s = root.steps[n]
            compare(tour().state, s.state)
            waitCard(s.card)
            compare(screen().state, s.base, "module base in " + s.state)
            var c = card(s.card)
            compare(c.y, s.yPos)
            compare(c.x + c.width, tour().width - 330)
            fuzzyCompare(child(c, "progressIndicator").width, 53 * (n + 1), 0.01)
            for (var i = 0; i < root.panelNames.length; ++i)
                compare(part(root.panelNames[i]).state, s.panels[i], s.state + " " + root.panelNames[i])
            var overlay = child(tour(), "overlay")
            var hi = part(s.hi)
            verify(overlay.visible)
            compare(overlay.highlightedItem, hi)
            // The uncovered strip follows the highlighted part once its panel has settled.
            tryVerify(function() {
                return child(tour(), "overlayTop").height === 40 + hi.y
                    && child(tour(), "overlayBottom").height === overlay.height - 40 - hi.y - hi.height
            }, 60000, "strip of " + s.hi)
            compare(child(tour(), "overlayLeft").width, overlay.width - 300)
        }

        // Keys reach the window's shortcuts only while it has the focus.
        function key(k, modifiers) {
            root.win.requestActivate()
            tryCompare(root.win, "active", true, 60000)
            testSupport.keyClick(tour(), k, modifiers || 0)
        }

        function clickButton(cardName, side) {
            var b = button(cardName, side)
            verify(b.enabled)
            mouseClick(b)
        }

        function startFromMenu() {
            root.win.menuBar.startTutorial()
            checkStep(0)
        }

        // Next on step n (from 0), then step n + 1 is checked.
        function advance(n) {
            clickButton(root.steps[n].card, "right")
            checkStep(n + 1)
        }

        function initTestCase() {
            var c = Qt.createComponent("qrc:/main.qml")
            compare(c.status, Component.Ready, c.errorString())
            root.win = c.createObject(null)
            verify(root.win !== null)
            root.proc = child(root.win.contentItem, "tImageProc")
            Maker.install(testSupport, testSupport.presetDbPath())
            // Usage events go to a local server.
            var mp = child(root.win.contentItem, "tMixpanel")
            mp._apiEndpoint = "http://127.0.0.1:" + testSupport.startHttpServer("1")
            mp.mixpanelToken = "0123456789abcdef0123456789abcdef"
            mp.userId = "00:11:22:33:44:55"
            // The sample image loads the RoraVuv screen by itself.
            tryVerify(function() { return root.proc._bLoaded && screen() !== null }, 60000, "RoraVuv screen")
            tryVerify(function() { return child(screen(), "thmbList").count >= 3 }, 60000, "maker presets")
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

        function test_1_idle_tour_takes_no_clicks() {
            compare(tour().state, "*")
            compare(tour().z, 10)
            waitCard("")
            compare(child(tour(), "overlay").visible, false)
        }

        function test_2_start_screen_then_six_steps_by_mouse() {
            var startup = child(root.win.contentItem, "startupCard")
            verify(startup.visible, "start screen on a first start")
            mouseClick(child(startup, "startupTour"))
            compare(startup.visible, false)
            checkStep(0)
            for (var n = 0; n < 5; ++n)
                advance(n)
            compare(button("stepFinal", "left").text, "Restart tour")
            compare(button("stepFinal", "right").text, "Done")
            clickButton("stepFinal", "right")
            waitIdle()
        }

        function test_3_close_from_any_step_expands_every_panel_data() {
            return [0, 1, 2, 3, 4].map(function(n) { return { tag: root.steps[n].state, n: n } })
        }

        function test_3_close_from_any_step_expands_every_panel(data) {
            startFromMenu()
            for (var n = 0; n < data.n; ++n)
                advance(n)
            if (data.n === 1) {
                // The user collapses a panel in the uncovered strip.
                var a1 = part("auralo1Panel")
                mouseClick(a1, a1.width - 40, 19)
                compare(a1.state, "collapsed")
            }
            clickButton(root.steps[data.n].card, "left")
            waitIdle()
            if (data.n === 1) {
                // Started again, the panel is back as the user left it before Close expanded it.
                root.win.menuBar.startTutorial()
                tryCompare(part("auralo1Panel"), "state", "collapsed")
                waitCard("stepPreset")
                clickButton("stepPreset", "right")
                waitCard("stepParams")
                var p = part("auralo1Panel")
                mouseClick(p, p.width - 40, 19)
                compare(p.state, "expanded")
                clickButton("stepParams", "left")
                waitIdle()
            }
        }

        function test_4_restart_from_the_last_step_and_restart_while_running() {
            startFromMenu()
            for (var n = 0; n < 5; ++n)
                advance(n)
            clickButton("stepFinal", "left")
            checkStep(0)
            advance(0)
            advance(1)
            root.win.menuBar.startTutorial()
            checkStep(0)
            clickButton("stepPreset", "left")
            waitIdle()
        }

        function test_5_leaving_step_one_selects_the_first_preset_only_when_none_is() {
            var pan = child(screen(), "thmbList")
            startFromMenu()
            pan.currentIndex = -1
            clickButton("stepPreset", "right")
            checkStep(1)
            compare(pan.currentIndex, 0)
            root.win.menuBar.startTutorial()
            checkStep(0)
            pan.currentIndex = 2
            clickButton("stepPreset", "right")
            checkStep(1)
            compare(pan.currentIndex, 2)
            clickButton("stepParams", "left")
            waitIdle()
        }

        // The strip of the right-hand column stays usable: selecting a preset there keeps the
        // step; clicking it again opens the parameters, which moves on once.
        function test_6_clicking_the_selected_preset_again_moves_on_once() {
            var pan = child(screen(), "thmbList")
            startFromMenu()
            var item = pan.itemAtIndex(1)
            verify(item !== null)
            mouseClick(item)
            compare(pan.currentIndex, 1)
            compare(tour().state, "preset")
            compare(screen().state, "preset")
            mouseClick(item)
            checkStep(1)
            compare(pan.currentIndex, 1)
            // From step 2 on the module base's changes are ignored: Ctrl+P shows the presets.
            key(Qt.Key_P, Qt.ControlModifier)
            tryCompare(screen(), "state", "preset")
            compare(tour().state, "params")
            key(Qt.Key_P, Qt.ControlModifier)
            tryCompare(screen(), "state", "param")
            compare(tour().state, "params")
            clickButton("stepParams", "left")
            waitIdle()
        }

        function test_7_ctrl_p_in_step_one_and_escape() {
            startFromMenu()
            key(Qt.Key_P, Qt.ControlModifier)
            checkStep(1)
            advance(1)
            key(Qt.Key_Escape)
            waitIdle()
            verify(root.win.visible, "Esc in the tour leaves the program running")
        }

        // Clicks on the darkened parts reach nothing beneath.
        function test_8_darkened_parts_take_the_clicks() {
            startFromMenu()
            advance(0)
            advance(1)
            advance(2)
            // Above the strip: the collapsed first panel's title; below it: the colour panel's.
            var a1 = part("auralo1Panel"), col = part("colorPanel")
            tryCompare(a1, "height", 38)
            tryCompare(col, "height", 38)
            mouseClick(a1, a1.width - 40, 19)
            mouseClick(col, col.width - 40, 19)
            compare(a1.state, "collapsed")
            compare(col.state, "collapsed")
            // Left of the column: the image area.
            var left = child(tour(), "overlayLeft")
            mouseClick(left, left.width / 2, left.height / 2)
            compare(tour().state, "auralo2")
            // The card itself passes clicks on; only its buttons take them.
            var c = card("stepAuralo2")
            mouseClick(c, c.width / 2, 30)
            compare(tour().state, "auralo2")
            clickButton("stepAuralo2", "left")
            waitIdle()
        }

        function test_9_card_one_looks_as_made() {
            startFromMenu()
            var c = card("stepPreset")
            compare(child(c, "tipText").text, "Tip: Press <i>Ctrl+P</i> to toggle between Presets and Parameters.")
            var shot = testSupport.env("KV_SCREENSHOT_DIR") + "/tour-card-1.png"
            verify(testSupport.grabItem(c, shot))
            var diff = testSupport.pictureDifference(shot, testSupport.sourcePath("tests/qml/modules/reference/tour-card-1.png"), 24)
            verify(diff < 0.01, "card 1 differs from the reference in " + (diff * 100).toFixed(2) + "% of its pixels (" + shot + ")")
            clickButton("stepPreset", "left")
            waitIdle()
        }

        // A blending screen without the four panels: every step shows its card beside the
        // parameter column, and nothing fails.
        function test_9z_screen_without_the_panels() {
            var shut = Qt.createQmlObject("import QtTest 1.1; SignalSpy { signalName: 'shutdowned' }", root)
            var loaded = Qt.createQmlObject("import QtTest 1.1; SignalSpy { signalName: 'loaded' }", root)
            shut.target = root.proc
            loaded.target = root.proc
            screen().cancel()
            tryCompare(shut, "count", 1, 60000)
            root.proc.loadModule("roravuv", Qt.resolvedUrl("screens/TestBlendScreen.qml"))
            tryCompare(loaded, "count", 1, 60000)
            var t = tour()
            var list = child(screen(), "paramList")
            root.win.menuBar.startTutorial()
            for (var n = 0; n < 6; ++n) {
                compare(t.state, root.steps[n].state)
                waitCard(root.steps[n].card)
                compare(child(t, "overlay").highlightedItem, list)
                compare(screen().state, root.steps[n].base)
                clickButton(root.steps[n].card, "right")
            }
            tryCompare(t, "state", "*")
            waitCard("")
        }
    }
}
