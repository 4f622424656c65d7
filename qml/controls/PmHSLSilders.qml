import QtQuick 2.3
import QtQuick.Layouts 1.1

// Hue, saturation and lightness rows of one colour band; the band word comes from the hue key.
ColumnLayout {
    id: top

    property alias h: sh.name
    property alias s: ss.name
    property alias l: sl.name
    property string colorText: h.substring(h.lastIndexOf(".") + 1)
    property string colorString: colorText === "all" ? "Overall " : colorText + " "
    property bool hasDefaultSettings: sh.value == 0 && ss.value == 0 && sl.value == 0

    spacing: 10

    Item {
        width: 1
        height: 1
        Layout.preferredHeight: 1
    }
    PmSliderStd {
        id: sh
        objectName: "sh"
        text: qsTr(top.colorString + "Hue")
    }
    PmSliderStd {
        id: ss
        objectName: "ss"
        text: qsTr(top.colorString + "Saturation")
    }
    PmSliderStd {
        id: sl
        objectName: "sl"
        text: qsTr(top.colorString + "Lightness")
    }
}
