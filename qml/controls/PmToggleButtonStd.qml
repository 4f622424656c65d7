import QtQuick 2.3
import QtQuick.Layouts 1.1
import "KmConfigure.js" as KC

// Pill-shaped switch of one integer parameter beside its caption: 0 on the left, 1 on the right.
Item {
    id: toggleswitch

    property alias text: label.text
    property string name: ""
    property string leftText: ""
    property string rightText: ""
    property int sliderWidth: 75
    property int rightTextBuffer: 33
    readonly property string stateValue: state

    state: "left"
    Layout.preferredWidth: KC.widthRightPan - 44
    Layout.preferredHeight: 36
    Layout.alignment: Qt.AlignHCenter

    PmBinding {
        id: binding
        name: toggleswitch.name
    }

    function toggle() {
        state = state === "right" ? "left" : "right"
        binding.commit(state === "left" ? 0 : 1)
    }

    function releaseSwitch() {
        if (knob.x === 1 && state === "left")
            return
        if (knob.x === background.width - knob.width && state === "right")
            return
        toggle()
    }

    // Follows stored values that are exactly the number 0 or 1.
    function _follow() {
        var p = name !== "" ? procModule.params[name] : undefined
        if (p === 0 && state === "right")
            toggle()
        else if (p === 1 && state === "left")
            toggle()
    }

    Connections {
        target: procModule
        function onParamsChanged(arg) {
            toggleswitch._follow()
        }
    }

    Component.onCompleted: {
        // The stored position shows from the start; nothing is written.
        if (binding.stored === 1)
            state = "right"
        binding.ready = true
    }

    Row {
        id: row
        anchors.fill: parent

        Text {
            id: label
            objectName: "label"
            visible: text !== ""
            color: KC.colorText
            font.pointSize: fontSizeStd
            font.capitalization: Font.Capitalize
            anchors.verticalCenter: parent.verticalCenter
            MouseArea {
                anchors.fill: parent
                onClicked: toggleswitch.toggle()
            }
        }
        Item {
            width: 10
            height: 1
        }
        Rectangle {
            id: background
            objectName: "track"
            width: toggleswitch.sliderWidth
            height: 14
            radius: 180
            anchors.verticalCenter: parent.verticalCenter

            Rectangle {
                id: knob
                objectName: "knob"
                width: background.width * 0.5
                height: background.height - 2
                radius: 180
                color: "#e2e2e2"
                y: 1
            }
            Text {
                id: leftSliderText
                text: toggleswitch.leftText
                color: KC.colorText
                font.pointSize: fontSizeStd
                x: 3
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                id: rightSliderText
                text: toggleswitch.rightText
                color: KC.colorText
                font.pointSize: fontSizeStd
                x: background.width - toggleswitch.rightTextBuffer
                anchors.verticalCenter: parent.verticalCenter
            }
            MouseArea {
                anchors.fill: parent
                drag.target: knob
                drag.axis: Drag.XAxis
                drag.minimumX: 1
                drag.maximumX: background.width - knob.width
                onClicked: toggleswitch.toggle()
                onReleased: toggleswitch.releaseSwitch()
            }
        }
    }

    states: [
        State {
            name: "left"
            PropertyChanges { target: knob; x: 1 }
            PropertyChanges { target: background; color: "#5a5e5f" }
            PropertyChanges { target: leftSliderText; visible: false }
            PropertyChanges { target: rightSliderText; visible: true }
        },
        State {
            name: "right"
            PropertyChanges { target: knob; x: background.width - knob.width }
            PropertyChanges { target: background; color: "#0F9AF8" }
            PropertyChanges { target: leftSliderText; visible: true }
            PropertyChanges { target: rightSliderText; visible: false }
        }
    ]
    transitions: Transition {
        NumberAnimation { target: knob; property: "x"; duration: 50; easing.type: Easing.InOutQuad }
        SequentialAnimation {
            PauseAnimation { duration: 50 }
            PropertyAction { target: background; property: "color" }
        }
        SequentialAnimation {
            PauseAnimation { duration: 50 }
            PropertyAction { targets: [leftSliderText, rightSliderText]; property: "visible" }
        }
    }
}
