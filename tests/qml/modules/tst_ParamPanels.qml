import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Layouts 1.1
import QtTest 1.1
import Qt.labs.settings 1.0
import RoraVuv 1.0
import "qrc:/"
import "qrc:/KmConfigure.js" as KC

// The parameter list, parameter panels and titles, the optional panel, the single-parameter pane
// and the tabs, inside a stand-in base that offers the names a module base gives them. The region
// flag stays set, so every preview a control asks for goes through proc(tag) and is counted here.
Item {
    id: root
    width: 900
    height: 900

    property int fontSizeStd: 10
    property var procModule: m
    property bool bNeedSetPreviewRoi: true
    property bool presetParamsModified: false
    property string selectedPresetName: ""
    property string currPreset: ""
    property int _xVisible: 0
    property alias tSettings: settings
    property var procTags: []
    property var previewed: []

    function proc(tag) {
        procTags.push(tag)
    }
    function previewPreset(p) {
        previewed.push(p)
    }

    RoraVuv {
        id: m
    }
    Settings {
        id: settings
        category: "paramPanelsTest"
        property bool sliderTracking: true
    }
    QtObject {
        id: acts
        property Action presetView: Action { text: "&Presets" }
        property Action savePreset: Action { text: "Save Preset" }
        property Action resetParams: Action { text: "Reset" }
    }

    Item {
        id: listHolder
        width: KC.widthRightPan
        height: 500
        ParamList {
            id: plist
            TParamPanel {
                id: groupA
                objectName: "groupA"
                panelTitle: "Lines"
                PmSliderStd { name: "sharpness"; text: "Sharpness"; minimumValue: 0; maximumValue: 1 }
                PmSliderStd { name: "linewidth"; text: "Line width"; minimumValue: 0; maximumValue: 1 }
                PmSliderStd { name: "threshold"; text: "Threshold"; minimumValue: 0; maximumValue: 1 }
            }
            TParamPanel {
                id: groupB
                objectName: "groupB"
                panelTitle: "Colour"
                PmSliderStd { name: "saturation"; text: "Saturation"; minimumValue: 0; maximumValue: 1 }
            }
            TParamPanel {
                id: emptyGroup
                panelTitle: "Nothing"
            }
        }
    }

    Item {
        id: optHolder
        x: 320
        width: KC.widthRightPan
        height: 300
        ColumnLayout {
            TOptionalParamPanel {
                id: opt
                panelTitle: "Vignette"
                PmSliderStd { name: "brightness"; text: "Brightness"; minimumValue: 0; maximumValue: 1 }
            }
        }
    }

    Item {
        id: tabsHolder
        x: 320
        y: 400
        width: 400
        height: 200
        ParamTabs {
            id: tabs
            Tab { title: "Lines" }
            Tab { title: "colour" }
            Tab { title: "Base" }
            Tab { title: "Edge" }
            Tab { title: "More" }
        }
    }

    Component {
        id: paneMaker
        TParamGUIPane {
            x: 700
            y: 10
        }
    }

    TestCase {
        name: "ParamPanels"
        when: windowShown

        function init() {
            m.params = m.defaultParams()
            root.procTags = []
            root.previewed = []
            root.presetParamsModified = false
            root.selectedPresetName = ""
            root.currPreset = ""
            groupA.state = "expanded"
            groupB.state = "expanded"
            opt.state = "expanded"
            testSupport.takeWarnings()
        }

        function cleanup() {
            mouseMove(root, root.width - 1, root.height - 1)
            compare(testSupport.takeWarnings(), [], "unexpected warnings")
        }

        // The height animates through the layout's preferred height; both end on h.
        function heightSettles(panel, h) {
            tryVerify(function() { return panel.height === h && panel.Layout.preferredHeight === h }, 60000,
                      "height " + h)
        }

        // A pixel of item as shown in the window (grabImage cuts by the item's own x and y).
        function pixel(item, x, y) {
            var p = item.mapToItem(root, x, y)
            return String(grabImage(root).pixel(p.x, p.y))
        }

        // Parameter list: the preset name, its mark and the save button.
        function test_list_title_data() {
            return [
                { tag: "custom, unchanged", name: "", mod: false, label: "Custom", star: false, save: true, color: "#ffffff" },
                { tag: "custom, changed", name: "", mod: true, label: "Custom", star: false, save: true, color: KC.colorText },
                { tag: "24 characters whole", name: "abcdefghijklmnopqrstuvwx", mod: false, label: "abcdefghijklmnopqrstuvwx", star: false, save: false, color: "#ffffff" },
                { tag: "25 characters cut", name: "abcdefghijklmnopqrstuvwxy", mod: false, label: "abcdefghijklmnopqrstuvwx\u2026", star: false, save: false, color: "#ffffff" },
                { tag: "preset changed", name: "Neon Lines", mod: true, label: "Neon Lines", star: true, save: true, color: KC.colorText },
                { tag: "markup shown as text", name: "<b>x</b>", mod: false, label: "<b>x</b>", star: false, save: false, color: "#ffffff" }
            ]
        }
        function test_list_title(data) {
            root.selectedPresetName = data.name
            root.presetParamsModified = data.mod
            var label = findChild(plist, "selectedPresetLabelText")
            compare(label.text, data.label)
            compare(label.textFormat, Text.PlainText)
            compare(String(label.color), data.color)
            compare(findChild(plist, "selectedPresetLabelTextModifed").visible, data.star)
            compare(findChild(plist, "addEffectButton").visible, data.save)
        }

        function test_list_hover_and_click() {
            root.selectedPresetName = "Neon Lines"
            var label = findChild(plist, "selectedPresetLabelText")
            var area = findChild(plist, "presetNameArea")
            // Unchanged: hovering changes nothing.
            mouseMove(area, area.width / 2, area.height / 2)
            compare(String(label.color), "#ffffff")
            mouseMove(root, root.width - 1, root.height - 1)
            // Changed: white while hovered, back to the text colour when left.
            root.presetParamsModified = true
            compare(String(label.color), KC.colorText)
            mouseMove(area, area.width / 2, area.height / 2)
            compare(String(label.color), "#ffffff")
            mouseMove(root, root.width - 1, root.height - 1)
            compare(String(label.color), KC.colorText)
            // A click with no current preset applies nothing but binds the colours again.
            mouseMove(area, area.width / 2, area.height / 2)
            mouseClick(area)
            compare(root.previewed, [""])
            compare(m.params, m.defaultParams())
            root.presetParamsModified = false
            compare(String(label.color), "#ffffff")
        }

        function test_list_children_in_order() {
            verify(groupA.y < groupB.y)
            verify(groupB.y < emptyGroup.y)
            compare(groupB.y, groupA.y + groupA.height + 1)
            compare(emptyGroup.y, groupB.y + groupB.height + 1)
            // A panel without controls is its title row.
            compare(emptyGroup.height, 38)
        }

        function title(panel) {
            for (var p = findChild(panel, "titleText"); p; p = p.parent)
                if (p.toggleCollapse !== undefined)
                    return p
            return null
        }

        // Parameter panel: collapse by the title row, not by its text; hover only when collapsed.
        function test_panel_collapse_and_hover() {
            var t = title(groupA)
            var full = groupA.height
            verify(full > 100)
            mouseClick(t, t.width - 10, t.height / 2)
            compare(groupA.state, "collapsed")
            heightSettles(groupA, 38)
            compare(t.direction, "down")
            // The text takes single clicks without collapsing.
            var txt = findChild(t, "titleText")
            mouseClick(txt, 3, txt.height / 2)
            compare(groupA.state, "collapsed")
            // Hovering the collapsed title lightens it; leaving restores it.
            mouseMove(t, t.width - 10, t.height / 2)
            compare(pixel(groupA, groupA.width - 3, 2), "#474a4a")
            mouseMove(root, root.width - 1, root.height - 1)
            compare(pixel(groupA, groupA.width - 3, 2), "#3f4141")
            mouseClick(t, t.width - 10, t.height / 2)
            compare(groupA.state, "expanded")
            heightSettles(groupA, full)
            // Expanded: hovering changes nothing.
            var before = pixel(groupA, groupA.width - 3, 2)
            mouseMove(t, t.width - 10, t.height / 2)
            compare(pixel(groupA, groupA.width - 3, 2), before)
        }

        function test_group_reset_data() {
            return [
                { tag: "all at defaults", changes: {}, previews: 0 },
                { tag: "three changed", changes: { sharpness: 0.5, linewidth: 0.25, threshold: 0.75 }, previews: 3 },
                { tag: "inside the tolerance", changes: { sharpness: 0.005 }, previews: 0 }
            ]
        }
        function test_group_reset(data) {
            for (var k in data.changes)
                m.setValue(k, data.changes[k])
            m.setValue("saturation", 0.4)
            root.procTags = []
            var txt = findChild(title(groupA), "titleText")
            mouseDoubleClickSequence(txt, 3, txt.height / 2)
            compare(root.procTags.length, data.previews)
            for (var i = 0; i < root.procTags.length; ++i)
                compare(root.procTags[i], "==procPreviewTag==")
            verify(root.presetParamsModified)
            compare(groupA.state, "expanded")
            // Other groups keep their values; a change inside the tolerance stays.
            fuzzyCompare(m.params["saturation"], 0.4, 1e-9)
            if (data.tag === "inside the tolerance")
                fuzzyCompare(m.params["sharpness"], 0.005, 1e-9)
            else
                compare(m.params["sharpness"], m.defaultParams()["sharpness"])
        }

        // Optional panel: the eye and the title through the three states.
        function test_optional_panel() {
            var eye = findChild(opt, "eyeButton")
            var t = title(opt)
            var txt = findChild(t, "titleText")
            var full = opt.height
            verify(full > 38)
            compare(opt.paramGroupDisabled, false)
            compare(eye.tooltip, "Hide features.")
            verify(String(eye.iconSource).indexOf("open-eye") >= 0)
            // The eye of an expanded panel collapses and disables it.
            mouseClick(eye)
            compare(opt.state, "collapsedDisabled")
            heightSettles(opt, 38)
            compare(String(txt.color), "#5a5e5f")
            compare(eye.tooltip, "Display features.")
            verify(String(eye.iconSource).indexOf("closed-eye") >= 0)
            compare(opt.paramGroupDisabled, true)
            mouseClick(t, t.width - 10, t.height / 2)
            compare(opt.state, "collapsedDisabled")
            // Again: collapsed but enabled; the title then expands it.
            mouseClick(eye)
            compare(opt.state, "collapsedEnabled")
            compare(String(txt.color), KC.colorText)
            compare(eye.tooltip, "Hide features.")
            compare(opt.paramGroupDisabled, false)
            compare(opt.height, 38)
            mouseClick(t, t.width - 10, t.height / 2)
            compare(opt.state, "expanded")
            heightSettles(opt, full)
            // The title collapses without disabling; disabling a collapsed panel keeps its height.
            mouseClick(t, t.width - 10, t.height / 2)
            compare(opt.state, "collapsedEnabled")
            heightSettles(opt, 38)
            mouseClick(eye)
            compare(opt.state, "collapsedDisabled")
            compare(opt.height, 38)
            compare(opt.paramGroupDisabled, true)
            mouseClick(eye)
        }

        // Single-parameter pane.
        function test_pane_colour_data() {
            return [
                { tag: "red", name: "red", color: "red", letter: "H" },
                { tag: "capitals", name: "ReD", color: "red", letter: "H" },
                { tag: "Aquas", name: "Aquas", color: "cyan", letter: "H" },
                { tag: "MAGENTA", name: "MAGENTA", color: "magenta", letter: "H" },
                { tag: "other name", name: "teal", color: "black", letter: "H" },
                { tag: "icon set", name: "red", icon: "qrc:/resources/reset.png", color: "transparent", letter: "" },
                { tag: "code 4", name: "blue", code: 4, color: "blue", letter: "" },
                { tag: "code -1", name: "blue", code: -1, color: "blue", letter: "" },
                { tag: "code 3", name: "blue", code: 3, color: "blue", letter: "B&W" }
            ]
        }
        function test_pane_colour(data) {
            var p = createTemporaryObject(paneMaker, root, { name: data.name, iconPath: data.icon || "",
                                                             textCode: data.code === undefined ? 0 : data.code })
            compare(p.getColor(), data.color)
            compare(p.getText(), data.letter)
            compare(findChild(p, "channelButton").text, data.letter)
        }

        function test_pane_bar_data() {
            return [
                { tag: "zero", v: 0, w: function(s) { return 1 } },
                { tag: "maximum", v: 1, w: function(s) { return s / 2 } },
                { tag: "minimum", v: -1, w: function(s) { return s / 2 } },
                { tag: "half", v: 0.5, w: function(s) { return s / 4 } }
            ]
        }
        function test_pane_bar(data) {
            var p = createTemporaryObject(paneMaker, root, { value: data.v })
            var s = findChild(p, "sldr")
            compare(p.getSliderHandleW(), data.w(s.width))
        }

        function test_pane_two_clicks() {
            var p = createTemporaryObject(paneMaker, root, { name: "red" })
            mouseClick(p)
            compare(p.isSelected, true)
            mouseClick(p)
            compare(p.isSelected, false)
        }

        // Tabs.
        function test_tabs() {
            compare(tabs.count, 5)
            compare(tabs.height, 50)
            compare(tabs.y + tabs.height, tabsHolder.height)
            tabsHolder.height = 260
            tabsHolder.width = 380
            compare(tabs.height, 50)
            compare(tabs.y + tabs.height, 260)
            compare(tabs.width, 380)
            tabsHolder.height = 200
            tabsHolder.width = 400
            var shot = grabImage(tabs)
            // Titles upper case, white on the tab picture; the selected one on its own picture.
            var texts = []
            function walk(it) {
                for (var i = 0; i < it.children.length; ++i) {
                    var c = it.children[i]
                    if (c.text !== undefined && c.font !== undefined && c.text !== "")
                        texts.push({ text: c.text, color: String(c.color) })
                    walk(c)
                }
            }
            walk(tabs)
            var titles = texts.map(function(t) { return t.text })
            verify(titles.indexOf("COLOUR") >= 0, JSON.stringify(titles))
            verify(titles.indexOf("colour") < 0)
            for (var j = 0; j < texts.length; ++j)
                compare(texts[j].color, "#ffffff")
            // The bar's content is 5 x 60 wide while five tabs span 5 x 70.
            var flick = null
            function findFlick(it) {
                for (var i = 0; i < it.children.length && !flick; ++i) {
                    if (it.children[i].contentWidth !== undefined && it.children[i].flicking !== undefined)
                        flick = it.children[i]
                    else
                        findFlick(it.children[i])
                }
            }
            findFlick(tabs)
            verify(flick !== null)
            compare(flick.contentWidth, 300)
            verify(shot.width > 0)
        }
    }
}
