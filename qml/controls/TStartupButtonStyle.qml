import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Controls.Styles 1.2

// Start screen button look; isBlue marks a primary button.
ButtonStyle {
    property bool isBlue: false

    background: Rectangle {
        id: buttonRect
        objectName: "buttonRect"
        anchors.fill: parent
        anchors.margins: 1
        radius: 2
        border.width: 1
        border.color: control.checked || control.pressed ? "#cc000000" : isBlue ? "#0374bd" : "#c7c7c7"
        gradient: Gradient {
            GradientStop {
                position: 0.0
                color: control.checked || control.pressed ? "#1C1D1D" : isBlue ? "#0f9dfa" : "#e0e0e0"
            }
            GradientStop {
                position: 1.0
                color: control.checked || control.pressed ? "#1C1D1D" : isBlue ? "#018fec" : "#d2d2d2"
            }
        }
    }
    label: Item {
        id: labelItem
        implicitHeight: 27
        implicitWidth: row.implicitWidth + 26

        Row {
            id: row
            anchors.centerIn: parent
            spacing: 4

            Text {
                id: textLabel
                objectName: "textLabel"
                text: control.text
                color: control.pressed || control.checked ? "#d3d3d3" : isBlue ? "#ffffff" : "#000000"
                font.pointSize: fontSizeStd
                font.weight: isBlue ? Font.Bold : Font.Normal
                elide: Text.ElideRight
            }
        }
    }
}
