import QtQuick 2.3
import QtQuick.Controls 1.2
import QtTest 1.1
import "qrc:/"

// The bottom bar's strength and blend mode against a screen that records what it is given.
Item {
    id: root
    width: 1000
    height: 200
    property int fontSizeStd: 10

    Item {
        id: tActions
        property Action exit: Action { text: "&Exit" }
        property Action saveas: Action { text: "Save as..." }
        property Action viewOrig: Action { text: "Original" }
    }

    QtObject {
        id: recorder
        property var values: []
        property var modes: []
        function setOpacityValue(v) { values.push(v) }
        function setOpacityMode(m) { modes.push(m) }
    }

    // Escape that reaches the window's handler would leave the module.
    Item {
        id: escapes
        property int count: 0
        focus: true
        Keys.onEscapePressed: count += 1
        TModuleBottomBar {
            id: bar
            width: root.width
            y: root.height - height
        }
    }

    TestCase {
        name: "BottomBar"
        when: windowShown

        function init() {
            bar.module = undefined
            bar.blendStrength = 1
            bar.blendModeIndex = 0
            recorder.values = []
            recorder.modes = []
            bar.module = recorder
            testSupport.takeWarnings()
        }

        function cleanup() {
            compare(testSupport.takeWarnings(), [], "unexpected warnings")
        }

        function test_strength_data() {
            return [
                { tag: "0.37", v: 0.37, shown: 37 },
                { tag: "0", v: 0, shown: 0 },
                { tag: "0.5", v: 0.5, shown: 50 }
            ]
        }

        function test_strength(data) {
            bar.blendStrength = data.v
            compare(recorder.values, [data.v])
            var spin = findChild(bar, "strengthSldrValue")
            compare(spin.value, data.shown)
            // The spin box's own update does not write back.
            compare(recorder.values.length, 1)
        }

        function test_spin_enter_sets_strength_once() {
            var spin = findChild(bar, "strengthSldrValue")
            spin.value = 50
            compare(bar.blendStrength, 0.5)
            compare(recorder.values, [0.5])
        }

        function test_labels_reset() {
            bar.blendStrength = 0.2
            bar.blendModeIndex = 4
            recorder.values = []
            recorder.modes = []
            mouseClick(findChild(bar, "strengthLabel"))
            mouseClick(findChild(bar, "blendLabel"))
            compare(bar.blendStrength, 1)
            compare(recorder.values, [1])
            compare(recorder.modes, ["Normal"])
            // Already there: nothing is called.
            mouseClick(findChild(bar, "strengthLabel"))
            mouseClick(findChild(bar, "blendLabel"))
            compare(recorder.values, [1])
            compare(recorder.modes, ["Normal"])
        }

        function test_modes_data() {
            return [
                { tag: "Multiply", i: 1 }, { tag: "Screen", i: 2 }, { tag: "Overlay", i: 3 },
                { tag: "Soft Light", i: 4 }, { tag: "Hard Light", i: 5 }
            ]
        }

        function test_modes(data) {
            bar.blendModeIndex = data.i
            compare(recorder.modes, [data.tag])
            compare(findChild(bar, "blendPicker").text, data.tag)
        }

        function test_without_module() {
            bar.module = undefined
            bar.blendStrength = 0.3
            bar.blendModeIndex = 2
            compare(recorder.values, [])
            compare(findChild(bar, "blendPicker").text, "Screen")
        }

        function test_typed_strength_enter() {
            var spin = findChild(bar, "strengthSldrValue")
            spin.forceActiveFocus()
            keySequence(StandardKey.SelectAll)
            keyClick(Qt.Key_5)
            keyClick(Qt.Key_0)
            keyClick(Qt.Key_Return)
            compare(bar.blendStrength, 0.5)
            // The box passes on what it holds while typing ("5" first); Enter adds no second 0.5.
            compare(recorder.values[recorder.values.length - 1], 0.5)
            compare(recorder.values.filter(function(v) { return v === 0.5 }).length, 1)
        }

        function test_escape_in_spin_box() {
            var spin = findChild(bar, "strengthSldrValue")
            bar.blendStrength = 0.4
            recorder.values = []
            escapes.count = 0
            spin.forceActiveFocus()
            keyClick(Qt.Key_Escape)
            compare(bar.blendStrength, 0.4)
            compare(recorder.values, [])
            compare(escapes.count, 0)
            compare(spin.activeFocus, true)
        }

        function test_accent_bar_data() {
            return [
                { tag: "0 hides it", v: 0, shown: false },
                { tag: "0.5 up to the handle", v: 0.5, shown: true },
                { tag: "1", v: 1, shown: true }
            ]
        }
        function test_accent_bar(data) {
            bar.blendStrength = data.v
            var accent = findChild(bar, "sldrAccent")
            compare(accent.visible, data.shown)
            if (data.shown) {
                var groove = accent.parent
                verify(accent.width > 0)
                fuzzyCompare(accent.width / groove.width, data.v, 0.15)
            }
        }

        function test_buttons_read_actions() {
            compare(findChild(bar, "cancleBtn").action.text, "&Exit")
            compare(findChild(bar, "okBtn").action.text, "Save as...")
        }
    }
}
