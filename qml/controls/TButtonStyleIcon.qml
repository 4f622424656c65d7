import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Controls.Styles 1.2
import QtQuick.Layouts 1.1
import "KmConfigure.js" as KC

// Bare icon look: brighter under the pointer, framed while checked, faint while disabled.
ButtonStyle {
    background: Rectangle {
        implicitWidth: 22
        implicitHeight: 22
        color: "transparent"
        border.width: 0
        radius: 0
    }
    label: Rectangle {
        objectName: "labelRect"
        color: "transparent"
        opacity: !control.enabled ? 0.2 : control.hovered ? 1 : 0.7
        border.color: KC.colorButtonBorder
        border.width: control.checked ? 1 : 0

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
