import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Controls.Styles 1.2

// Button look of the tour's step cards and of the start screen's Close; isBlue marks the
// primary button.
ButtonStyle {
    property bool isBlue: false

    background: Rectangle {
        objectName: "buttonRect"
        anchors.fill: parent
        anchors.margins: 1
        radius: 2
        border.width: 1
        border.color: control.pressed || control.checked ? "#cc000000" : isBlue ? "#0374bd" : "#ababab"
        gradient: Gradient {
            GradientStop {
                position: 0
                color: control.pressed || control.checked ? "#1C1D1D" : isBlue ? "#0f9dfa" : "#cacaca"
            }
            GradientStop {
                position: 1
                color: control.pressed || control.checked ? "#1C1D1D" : isBlue ? "#018fec" : "#bcbcbc"
            }
        }
    }
    label: Item {
        id: labelItem
        implicitHeight: 23
        implicitWidth: textLabel.implicitWidth + 26

        Row {
            anchors.centerIn: parent
            spacing: 4

            Text {
                id: textLabel
                objectName: "textLabel"
                width: Math.min(implicitWidth, Math.max(0, labelItem.width - 26))
                text: control.text
                color: control.pressed || control.checked ? "#d3d3d3" : isBlue ? "#ffffff" : "#000000"
                font.bold: true
                font.pointSize: fontSizeStd * 0.9
                elide: Text.ElideRight
            }
        }
    }
}
