import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Controls.Styles 1.2
import QtQuick.Layouts 1.2
import "KmConfigure.js" as KC

// A parameter group that can be collapsed and switched off as a whole with its eye button.
Rectangle {
    id: base
    clip: true
    border.width: 1
    border.color: "#2a2d2d"
    gradient: Gradient {
        GradientStop { position: 0; color: "#3b3d3d" }
        GradientStop { position: 1; color: "#313434" }
    }
    width: KC.widthRightPan
    implicitHeight: baseColumn.implicitHeight
    Layout.preferredWidth: KC.widthRightPan
    Layout.preferredHeight: baseColumn.implicitHeight

    default property alias panelContents: rl.data
    property string panelTitle: ""
    property bool paramGroupDisabled: state === "collapsedDisabled"

    state: "expanded"

    function toggleEnabled() {
        if (state === "expanded" || state === "collapsedEnabled") {
            state = "collapsedDisabled"
            title.changeTextColor("#5a5e5f")
        } else {
            state = "collapsedEnabled"
            title.changeTextColor(KC.colorText)
        }
    }

    Behavior on Layout.preferredHeight {
        NumberAnimation { duration: 200; easing.type: Easing.InOutQuad }
    }

    Action {
        id: enableButtonAction
        iconSource: "resources/open-eye-white.png"
        tooltip: "Hide features."
        onTriggered: base.toggleEnabled()
    }

    ColumnLayout {
        id: baseColumn
        width: base.width
        spacing: 0

        RowLayout {
            id: baseRow
            spacing: -25
            Layout.preferredWidth: baseColumn.width

            Button {
                id: eyeButton
                objectName: "eyeButton"
                action: enableButtonAction
                style: ButtonStyle {
                    background: Rectangle {
                        anchors.fill: parent
                        anchors.margins: 1
                        radius: 2
                        border.width: 1
                        border.color: (control.checked || control.pressed) ? "#cc000000" : "#22000000"
                        gradient: Gradient {
                            GradientStop { position: 0; color: (control.checked || control.pressed) ? "#1C1D1D" : "#5a5e5f" }
                            GradientStop { position: 1; color: (control.checked || control.pressed) ? "#1C1D1D" : "#4c5051" }
                        }
                    }
                    label: Item {
                        implicitWidth: 12
                        implicitHeight: 12
                        Image {
                            id: imageLabel
                            width: 15
                            height: 15
                            anchors.centerIn: parent
                            source: control.iconSource
                        }
                    }
                }
            }

            TParamTitle {
                id: title
                text: base.panelTitle
                // Starts 1 pixel right of the eye, so the title never covers it.
                Layout.leftMargin: 26
                Layout.preferredWidth: KC.widthRightPan - 44
                Layout.preferredHeight: 38
                onToggleCollapse: {
                    if (base.state !== "collapsedDisabled")
                        base.state = (base.state === "expanded") ? "collapsedEnabled" : "expanded"
                }
            }
        }

        ColumnLayout {
            id: rl
            spacing: 10
            Layout.preferredWidth: baseColumn.width
        }
    }

    states: [
        State {
            name: "expanded"
            PropertyChanges { target: title; direction: "up" }
        },
        State {
            name: "collapsedEnabled"
            PropertyChanges { target: base; Layout.preferredHeight: 38; implicitHeight: 38 }
            PropertyChanges { target: title; direction: "down" }
        },
        State {
            name: "collapsedDisabled"
            PropertyChanges { target: base; Layout.preferredHeight: 38; implicitHeight: 38 }
            PropertyChanges { target: title; direction: "down" }
            PropertyChanges { target: enableButtonAction; iconSource: "resources/closed-eye-white.png"; tooltip: "Display features." }
        }
    ]
}
