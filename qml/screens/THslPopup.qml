import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Controls.Styles 1.2

// Bar of three choices (hue, saturation, luminance) that records the pick and closes itself.
Rectangle {
    id: hslPopup
    color: "transparent"
    anchors.fill: parent
    anchors.bottom: parent.bottom
    z: parent.z + 1
    visible: true

    property int hslSelection: 1
    property int h: 70
    property int iconW: 22
    property int w: Math.floor((kvMainWindow.width - 3 * iconW) / 3)

    function showHSLGUI() {
        hslPopup.visible = false
    }

    function choose(selection) {
        hslSelection = selection
        showHSLGUI()
    }

    Component {
        id: textStyle
        ButtonStyle {
            background: Rectangle {
                implicitWidth: control.width
                implicitHeight: control.height
                opacity: 0.01
                radius: 0
                border.width: 0
            }
            label: Text {
                text: control.text
                color: "#ababab"
                font.bold: true
                font.letterSpacing: 0
                font.capitalization: Font.SmallCaps
                font.pointSize: fontSizeStd
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
    }

    Rectangle {
        color: "#1a1a1a"
        height: 70
        width: parent.width
        anchors.bottom: parent.bottom

        Row {
            anchors.centerIn: parent
            spacing: 0

            Repeater {
                model: [["resources/hue-s.png", qsTr("Hue")], ["resources/saturation-s.png", qsTr("Saturation")],
                    ["resources/luminance-s.png", qsTr("Luminance")]]
                delegate: Row {
                    anchors.verticalCenter: parent.verticalCenter
                    Rectangle {
                        visible: index > 0
                        width: 1
                        height: hslPopup.h
                        color: "#333333"
                    }
                    Rectangle {
                        width: 5
                        height: hslPopup.h
                        color: "transparent"
                    }
                    Button {
                        objectName: "hslIcon" + index
                        width: hslPopup.iconW
                        height: hslPopup.h
                        iconSource: modelData[0]
                        style: ButtonStyle {
                            background: Item {}
                        }
                        onClicked: hslPopup.choose(index)
                    }
                    Button {
                        objectName: "hslText" + index
                        width: hslPopup.w
                        height: hslPopup.h
                        text: modelData[1]
                        style: textStyle
                        onClicked: hslPopup.choose(index)
                    }
                }
            }
        }
    }
}
