import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Controls.Styles 1.2
import QtQuick.Layouts 1.1
import RoraVuv 1.0
import "KmConfigure.js" as KC

// The flow effect's screen: two stroke stages, colour and finishing touches.
TModuleBaseWithBlend {
    id: roravuvGUI

    procModule: RoraVuv {
        id: m
    }

    ParamList {
        id: paramList
        objectName: "paramList"
        controls: ColumnLayout {
            spacing: 1
            // The groups the guided tour points at.
            readonly property Item auralo1: auralo1Panel
            readonly property Item auralo2: auralo2Panel
            readonly property Item colour: colorPanel
            readonly property Item finishing: finishingPanel

            TParamPanel {
                id: auralo1Panel
                objectName: "auralo1Panel"
                panelTitle: qsTr("Primary Auralo")
                Item {
                    Layout.preferredHeight: 1
                    Layout.preferredWidth: 1
                }
                PmToggleButtonStd1 {
                    id: sinverse
                    name: "inverse"
                    text: "Auralo Type"
                    leftText: "Light"
                    rightText: "Dark"
                    sliderWidth: 120
                }
                Item {
                    Layout.preferredHeight: 10
                    Layout.preferredWidth: 1
                }
                PmSliderStd {
                    id: sradius
                    name: "radius"
                    text: "Auralo Strength"
                    minimumValue: 0
                    maximumValue: 1
                    stepSize: 0.01
                }
                PmSliderStd {
                    id: ssharpness
                    name: "sharpness"
                    text: "Effect Sharpness"
                    minimumValue: 0
                    maximumValue: 1
                    stepSize: 0.01
                }
                PmSliderStd {
                    id: slinewidth
                    name: "linewidth"
                    text: "Electrify"
                    minimumValue: 0
                    maximumValue: 1
                    stepSize: 0.01
                    state: ssharpness.value !== 0 ? "enabled" : "disabled"
                }
                PmSliderStd {
                    id: sthreshold
                    name: "threshold"
                    text: "Plainar Details"
                    minimumValue: 0
                    maximumValue: 1
                    stepSize: 0.01
                    state: ssharpness.value !== 0 ? "enabled" : "disabled"
                }
                PmSliderStd {
                    id: scolorization
                    name: "colorization"
                    text: "Edge Color"
                    minimumValue: 0
                    maximumValue: 1
                    stepSize: 0.01
                    state: ssharpness.value !== 0 ? "enabled" : "disabled"
                }
                PmSliderStd {
                    id: sbasesharpness
                    name: "basesharpness"
                    text: "Detail Strength"
                    minimumValue: -1
                    maximumValue: 1
                    stepSize: 0.01
                }
                PmSliderStd {
                    id: sbaseradius
                    name: "baseradius"
                    text: "Detail Size"
                    minimumValue: 0
                    maximumValue: 1
                    stepSize: 0.01
                    state: sbasesharpness.value !== 0 ? "enabled" : "disabled"
                }
                PmSliderStd {
                    id: sbrightness
                    name: "brightness"
                    text: "Brightness"
                    minimumValue: -1
                    maximumValue: 1
                    stepSize: 0.01
                }
                PmSliderStd {
                    id: scontrast
                    name: "contrast"
                    text: "Contrast"
                    minimumValue: -1
                    maximumValue: 1
                    stepSize: 0.01
                }
                PmSliderStd {
                    id: ssaturation
                    name: "saturation"
                    text: "Saturation"
                    minimumValue: -1
                    maximumValue: 1
                    stepSize: 0.01
                }
                PmSliderStd {
                    id: sdiffusion
                    name: "diffusion"
                    text: "Line Rotation"
                    minimumValue: -1
                    maximumValue: 1
                    stepSize: 0.01
                    state: sradius.value !== 0 ? "enabled" : "disabled"
                }
                PmSliderStd {
                    id: sscarify
                    name: "scarify"
                    text: "Auralo Spread"
                    minimumValue: 0
                    maximumValue: 1
                    stepSize: 0.01
                    state: sradius.value !== 0 ? "enabled" : "disabled"
                }
                Item {
                    Layout.preferredHeight: 30
                    Layout.preferredWidth: 1
                }
            }

            TParamPanel {
                id: auralo2Panel
                objectName: "auralo2Panel"
                panelTitle: qsTr("Secondary Auralo")
                Item {
                    Layout.preferredHeight: 1
                    Layout.preferredWidth: 1
                }
                PmToggleButtonStd1 {
                    id: sinverse1
                    name: "inverse1"
                    text: "Auralo Type"
                    leftText: "Light"
                    rightText: "Dark"
                    sliderWidth: 120
                }
                Item {
                    Layout.preferredHeight: 10
                    Layout.preferredWidth: 1
                }
                PmSliderStd {
                    id: sradius1
                    name: "radius1"
                    text: "Auralo Strength"
                    minimumValue: 0
                    maximumValue: 1
                    stepSize: 0.01
                }
                PmSliderStd {
                    id: ssharpness1
                    name: "sharpness1"
                    text: "Effect Sharpness"
                    minimumValue: 0
                    maximumValue: 1
                    stepSize: 0.01
                }
                PmSliderStd {
                    id: slinewidth1
                    name: "linewidth1"
                    text: "Electrify"
                    minimumValue: 0
                    maximumValue: 1
                    stepSize: 0.01
                    state: ssharpness1.value !== 0 ? "enabled" : "disabled"
                }
                PmSliderStd {
                    id: sthreshold1
                    name: "threshold1"
                    text: "Plainar Details"
                    minimumValue: 0
                    maximumValue: 1
                    stepSize: 0.01
                    state: ssharpness1.value !== 0 ? "enabled" : "disabled"
                }
                PmSliderStd {
                    id: sbrightness1
                    name: "brightness1"
                    text: "Brightness"
                    minimumValue: -1
                    maximumValue: 1
                    stepSize: 0.01
                }
                PmSliderStd {
                    id: scontrast1
                    name: "contrast1"
                    text: "Contrast"
                    minimumValue: -1
                    maximumValue: 1
                    stepSize: 0.01
                }
                PmSliderStd {
                    id: sdiffusion1
                    name: "diffusion1"
                    text: "Line Rotation"
                    minimumValue: -1
                    maximumValue: 1
                    stepSize: 0.01
                    state: sradius1.value !== 0 ? "enabled" : "disabled"
                }
                PmSliderStd {
                    id: sscarify1
                    name: "scarify1"
                    text: "Auralo Spread"
                    minimumValue: 0
                    maximumValue: 1
                    stepSize: 0.01
                    state: sradius1.value !== 0 ? "enabled" : "disabled"
                }
                Item {
                    Layout.preferredHeight: 30
                    Layout.preferredWidth: 1
                }
            }

            TParamPanel {
                id: colorPanel
                objectName: "colorPanel"
                panelTitle: qsTr("Color")
                PmHSLCtrl {
                    id: hsl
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
                    Layout.preferredHeight: 24
                    Layout.preferredWidth: 1
                }
            }

            TParamPanel {
                id: finishingPanel
                objectName: "finishingPanel"
                panelTitle: qsTr("Finishing Touches")
                Item {
                    Layout.preferredHeight: 4
                    Layout.preferredWidth: 1
                }
                PmSliderStd {
                    id: svignetteSize
                    name: "vignetteSize"
                    text: "Effect Coverage"
                    minimumValue: 0
                    maximumValue: 1
                    stepSize: 0.01
                }
                PmSliderStd {
                    id: svignetteSpread
                    name: "vignetteSpread"
                    text: "Coverage Transition"
                    minimumValue: 0
                    maximumValue: 1
                    stepSize: 0.01
                    state: svignetteSize.hasChanged ? "enabled" : "disabled"
                }
                PmSliderStd {
                    id: smudgesize
                    name: "smudgesize"
                    text: "Smudge"
                    minimumValue: 0
                    maximumValue: 1
                    stepSize: 0.01
                }
                PmSliderStd {
                    id: postsharpness
                    name: "postsharpness"
                    text: "Sharpness"
                    minimumValue: 0
                    maximumValue: 1
                    stepSize: 0.01
                }
                PmSliderStd {
                    id: postsharpsize
                    name: "postlinewidth"
                    text: "Sharp Radius"
                    minimumValue: 0
                    maximumValue: 1
                    stepSize: 0.01
                    state: postsharpness.value !== 0 ? "enabled" : "disabled"
                }
                PmSliderStd {
                    id: vignetteSizeSlider
                    name: "vignette.size"
                    text: qsTr("Vignette Size")
                    minimumValue: 0
                    maximumValue: 1
                    stepSize: 0.01
                }
                PmSliderStd {
                    id: vignetteStrengthSlider
                    name: "vignette.strength"
                    text: qsTr("Vignette Shade")
                    minimumValue: 0
                    maximumValue: 1
                    stepSize: 0.01
                    state: vignetteSizeSlider.hasChanged ? "enabled" : "disabled"
                }
                PmSliderStd {
                    id: vignettespreadslider
                    name: "vignette.spread"
                    text: qsTr("Vignette Transition")
                    minimumValue: 0
                    maximumValue: 1
                    stepSize: 0.01
                    state: vignetteSizeSlider.hasChanged ? "enabled" : "disabled"
                }
                PmDirectionPicker {
                    id: vignetteCenterPicker
                    title: "Vignette Center"
                    xName: "vignette.center.x"
                    yName: "vignette.center.y"
                    state: vignetteSizeSlider.hasChanged ? "enabled" : "disabled"
                }
                Item {
                    Layout.preferredHeight: 30
                    Layout.preferredWidth: 1
                }
            }
        }
    }
}
