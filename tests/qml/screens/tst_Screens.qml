import QtQuick 2.3
import QtTest 1.1
import TUtils 1.0
import "qrc:/"
import "qrc:/KmConfigure.js" as KC
import "../fixtures/ScrollIntoView.js" as Scroll

// The module screens in the program's real window on the real engine and the sample photo:
// loaded through tImageProc.loadModule, driven by the mouse on their own controls.
Item {
    id: root
    width: 400
    height: 300

    property var win: null
    property var proc: null
    // What the pop-up reads from the program's window.
    property real fontSizeStd: 10
    Item { id: kvMainWindow; width: 966; height: 200 }

    Item {
        id: popupHost
        width: 966
        height: 200
        THslPopup { id: popup }
    }

    TUtils { id: tu }

    SignalSpy { id: loadedSpy; signalName: "loaded" }
    SignalSpy { id: shutSpy; signalName: "shutdowned" }
    SignalSpy { id: regionSpy; signalName: "proced" }
    // The loaded screen's effect.
    SignalSpy { id: procedSpy; signalName: "proced" }

    TestCase {
        id: tc
        name: "Screens"
        when: windowShown

        // Warnings a test expects (a pattern), cleared after each test.
        property var allowed: null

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
            regionSpy.target = root.proc.procPreviewRoi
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
            // Keys go to the window the user works in.
            root.win.requestActivate()
            tryCompare(root.win, "active", true, 60000)
        }

        function cleanupTestCase() {
            unload()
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

        // Loads a screen and waits for its first preview.
        function load(id, file) {
            unload()
            loadedSpy.clear()
            regionSpy.clear()
            root.proc.loadModule(id, file)
            tryCompare(loadedSpy, "count", 1, 60000)
            verify(root.proc._bLoaded)
            var s = screen()
            verify(s !== null)
            compare(s.idName, id)
            procedSpy.target = s.procModule
            procedSpy.clear()
            tryVerify(function() { return regionSpy.count >= 1 }, 60000, "first region")
            waitIdle()
            // The parameters, as the tool bar's button shows them.
            if (s.state === "preset" && findAll(s, "ParamList").length > 0) {
                s.showParamsPan()
                tryCompare(plist(s), "x", s._xVisible, 60000)
                waitIdle()
            }
            return s
        }

        // No new result from the region or the effect for 400 ms.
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

        function typeName(o) { return String(o).replace(/_QML.*|\(.*/, "") }

        // The screen's parameter controls in their order (the HSL selector and the direction
        // picker are one control each, not their inner sliders).
        function controls(item, out) {
            out = out || []
            var kids = item.children
            for (var i = 0; i < kids.length; ++i) {
                var t = typeName(kids[i])
                if (t === "PmSliderStd" || t === "PmHSLCtrl" || t === "PmDirectionPicker"
                        || t === "PmToggleButtonStd1" || t === "PmColor" || t === "PmSelection" || t === "PmDivider") {
                    out.push(kids[i])
                    continue
                }
                controls(kids[i], out)
            }
            return out
        }

        function findAll(item, type, out) {
            out = out || []
            for (var i = 0; i < item.children.length; ++i) {
                if (typeName(item.children[i]) === type)
                    out.push(item.children[i])
                findAll(item.children[i], type, out)
            }
            return out
        }

        // The screen's parameter list (an alias on some screens, only an id on others).
        function plist(s) {
            if (s.paramList)
                return s.paramList
            var found = null
            ;(function walk(it) {
                for (var i = 0; i < it.children.length && !found; ++i) {
                    if (typeName(it.children[i]) === "ParamList")
                        found = it.children[i]
                    else
                        walk(it.children[i])
                }
            })(s)
            verify(found !== null, "ParamList")
            return found
        }

        function sliders(s) {
            return controls(plist(s)).filter(function(c) { return typeName(c) === "PmSliderStd" })
        }

        function sliderOf(s, key) {
            var l = sliders(s).filter(function(c) { return c.name === key })
            verify(l.length === 1, key)
            return l[0]
        }

        // Scrolls the parameter column so the row shows.
        function reveal(s, row) {
            Scroll.reveal(tc, child(plist(s), "plist").flickableItem, row)
        }

        function xOf(sl, v) {
            return 10.5 + (v - sl.minimumValue) / (sl.maximumValue - sl.minimumValue) * (sl.width - 21)
        }

        // One press-move-release on the row's slider from its value to v.
        function dragTo(row, v) {
            var sl = child(row, "sldr")
            var y = sl.height / 2
            var x0 = xOf(sl, row.value), x1 = xOf(sl, v)
            mousePress(sl, x0, y)
            for (var i = 1; i <= 5; ++i)
                mouseMove(sl, x0 + (x1 - x0) * i / 5, y, 10, Qt.LeftButton)
            mouseRelease(sl, x1, y)
        }

        function defaultOf(s, key) {
            var d = s.procModule.defaultParams()[key]
            return d === undefined ? 0 : Number(d)
        }

        // key, label, min, max, step
        function rows(list) {
            return list.map(function(r) {
                return { key: r[0], label: r[1], min: r[2] === undefined ? -1 : r[2], max: r[3] === undefined ? 1 : r[3],
                         step: r[4] === undefined ? 0.01 : r[4] }
            })
        }

        function test_1_sliderTable_data() {
            return [
                { tag: "roravuv", id: "roravuv", file: "KmRoraVuvGUI.qml", drag: "radius", rows: rows([
                    ["radius", "Auralo Strength", 0], ["sharpness", "Effect Sharpness", 0], ["linewidth", "Electrify", 0],
                    ["threshold", "Plainar Details", 0], ["colorization", "Edge Color", 0],
                    ["basesharpness", "Detail Strength"], ["baseradius", "Detail Size", 0], ["brightness", "Brightness"],
                    ["contrast", "Contrast"], ["saturation", "Saturation"], ["diffusion", "Line Rotation"],
                    ["scarify", "Auralo Spread", 0],
                    ["radius1", "Auralo Strength", 0], ["sharpness1", "Effect Sharpness", 0], ["linewidth1", "Electrify", 0],
                    ["threshold1", "Plainar Details", 0], ["brightness1", "Brightness"], ["contrast1", "Contrast"],
                    ["diffusion1", "Line Rotation"], ["scarify1", "Auralo Spread", 0],
                    ["vignetteSize", "Effect Coverage", 0], ["vignetteSpread", "Coverage Transition", 0],
                    ["smudgesize", "Smudge", 0], ["postsharpness", "Sharpness", 0], ["postlinewidth", "Sharp Radius", 0],
                    ["vignette.size", "Vignette Size", 0], ["vignette.strength", "Vignette Shade", 0],
                    ["vignette.spread", "Vignette Transition", 0]]) },
                { tag: "develop", id: "develop", file: "KmDevelopGUI.qml", drag: "brightness", rows: rows([
                    ["brightness", "Brightness"], ["contrast", "Contrast"], ["shadow", "Shadow"], ["highlight", "Highlight"],
                    ["dynamic", "Lucidel"], ["details", "Details"], ["fade", "Fade"],
                    ["saturation", "Saturation"], ["vibrance", "Vibrance"], ["temperature", "Temperature"], ["tint", "Tint"],
                    ["hlHue", "HlightHue", 0], ["hlSat", "HlightSat", 0], ["sdHue", "ShadowHue", 0], ["sdSat", "ShadowSat", 0],
                    ["hsMidp", "Mid point"], ["vtAmount", "Amount"], ["vtFeather", "Transit", 0], ["vtMidp", "Size", 0],
                    ["vtRound", "Round"]]) },
                { tag: "lucidel", id: "lucidel", file: "KmLucidelGUI.qml", drag: "lucidel.low", rows: rows([
                    ["lucidel.low", "Low"], ["lucidel.medium", "Medium"], ["lucidel.high", "High"],
                    ["lucidel.sharpness", "Sharpness"], ["exposure.brightness", "Brightness"], ["exposure.shadow", "Shadow"],
                    ["exposure.highlight", "Highlight"], ["color.saturation", "Saturation"], ["color.vibrance", "Vibrance"],
                    ["color.temperature", "Temperature"], ["color.tint", "Tint"],
                    ["splittone.highlighthue", "HlightHue", 0], ["splittone.highlightsat", "HlightSat", 0],
                    ["splittone.shadowhue", "ShadowHue", 0], ["splittone.shadowsat", "ShadowSat", 0],
                    ["splittone.balance", "Balance"], ["vignette.amount", "Amount"], ["vignette.transit", "Transit", 0],
                    ["vignette.size", "Size", 0], ["vignette.roundness", "Round"], ["grain.grain", "Grain"]]) },
                { tag: "hsl", id: "hsl", file: "KmHslGUI.qml", drag: "satAll", rows: rows([
                    ["hueAll", "Hue"], ["satAll", "Saturation"], ["lumAll", "Luminance"]]) },
                { tag: "plainar", id: "plainar", file: "KmPlainarGUI.qml", drag: "plainar", rows: rows([
                    ["plainar", "plainar", 0], ["sharpenRadius", "sharpenRadius", 0]]) },
                { tag: "simple", id: "simple", file: "KmSimpleGUI.qml", drag: "brightness", rows: rows([
                    ["brightness", "brightness", 0]]) },
                { tag: "borderdev", id: "borderdev", file: "KmBorderDevGUI.qml", drag: "borderSize", rows: rows([
                    ["borderSize", "borderSize"], ["borderSpread", "borderSpread"], ["borderClean", "borderClean"],
                    ["borderRandom", "borderRandom"], ["dualTone", "dualTone", 0, 1, 1], ["borderTexture", "borderTexture", 0, 1, 1],
                    ["border1", "border1"], ["border10", "border10"], ["border2", "border2"], ["border3", "border3"],
                    ["border4", "border4"], ["border5", "border5"], ["border6", "border6"], ["border7", "border7"],
                    ["border8", "border8"], ["border9", "border9"]]) }
            ]
        }

        // Order, labels, ranges and start positions; a drag writes the key and gives a preview;
        // a label click restores the effect's default.
        // The border effect's texture selector has no typed preset form (left out of presets).
        readonly property var vectorWarning: /^!!!!!!!ERROR: Zeleffect::to(JsonObject - QVariant type not support:  QVariant\(QVector3D|QVariant - QJsonObject type not support)/

        function test_1_sliderTable(data) {
            if (data.id === "borderdev")
                allowed = vectorWarning
            var s = load(data.id, data.file)
            var l = sliders(s)
            compare(l.map(function(c) { return c.name }), data.rows.map(function(r) { return r.key }))
            for (var i = 0; i < l.length; ++i) {
                var r = data.rows[i], c = l[i]
                compare(c.text, r.label, r.key)
                compare(c.minimumValue, r.min, r.key + " min")
                compare(c.maximumValue, r.max, r.key + " max")
                fuzzyCompare(c.stepSize, r.step, 1e-9, r.key + " step")
                var v = Math.max(r.min, Math.min(r.max, Number(s.procModule.params[r.key])))
                fuzzyCompare(c.value, v, 1e-9, r.key + " shows the effect's value")
                compare(c.defaultValue, defaultOf(s, r.key), r.key + " default")
            }
            // The reset button puts every slider at the effect's default.
            mouseClick(child(plist(s), "resetParamsButton"))
            for (i = 0; i < l.length; ++i) {
                var d = Math.max(data.rows[i].min, Math.min(data.rows[i].max, defaultOf(s, data.rows[i].key)))
                fuzzyCompare(l[i].value, d, 1e-9, data.rows[i].key + " at the default")
            }
            waitIdle()
            var row = sliderOf(s, data.drag)
            reveal(s, row)
            var before = tu.uid(s.procModule.output)
            var target = row.value + (row.maximumValue - row.minimumValue) * 0.3
            procedSpy.clear()
            dragTo(row, target)
            fuzzyCompare(Number(s.procModule.params[data.drag]), target, 0.011)
            fuzzyCompare(row.value, target, 0.011)
            verify(s.presetParamsModified)
            tryVerify(function() { return procedSpy.count >= 1 }, 60000, "preview after the drag")
            compare(procedSpy.signalArguments[0][0], KC.tagProcPreview)
            waitIdle()
            verify(tu.uid(s.procModule.output) !== before, "a new preview")
            // The label restores the default.
            mouseClick(child(row, "label"))
            fuzzyCompare(Number(s.procModule.params[data.drag]), defaultOf(s, data.drag), 1e-9)
            fuzzyCompare(row.value, defaultOf(s, data.drag), 1e-9)
            waitIdle()
        }

        // A preset text from the effect's current one with some entries changed.
        function presetWith(s, changes) {
            var o = JSON.parse(s.procModule.preset)
            for (var k in changes)
                o[k] = { "double": changes[k] }
            return JSON.stringify(o)
        }

        function shown(item) { return item.visible && item.opacity === 1 }

        function test_2_roravuvVisibility_data() {
            return [
                { tag: "sharpness", gov: "sharpness", rule: "zero", deps: ["linewidth", "threshold", "colorization"] },
                { tag: "basesharpness", gov: "basesharpness", rule: "zero", deps: ["baseradius"] },
                { tag: "radius", gov: "radius", rule: "zero", deps: ["diffusion", "scarify"] },
                { tag: "sharpness1", gov: "sharpness1", rule: "zero", deps: ["linewidth1", "threshold1"] },
                { tag: "radius1", gov: "radius1", rule: "zero", deps: ["diffusion1", "scarify1"] },
                { tag: "postsharpness", gov: "postsharpness", rule: "zero", deps: ["postlinewidth"] },
                { tag: "vignetteSize", gov: "vignetteSize", rule: "change", deps: ["vignetteSpread"] },
                { tag: "vignette.size", gov: "vignette.size", rule: "change",
                  deps: ["vignette.strength", "vignette.spread", "picker"] }
            ]
        }

        // Dependent controls follow their governing slider at 0 (or its default), a step either
        // side and the default, whether reached by preset, keys, drag or reset; a hidden control
        // keeps its value.
        function test_2_roravuvVisibility(data) {
            var s = screen()
            if (!s || s.idName !== "roravuv")
                s = load("roravuv", "KmRoraVuvGUI.qml")
            var gov = sliderOf(s, data.gov)
            var deps = data.deps.map(function(k) {
                if (k !== "picker")
                    return sliderOf(s, k)
                var p = controls(plist(s)).filter(function(c) { return typeName(c) === "PmDirectionPicker" })
                compare(p.length, 1)
                return p[0]
            })
            var keys = data.deps.filter(function(k) { return k !== "picker" })
            var d = defaultOf(s, data.gov)
            var base = data.rule === "zero" ? 0 : d
            function expectShown(v, how) {
                for (var i = 0; i < deps.length; ++i)
                    tryCompare(deps[i], "visible", v, 60000, data.deps[i] + " " + how)
                for (i = 0; i < deps.length; ++i) {
                    var dep = deps[i]
                    tryVerify(function() { return shown(dep) === v && (!v || dep.height > 0) }, 60000,
                              data.deps[i] + " shown " + how)
                }
            }
            // Reset: the default.
            mouseClick(child(plist(s), "resetParamsButton"))
            expectShown(data.rule === "zero" ? d !== 0 : false, "after reset")
            // Preset: the governor at its base, dependents away from their defaults.
            var ch = {}
            ch[data.gov] = base
            for (var i = 0; i < keys.length; ++i)
                ch[keys[i]] = 0.37
            s.previewPreset(presetWith(s, ch))
            compare(Number(s.procModule.params[data.gov]), base)
            expectShown(false, "at " + base + " by preset")
            for (i = 0; i < keys.length; ++i)
                compare(Number(s.procModule.params[keys[i]]), 0.37, keys[i] + " kept while hidden")
            // Keys on the number box: one step up, back, one step down where the range allows.
            reveal(s, gov)
            var box = child(gov, "sldrTextBox")
            mouseClick(box)
            testSupport.keyClick(box, Qt.Key_Up)
            fuzzyCompare(Number(s.procModule.params[data.gov]), base + 0.01, 1e-6)
            expectShown(true, "at +0.01")
            testSupport.keyClick(box, Qt.Key_Down)
            fuzzyCompare(Number(s.procModule.params[data.gov]), base, 1e-6)
            expectShown(false, "back at " + base)
            if (gov.minimumValue < base) {
                testSupport.keyClick(box, Qt.Key_Down)
                fuzzyCompare(Number(s.procModule.params[data.gov]), base - 0.01, 1e-6)
                expectShown(true, "at -0.01")
            }
            // Drag: away, then to the left end when that is the base.
            reveal(s, gov)
            dragTo(gov, Math.min(gov.maximumValue, base + 0.4))
            expectShown(true, "dragged away")
            if (gov.minimumValue === base) {
                reveal(s, gov)
                dragTo(gov, gov.minimumValue - 0.2)
                compare(Number(s.procModule.params[data.gov]), base)
                expectShown(false, "dragged to " + base)
            }
            for (i = 0; i < keys.length; ++i)
                compare(Number(s.procModule.params[keys[i]]), 0.37, keys[i] + " kept")
            waitIdle()
        }

        // The HSL screen's band selector opens on red (no all-channel triple) and writes each
        // band's keys.
        function test_3_hslBands() {
            var s = load("hsl", "KmHslGUI.qml")
            var ctl = controls(plist(s)).filter(function(c) { return typeName(c) === "PmHSLCtrl" })[0]
            verify(!child(ctl, "ball").visible)
            verify(child(ctl, "bred").checked)
            reveal(s, ctl)
            mouseClick(child(ctl, "bgreen"))
            verify(child(ctl, "bgreen").checked)
            var sl = findAll(ctl, "PmSliderStd").filter(function(c) { return c.name === "satGreen" && c.visible })
            compare(sl.length, 1)
            reveal(s, sl[0])
            procedSpy.clear()
            dragTo(sl[0], -0.6)
            fuzzyCompare(Number(s.procModule.params.satGreen), -0.6, 0.011)
            compare(Number(s.procModule.params.satRed), 0)
            tryVerify(function() { return procedSpy.count >= 1 }, 60000, "preview")
            waitIdle()
        }

        // Border dev: the colour sliders, a type from the list and the two-position sliders.
        function test_4_borderDev() {
            allowed = vectorWarning
            var s = load("borderdev", "KmBorderDevGUI.qml")
            var colours = controls(plist(s)).filter(function(c) { return typeName(c) === "PmColor" })
            compare(colours.length, 2)
            // Hue, saturation and lightness sliders, in that order.
            var hsl = []
            ;(function find(it) {
                for (var i = 0; i < it.children.length; ++i) {
                    if (typeName(it.children[i]) === "Slider")
                        hsl.push(it.children[i])
                    else
                        find(it.children[i])
                }
            })(colours[0])
            compare(hsl.length, 3)
            var sat = hsl[1], light = hsl[2]
            // Unset colours draw black, and the swatches say so.
            compare(String(s.procModule.params.borderColor), "")
            verify(Qt.colorEqual(colours[0].value, "black"), "border swatch " + colours[0].value)
            verify(Qt.colorEqual(colours[1].value, "black"), "spread swatch " + colours[1].value)
            reveal(s, colours[0])
            // From black, lightness first, then the saturation.
            var c0 = String(s.procModule.params.borderColor)
            procedSpy.clear()
            mousePress(light, 2, light.height / 2)
            mouseMove(light, light.width * 0.4, light.height / 2, 10, Qt.LeftButton)
            mouseRelease(light, light.width * 0.4, light.height / 2)
            var c1 = String(s.procModule.params.borderColor)
            verify(c1 !== c0, "colour written: " + c1)
            mousePress(sat, 2, sat.height / 2)
            mouseMove(sat, sat.width * 0.8, sat.height / 2, 10, Qt.LeftButton)
            mouseRelease(sat, sat.width * 0.8, sat.height / 2)
            verify(String(s.procModule.params.borderColor) !== c1, "saturation written: " + s.procModule.params.borderColor)
            tryVerify(function() { return procedSpy.count >= 1 }, 60000, "preview after the colour")
            compare(procedSpy.signalArguments[0][0], KC.tagProcPreview)
            waitIdle()
            // The type list.
            var sel = controls(plist(s)).filter(function(c) { return typeName(c) === "PmSelection" })[0]
            reveal(s, sel)
            var lv = child(sel, "lview")
            // 31 texts; a capital S on 0, 5, 10, 15 and 20 only.
            compare(lv.count, 31)
            for (var t = 0; t < 31; ++t)
                compare(lv.model[t][0], (t % 5 === 0 && t <= 20 ? "Sel " : "sel ") + t)
            lv.positionViewAtIndex(13, ListView.Center)
            var item = lv.itemAtIndex(13)
            verify(item !== null)
            procedSpy.clear()
            mouseClick(item)
            compare(Number(s.procModule.params.borderType), 13)
            tryVerify(function() { return procedSpy.count >= 1 }, 60000, "preview after the type")
            waitIdle()
            // Two positions only.
            var keys = ["dualTone", "borderTexture"]
            for (var k = 0; k < keys.length; ++k) {
                var row = sliderOf(s, keys[k])
                reveal(s, row)
                dragTo(row, 0.7)
                compare(Number(s.procModule.params[keys[k]]), 1, keys[k])
                dragTo(row, 0.35)
                compare(Number(s.procModule.params[keys[k]]), 0, keys[k])
            }
            waitIdle()
        }

        // The preset-only screens: a preset through the base, then apply changes the picture.
        function test_5_presetScreens_data() {
            return [
                { tag: "border", id: "border", change: { "borderType": 13 } },
                { tag: "bw", id: "bw", file: "KmBWGUI.qml", change: { "satAll": -1 } }
            ]
        }

        function test_5_presetScreens(data) {
            allowed = vectorWarning
            var file = data.file
            if (!file) {
                // The registry names the screen.
                var e = KC.availableModules().filter(function(r) { return r[0] === data.id })
                compare(e.length, 1)
                file = e[0][5]
                compare(file, "KmBorderGUI.qml")
            }
            var s = load(data.id, file)
            compare(findAll(s, "ParamList").length, 0)
            compare(controls(s).length, 0)
            s.previewPreset(presetWith(s, data.change))
            for (var k in data.change)
                compare(Number(s.procModule.params[k]), data.change[k])
            waitIdle()
            var before = tu.uid(root.proc.workingImage.output)
            shutSpy.clear()
            s.apply()
            tryCompare(shutSpy, "count", 1, 120000)
            verify(tu.uid(root.proc.workingImage.output) !== before)
            verify(root.proc.workingImage.canBackward)
            root.proc.stepBack()
            compare(tu.uid(root.proc.workingImage.output), before)
        }

        function test_6_hslPopup_data() {
            return [
                { tag: "hue icon", button: "hslIcon0", choice: 0 },
                { tag: "hue text", button: "hslText0", choice: 0 },
                { tag: "luminance icon", button: "hslIcon2", choice: 2 },
                { tag: "saturation text", button: "hslText1", choice: 1 },
                { tag: "luminance text", button: "hslText2", choice: 2 }
            ]
        }

        function test_6_hslPopup(data) {
            popup.visible = true
            compare(child(popup, "hslText0").width, 300)
            var b = child(popup, data.button)
            mouseClick(b)
            compare(popup.hslSelection, data.choice)
            compare(popup.visible, false)
        }

        // A panel's title collapses and expands it; its sliders keep their values.
        function test_7_collapseKeepsValues() {
            var s = load("develop", "KmDevelopGUI.qml")
            var panels = findAll(plist(s), "TParamPanel")
            compare(panels.map(function(p) { return p.panelTitle }), ["Exposure", "Dynamic", "Color", "Split Tone", "Vignette"])
            var row = sliderOf(s, "contrast")
            reveal(s, row)
            dragTo(row, 0.4)
            var v = Number(s.procModule.params.contrast)
            fuzzyCompare(v, 0.4, 0.011)
            var title = findAll(panels[0], "TParamTitle")[0]
            reveal(s, title)
            mouseClick(title, 150, title.height / 2)
            compare(panels[0].state, "collapsed")
            tryCompare(panels[0], "height", 38, 60000)
            compare(Number(s.procModule.params.contrast), v)
            mouseClick(title, 150, title.height / 2)
            compare(panels[0].state, "expanded")
            tryVerify(function() { return panels[0].height > 38 * 4 }, 60000)
            compare(row.value, v)
            waitIdle()
        }
    }
}
