import QtQuick 2.4
import QtQuick.Controls 1.2
import QtQuick.Controls.Styles 1.2
import QtQuick.Layouts 1.1
import "KmConfigure.js" as KC

// Bottom bar: strength and blend mode of the open module, and the two actions that end the work.
Rectangle {
    id: bottomBar
    color: "#2B2D2D"
    height: 45

    property var module: undefined
    property alias blendStrength: strengthSldr.value
    property alias blendModeIndex: blendPicker.currentIndex

    function _module() {
        return (module === undefined || module === null) ? null : module
    }

    // In a narrow window the spacers, the slider and the picker shrink to their least, and the
    // left row takes from the right one what it still lacks, down to the buttons' texts.
    // (The row places its items on whole pixels.)
    readonly property real _leftMin: 4 + Math.ceil(strengthLabel.implicitWidth) + 4 + strengthSldr.Layout.minimumWidth + 4
                                     + Math.ceil(strengthSldrValue.implicitWidth) + 8 + Math.ceil(blendLabel.implicitWidth)
                                     + 4 + blendPicker.Layout.minimumWidth
    readonly property real _rightMin: 3 * 4 + cancleBtn.Layout.minimumWidth + okBtn.Layout.minimumWidth
    TextMetrics { id: longestMode; font.pointSize: fontSizeStd; text: "Hard Light" }
    TextMetrics { id: exitText; font.pointSize: fontSizeStd * 1.2; font.bold: true; text: cancleBtn.text.replace("&", "") }
    TextMetrics { id: okText; font.pointSize: fontSizeStd * 1.2; font.bold: true; text: okBtn.text.replace("&", "") }

    Rectangle { width: parent.width; height: 1; color: "#373b3b"; anchors.top: parent.top }

    RowLayout {
        id: leftRow
        spacing: 0
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(Math.max(parent.width - KC.widthRightPan, bottomBar._leftMin), parent.width - bottomBar._rightMin)

        Item { Layout.fillWidth: true; Layout.minimumWidth: 4; Layout.preferredWidth: 20; Layout.maximumWidth: 20 }
        Text {
            id: strengthLabel
            objectName: "strengthLabel"
            text: qsTr("Strength")
            color: KC.colorText
            font.pointSize: fontSizeStd
            MouseArea { anchors.fill: parent; onClicked: strengthSldr.value = 1 }
        }
        Item { Layout.fillWidth: true; Layout.minimumWidth: 4; Layout.preferredWidth: 10; Layout.maximumWidth: 10 }
        Slider {
            id: strengthSldr
            objectName: "strengthSldr"
            minimumValue: 0
            maximumValue: 1
            stepSize: 0.01
            value: 1
            Layout.fillWidth: true
            Layout.minimumWidth: 40
            Layout.preferredWidth: 100
            Layout.maximumWidth: 100
            Layout.alignment: Qt.AlignRight
            style: SliderStyle {
                groove: Rectangle {
                    implicitHeight: 3
                    radius: 2
                    color: KC.colorSlider
                    Rectangle {
                        id: sldrAccent
                        objectName: "sldrAccent"
                        height: 3
                        radius: 2
                        color: KC.colorSliderAccent
                        visible: bottomBar.blendStrength !== 0
                        width: styleData.handlePosition
                    }
                }
                handle: TCSliderHandle {}
            }
            onValueChanged: {
                var m = bottomBar._module()
                if (m && typeof m.setOpacityValue === "function")
                    m.setOpacityValue(value)
            }
        }
        Item { Layout.fillWidth: true; Layout.minimumWidth: 4; Layout.preferredWidth: 10; Layout.maximumWidth: 10 }
        SpinBox {
            id: strengthSldrValue
            objectName: "strengthSldrValue"
            minimumValue: 0
            maximumValue: 100
            decimals: 0
            suffix: "%"
            horizontalAlignment: Qt.AlignLeft
            font.pointSize: fontSizeStd
            style: SpinBoxStyle {
                textColor: KC.colorText
                background: Rectangle {
                    implicitWidth: 75
                    implicitHeight: 25
                    radius: 2
                    color: control.pressed ? "#1C1D1D" : "#5a5e5f"
                }
            }
            onValueChanged: {
                if (Math.abs(value / 100 - strengthSldr.value) > 0.01)
                    strengthSldr.value = value / 100
            }
            onEditingFinished: strengthSldr.value = value / 100
            Keys.onPressed: {
                if (event.key === Qt.Key_Space) {
                    tActions.viewOrig.trigger()
                    event.accepted = true
                } else if (event.key === Qt.Key_Escape) {
                    event.accepted = true
                }
            }
        }
        // Follows the slider also after the user typed a value.
        Binding {
            target: strengthSldrValue
            property: "value"
            value: Math.round(strengthSldr.value * 100)
        }
        Item { Layout.fillWidth: true; Layout.minimumWidth: 8; Layout.preferredWidth: 28; Layout.maximumWidth: 28 }
        Text {
            id: blendLabel
            objectName: "blendLabel"
            text: qsTr("Blend Mode")
            color: KC.colorText
            font.pointSize: fontSizeStd
            MouseArea { anchors.fill: parent; onClicked: blendPicker.currentIndex = 0 }
        }
        Item { Layout.fillWidth: true; Layout.minimumWidth: 4; Layout.preferredWidth: 10; Layout.maximumWidth: 10 }
        Button {
            id: blendPicker
            objectName: "blendPicker"
            property int currentIndex: 0
            property var modes: ["Normal", "Multiply", "Screen", "Overlay", "Soft Light", "Hard Light"]
            text: modes[currentIndex]
            Layout.fillWidth: true
            // The longest name, the margins and the arrow.
            Layout.minimumWidth: Math.ceil(longestMode.advanceWidth) + 5 + 6 + 6 + 8
            Layout.preferredWidth: 120
            Layout.maximumWidth: 120
            Layout.preferredHeight: 27
            onClicked: __menu.popup()
            onCurrentIndexChanged: {
                var m = bottomBar._module()
                if (m && typeof m.setOpacityMode === "function")
                    m.setOpacityMode(modes[currentIndex])
            }
            style: ButtonStyle {
                background: Rectangle {
                    radius: 2
                    antialiasing: true
                    border.width: 1
                    border.color: "#222525"
                    gradient: Gradient {
                        GradientStop { position: 0; color: "#5a5e5f" }
                        GradientStop { position: 1; color: "#4c5051" }
                    }
                    Image {
                        source: "resources/arrow-up-down-s.png"
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                label: Item {
                    Text {
                        text: control.text
                        textFormat: Text.PlainText
                        anchors.left: parent.left
                        anchors.leftMargin: 5
                        anchors.verticalCenter: parent.verticalCenter
                        color: control.enabled ? "#DADAD9" : "#6F6E6E"
                        font.pointSize: fontSizeStd
                    }
                }
            }
            property Menu __menu: Menu {
                Instantiator {
                    model: blendPicker.modes
                    MenuItem {
                        text: modelData
                        onTriggered: blendPicker.currentIndex = index
                    }
                    onObjectAdded: blendPicker.__menu.insertItem(index, object)
                    onObjectRemoved: blendPicker.__menu.removeItem(object)
                }
            }
        }
        Item { Layout.fillWidth: true }
    }

    RowLayout {
        id: rightRow
        spacing: 0
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - leftRow.width

        Item { Layout.fillWidth: true; Layout.minimumWidth: 4; Layout.preferredWidth: 8; Layout.maximumWidth: 8 }
        TToolButton {
            id: cancleBtn
            objectName: "cancleBtn"
            Layout.fillWidth: true
            Layout.minimumWidth: Math.ceil(exitText.advanceWidth) + 24
            Layout.maximumWidth: 136
            action: tActions.exit ? tActions.exit : null
            icon: false
            larger: true
            fixedWidth: 136
        }
        Item { Layout.fillWidth: true; Layout.minimumWidth: 4; Layout.preferredWidth: 8; Layout.maximumWidth: 8 }
        TToolButton {
            id: okBtn
            objectName: "okBtn"
            Layout.fillWidth: true
            Layout.minimumWidth: Math.ceil(okText.advanceWidth) + 24
            Layout.maximumWidth: 136
            action: tActions.saveas ? tActions.saveas : null
            icon: false
            larger: true
            fixedWidth: 136
        }
        Item { Layout.fillWidth: true; Layout.minimumWidth: 4; Layout.preferredWidth: 8; Layout.maximumWidth: 8 }
    }
}
