import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Controls.Styles 1.2
import QtQuick.Layouts 1.1

// A small pane standing for one parameter: its value as a bar, its channel and its name.
Rectangle {
    id: paramPane
    color: "black"
    implicitWidth: 70
    implicitHeight: 70
    width: implicitWidth
    height: implicitHeight
    z: parent ? parent.z + 1 : 1

    property bool isSelected: false
    property int paramID: 0
    property real value: 0
    property string name: ""
    property real minimumValue: -1.0
    property real maximumValue: 1.0
    property real defaultValue: 0.0
    property string iconPath: ""
    property string indColor: "#68838b"
    property bool drawIconBorder: false
    property int textCode: 0

    function getColor() {
        if (iconPath !== "")
            return "transparent"
        var colors = { "red": "red", "orange": "orange", "yellow": "yellow", "green": "green",
                       "aquas": "cyan", "blue": "blue", "purple": "purple", "magenta": "magenta" }
        var c = colors[name.toLowerCase()]
        return c === undefined ? "black" : c
    }

    function getText() {
        if (iconPath !== "")
            return ""
        var letters = ["H", "S", "L", "B&W"]
        return (textCode >= 0 && textCode < letters.length) ? letters[textCode] : ""
    }

    function getSliderHandleW() {
        var v = sldr.value
        if (v === 0)
            return 1
        if (v > 0)
            return sldr.width * 0.5 * v / maximumValue
        return sldr.width * 0.5 * Math.abs(v) / Math.abs(minimumValue)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Slider {
            id: sldr
            objectName: "sldr"
            value: paramPane.value
            minimumValue: paramPane.minimumValue
            maximumValue: paramPane.maximumValue
            tickmarksEnabled: true
            Layout.alignment: Qt.AlignHCenter | Qt.AlignTop
            style: SliderStyle {
                groove: Image { source: "resources/indicator-bar-l.png" }
                handle: Rectangle {
                    height: 2
                    radius: 0
                    border.color: "gray"
                    border.width: 0
                    color: control.pressed ? "black" : "gray"
                    width: paramPane.getSliderHandleW()
                }
            }
        }
        Rectangle { color: "transparent"; Layout.preferredHeight: 8; Layout.preferredWidth: paramPane.width }
        Button {
            id: channelButton
            objectName: "channelButton"
            Layout.preferredWidth: paramPane.width
            Layout.preferredHeight: paramPane.height - txt.height - sldr.height
            Layout.alignment: Qt.AlignHCenter | Qt.AlignTop
            iconSource: paramPane.iconPath
            text: paramPane.getText()
            style: ButtonStyle {
                background: Rectangle {
                    implicitWidth: paramPane.drawIconBorder ? 30 : 20
                    implicitHeight: paramPane.drawIconBorder ? 12 : 10
                    color: paramPane.getColor()
                    border.width: paramPane.drawIconBorder ? 1 : 0
                    border.color: "#ababab"
                }
            }
        }
        Text {
            id: txt
            text: paramPane.name
            textFormat: Text.PlainText
            color: "gray"
            font.bold: false
            font.letterSpacing: 0
            font.pointSize: fontSizeStd * 1.2
            Layout.alignment: Qt.AlignHCenter | Qt.AlignTop
        }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: paramPane.isSelected = !paramPane.isSelected
    }
}
