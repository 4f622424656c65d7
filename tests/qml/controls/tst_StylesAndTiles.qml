import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Layouts 1.1
import QtTest 1.1
import RoraVuv 1.0
import Blend 1.0
import "qrc:/"
import "qrc:/KmConfigure.js" as KC

// Buttons and styles, the tool bar slider, the combo rows, the selection strip, the on/off switch
// and the parameter-panel tiles.
ControlScreen {
    id: screen
    procModule: m

    // Stand-in of the local preset store: records what a save hands it.
    property var savedPresets: []
    property QtObject tLS: QtObject {
        function addPreset(params, resources, module, version, name, desc, preview, iomode, share, tags, inpack) {
            if (!Array.isArray(tags))
                throw new Error("tags must be a list")
            screen.savedPresets.push({ params: params, module: module, tags: tags })
            return "korvane00000000"
        }
    }

    RoraVuv {
        id: m
    }
    Blend {
        id: blend
    }

    ExclusiveGroup {
        id: viewGroup
    }
    Action {
        id: splitAction
        iconSource: "qrc:/resources/grid.png"
        checkable: true
        exclusiveGroup: viewGroup
    }
    Action {
        id: overlapAction
        iconSource: "qrc:/resources/grid.png"
        checkable: true
        exclusiveGroup: viewGroup
    }

    Column {
        x: 10
        y: 10
        spacing: 6

        TToolBar {
            id: bar
            width: 300
            RowLayout {
                anchors.fill: parent
                TToolButton {
                    id: okButton
                    text: "&OK"
                    fixedWidth: 136
                    larger: true
                    icon: false
                }
                TToolButton {
                    id: iconButton
                    text: "Text"
                    iconSource: "qrc:/resources/grid.png"
                }
                SplitViewButton {
                    id: splitButton
                    action: splitAction
                }
                SplitViewButton {
                    id: overlapButton
                    action: overlapAction
                }
                TToolButtonIcon {
                    id: bareButton
                    iconSource: "qrc:/resources/grid.png"
                    enabled: false
                }
            }
        }
        Button {
            id: plainButton
            text: "&Reset &All"
            style: TButtonStyleStd {}
        }
        Button {
            id: startButton
            text: "Open"
            style: TStartupButtonStyle {
                isBlue: true
            }
        }
        TComboBox {
            id: categories
            width: 150
            model: ["Featured", "My Presets"]
            enabled: false
        }
        CButtonOnOff {
            id: onOff
            text: "grid"
        }
        PmSliderStd1 {
            id: tbSlider
            text: "opacity"
            minimumValue: 0
            maximumValue: 1
            defaultValue: 1
            value: 0.4
        }
        PmDivider {
            id: divider
        }
        Item {
            width: 300
            height: 50
            PmSelection {
                id: selection
                name: "inverse"
                nameIconList: [["Light", "qrc:/resources/grid.png"], ["Dark", "qrc:/resources/grid.png"],
                    ["Other", "qrc:/resources/grid.png"]]
                value: 0
            }
        }
        Row {
            spacing: 4
            PbSliderStd {
                id: sliderTile
                name: "opacity"
                control: tbSlider
            }
            PbColor {
                id: colorTile
                name: "colour"
                highlight: true
                control: QtObject {
                    property color value: "#ff8000"
                }
            }
            PbHSLSliders {
                id: hslTile
                name: "hsl"
                iconPath: "qrc:/resources/grid.png"
                control: QtObject {
                    property real valueH: -0.5
                    property real valueS: 0
                    property real valueL: 0.5
                    property real minimumValue: -1
                    property real maximumValue: 1
                    property real defaultValue: 0
                    property url icon
                }
            }
            PbBack {
                id: backTile
            }
            PbDivider {
                id: tileDivider
                text: "Tone"
            }
            PbSavePreset {
                id: saveTile
            }
        }
    }

    Component {
        id: comboRows
        ColumnLayout {
            property alias combo: c
            property alias blendCombo: c1
            PmComboBox {
                id: c
                name: "blendMode"
                text: "mode"
                model: ListModel {
                    ListElement { text: "Normal" }
                    ListElement { text: "Multiply" }
                    ListElement { text: "Screen" }
                }
            }
            PmComboBox1 {
                id: c1
                text: "blend"
                model: ListModel {
                    ListElement { text: "Normal" }
                    ListElement { text: "Multiply" }
                }
            }
        }
    }

    SignalSpy {
        id: blendSpy
        target: blend
        signalName: "paramsChanged"
    }
    SignalSpy {
        id: paramsSpy
        target: m
        signalName: "paramsChanged"
    }
    SignalSpy {
        id: tbSpy
        target: tbSlider
        signalName: "valueChanged"
    }

    TestCase {
        name: "StylesAndTiles"
        when: windowShown

        function initTestCase() {
            verify(screen.useImage())
        }

        function init() {
            screen.resetMarks()
            paramsSpy.clear()
            blendSpy.clear()
        }

        function pixelAt(img, item, x, y) {
            var p = item.mapToItem(screen, x, y)
            return img.pixel(Math.floor(p.x), Math.floor(p.y))
        }
        function near(c, hex, tol) {
            var e = Qt.darker(hex, 1.0)
            return Math.abs(c.r - e.r) <= tol && Math.abs(c.g - e.g) <= tol && Math.abs(c.b - e.b) <= tol
        }

        function test_standardButtonNormalAndPressed() {
            compare(okButton.width, 136)
            var label = findChild(okButton, "textLabel")
            compare(label.text, "OK")
            verify(label.visible)
            compare(label.font.bold, true)
            compare(label.font.pointSize, screen.fontSizeStd * 1.2)
            compare(findChild(okButton, "labelItem").implicitHeight, 27)
            waitForRendering(okButton)
            // Normal: the light gradient between #5a5e5f and #4c5051, mid-height.
            var c = pixelAt(grabImage(screen), okButton, 6, okButton.height / 2)
            verify(near(c, "#535758", 0.03), "normal " + c)
            mousePress(okButton, 6, okButton.height / 2)
            waitForRendering(okButton)
            c = pixelAt(grabImage(screen), okButton, 6, okButton.height / 2)
            verify(near(c, "#1c1d1d", 2 / 255), "pressed " + c)
            mouseRelease(okButton, 6, okButton.height / 2)
        }

        function test_iconOrTextAndMnemonic() {
            verify(findChild(iconButton, "imageLabel").visible)
            verify(!findChild(iconButton, "textLabel").visible)
            verify(!findChild(okButton, "imageLabel").visible)
            compare(findChild(plainButton, "textLabel").text, "Reset &All")
            verify(findChild(plainButton, "textLabel").visible)
            compare(findChild(plainButton, "labelItem").implicitHeight, 21)
        }

        function test_checkedSplitViewButton() {
            mouseClick(splitButton)
            verify(splitButton.checked)
            verify(!overlapButton.checked)
            mouseMove(screen, screen.width - 5, screen.height - 5)
            waitForRendering(splitButton)
            var img = grabImage(screen)
            verify(near(pixelAt(img, splitButton, 2, splitButton.height / 2), "#1c1d1d", 2 / 255))
            verify(near(pixelAt(img, overlapButton, 2, overlapButton.height / 2), "#535758", 0.03))
            compare(findChild(splitButton, "labelRect").opacity, 1)
            compare(findChild(overlapButton, "labelRect").opacity, 0.5)
            mouseClick(overlapButton)
            verify(overlapButton.checked)
            verify(!splitButton.checked)
        }

        function test_disabledLooks() {
            compare(findChild(bareButton, "labelRect").opacity, 0.2)
            compare(String(findChild(categories, "label").color), "#6f6e6e")
        }

        function test_startupButton() {
            compare(String(findChild(startButton, "textLabel").color), "#ffffff")
            compare(findChild(startButton, "textLabel").font.bold, true)
            compare(String(findChild(startButton, "buttonRect").border.color), "#0374bd")
        }

        function test_onOffSwitch() {
            var on = findChild(onOff, "onHalf")
            compare(String(on.color), "#222222")
            onOff.checked = true
            tryVerify(function () { return String(on.color) === "#468bb7" })
            onOff.checked = false
        }

        function test_toolbarSlider() {
            compare(tbSlider.pDigits, 2)
            tbSlider.stepSize = 1
            compare(tbSlider.pDigits, 0)
            tbSlider.stepSize = 0.001
            compare(tbSlider.pDigits, 3)
            tbSlider.stepSize = 0.01
            tbSlider.value = 0.4
            tbSpy.clear()
            var label = findChild(tbSlider, "label")
            mouseClick(label, 2, 2)
            compare(tbSlider.value, 1)
            compare(tbSpy.count, 1)
            tbSlider.value = 0.4
        }

        function test_comboRows() {
            blend.setValue("blendMode", "Screen")
            blendSpy.clear()
            var rows = createTemporaryObject(comboRows, screen, { x: 10, y: 600 })
            // Nothing is written while the list takes its first entry.
            compare(blend.params["blendMode"], "Screen")
            compare(blendSpy.count, 0)
            compare(paramsSpy.count, 0)
            compare(screen.opacityModes, ["Normal"])
            var cb = findChild(rows.combo, "cb")
            var saved = screen.procModule
            screen.procModule = blend
            cb.forceActiveFocus()
            keyClick(Qt.Key_Down)
            compare(blend.params["blendMode"], "Multiply")
            mouseClick(findChild(rows.combo, "label"), 2, 2)
            compare(blend.params["blendMode"], "Normal")
            screen.procModule = saved
            var cb1 = findChild(rows.blendCombo, "cb")
            cb1.forceActiveFocus()
            keyClick(Qt.Key_Down)
            compare(screen.opacityModes, ["Normal", "Multiply"])
        }

        function test_selectionStrip() {
            m.setValue("inverse", 0)
            paramsSpy.clear()
            var lv = findChild(selection, "lview")
            mouseClick(lv, 48 + 23, 20)
            compare(selection.value, 1)
            compare(m.params["inverse"], 1)
            compare(paramsSpy.count, 1)
            verify(!screen.presetParamsModified)
            // The current cell again writes nothing.
            mouseClick(lv, 48 + 23, 20)
            compare(paramsSpy.count, 1)
            compare(divider.height, 25)
            m.setValue("inverse", 0)
        }

        function test_sliderTile() {
            compare(String(tbSlider.icon), "qrc:/resources/reset.png")
            compare(sliderTile.value, tbSlider.value)
            var ind = findChild(sliderTile, "indicator")
            var leftT = findChild(sliderTile, "leftT"), rightT = findChild(sliderTile, "rightT")
            var centerT = findChild(sliderTile, "centerT")
            // Default 1 at the maximum: the tick sits on rightT.
            compare(centerT.x, rightT.x)
            compare(sliderTile.implicitWidth, KC.heightParamBtn)
            compare(String(sliderTile.border.color), String(Qt.darker("transparent", 1.0)))
            compare(String(colorTile.border.color), "#ffffff")
            compare(String(findChild(colorTile, "txt").color), "#a0a0ff")
            compare(String(findChild(colorTile, "lowB").color), "#ff8000")
        }

        function test_hslTileBars() {
            waitForRendering(hslTile)
            var img = grabImage(screen)
            var ind = findChild(hslTile, "indicator")
            var centerT = findChild(hslTile, "centerT")
            // Hue -0.5: yellow left of the tick two rows above the base line; lightness 0.5: white right of it.
            var yellow = pixelAt(img, ind, centerT.x - 3, 1)
            var white = pixelAt(img, ind, centerT.x + 3, 3)
            verify(near(yellow, "#ffff00", 0.05), "yellow " + yellow)
            verify(near(white, "#ffffff", 0.05), "white " + white)
            var noSat = pixelAt(img, ind, centerT.x + 3, 2)
            verify(!near(noSat, "#ff0000", 0.2), "no saturation bar " + noSat)
        }

        function test_backAndSaveTiles() {
            backTile.action()
            saveTile.control.visible = true
            compare(saveTile.control.visible, false)
            compare(screen.savedPresets.length, 1)
            compare(screen.savedPresets[0].module, "roravuv")
            compare(screen.savedPresets[0].params, m.preset)
            compare(tileDivider.children[0].rotation, -90)
        }
    }
}
