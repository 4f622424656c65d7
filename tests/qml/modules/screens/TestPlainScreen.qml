import QtQuick 2.3
import Simple 1.0
import "qrc:/"

// A plain screen over the real simple effect, for the framework's tests.
TModuleBase {
    id: screen
    procModule: m

    Simple { id: m }

    ParamList {
        id: paramList
        PmSliderStd { objectName: "sliderBrightness"; name: "brightness"; text: "Brightness"; minimumValue: 0; maximumValue: 1 }
    }
}
