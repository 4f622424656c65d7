import QtQuick 2.3
import QtQuick.Layouts 1.1
import QtTest 1.1
import KVBorderDev 1.0
import ControlTestFiles 1.0
import "qrc:/"
import "qrc:/KmConfigure.js" as KC

// Colour controls on the border effect's colour: the HSL sliders and the colour dialog row.
ControlScreen {
    id: screen
    procModule: m

    KVBorderDev {
        id: m
    }

    // Made once the effect holds a colour under the key.
    property var col: null
    property var picker: null
    Component {
        id: colorRow
        Item {
            x: 10
            y: 10
            width: 300
            height: 30
            property alias control: c
            PmColor {
                id: c
                name: "borderColor"
                icon: "qrc:/resources/reset.png"
            }
        }
    }
    Component {
        id: pickerRow
        ColumnLayout {
            x: 10
            y: 60
            property alias control: p
            PmColorPicker {
                id: p
                name: "borderColor"
                text: "border"
            }
        }
    }

    Component {
        id: lateColor
        Item {
            width: 300
            height: 30
            property alias control: c
            PmColor {
                id: c
                name: "borderColor"
            }
        }
    }
    Component {
        id: givenColor
        Item {
            width: 300
            height: 30
            property alias control: c
            PmColor {
                id: c
                value: "#336699"
            }
        }
    }

    SignalSpy {
        id: procedSpy
        target: m
        signalName: "proced"
    }
    SignalSpy {
        id: paramsSpy
        target: m
        signalName: "paramsChanged"
    }

    TestCase {
        name: "PmColor"
        when: windowShown

        function initTestCase() {
            ControlTestFiles.useBuiltBorderTextures()
            m.setDefaultValue("borderColor", Qt.rgba(0.2, 0.4, 0.6, 1))
            m.setValue("borderColor", Qt.rgba(0.2, 0.4, 0.6, 1))
            screen.col = colorRow.createObject(screen).control
            screen.picker = pickerRow.createObject(screen).control
            screen.start(this)
        }

        function init() {
            m.setValue("borderColor", Qt.rgba(0.2, 0.4, 0.6, 1))
            // Previews an earlier case started come back before this one counts.
            screen.settle(this)
            screen.resetMarks()
            procedSpy.clear()
            paramsSpy.clear()
        }

        function rgb8(c) {
            return [Math.round(c.r * 255), Math.round(c.g * 255), Math.round(c.b * 255)]
        }

        function test_hslToRgb_data() {
            return [
                { tag: "defaults", h: 0.5, s: 0.5, l: 0.5, rgb: [0.25, 0.75, 0.75] },
                { tag: "grey", h: 0.7, s: 0, l: 0.3, rgb: [0.3, 0.3, 0.3] },
                { tag: "black", h: 0.2, s: 0.8, l: 0, rgb: [0, 0, 0] },
                { tag: "white", h: 0.9, s: 0.4, l: 1, rgb: [1, 1, 1] },
                { tag: "red at 0", h: 0, s: 1, l: 0.5, rgb: [1, 0, 0] },
                { tag: "red at 1", h: 1, s: 1, l: 0.5, rgb: [1, 0, 0] },
                { tag: "red offset constant", h: 0.33, s: 1, l: 0.5, rgb: [0.020002, 1, 0] }
            ]
        }
        function test_hslToRgb(data) {
            var c = screen.col.hslToRgb(data.h, data.s, data.l)
            // The colour type holds 16 bits per channel.
            fuzzyCompare(c.r, data.rgb[0], 1 / 65535)
            fuzzyCompare(c.g, data.rgb[1], 1 / 65535)
            fuzzyCompare(c.b, data.rgb[2], 1 / 65535)
            compare(c.a, 1)
        }

        function test_defaultsIn8Bit() {
            compare(rgb8(screen.col.hslToRgb(0.5, 0.5, 0.5)), [64, 191, 191])
        }

        function test_rgbToHsl_data() {
            return [
                { tag: "yellow (red case)", c: Qt.rgba(1, 1, 0, 1), hsl: [1 / 6, 1, 0.5] },
                { tag: "cyan (green case)", c: Qt.rgba(0, 1, 1, 1), hsl: [0.5, 1, 0.5] },
                { tag: "magenta", c: Qt.rgba(1, 0, 1, 1), hsl: [5 / 6, 1, 0.5] },
                { tag: "grey", c: Qt.rgba(0.4, 0.4, 0.4, 1), hsl: [0, 0, 0.4] }
            ]
        }
        function test_rgbToHsl(data) {
            var hsl = screen.col.rgbToHsl(data.c)
            for (var i = 0; i < 3; ++i)
                fuzzyCompare(hsl[i], data.hsl[i], 1e-6)
        }

        function test_noCommitAtCreation() {
            var holder = createTemporaryObject(lateColor, screen, { x: 10, y: 300 })
            compare(paramsSpy.count, 0)
            // It opens on the default of each slider.
            compare(rgb8(holder.control.value), [64, 191, 191])
            compare(rgb8(m.params["borderColor"]), [51, 102, 153])
        }

        function test_givenColourIsKept() {
            var holder = createTemporaryObject(givenColor, screen, { x: 10, y: 300 })
            compare(String(holder.control.value), "#336699")
        }

        function test_outsideColourCommitsOnceAndKeepsValue() {
            screen.col.value = "#1e90c8"
            compare(paramsSpy.count, 1)
            compare(String(screen.col.value), "#1e90c8")
            compare(String(m.params["borderColor"]), "#1e90c8")
            tryCompare(procedSpy, "count", 1, 60000)
            compare(procedSpy.signalArguments[0][0], KC.tagProcPreview)
            // The same colour again changes nothing.
            screen.col.value = "#1e90c8"
            compare(paramsSpy.count, 1)
            verify(!screen.presetParamsModified)
        }

        function test_resetCommitsTheDefault() {
            screen.col.value = "#c81e1e"
            paramsSpy.clear()
            mouseClick(screen.col, 4 + 13, 15)
            compare(paramsSpy.count, 1)
            compare(rgb8(m.params["borderColor"]), [64, 191, 191])
            compare(rgb8(screen.col.value), [64, 191, 191])
        }

        function test_pickerShowsStoredColourAndDialogPreviews() {
            var dialog = findChild(screen.picker, "colorDialog")
            verify(dialog)
            compare(String(screen.picker.value), String(Qt.rgba(0.2, 0.4, 0.6, 1)))
            dialog.color = "#ff8800"
            dialog.accepted()
            compare(String(m.params["borderColor"]), "#ff8800")
            compare(String(screen.picker.value), "#ff8800")
            // One choice, one commit and one preview.
            compare(paramsSpy.count, 1)
            screen.settle(this)
            compare(procedSpy.count, 1)
            compare(procedSpy.signalArguments[0][0], KC.tagProcPreview)
            verify(!screen.presetParamsModified)
        }

        function test_pickerDialogThroughScreenWhileRegionIsSet() {
            screen.bNeedSetPreviewRoi = true
            var dialog = findChild(screen.picker, "colorDialog")
            dialog.color = "#00ff00"
            dialog.accepted()
            compare(screen.procTags, [KC.tagProcPreview])
        }

        function test_pickerCaptionResets() {
            m.setValue("borderColor", Qt.rgba(1, 0, 0, 1))
            procedSpy.clear()
            mouseClick(screen.picker, 20, screen.picker.height / 2)
            compare(String(m.params["borderColor"]), String(Qt.rgba(0.2, 0.4, 0.6, 1)))
            tryCompare(procedSpy, "count", 1, 60000)
            verify(!screen.presetParamsModified)
        }
    }
}
