import QtQuick 2.3
import QtQuick.Controls 1.2
import QtTest 1.1
import "qrc:/"
import "qrc:/KmConfigure.js" as KC

// The module list and the blend tool bar against stand-ins of the pipeline, the window's actions
// and a module base that record what they are asked.
Item {
    id: root
    width: 1300
    height: 900

    property int fontSizeStd: 10
    property bool isImageLoaded: true
    property bool bMeldraApp: false
    property bool hasMask: false
    property var procModule: null
    property var modes: []
    property var loads: []
    property int toggles: 0

    function setOpacityMode(mode) {
        modes.push(mode)
    }

    QtObject {
        id: tImageProc
        function loadModule(id, src) {
            root.loads.push([id, src])
        }
        function toggleModuleView() {
            root.toggles += 1
        }
    }
    QtObject {
        id: tActions
        property Action open: Action { text: "&Open..." }
        property Action save: Action { text: "&Save" }
        property Action viewOrig: Action { text: "Original"; checkable: true }
    }
    QtObject {
        id: acts
        property Action apply: Action { text: "Done" }
        property Action cancel: Action { text: "Cancel" }
    }
    QtObject {
        id: moduleBase
        property var values: []
        function setOpacityValue(v) {
            values.push(v)
        }
    }
    // The loaded screen, as the mask button reaches it.
    QtObject {
        id: currentModule
        property QtObject item: QtObject {
            property bool maskPanVisible: false
            function enableMaskBrush(on) {
                maskPanVisible = on
            }
        }
    }

    TModulesView {
        id: list
        x: 0
        width: KC.widthRightPan
        height: root.height
    }

    Item {
        id: barHolder
        x: 320
        width: 980
        height: 60
        TModuleToolbarStdWithBlend {
            id: bar
        }
    }

    TestCase {
        name: "ModuleBars"
        when: windowShown

        function init() {
            root.loads = []
            root.modes = []
            root.toggles = 0
            root.hasMask = false
            currentModule.item.maskPanVisible = false
            testSupport.takeWarnings()
        }

        function cleanup() {
            compare(testSupport.takeWarnings(), [], "unexpected warnings")
        }

        function tile(i) {
            var v = findChild(list, "effScroll")
            v.positionViewAtIndex(i, ListView.Beginning)
            return v.itemAtIndex(i)
        }

        function test_list_tiles() {
            var v = findChild(list, "effScroll")
            var reg = KC.availableModules()
            compare(v.count, reg.length)
            var t = tile(0)
            compare(t.name, reg[0][1])
            compare(t.width, KC.widthRightPan)
            compare(t.height, KC.heightModuleItem)
            verify(Qt.colorEqual(t.color, reg[0][4]), String(t.color))
        }

        function test_list_click_loads_data() {
            var reg = KC.availableModules()
            var rows = []
            for (var i = 0; i < reg.length; ++i)
                rows.push({ tag: reg[i][0] + " at " + i, i: i })
            return rows
        }
        function test_list_click_loads(data) {
            var reg = KC.availableModules()
            var t = tile(data.i)
            var was = t.selected
            mouseClick(t)
            compare(t.selected, !was)
            compare(root.loads, [[reg[data.i][0], reg[data.i][5]]])
            // A second click toggles back and asks for the same module again.
            mouseClick(t)
            compare(t.selected, was)
            compare(root.loads.length, 2)
            compare(root.loads[1], root.loads[0])
        }

        function test_list_both_hsl_tiles_load_one_screen() {
            var reg = KC.availableModules()
            var at = []
            for (var i = 0; i < reg.length; ++i)
                if (reg[i][0] === "hsl")
                    at.push(i)
            compare(at.length, 2)
            mouseClick(tile(at[0]))
            mouseClick(tile(at[1]))
            compare(root.loads.length, 2)
            compare(root.loads[0], root.loads[1])
        }

        function test_list_disabled_without_image() {
            root.isImageLoaded = false
            mouseClick(tile(0))
            compare(root.loads, [])
            root.isImageLoaded = true
        }

        function test_mask_button_data() {
            return [
                { tag: "no mask: hidden, no clicks", mask: false, after: [false, false] },
                { tag: "mask: on, then off", mask: true, after: [true, false] }
            ]
        }
        function test_mask_button(data) {
            root.hasMask = data.mask
            var b = findChild(bar, "mskBtn")
            compare(b.visible, data.mask)
            for (var i = 0; i < 2; ++i) {
                mouseClick(b)
                compare(currentModule.item.maskPanVisible, data.after[i])
            }
        }

        function test_blend_mode_by_name_data() {
            return [
                { tag: "Soft Light", i: 3 }, { tag: "Overlay", i: 5 }, { tag: "Multiply", i: 1 }
            ]
        }
        function test_blend_mode_by_name(data) {
            var cb = findChild(findChild(bar, "blendModeCombo"), "cb")
            cb.forceActiveFocus()
            cb.currentIndex = 0
            root.modes = []
            for (var k = 0; k < data.i; ++k)
                keyClick(Qt.Key_Down)
            compare(cb.currentText, data.tag)
            compare(root.modes[root.modes.length - 1], data.tag)
            cb.currentIndex = 0
        }

        function test_third_button_toggles_panels() {
            mouseClick(findChild(bar, "togglePanelsBtn"))
            compare(root.toggles, 1)
        }

        function test_left_buttons_follow_mode() {
            var visibleTexts = function() {
                var out = []
                function walk(it) {
                    for (var i = 0; i < it.children.length; ++i) {
                        var c = it.children[i]
                        if (c.action !== undefined && c.action !== null && c.visible && c.action.text !== undefined)
                            out.push(c.action.text)
                        walk(c)
                    }
                }
                walk(bar)
                return out
            }
            var a = visibleTexts()
            verify(a.indexOf("&Open...") >= 0 && a.indexOf("&Save") >= 0, JSON.stringify(a))
            verify(a.indexOf("Done") < 0 && a.indexOf("Cancel") < 0, JSON.stringify(a))
            root.bMeldraApp = true
            var b = visibleTexts()
            verify(b.indexOf("Done") >= 0 && b.indexOf("Cancel") >= 0, JSON.stringify(b))
            verify(b.indexOf("&Open...") < 0, JSON.stringify(b))
            root.bMeldraApp = false
        }
    }
}
