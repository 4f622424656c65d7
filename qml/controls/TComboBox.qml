import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Controls.Styles 1.2
import QtQuick.Layouts 1.1

// Drop-down list in the panels' look.
ComboBox {
    id: cb

    Layout.preferredHeight: 27
    Layout.alignment: Qt.AlignCenter

    style: ComboBoxStyle {
        background: Rectangle {
            radius: 3
            antialiasing: true
            border.width: 1
            border.color: "#222525"
            gradient: Gradient {
                GradientStop { position: 0.0; color: "#67696a" }
                GradientStop { position: 1.0; color: "#595b5c" }
            }
            Image {
                id: imageItem
                source: "resources/arrow-up-down-s.png"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        label: Label {
            objectName: "label"
            anchors.fill: parent
            anchors.leftMargin: 5
            text: control.currentText
            verticalAlignment: Qt.AlignVCenter
            color: control.enabled ? "#DADAD9" : "#6F6E6E"
            font.pointSize: fontSizeStd
        }
    }
}
