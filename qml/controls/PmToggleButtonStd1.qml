import QtQuick 2.3
import QtQuick.Layouts 1.1
import "KmConfigure.js" as KC

// Slide switch of one integer parameter: 0 on the left, 1 on the right.
Item {
    id: toggleswitch

    property alias text: label.text
    property string name: ""
    property string leftText: ""
    property string rightText: ""
    property int sliderWidth: 75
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
        if (knob.x === 0 && state === "left")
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

    Text {
        id: label
        objectName: "label"
        width: toggleswitch.width - 52
        visible: text !== ""
        color: KC.colorText
        font.pointSize: fontSizeStd
        font.capitalization: Font.Capitalize
        MouseArea {
            anchors.fill: parent
            onClicked: toggleswitch.toggle()
        }
    }

    Row {
        id: row
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.topMargin: 22

        Rectangle {
            id: background
            objectName: "track"
            width: toggleswitch.sliderWidth
            height: 25
            radius: 2
            color: "#4F5151"

            Rectangle {
                id: knob
                objectName: "knob"
                width: background.width * 0.5
                height: background.height
                radius: 2
                color: KC.colorSliderAccent
                y: 0
            }
            Text {
                id: leftSliderText
                text: toggleswitch.leftText
                color: KC.colorText
                font.bold: true
                font.pointSize: fontSizeStd
                style: Text.Raised
                styleColor: "#22000000"
                anchors.verticalCenter: parent.verticalCenter
                x: (background.width * 0.5 - width) * 0.5
            }
            Text {
                id: rightSliderText
                text: toggleswitch.rightText
                color: KC.colorText
                font.bold: true
                font.pointSize: fontSizeStd
                style: Text.Raised
                styleColor: "#22000000"
                anchors.verticalCenter: parent.verticalCenter
                x: background.width - width - (background.width * 0.5 - width) * 0.5
            }
            MouseArea {
                anchors.fill: parent
                drag.target: knob
                drag.axis: Drag.XAxis
                drag.minimumX: 0
                drag.maximumX: background.width - knob.width
                onClicked: toggleswitch.toggle()
                onReleased: toggleswitch.releaseSwitch()
            }
        }
    }

    states: [
        State {
            name: "left"
            PropertyChanges { target: knob; x: 0 }
        },
        State {
            name: "right"
            PropertyChanges { target: knob; x: background.width - knob.width }
        }
    ]
    transitions: Transition {
        NumberAnimation { target: knob; property: "x"; duration: 70; easing.type: Easing.InOutQuad }
    }
}
