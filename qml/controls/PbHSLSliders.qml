import QtQuick 2.3
import QtQuick.Layouts 1.1
import "KmConfigure.js" as KC

// Tile of a hue/saturation/lightness control: three bars, yellow, red and white.
PbBase {
    id: pbslr

    property alias iconPath: icon.source
    property alias name: txt.text
    property real valueH: control ? control.valueH : 0
    property real valueS: control ? control.valueS : 0
    property real valueL: control ? control.valueL : 0
    property real minimumValue: control ? control.minimumValue : -1
    property real maximumValue: control ? control.maximumValue : 1
    property real defaultValue: control ? control.defaultValue : 0

    // The control shows this tile's icon, or the reset mark without one.
    onControlChanged: {
        if (!control)
            return
        control.icon = icon.source != "" ? icon.source : "resources/reset.png"
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 1
        Image {
            id: icon
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            Layout.alignment: Qt.AlignHCenter
            smooth: true
        }
        Item {
            objectName: "indicator"
            width: pbslr.width - 10
            height: 4
            Layout.preferredWidth: pbslr.width - 10
            Layout.preferredHeight: 4
            Layout.alignment: Qt.AlignHCenter

            Rectangle {
                id: leftT
                objectName: "leftT"
                color: "gray"
                width: 1
                height: 2
                anchors.left: parent.left
                anchors.bottom: parent.bottom
            }
            Rectangle {
                id: rightT
                objectName: "rightT"
                color: "gray"
                width: 1
                height: 2
                anchors.right: parent.right
                anchors.bottom: parent.bottom
            }
            Rectangle {
                id: centerT
                objectName: "centerT"
                color: "gray"
                width: 1
                height: 4
                anchors.bottom: parent.bottom
                x: (pbslr.defaultValue - pbslr.minimumValue) * (rightT.x - leftT.x) / (pbslr.maximumValue - pbslr.minimumValue)
            }
            Rectangle {
                id: lowB
                color: "gray"
                height: 1
                width: parent.width
                anchors.bottom: parent.bottom
            }
            Rectangle {
                color: "yellow"
                height: 1
                anchors.bottom: lowB.bottom
                anchors.bottomMargin: 2
                anchors.left: centerT.left
                width: (pbslr.valueH - pbslr.defaultValue) / (pbslr.maximumValue - pbslr.defaultValue + 0.00001) * (rightT.x - centerT.x)
                visible: pbslr.valueH > 0
            }
            Rectangle {
                color: "yellow"
                height: 1
                anchors.bottom: lowB.bottom
                anchors.bottomMargin: 2
                anchors.right: centerT.left
                width: (pbslr.defaultValue - pbslr.valueH) / (pbslr.defaultValue - pbslr.minimumValue + 0.000001) * (centerT.x - leftT.x)
                visible: pbslr.valueH < 0
            }
            Rectangle {
                color: "red"
                height: 1
                anchors.bottom: lowB.bottom
                anchors.bottomMargin: 1
                anchors.left: centerT.left
                width: (pbslr.valueS - pbslr.defaultValue) / (pbslr.maximumValue - pbslr.defaultValue + 0.00001) * (rightT.x - centerT.x)
                visible: pbslr.valueS > 0
            }
            Rectangle {
                color: "red"
                height: 1
                anchors.bottom: lowB.bottom
                anchors.bottomMargin: 1
                anchors.right: centerT.left
                width: (pbslr.defaultValue - pbslr.valueS) / (pbslr.defaultValue - pbslr.minimumValue + 0.000001) * (centerT.x - leftT.x)
                visible: pbslr.valueS < 0
            }
            Rectangle {
                color: "white"
                height: 1
                anchors.bottom: lowB.bottom
                anchors.left: centerT.left
                width: (pbslr.valueL - pbslr.defaultValue) / (pbslr.maximumValue - pbslr.defaultValue + 0.00001) * (rightT.x - centerT.x)
                visible: pbslr.valueL > 0
            }
            Rectangle {
                color: "white"
                height: 1
                anchors.bottom: lowB.bottom
                anchors.right: centerT.left
                width: (pbslr.defaultValue - pbslr.valueL) / (pbslr.defaultValue - pbslr.minimumValue + 0.000001) * (centerT.x - leftT.x)
                visible: pbslr.valueL < 0
            }
        }
        Text {
            id: txt
            objectName: "txt"
            color: pbslr.highlight ? KC.colorTextHighlight : KC.colorText
            font.pointSize: fontSizeStd
            font.bold: false
            font.letterSpacing: 0
            Layout.alignment: Qt.AlignHCenter
        }
    }
}
