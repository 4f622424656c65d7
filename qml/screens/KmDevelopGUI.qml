import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Controls.Styles 1.2
import QtQuick.Layouts 1.1
import "KmConfigure.js" as KC
import Develop 1.0

// Tone and colour development: five panels of sliders over the Develop effect.
TModuleBaseWithBlend {
    id: _top
    property alias paramList: _plist

    procModule: Develop {
        id: m
    }

    ParamList {
        id: _plist
        Rectangle {
            color: "#2a2d2d"
            Layout.fillWidth: true
            Layout.preferredHeight: 1
        }
        TParamPanel {
            panelTitle: qsTr("Exposure")
            PmSliderStd {
                id: sbrightness
                name: "brightness"
                text: qsTr("Brightness")
            }
            PmSliderStd {
                id: scontrast
                name: "contrast"
                text: qsTr("Contrast")
            }
            PmSliderStd {
                id: sshadow
                name: "shadow"
                text: qsTr("Shadow")
            }
            PmSliderStd {
                id: shighlight
                name: "highlight"
                text: qsTr("Highlight")
            }
        }
        TParamPanel {
            panelTitle: qsTr("Dynamic")
            PmSliderStd {
                id: sdynamic
                name: "dynamic"
                text: qsTr("Lucidel")
            }
            PmSliderStd {
                id: sdetails
                name: "details"
                text: qsTr("Details")
            }
            PmSliderStd {
                id: sfade
                name: "fade"
                text: qsTr("Fade")
            }
        }
        TParamPanel {
            panelTitle: qsTr("Color")
            PmSliderStd {
                id: ssat
                name: "saturation"
                text: qsTr("Saturation")
            }
            PmSliderStd {
                id: svibrance
                name: "vibrance"
                text: qsTr("Vibrance")
            }
            PmSliderStd {
                id: stemp
                name: "temperature"
                text: qsTr("Temperature")
            }
            PmSliderStd {
                id: stint
                name: "tint"
                text: qsTr("Tint")
            }
        }
        TParamPanel {
            panelTitle: qsTr("Split Tone")
            PmSliderStd {
                id: shlhue
                name: "hlHue"
                text: qsTr("HlightHue")
                minimumValue: 0
            }
            PmSliderStd {
                id: shlsat
                name: "hlSat"
                text: qsTr("HlightSat")
                minimumValue: 0
            }
            PmSliderStd {
                id: ssdhue
                name: "sdHue"
                text: qsTr("ShadowHue")
                minimumValue: 0
            }
            PmSliderStd {
                id: ssdsat
                name: "sdSat"
                text: qsTr("ShadowSat")
                minimumValue: 0
            }
            PmSliderStd {
                id: shsmidp
                name: "hsMidp"
                text: qsTr("Mid point")
            }
        }
        TParamPanel {
            panelTitle: qsTr("Vignette")
            PmSliderStd {
                id: svtamount
                name: "vtAmount"
                text: qsTr("Amount")
            }
            PmSliderStd {
                id: svtfeather
                name: "vtFeather"
                text: qsTr("Transit")
                minimumValue: 0
            }
            PmSliderStd {
                id: svtmidp
                name: "vtMidp"
                text: qsTr("Size")
                minimumValue: 0
            }
            PmSliderStd {
                id: svtround
                name: "vtRound"
                text: qsTr("Round")
            }
        }
    }
}
