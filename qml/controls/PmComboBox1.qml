import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Controls.Styles 1.2
import QtQuick.Layouts 1.1
import "KmConfigure.js" as KC

// Drop-down row whose chosen text goes to the screen's blend mode.
Item {
    id: top

    property alias model: cb.model
    property string name: ""
    property alias text: label.text

    width: KC.widthRightPan - 22
    height: 40

    RowLayout {
        anchors.fill: parent
        spacing: 8

        Rectangle {
            Layout.fillWidth: true
        }
        Text {
            id: label
            objectName: "label"
            visible: text !== ""
            color: KC.colorText
            Layout.alignment: Qt.AlignRight
            font.pointSize: fontSizeStd
            MouseArea {
                anchors.fill: parent
                onClicked: cb.currentIndex = 0
            }
        }
        ComboBox {
            id: cb
            objectName: "cb"
            width: parent.width - 100
            height: 25
            Layout.preferredWidth: parent.width - 100
            Layout.preferredHeight: 25
            Layout.alignment: Qt.AlignCenter
            onCurrentIndexChanged: {
                if (currentIndex < 0)
                    return
                var v = model.get ? model.get(currentIndex).text : model[currentIndex]
                setOpacityMode(v)
            }
            style: ComboBoxStyle {
                background: Rectangle {
                    color: KC.colorPanel
                    antialiasing: true
                    border.width: 1
                    border.color: !control.enabled ? "#DADAD9" : control.activeFocus ? "#3C3C3B" : "#9D9C9C"

                    Rectangle {
                        id: glyph
                        width: 10
                        height: 10
                        color: "transparent"
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.right: parent.right
                        anchors.rightMargin: 10
                        Image {
                            id: imageItem
                            source: "resources/arrow-down-s.png"
                            anchors.fill: parent
                        }
                        states: State {
                            name: "inverted"
                            when: control.__popup.__popupVisible
                            PropertyChanges { target: glyph; rotation: 180 }
                        }
                        transitions: Transition {
                            RotationAnimation { duration: 50; direction: RotationAnimation.Clockwise }
                        }
                    }
                }
                label: Label {
                    anchors.left: parent.left
                    anchors.leftMargin: 5
                    anchors.fill: parent
                    verticalAlignment: Qt.AlignVCenter
                    text: control.currentText
                    color: control.enabled ? "#DADAD9" : "#6F6E6E"
                    font.pointSize: fontSizeStd
                }
            }
        }
    }
}
