import QtQuick 2.3
import "KmConfigure.js" as KC

// Caption line that opens a section of a parameter panel.
Item {
    property alias text: txt.text

    width: KC.widthRightPan - 25
    height: 25

    Text {
        id: txt
        x: 5
        color: KC.colorText
        font.pointSize: fontSizeStd * 1.4
        anchors.top: parent.top
        anchors.verticalCenter: parent.verticalCenter
    }
}
