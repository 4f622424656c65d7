import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Controls.Styles 1.2
import QtQuick.Layouts 1.1

// View-mode button: dark with a full icon while checked, light with a faint icon otherwise.
Button {
    checkable: true
    Layout.alignment: Qt.AlignVCenter

    style: ButtonStyle {
        background: Rectangle {
            implicitWidth: 29
            implicitHeight: 25
            border.width: 0
            radius: 0
            gradient: Gradient {
                GradientStop { position: 0.0; color: control.checked || control.pressed ? "#1C1D1D" : "#5a5e5f" }
                GradientStop { position: 1.0; color: control.checked || control.pressed ? "#1C1D1D" : "#4c5051" }
            }
        }
        label: Rectangle {
            objectName: "labelRect"
            color: "transparent"
            opacity: !control.enabled ? 0.2 : control.hovered ? 1 : control.checked ? 1 : 0.5

            ColumnLayout {
                anchors.centerIn: parent
                Image {
                    id: imgIcon
                    objectName: "imgIcon"
                    source: control.iconSource
                }
            }
        }
    }
}
