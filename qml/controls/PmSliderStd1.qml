import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Controls.Styles 1.2
import QtQuick.Layouts 1.1
import "KmConfigure.js" as KC

// Compact tool bar slider: caption, optional icon with a reset mark, value shown above the knob.
Item {
    id: top

    property alias value: sldr.value
    property alias minimumValue: sldr.minimumValue
    property alias maximumValue: sldr.maximumValue
    property alias stepSize: sldr.stepSize
    property real defaultValue: 0
    property alias icon: rest.source
    property alias text: label.text
    property int pDigits: stepSize >= 1 ? 0 : Math.ceil(Math.log(1 / stepSize) / Math.LN10)

    width: KC.widthRightPan - 22
    height: 40

    RowLayout {
        anchors.fill: parent
        spacing: 8

        Rectangle {
            Layout.fillWidth: true
        }
        Text {
            id: label
            objectName: "label"
            visible: text !== ""
            color: KC.colorText
            Layout.alignment: Qt.AlignRight
            font.pointSize: fontSizeStd
            MouseArea {
                anchors.fill: parent
                onClicked: sldr.value = top.defaultValue
            }
        }
        Image {
            id: rest
            objectName: "rest"
            smooth: true
            visible: source != ""
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            Layout.alignment: Qt.AlignRight
            MouseArea {
                anchors.fill: parent
                onClicked: sldr.value = top.defaultValue
            }
            Image {
                width: 10
                height: 10
                smooth: true
                source: "resources/reset.png"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.rightMargin: -6
                anchors.bottomMargin: -6
            }
        }
        Slider {
            id: sldr
            objectName: "sldr"
            // For the handle, whose own "top" is its anchor line.
            property int pDigits: top.pDigits
            minimumValue: -1
            maximumValue: 1
            stepSize: 0.01
            value: 0
            width: parent.width - 100
            Layout.preferredWidth: parent.width - 100
            Layout.alignment: Qt.AlignRight
            style: SliderStyle {
                groove: Rectangle {
                    implicitHeight: 2
                    radius: 1
                    color: KC.colorSlider
                }
                handle: TCSliderHandle {
                    valueText: Number(control.value).toFixed(sldr.pDigits)
                }
            }
        }
    }
}
