import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Controls.Styles 1.2
import QtQuick.Layouts 1.1
import "KmConfigure.js" as KC
import Lucidel 1.0

// Local contrast: multi-band contrast, exposure, colour, split toning, vignette and grain.
TModuleBaseWithBlend {
    id: _top
    property alias paramList: _plist

    procModule: Lucidel {
        id: m
    }

    Component.onCompleted: paramList.visible = true

    ParamList {
        id: _plist
        PmDivider {
            text: qsTr("Lucidel")
        }
        PmSliderStd {
            id: slow
            name: "lucidel.low"
            text: qsTr("Low")
        }
        PmSliderStd {
            id: smedium
            name: "lucidel.medium"
            text: qsTr("Medium")
        }
        PmSliderStd {
            id: shigh
            name: "lucidel.high"
            text: qsTr("High")
        }
        PmSliderStd {
            id: sdetail
            name: "lucidel.sharpness"
            text: qsTr("Sharpness")
        }
        PmDivider {
            text: qsTr("Exposure")
        }
        PmSliderStd {
            id: sbrightness
            name: "exposure.brightness"
            text: qsTr("Brightness")
        }
        PmSliderStd {
            id: sshadow
            name: "exposure.shadow"
            text: qsTr("Shadow")
        }
        PmSliderStd {
            id: shighlight
            name: "exposure.highlight"
            text: qsTr("Highlight")
        }
        PmDivider {
            text: qsTr("Color")
        }
        PmSliderStd {
            id: ssat
            name: "color.saturation"
            text: qsTr("Saturation")
        }
        PmSliderStd {
            id: svibrance
            name: "color.vibrance"
            text: qsTr("Vibrance")
        }
        PmSliderStd {
            id: stemp
            name: "color.temperature"
            text: qsTr("Temperature")
        }
        PmSliderStd {
            id: stint
            name: "color.tint"
            text: qsTr("Tint")
        }
        PmDivider {
            text: qsTr("Split Toning")
        }
        PmSliderStd {
            id: shlhue
            name: "splittone.highlighthue"
            text: qsTr("HlightHue")
            minimumValue: 0
        }
        PmSliderStd {
            id: shlsat
            name: "splittone.highlightsat"
            text: qsTr("HlightSat")
            minimumValue: 0
        }
        PmSliderStd {
            id: ssdhue
            name: "splittone.shadowhue"
            text: qsTr("ShadowHue")
            minimumValue: 0
        }
        PmSliderStd {
            id: ssdsat
            name: "splittone.shadowsat"
            text: qsTr("ShadowSat")
            minimumValue: 0
        }
        PmSliderStd {
            id: shsmidp
            name: "splittone.balance"
            text: qsTr("Balance")
        }
        PmDivider {
            text: qsTr("Vignette")
        }
        PmSliderStd {
            id: svtamount
            name: "vignette.amount"
            text: qsTr("Amount")
        }
        PmSliderStd {
            id: svtfeather
            name: "vignette.transit"
            text: qsTr("Transit")
            minimumValue: 0
        }
        PmSliderStd {
            id: svtmidp
            name: "vignette.size"
            text: qsTr("Size")
            minimumValue: 0
        }
        PmSliderStd {
            id: svtround
            name: "vignette.roundness"
            text: qsTr("Round")
        }
        PmDivider {
            text: qsTr("Grain")
        }
        PmSliderStd {
            id: sgtamount
            name: "grain.grain"
            text: qsTr("Grain")
        }
    }
}
