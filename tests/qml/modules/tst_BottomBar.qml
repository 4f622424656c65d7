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

    TModuleBottomBar {
        id: bar
        width: root.width
        anchors.bottom: parent.bottom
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

        function test_buttons_read_actions() {
            compare(findChild(bar, "cancleBtn").action.text, "&Exit")
            compare(findChild(bar, "okBtn").action.text, "Save as...")
        }
    }
}
