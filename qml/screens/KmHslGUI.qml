import QtQuick 2.2
import QtQuick.Controls 1.1
import QtQuick.Controls.Styles 1.1
import QtQuick.Layouts 1.1
import "KmConfigure.js" as KC
import HSLadjust 1.0

// Hue, saturation and luminance: three global sliders and a per-colour selector.
TModuleBaseWithBlend {
    id: hslGUI

    procModule: HSLadjust {
        id: m
    }

    ParamList {
        id: paramList
        PmDivider {
            text: qsTr("HSL")
        }
        PmSliderStd {
            id: hueslider
            name: "hueAll"
            text: qsTr("Hue")
            minimumValue: -1
            maximumValue: 1
        }
        PmSliderStd {
            id: satslider
            name: "satAll"
            text: qsTr("Saturation")
            minimumValue: -1
            maximumValue: 1
        }
        PmSliderStd {
            id: lumslider
            name: "lumAll"
            text: qsTr("Luminance")
            minimumValue: -1
            maximumValue: 1
        }
        PmHSLCtrl {
            id: hsl
            hasAllChannel: false
            redh: "hueRed"
            reds: "satRed"
            redl: "lumRed"
            orangeh: "hueOrange"
            oranges: "satOrange"
            orangel: "lumOrange"
            yellowh: "hueYellow"
            yellows: "satYellow"
            yellowl: "lumYellow"
            greenh: "hueGreen"
            greens: "satGreen"
            greenl: "lumGreen"
            aquah: "hueAquas"
            aquas: "satAquas"
            aqual: "lumAquas"
            blueh: "hueBlue"
            blues: "satBlue"
            bluel: "lumBlue"
            purpleh: "huePurple"
            purples: "satPurple"
            purplel: "lumPurple"
            magentah: "hueMagenta"
            magentas: "satMagenta"
            magental: "lumMagenta"
        }
    }
}
