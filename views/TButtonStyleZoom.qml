import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Controls.Styles 1.2

// Zoom button look: dark while pressed, the magnifier only, no text.
ButtonStyle {
    background: Rectangle {
        anchors.fill: parent
        anchors.margins: 1
        radius: 2
        border.width: 1
        border.color: control.pressed ? "#cc000000" : "#22000000"
        gradient: Gradient {
            GradientStop { position: 0; color: control.pressed ? "#1C1D1D" : "#5a5e5f" }
            GradientStop { position: 1; color: control.pressed ? "#1C1D1D" : "#4c5051" }
        }
    }
    label: Item {
        id: labelItem
        implicitWidth: 21
        implicitHeight: 21
        Image {
            id: imageLabel
            anchors.centerIn: parent
            source: "resources/zoom-small.png"
            visible: true
        }
    }
}
