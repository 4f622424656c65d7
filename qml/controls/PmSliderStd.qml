import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Controls.Styles 1.2
import QtQuick.Layouts 1.1
import "KmConfigure.js" as KC

// Slider row of one real-valued parameter: caption, slider with an accent bar, number box.
Item {
    id: top

    property string name: ""
    property alias value: sldr.value
    property alias minimumValue: sldr.minimumValue
    property alias maximumValue: sldr.maximumValue
    property alias stepSize: sldr.stepSize
    property real defaultValue: binding.defaultValue
    property alias text: label.text
    property bool hasChanged: value != defaultValue

    state: "enabled"
    Layout.preferredWidth: KC.widthRightPan - 44
    Layout.preferredHeight: 36
    Layout.alignment: Qt.AlignHCenter
    Behavior on Layout.preferredHeight {
        NumberAnimation { duration: 120 }
    }

    PmBinding {
        id: binding
        name: top.name
        coalesce: sldr.pressed
    }

    RowLayout {
        id: grid
        anchors.fill: parent
        // 16, less where the number box needs the room for its widest value.
        spacing: Math.max(4, Math.min(16, 58 - sldrTextBox.textRoomWidth))

        ColumnLayout {
            spacing: 0

            Text {
                id: label
                objectName: "label"
                width: top.width - 52
                visible: text !== ""
                color: KC.colorText
                font.pointSize: fontSizeStd
                font.capitalization: Font.Capitalize
                MouseArea {
                    anchors.fill: parent
                    onClicked: binding.reset()
                }
            }

            Slider {
                id: sldr
                objectName: "sldr"
                minimumValue: -1
                maximumValue: 1
                stepSize: 0.01
                // Narrower only where the number box needs more than the gap can give up.
                Layout.preferredWidth: Math.min(KC.widthRightPan - 44 - 58,
                                                KC.widthRightPan - 44 - grid.spacing - sldrTextBox.textRoomWidth)
                Layout.alignment: Qt.AlignRight
                activeFocusOnPress: true
                // The row's default and change flag, for the accent bar inside the style.
                property real defaultValue: top.defaultValue
                property bool hasChanged: top.hasChanged
                updateValueWhileDragging: tSettings.sliderTracking
                value: binding.storedNumber
                onValueChanged: binding.commit(value)

                Keys.onUpPressed: {
                    sldrTextBox.forceActiveFocus()
                    sldrTextBox.upKeyPressed(event)
                }
                Keys.onDownPressed: {
                    sldrTextBox.forceActiveFocus()
                    sldrTextBox.downKeyPressed(event)
                }
                // The press keeps the focus here: the window's keys (Esc, Ctrl+Return, zoom,
                // Space) go on to its handler, as from the preset panel.
                Keys.onPressed: {
                    if (typeof handleKeyPressedEvent === "function")
                        handleKeyPressedEvent(event)
                }
                Keys.onReleased: {
                    if (typeof handleKeyReleasedEvent === "function")
                        handleKeyReleasedEvent(event)
                }

                style: SliderStyle {
                    groove: Rectangle {
                        implicitHeight: 3
                        radius: 2
                        color: KC.colorSlider

                        Rectangle {
                            id: sldrAccent
                            objectName: "sldrAccent"
                            property int sidePadding: 10
                            property int fullWidth: sldr.width - 2 * sidePadding
                            property real valueRange: Math.abs(sldr.maximumValue - sldr.minimumValue)
                            property int negativePadding: sldr.minimumValue < 0 ? fullWidth * 0.5 : 0
                            property real lowerValue: sldr.defaultValue < sldr.value ? sldr.defaultValue : sldr.value
                            property int extendAccent: sldr.defaultValue == sldr.maximumValue
                                                       || sldr.defaultValue == sldr.minimumValue ? 10 : 0
                            property int reducePadding: sldr.defaultValue == sldr.minimumValue ? 10 : 0

                            implicitHeight: 3
                            radius: 2
                            color: KC.colorSliderAccent
                            visible: sldr.hasChanged
                            x: lowerValue * fullWidth / valueRange + sidePadding + negativePadding - reducePadding
                            width: Math.abs(sldr.defaultValue - sldr.value) / valueRange * fullWidth + extendAccent
                        }
                    }
                    handle: TCSliderHandle {}
                }
            }
        }

        PmTextField {
            id: sldrTextBox
            objectName: "sldrTextBox"
            name: top.name
            minimumValue: top.minimumValue
            maximumValue: top.maximumValue
        }
    }

    Component.onCompleted: {
        binding.ready = true
        // A stored value that the slider had to clamp or round is written back.
        if (binding.stored !== undefined && sldr.value !== binding.storedNumber)
            binding.commit(sldr.value)
    }

    states: [
        State {
            name: "enabled"
            PropertyChanges { target: top; opacity: 1; Layout.preferredHeight: 36; visible: true }
        },
        State {
            name: "disabled"
            PropertyChanges { target: top; opacity: 0; Layout.preferredHeight: 0; visible: false }
        }
    ]
    transitions: Transition {
        NumberAnimation { target: top; property: "opacity"; duration: 120 }
        SequentialAnimation {
            PauseAnimation { duration: top.state === "enabled" ? 0 : 120 }
            PropertyAction { target: top; property: "visible" }
        }
    }
}
