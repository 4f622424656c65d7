import QtQuick 2.3
import "KmConfigure.js" as KC

// Slider knob with an optional value label that shows above it while the slider is pressed.
Item {
    id: root
    property alias valueText: lab.text

    width: 21
    height: 21
    anchors.centerIn: parent
    anchors.verticalCenterOffset: height * 0.5 - (handle.height - 1) * 0.5

    Rectangle {
        id: handle
        width: 11
        height: 11
        radius: 6
        color: KC.colorSliderHandle
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
    }
    Item {
        id: sp
        width: 1
        height: 10
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: handle.top
    }
    Text {
        id: lab
        color: KC.colorText
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: sp.top
        visible: control.pressed
    }
}
