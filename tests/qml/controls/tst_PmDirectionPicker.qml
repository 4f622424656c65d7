import QtQuick 2.3
import QtQuick.Layouts 1.1
import QtTest 1.1
import RoraVuv 1.0
import "qrc:/"
import "qrc:/KmConfigure.js" as KC

// The vignette centre picker on the flow effect.
ControlScreen {
    id: screen
    procModule: m

    RoraVuv {
        id: m
    }

    ColumnLayout {
        x: 10
        y: 10
        PmDirectionPicker {
            id: picker
            title: "Vignette Center"
            xName: "vignette.center.x"
            yName: "vignette.center.y"
        }
    }

    SignalSpy {
        id: paramsSpy
        target: m
        signalName: "paramsChanged"
    }
    SignalSpy {
        id: procedSpy
        target: m
        signalName: "proced"
    }

    TestCase {
        name: "PmDirectionPicker"
        when: windowShown

        property var pad

        function initTestCase() {
            screen.start(this)
            pad = findChild(picker, "selectRect")
            compare(pad.width, 198)
            compare(pad.height, 90)
        }

        function init() {
            m.setValue("vignette.center.x", 0.3)
            m.setValue("vignette.center.y", -0.3)
            screen.resetMarks()
            paramsSpy.clear()
            procedSpy.clear()
        }

        function test_padCommitsNumbersXFirst_data() {
            return [
                { tag: "centre", px: 10 + 89, py: 10 + 35, x: 0, y: 0 },
                { tag: "top-left corner", px: 0, py: 0, x: -1, y: 1 },
                { tag: "bottom-right corner", px: 198, py: 90, x: 1, y: -1 },
                { tag: "144 across: (144 - 10) / 89 - 1", px: 144, py: 10 + 35, x: 0.51, y: 0 }
            ]
        }
        function test_padCommitsNumbersXFirst(data) {
            mousePress(pad, data.px, data.py)
            compare(paramsSpy.count, 2)
            var first = paramsSpy.signalArguments[0][0], second = paramsSpy.signalArguments[1][0]
            compare(first["vignette.center.x"], data.x)
            compare(first["vignette.center.y"], -0.3)
            compare(second["vignette.center.y"], data.y)
            compare(typeof m.params["vignette.center.x"], "number")
            compare(typeof m.params["vignette.center.y"], "number")
            verify(m.preset.indexOf('"vignette.center.x":{"double":') >= 0, m.preset)
            mouseRelease(pad, data.px, data.py)
            verify(screen.presetParamsModified)
            tryVerify(function () { return procedSpy.count >= 1 }, 60000)
            compare(procedSpy.signalArguments[0][0], KC.tagProcPreview)
        }

        function test_dragOutsideClamps() {
            mousePress(pad, 100, 45)
            mouseMove(pad, 150, 45, 10, Qt.LeftButton)
            mouseMove(pad, 400, -200, 10, Qt.LeftButton)
            compare(m.params["vignette.center.x"], 1)
            compare(m.params["vignette.center.y"], 1)
            mouseRelease(pad, 400, -200)
            compare(m.params["vignette.center.x"], 1)
        }

        function test_markerFollowsStoredValue() {
            m.setValue("vignette.center.x", 0.5)
            var marker = findChild(picker, "marker")
            compare(marker.x, 129.5)
            compare(findChild(picker, "xTextField").text, "0.50")
        }

        function test_resets_data() {
            return [
                { tag: "caption resets both", item: "titleText", x: 0, y: 0 },
                { tag: "X: resets x", item: "labelX", x: 0, y: -0.3 },
                { tag: "Y: resets y", item: "labelY", x: 0.3, y: 0 }
            ]
        }
        function test_resets(data) {
            mouseClick(findChild(picker, data.item), 3, 3)
            compare(m.params["vignette.center.x"], data.x)
            compare(m.params["vignette.center.y"], data.y)
            verify(screen.presetParamsModified)
        }

        function test_typedValueIsStoredAsNumber() {
            var field = findChild(picker, "xTextField")
            field.forceActiveFocus()
            field.selectAll()
            keyClick(Qt.Key_0)
            keyClick(Qt.Key_Period)
            keyClick(Qt.Key_7)
            keyClick(Qt.Key_5)
            keyClick(Qt.Key_Return)
            compare(m.params["vignette.center.x"], 0.75)
            compare(typeof m.params["vignette.center.x"], "number")
            verify(m.preset.indexOf('"vignette.center.x":{"double":0.75}') >= 0, m.preset)
            compare(field.text, "0.75")
            compare(field.selectedText, "0.75")
        }

        function test_invalidTextRestoresStoredValue() {
            var field = findChild(picker, "yTextField")
            field.forceActiveFocus()
            field.selectAll()
            keyClick(Qt.Key_Minus)
            keyClick(Qt.Key_Return)
            compare(m.params["vignette.center.y"], -0.3)
            compare(field.text, "-0.30")
            verify(screen.presetParamsModified)
            compare(paramsSpy.count, 0)
        }

        function test_spaceTriggersViewOrigOnce() {
            var spy = Qt.createQmlObject('import QtTest 1.1; SignalSpy { signalName: "triggered" }', screen)
            spy.target = screen.tActions.viewOrig
            var field = findChild(picker, "xTextField")
            field.forceActiveFocus()
            keyClick(Qt.Key_Space)
            compare(spy.count, 1)
            compare(field.text, "0.30")
            spy.destroy()
        }

        function test_disabledFoldsAway() {
            picker.state = "disabled"
            tryCompare(picker, "opacity", 0)
            tryCompare(picker.Layout, "preferredHeight", 0)
            picker.state = "enabled"
            tryCompare(picker, "opacity", 1)
            tryCompare(pad, "height", 90)
            tryCompare(picker, "height", picker.Layout.preferredHeight)
            wait(150)
        }
    }
}
