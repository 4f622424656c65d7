import QtQuick 2.3
import Simple 1.0
import "qrc:/"

// A plain screen that offers the mask brush panel, for the mask button of the view tool bar.
TModuleBase {
    id: screen
    procModule: m
    hasMask: true

    property bool maskPanVisible: false
    property var maskCalls: []

    function enableMaskBrush(on) {
        maskCalls.push(on)
        maskPanVisible = on
    }

    Simple { id: m }

    ParamList {
        id: paramList
        PmSliderStd { name: "brightness"; text: "Brightness"; minimumValue: 0; maximumValue: 1 }
    }
}
