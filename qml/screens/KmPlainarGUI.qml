import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Controls.Styles 1.2
import QtQuick.Layouts 1.1
import "KmConfigure.js" as KC
import TPlainar 1.0

// Simplification: strength and the radius of the sharpening after it.
TModuleBaseWithBlend {
    id: mgui

    procModule: TPlainar {
        id: m
    }

    ParamList {
        id: paramList
        PmSliderStd {
            id: splainar
            name: "plainar"
            text: qsTr("plainar")
            minimumValue: 0
            maximumValue: 1
            stepSize: 0.01
        }
        PmSliderStd {
            id: ssharpenRadius
            name: "sharpenRadius"
            text: qsTr("sharpenRadius")
            minimumValue: 0
            maximumValue: 1
            stepSize: 0.01
        }
    }
}
