import QtQuick 2.3
import QtQuick.Dialogs 1.2
import QtQuick.Layouts 1.1
import "KmConfigure.js" as KC
import KvLog 1.0

// Row of one colour parameter: caption, and a box whose click opens the colour dialog.
Item {
    id: top

    property string name: ""
    property alias value: colorIndicator.color
    property alias text: label.text

    state: "enabled"
    width: KC.widthRightPan - 44
    Layout.preferredWidth: KC.widthRightPan - 44
    Layout.preferredHeight: 40
    Layout.alignment: Qt.AlignHCenter
    Behavior on Layout.preferredHeight {
        NumberAnimation { duration: 120 }
    }

    PmBinding {
        id: binding
        name: top.name
    }

    function _preview() {
        if (bNeedSetPreviewRoi)
            proc(KC.tagProcPreview)
        else
            m.proc(KC.tagProcPreview)
    }

    function accept(c) {
        console.log(KvLog.qml, "You chose: " + c)
        if (name !== "" && procModule.setValue(name, c)) {
            if (bNeedSetPreviewRoi)
                proc(KC.tagProcPreview)
            else
                procModule.proc(KC.tagProcPreview)
        }
    }

    function reset() {
        if (name !== "" && procModule.setValue(name, procModule.defaultParams()[name]))
            _preview()
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Text {
            id: label
            color: KC.colorText
            font.pointSize: fontSizeStd
            Layout.preferredWidth: 100
            Layout.alignment: Qt.AlignLeft
            visible: text !== ""
            MouseArea {
                anchors.fill: parent
                onClicked: top.reset()
            }
        }

        Rectangle {
            id: clr
            Layout.fillWidth: true
            Layout.preferredHeight: 29
            radius: 2
            antialiasing: true
            border.width: 1
            border.color: "#222525"
            gradient: Gradient {
                GradientStop { position: 0.0; color: "#5a5e5f" }
                GradientStop { position: 1.0; color: "#4c5051" }
            }

            Image {
                id: upDownArrow
                source: "resources/arrow-up-down-s.png"
                anchors.verticalCenter: parent.verticalCenter
                anchors.right: parent.right
                anchors.rightMargin: 8
            }
            Rectangle {
                id: colorIndicator
                height: 17
                color: top.name !== "" ? binding.stored : Qt.rgba(1, 1, 1, 1)
                border.width: 1
                border.color: "#aa000000"
                opacity: 0.8
                anchors.verticalCenter: parent.verticalCenter
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.right: parent.right
                anchors.rightMargin: 24
                onColorChanged: {
                    if (top.name !== "" && m.setValue(top.name, color))
                        m.proc(KC.tagProcPreview)
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: {
                    colorDialog.color = colorIndicator.color
                    colorDialog.open()
                }
            }
        }
    }

    ColorDialog {
        id: colorDialog
        objectName: "colorDialog"
        title: "Please choose a color"
        onAccepted: top.accept(color)
    }

    states: [
        State {
            name: "enabled"
            PropertyChanges { target: top; opacity: 1; Layout.preferredHeight: 40; visible: true }
        },
        State {
            name: "disabled"
            PropertyChanges { target: top; opacity: 0; Layout.preferredHeight: 0; visible: false }
        }
    ]
    transitions: Transition {
        NumberAnimation { target: top; property: "opacity"; duration: 120 }
        SequentialAnimation {
            PauseAnimation { duration: top.state === "enabled" ? 0 : 120 }
            PropertyAction { target: top; property: "visible" }
        }
    }
}
