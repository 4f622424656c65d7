import QtQuick 2.3
import QtTest 1.1
import "qrc:/"

// The preset tool bar by real mouse clicks, in a host that provides what it looks up by name:
// the module screen (currentModule), the processed view and the window's effect-view flag.
Item {
    id: root
    width: 400
    height: 200

    Item { id: kvMainWindow; property bool isEffectView: true }
    Rectangle { id: procView; y: 50; width: 100; height: 100; color: "red" }
    QtObject {
        id: currentModule
        property var calls: []
        function _add(c) { var l = calls; l.push(c); calls = l }
        function apply() { _add("apply") }
        function cancel() { _add("cancel") }
        function showPresets() { _add("showPresets") }
    }

    Item {
        id: host
        width: 360
        height: 60
        TPresetsToolbar { id: bar }
    }

    TestCase {
        name: "PresetsToolbar"
        when: windowShown

        function init() {
            testSupport.takeWarnings()
            currentModule.calls = []
            kvMainWindow.isEffectView = true
            procView.visible = true
        }

        function cleanup() {
            compare(testSupport.takeWarnings().filter(function(l) { return !/^qt\.qpa\.xcb/.test(l) }), [],
                    "unexpected warnings")
        }

        function button(name) {
            var b = findChild(bar, name)
            verify(b !== null, name)
            return b
        }

        function test_geometry() {
            compare(bar.height, 40)
            compare(bar.width, host.width)
            compare(bar.y, 0)
            compare(bar.color, Qt.rgba(0, 0, 0, 0))
        }

        function test_buttons_data() {
            return [
                { tag: "apply", button: "applyBtn", calls: ["apply"] },
                { tag: "discard", button: "discardBtn", calls: ["cancel"] },
                { tag: "presets", button: "presetsBtn", calls: ["showPresets"] },
                { tag: "disk is inert", button: "savePresetBtn", calls: [] },
                { tag: "help: no module has a mask brush action", button: "helpBtn", calls: [] },
            ]
        }

        function test_buttons(data) {
            var b = button(data.button)
            verify(b.visible)
            waitForRendering(bar)
            mouseClick(b)
            compare(currentModule.calls, data.calls)
            verify(procView.visible)
        }

        // Outside the effect view only the before/after button shows, at the row's start.
        function test_effectView() {
            var names = ["applyBtn", "discardBtn", "presetsBtn", "savePresetBtn", "helpBtn"]
            waitForRendering(bar)
            var shown = button("beforeAfterBtn").x
            var helpRight = button("helpBtn").x + button("helpBtn").width
            verify(shown >= helpRight, "last in the row")
            kvMainWindow.isEffectView = false
            for (var i = 0; i < names.length; ++i)
                verify(!button(names[i]).visible, names[i])
            var ba = button("beforeAfterBtn")
            verify(ba.visible)
            tryVerify(function() { return ba.x < shown }, 2000, "the row closes up")
            kvMainWindow.isEffectView = true
            for (i = 0; i < names.length; ++i)
                verify(button(names[i]).visible, names[i])
        }

        function test_beforeAfterTwice() {
            var ba = button("beforeAfterBtn")
            waitForRendering(bar)
            mouseClick(ba)
            verify(!procView.visible)
            mouseClick(ba)
            verify(procView.visible)
            compare(currentModule.calls, [])
        }
    }
}
