import QtQuick 2.3
import RoraVuv 1.0
import "qrc:/"

// A blending screen over the real flow effect, for the framework's tests.
TModuleBaseWithBlend {
    id: screen
    procModule: m

    RoraVuv { id: m }

    ParamList {
        id: paramList
        objectName: "paramList"
        TParamPanel {
            objectName: "panelFlow"
            panelTitle: "Flow"
            PmSliderStd { objectName: "sliderSharpness"; name: "sharpness"; text: "Sharpness"; minimumValue: 0; maximumValue: 1 }
            PmSliderStd { objectName: "sliderLinewidth"; name: "linewidth"; text: "Line width"; minimumValue: 0; maximumValue: 1 }
            PmSliderStd { objectName: "sliderBrightness"; name: "brightness"; text: "Brightness"; minimumValue: -1; maximumValue: 1 }
        }
        TParamPanel {
            objectName: "panelColor"
            panelTitle: "Color"
            PmSliderStd { objectName: "sliderSaturation"; name: "saturation"; text: "Saturation"; minimumValue: 0; maximumValue: 2 }
        }
    }
}
