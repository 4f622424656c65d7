import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Controls.Styles 1.2
import QtQuick.Layouts 1.1
import "KmConfigure.js" as KC
import Simple 1.0

// The one-slider example module.
TModuleBase {
    id: simpleGUI

    procModule: Simple {
        id: m
    }

    ParamList {
        id: paramList
        PmSliderStd {
            id: sbrightness
            name: "brightness"
            text: qsTr("brightness")
            minimumValue: 0
            maximumValue: 1
            stepSize: 0.01
        }
    }
}
