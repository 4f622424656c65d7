import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Controls.Styles 1.2

// Standard button look: shows the icon or the text, flat dark while checked or pressed.
ButtonStyle {
    // Buttons without these properties count as 0 and false.
    readonly property int _fixedWidth: control.fixedWidth !== undefined ? control.fixedWidth : 0
    readonly property bool _larger: control.larger !== undefined ? control.larger : false
    readonly property bool _icon: control.icon !== undefined ? control.icon : false

    background: Rectangle {
        id: buttonRect
        objectName: "buttonRect"
        anchors.fill: parent
        anchors.margins: 1
        radius: 2
        border.width: 1
        border.color: control.checked || control.pressed ? "#cc000000" : "#22000000"
        gradient: Gradient {
            GradientStop { position: 0.0; color: control.checked || control.pressed ? "#1C1D1D" : "#5a5e5f" }
            GradientStop { position: 1.0; color: control.checked || control.pressed ? "#1C1D1D" : "#4c5051" }
        }
    }
    label: Item {
        id: labelItem
        objectName: "labelItem"
        implicitHeight: _larger ? 27 : 21
        implicitWidth: _fixedWidth !== 0 ? _fixedWidth - 8 : imageLabel.visible ? row.implicitWidth : row.implicitWidth + 18

        Row {
            id: row
            anchors.centerIn: parent
            spacing: 4

            Image {
                id: imageLabel
                objectName: "imageLabel"
                width: 20
                height: 20
                fillMode: Image.Stretch
                source: control.iconSource
                anchors.verticalCenter: parent.verticalCenter
                visible: _icon && source != ""
            }
            Text {
                id: textLabel
                objectName: "textLabel"
                visible: !imageLabel.visible
                text: control.text.replace("&", "")
                color: control.pressed || control.checked ? "#d3d3d3" : "#E4E4E4"
                font.pointSize: _larger ? fontSizeStd * 1.2 : fontSizeStd
                font.weight: _larger ? Font.Bold : Font.Normal
                font.letterSpacing: 0
                elide: Text.ElideRight
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
