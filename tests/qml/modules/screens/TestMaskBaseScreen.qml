import QtQuick 2.3
import Simple 1.0
import "qrc:/"

// A masking-base screen over the real simple effect: the view tool bar with its mask button and
// one slider, hidden while the mask brush is on.
TModuleBaseWithMask {
    id: screen
    objectName: "maskBaseScreen"
    procModule: m

    Simple { id: m }

    TModuleToolbarStd { id: moduleToolBar }

    ParamList {
        id: paramList
        objectName: "paramList"
        visible: controlVisible
        PmSliderStd { name: "brightness"; text: "Brightness"; minimumValue: 0; maximumValue: 1 }
    }
}
