import QtQuick 2.3
import QtQuick.Layouts 1.1
import QtTest 1.1
import RoraVuv 1.0
import ControlTestFiles 1.0
import "qrc:/"
import "qrc:/KmConfigure.js" as KC

// The flow effect's panel as a user meets it, on the sample photo: the type switches, slider
// rows, the vignette centre and the per-band colour control.
ControlScreen {
    id: screen
    procModule: m
    width: 320
    height: 760

    RoraVuv {
        id: m
    }

    Rectangle {
        anchors.fill: parent
        color: KC.colorPanel
    }

    ColumnLayout {
        id: panel
        x: 10
        y: 6
        spacing: 4

        PmToggleButtonStd1 {
            id: type1
            name: "inverse"
            text: qsTr("Auralo Type")
            leftText: qsTr("Light")
            rightText: qsTr("Dark")
            sliderWidth: 120
        }
        PmToggleButtonStd1 {
            id: type2
            name: "inverse1"
            text: qsTr("Auralo Type")
            leftText: qsTr("Light")
            rightText: qsTr("Dark")
            sliderWidth: 120
        }
        PmSliderStd {
            id: baseRadius
            name: "baseradius"
            text: qsTr("base radius")
            minimumValue: 0
            maximumValue: 1
        }
        PmSliderStd {
            id: vignetteSize
            name: "vignette.size"
            text: qsTr("vignette size")
        }
        PmSliderStd {
            id: vignetteStrength
            name: "vignette.strength"
            text: qsTr("vignette strength")
            state: vignetteSize.hasChanged ? "enabled" : "disabled"
        }
        PmDirectionPicker {
            id: vignetteCenterPicker
            title: qsTr("Vignette Center")
            xName: "vignette.center.x"
            yName: "vignette.center.y"
            state: vignetteSize.hasChanged ? "enabled" : "disabled"
        }
        PmHSLCtrl {
            id: hsl
            allh: "hsl.hue.all"; alls: "hsl.sat.all"; alll: "hsl.lum.all"
            redh: "hsl.hue.red"; reds: "hsl.sat.red"; redl: "hsl.lum.red"
            orangeh: "hsl.hue.orange"; oranges: "hsl.sat.orange"; orangel: "hsl.lum.orange"
            yellowh: "hsl.hue.yellow"; yellows: "hsl.sat.yellow"; yellowl: "hsl.lum.yellow"
            greenh: "hsl.hue.green"; greens: "hsl.sat.green"; greenl: "hsl.lum.green"
            aquah: "hsl.hue.aqua"; aquas: "hsl.sat.aqua"; aqual: "hsl.lum.aqua"
            blueh: "hsl.hue.blue"; blues: "hsl.sat.blue"; bluel: "hsl.lum.blue"
            purpleh: "hsl.hue.purple"; purples: "hsl.sat.purple"; purplel: "hsl.lum.purple"
            magentah: "hsl.hue.magenta"; magentas: "hsl.sat.magenta"; magental: "hsl.lum.magenta"
        }
    }

    SignalSpy {
        id: procedSpy
        target: m
        signalName: "proced"
    }

    TestCase {
        name: "RoraVuvPanel"
        when: windowShown

        function initTestCase() {
            screen.start(this, ControlTestFiles.samplePhoto())
        }

        // One user action: it changes the parameter and a preview of the preview tag follows.
        function expectPreview(what, key, before) {
            verify(JSON.stringify(m.params[key]) !== JSON.stringify(before), what + ": " + key + " unchanged")
            verify(screen.presetParamsModified, what + ": preset not marked")
            tryVerify(function () { return procedSpy.count > 0 }, 60000, what + ": no preview")
            compare(procedSpy.signalArguments[procedSpy.count - 1][0], KC.tagProcPreview)
            screen.resetMarks()
            procedSpy.clear()
        }

        function dragSlider(row, to) {
            var sldr = findChild(row, "sldr")
            var xOf = function (v) {
                return 10.5 + (v - sldr.minimumValue) / (sldr.maximumValue - sldr.minimumValue) * (sldr.width - 21)
            }
            var from = xOf(row.value), y = sldr.height / 2
            mousePress(sldr, from, y)
            for (var i = 1; i <= 4; ++i)
                mouseMove(sldr, from + (xOf(to) - from) * i / 4, y, 10, Qt.LeftButton)
            mouseRelease(sldr, xOf(to), y)
        }

        function test_1_everyControlPreviews() {
            var before = m.params
            verify(!vignetteCenterPicker.visible || vignetteCenterPicker.opacity === 0)

            mouseClick(findChild(type1, "track"), 90, 12)
            expectPreview("type switch", "inverse", before["inverse"])
            compare(type1.state, "right")

            dragSlider(baseRadius, 0.6)
            expectPreview("base radius", "baseradius", before["baseradius"])

            dragSlider(vignetteSize, 0.5)
            expectPreview("vignette size", "vignette.size", before["vignette.size"])
            tryCompare(vignetteCenterPicker, "opacity", 1)
            tryCompare(vignetteStrength, "visible", true)
            wait(200)

            var pad = findChild(vignetteCenterPicker, "selectRect")
            mouseClick(pad, pad.width * 0.75, pad.height * 0.25)
            expectPreview("vignette centre", "vignette.center.x", before["vignette.center.x"])
            verify(m.params["vignette.center.y"] > 0)

            var box = findChild(vignetteStrength, "sldrTextBox")
            mouseClick(box)
            box.selectAll()
            keyClick(Qt.Key_0)
            keyClick(Qt.Key_Period)
            keyClick(Qt.Key_4)
            keyClick(Qt.Key_Return)
            expectPreview("vignette strength box", "vignette.strength", before["vignette.strength"])
            compare(m.params["vignette.strength"], 0.4)

            mouseClick(findChild(hsl, "bblue"))
            var blueSat = findChild(findChild(findChild(hsl, "blue"), "ss"), "sldr")
            mouseClick(blueSat, 10.5 + 0.25 * (blueSat.width - 21), blueSat.height / 2)
            expectPreview("blue saturation", "hsl.sat.blue", before["hsl.sat.blue"])
            tryCompare(findChild(findChild(hsl, "bblue"), "changeIndicator"), "opacity", 1)

            var dir = ControlTestFiles.screenshotDir()
            if (dir !== "") {
                grabImage(screen).save(dir + "/roravuv-panel.png")
            }
        }

        function test_2_savedPresetMovesEveryControlWithoutPreview() {
            var saved = m.preset
            var wanted = m.params
            m.preset = ""
            compare(type1.state, "left")
            compare(vignetteSize.value, 0)
            tryCompare(vignetteCenterPicker, "opacity", 0)
            screen.settle(this)
            screen.resetMarks()
            procedSpy.clear()

            m.preset = saved
            compare(type1.state, "right")
            compare(type2.state, "left")
            fuzzyCompare(baseRadius.value, wanted["baseradius"], 1e-9)
            fuzzyCompare(vignetteSize.value, wanted["vignette.size"], 1e-9)
            compare(vignetteStrength.value, 0.4)
            compare(findChild(vignetteStrength, "sldrTextBox").text, "0.40")
            compare(findChild(vignetteCenterPicker, "xTextField").text, wanted["vignette.center.x"].toFixed(2))
            compare(findChild(findChild(hsl, "blue"), "ss").value, wanted["hsl.sat.blue"])
            tryCompare(vignetteCenterPicker, "opacity", 1)
            wait(500)
            compare(procedSpy.count, 0)
            compare(screen.procTags.length, 0)
            verify(!screen.presetParamsModified)
            compare(m.preset, saved)
        }
    }
}
