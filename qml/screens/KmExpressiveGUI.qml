import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Layouts 1.1
import Expressive 1.0
import "KmConfigure.js" as KC
import KvLog 1.0

// The painterly effect's screen: stroke, colour, lighting and canvas texture.
TModuleBaseWithBlend {
    id: expressiveGUI

    property alias paramList: _plist
    property alias hoveredHSLColor: hsl.hoveredColor

    procModule: Expressive {
        id: m
        path: userDataPath
    }
    overlaySource: "KmExpressiveGUIOverlay.qml"

    Component.onCompleted: {
        m.setPath(userDataPath)
        m.setValue("runningMode", tSettings.highResolution)
        m.setRunningMode(tSettings.highResolution)
        console.log(KvLog.qml, "setHighRes", tSettings.highResolution, m.params["runningMode"])
    }

    onNStateChanged: {
        console.log(KvLog.qml, "expressive gui nState", nState)
        hsl.enabled = nState !== "preset"
    }

    ParamList {
        id: _plist
        objectName: "paramList"

        Rectangle {
            Layout.preferredHeight: 1
            Layout.fillWidth: true
            color: "#2a2d2d"
        }

        TParamPanel {
            id: strokePanel
            objectName: "strokePanel"
            panelTitle: qsTr("Stroke")
            Item {
                Layout.preferredHeight: 6
                Layout.preferredWidth: 1
            }
            Text {
                id: brushLabel
                objectName: "brushLabel"
                text: qsTr("Brush")
                color: KC.colorText
                width: KC.widthRightPan - 44
                Layout.preferredWidth: KC.widthRightPan - 44
                horizontalAlignment: Text.AlignHCenter
                font.pointSize: fontSizeStd
                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        if (procModule.setValue(cb.name, procModule.defaultParams()[cb.name])) {
                            if (bNeedSetPreviewRoi)
                                proc(KC.tagProcPreview)
                            else
                                procModule.proc(KC.tagProcPreview)
                        }
                    }
                }
            }
            TileChooser {
                id: cb
                objectName: "cb"
                text: qsTr("Brush")
                name: "stroke.sets"
                dir: userDataPath + "texture/brushes"
                nameFilters: ["*.json"]
                appendFilename: "normal_thumb"
            }
            Item {
                Layout.preferredHeight: 4
                Layout.preferredWidth: 1
            }
            PmSliderStd {
                id: strokesize
                objectName: "strokesize"
                name: "stroke.size"
                text: qsTr("Brush Size")
                minimumValue: 0
                maximumValue: 1
                stepSize: 0.01
            }
            PmSliderStd {
                id: norm
                objectName: "norm"
                name: "stroke.norm"
                text: qsTr("Paint Volume")
                minimumValue: 0
                maximumValue: 1
                stepSize: 0.01
            }
            PmSliderStd {
                id: transparent
                objectName: "transparent"
                name: "stroke.transparent"
                text: qsTr("Paint Opacity")
                minimumValue: 0
                maximumValue: 1
                stepSize: 0.01
            }
            PmSliderStd {
                id: strokeRotation
                objectName: "strokeRotation"
                name: "stroke.rotation"
                text: qsTr("Stroke Rotation")
                minimumValue: -1
                maximumValue: 1
                stepSize: 0.01
            }
            PmSliderStd {
                id: jitterRotation
                objectName: "jitterRotation"
                name: "stroke.rotation.jitter"
                text: qsTr("Stroke Rotation Jitter")
                minimumValue: 0
                maximumValue: 1
                stepSize: 0.01
            }
            PmSliderStd {
                id: jitterColor
                objectName: "jitterColor"
                name: "stroke.color.jitter"
                text: qsTr("Stroke Color Jitter")
                minimumValue: 0
                maximumValue: 1
                stepSize: 0.01
            }
            PmSliderStd {
                id: strokelengthscale
                objectName: "strokelengthscale"
                name: "stroke.widthscale"
                text: qsTr("Stroke Width")
                minimumValue: -1
                maximumValue: 1
                stepSize: 0.01
            }
            PmSliderStd {
                id: strokewidthscale
                objectName: "strokewidthscale"
                name: "stroke.lengthscale"
                text: qsTr("Stroke Length")
                minimumValue: -1
                maximumValue: 1
                stepSize: 0.01
            }
            PmSliderStd {
                id: abstraction
                objectName: "abstraction"
                name: "stroke.abstraction"
                text: qsTr("Spill")
                minimumValue: 0
                maximumValue: 1
                stepSize: 0.01
            }
            PmSliderStd {
                id: smugescale
                objectName: "smugescale"
                name: "stroke.smugesize"
                text: qsTr("Smudge")
                minimumValue: 0
                maximumValue: 1
                stepSize: 0.01
            }
            PmSliderStd {
                id: revealSizeSlider
                objectName: "revealSizeSlider"
                name: "reveal.size"
                text: qsTr("Coverage")
                minimumValue: 0
                maximumValue: 1
                stepSize: 0.01
            }
            PmSliderStd {
                id: revealSpreadslider
                objectName: "revealSpreadslider"
                name: "reveal.spread"
                text: qsTr("Coverage Transition")
                minimumValue: 0
                maximumValue: 1
                stepSize: 0.01
                state: revealSizeSlider.hasChanged ? "enabled" : "disabled"
            }
            PmDirectionPicker {
                id: coverCenterPicker
                objectName: "coverCenterPicker"
                title: "Coverage Center"
                xName: "reveal.center.x"
                yName: "reveal.center.y"
                state: revealSizeSlider.hasChanged ? "enabled" : "disabled"
            }
            Item {
                Layout.preferredHeight: 12
                Layout.preferredWidth: 1
            }
        }

        TParamPanel {
            id: colorPanel
            objectName: "colorPanel"
            panelTitle: qsTr("Color")
            PmHSLCtrl {
                id: hsl
                objectName: "hsl"
                hasAllChannel: true
                allh: "hsl.hue.all"
                alls: "hsl.sat.all"
                alll: "hsl.lum.all"
                redh: "hsl.hue.red"
                reds: "hsl.sat.red"
                redl: "hsl.lum.red"
                orangeh: "hsl.hue.orange"
                oranges: "hsl.sat.orange"
                orangel: "hsl.lum.orange"
                yellowh: "hsl.hue.yellow"
                yellows: "hsl.sat.yellow"
                yellowl: "hsl.lum.yellow"
                greenh: "hsl.hue.green"
                greens: "hsl.sat.green"
                greenl: "hsl.lum.green"
                aquah: "hsl.hue.aqua"
                aquas: "hsl.sat.aqua"
                aqual: "hsl.lum.aqua"
                blueh: "hsl.hue.blue"
                blues: "hsl.sat.blue"
                bluel: "hsl.lum.blue"
                purpleh: "hsl.hue.purple"
                purples: "hsl.sat.purple"
                purplel: "hsl.lum.purple"
                magentah: "hsl.hue.magenta"
                magentas: "hsl.sat.magenta"
                magental: "hsl.lum.magenta"
            }
            Item {
                Layout.preferredHeight: 12
                Layout.preferredWidth: 1
            }
        }

        TParamPanel {
            id: lightingPanel
            objectName: "lightingPanel"
            panelTitle: qsTr("Lighting")
            Item {
                Layout.preferredHeight: 2
                Layout.preferredWidth: 1
            }
            PmSliderStd {
                id: lightness
                objectName: "lightness"
                name: "stroke.lightness"
                text: qsTr("Brightness")
                minimumValue: -1
                maximumValue: 1
                stepSize: 0.01
            }
            PmSliderStd {
                id: contrastslider
                objectName: "contrastslider"
                name: "adjust.contrast"
                text: qsTr("Contrast")
                minimumValue: -1
                maximumValue: 1
                stepSize: 0.01
            }
            PmSliderStd {
                id: vignetteSizeSlider
                objectName: "vignetteSizeSlider"
                name: "vignette.size"
                text: qsTr("Vignette")
                minimumValue: 0
                maximumValue: 1
                stepSize: 0.01
            }
            PmSliderStd {
                id: vignettespreadslider
                objectName: "vignettespreadslider"
                name: "vignette.spread"
                text: qsTr("Vignette Transition")
                minimumValue: 0
                maximumValue: 1
                stepSize: 0.01
                state: vignetteSizeSlider.hasChanged ? "enabled" : "disabled"
            }
            PmDirectionPicker {
                id: vignetteCenterPicker
                objectName: "vignetteCenterPicker"
                title: "Vignette Center"
                xName: "vignette.center.x"
                yName: "vignette.center.y"
                state: vignetteSizeSlider.hasChanged ? "enabled" : "disabled"
            }
            PmDirectionPicker {
                id: directionPicker
                objectName: "directionPicker"
                state: bgcanvastexturestrengthlider.value > 0.02 ? "enabled"
                                                                 : (norm.value > 0.05 ? "enabled" : "disabled")
            }
            Item {
                Layout.preferredHeight: 12
                Layout.preferredWidth: 1
            }
        }

        TParamPanel {
            id: texturePanel
            objectName: "texturePanel"
            panelTitle: qsTr("Texture")
            Item {
                Layout.preferredHeight: 2
                Layout.preferredWidth: 1
            }
            PmSliderStd {
                id: bgcanvastexturestrengthlider
                objectName: "bgcanvastexturestrengthlider"
                name: "bg.canvas.texture.strength"
                text: qsTr("Strength")
                minimumValue: 0
                maximumValue: 1
                stepSize: 0.01
            }
            PmSliderStd {
                id: bgcanvastexturescalelider
                objectName: "bgcanvastexturescalelider"
                name: "bg.canvas.texture.scale"
                text: qsTr("Size")
                minimumValue: -1
                maximumValue: 1
                stepSize: 0.01
                state: bgcanvastexturestrengthlider.hasChanged ? "enabled" : "disabled"
            }
            Item {
                Layout.preferredHeight: 4
                Layout.preferredWidth: 1
            }
            TileChooser {
                id: bgcb
                objectName: "bgcb"
                text: qsTr("Texture Type")
                name: "bg.canvas.texture"
                dir: userDataPath + "texture/canvas"
                nameFilters: ["*.jpg", "*.png"]
            }
            Item {
                Layout.preferredHeight: 2
                Layout.preferredWidth: 1
            }
            PmToggleButtonStd {
                id: backgroundTypeTB
                objectName: "backgroundTypeTB"
                text: "Background Type"
                name: "backgroundTypeTB"
                leftText: "Image"
                rightText: "Color"
                sliderWidth: 80
                rightTextBuffer: 35
            }
            Item {
                Layout.preferredHeight: 1
                Layout.preferredWidth: 1
            }
            PmColorPicker {
                id: bgcolorpicker
                objectName: "bgcolorpicker"
                text: qsTr("Background")
                name: "bg.canvas.texture.color"
                state: backgroundTypeTB.state === "left" ? "enabled" : "disabled"
            }
            Item {
                Layout.preferredHeight: 10
                Layout.preferredWidth: 1
            }
        }

        Rectangle {
            Layout.preferredHeight: 1
            Layout.fillWidth: true
            color: "#2a2d2d"
        }
    }
}
