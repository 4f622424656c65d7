import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Controls.Styles 1.2
import QtQuick.Layouts 1.1

// Captioned ON/OFF switch, bound to nothing.
Item {
    id: top

    property string text: "Lable"
    property alias checked: swt.checked

    implicitWidth: layout.implicitWidth
    implicitHeight: layout.implicitHeight

    RowLayout {
        id: layout

        Text {
            id: lb
            text: top.text
            color: "white"
            width: 30
            height: 25
            Layout.preferredWidth: 30
            Layout.preferredHeight: 25
            font.pointSize: fontSizeStd
        }
        Switch {
            id: swt
            style: SwitchStyle {
                groove: Rectangle {
                    implicitWidth: 60
                    implicitHeight: 25
                    color: "#222"
                    border.width: 1
                    border.color: "#444"

                    Rectangle {
                        id: onHalf
                        objectName: "onHalf"
                        anchors.top: parent.top
                        anchors.left: parent.left
                        anchors.bottom: parent.bottom
                        anchors.margins: 1
                        width: parent.width * 0.5 - 2
                        color: control.checked ? "#468bb7" : "#222"
                        Behavior on color {
                            ColorAnimation {}
                        }
                        Text {
                            text: "ON"
                            color: "white"
                            anchors.centerIn: parent
                            font.pointSize: fontSizeStd
                        }
                    }
                    Item {
                        anchors.right: parent.right
                        width: parent.width * 0.5
                        height: parent.height
                        Text {
                            text: "OFF"
                            color: "white"
                            anchors.centerIn: parent
                            font.pointSize: fontSizeStd
                        }
                    }
                }
                handle: Rectangle {
                    color: "#444"
                    border.width: 1
                    border.color: "#555"
                    width: control.width * 0.5
                    height: control.height
                }
            }
        }
    }
}
