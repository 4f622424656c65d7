import QtQuick 2.3
import QtQuick.Layouts 1.1
import "KmConfigure.js" as KC

// A titled, collapsible group of parameter controls.
Rectangle {
    id: base
    clip: true
    Layout.preferredWidth: KC.widthRightPan - 14
    Layout.preferredHeight: baseColumn.implicitHeight
    implicitHeight: baseColumn.implicitHeight
    width: KC.widthRightPan - 14

    default property alias panelContents: rl.data
    property string panelTitle: ""

    state: "expanded"

    gradient: Gradient {
        GradientStop { id: stop1; position: 0; color: "#3F4141" }
        GradientStop { id: stop2; position: 1; color: "#3F4141" }
    }

    Behavior on Layout.preferredHeight {
        NumberAnimation { duration: 180; easing.type: Easing.InOutQuad }
    }

    ColumnLayout {
        id: baseColumn
        width: base.width
        spacing: 0

        TParamTitle {
            id: title
            text: base.panelTitle
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: KC.widthRightPan - 44
            Layout.preferredHeight: 38
            state: "hovered"
            onToggleCollapse: base.state = (base.state === "expanded") ? "collapsed" : "expanded"
            onToggleHover: {
                if (base.state === "collapsed")
                    title.state = (title.state === "hovered") ? "not-hovered" : "hovered"
            }
            states: [
                State {
                    name: "hovered"
                    PropertyChanges { target: stop1; color: "#474a4a" }
                    PropertyChanges { target: stop2; color: "#474a4a" }
                },
                State {
                    name: "not-hovered"
                    PropertyChanges { target: stop1; color: "#3F4141" }
                    PropertyChanges { target: stop2; color: "#3F4141" }
                }
            ]
        }

        ColumnLayout {
            id: rl
            spacing: 10
            Layout.preferredWidth: base.width
        }
    }

    states: [
        State {
            name: "expanded"
            PropertyChanges { target: title; direction: "up" }
            PropertyChanges { target: stop1; color: "#3f4141" }
            PropertyChanges { target: stop2; color: "#343636" }
        },
        State {
            name: "collapsed"
            PropertyChanges { target: base; Layout.preferredHeight: 38; implicitHeight: 38 }
            PropertyChanges { target: title; direction: "down" }
        }
    ]
}
