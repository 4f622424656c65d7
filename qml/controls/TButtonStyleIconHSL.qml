import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Controls.Styles 1.2
import QtGraphicalEffects 1.0
import "KmConfigure.js" as KC

// Band button look: the band icon, larger while selected, with a glowing bar while the band is changed.
ButtonStyle {
    background: Rectangle {
        implicitWidth: 20
        implicitHeight: 20
        color: "transparent"
        radius: 0
        border.width: 0
    }
    label: Rectangle {
        id: lbl
        color: "transparent"
        border.width: 0
        state: control.checked ? "selected" : "unselected"

        Image {
            id: imgIcon
            objectName: "imgIcon"
            source: control.iconSource
            anchors.centerIn: parent
            z: 1

            Item {
                id: changeBar
                width: imgIcon.width
                height: 7
                anchors.top: imgIcon.bottom
                anchors.topMargin: -1
                anchors.horizontalCenter: imgIcon.horizontalCenter
                clip: true
                state: control.hasDefaultSettings ? "unchanged" : "changed"

                Rectangle {
                    id: changeIndicator
                    objectName: "changeIndicator"
                    width: imgIcon.width - 2
                    height: 3
                    anchors.top: parent.top
                    anchors.horizontalCenter: parent.horizontalCenter
                    color: KC.colorSliderAccent

                    RectangularGlow {
                        z: -1
                        anchors.fill: parent
                        glowRadius: changeIndicator.height
                        spread: 0.2
                        color: KC.colorSliderAccent
                        cached: true
                    }
                }

                states: [
                    State {
                        name: "changed"
                        PropertyChanges { target: changeIndicator; opacity: 1 }
                    },
                    State {
                        name: "unchanged"
                        PropertyChanges { target: changeIndicator; opacity: 0 }
                    }
                ]
                transitions: Transition {
                    NumberAnimation { target: changeIndicator; property: "opacity"; duration: 100; easing.type: Easing.Linear }
                }
            }
        }

        states: [
            State {
                name: "selected"
                PropertyChanges { target: imgIcon; scale: 0.9; opacity: 1.0 }
            },
            State {
                name: "unselected"
                PropertyChanges { target: imgIcon; scale: 0.7; opacity: 0.6 }
            }
        ]
        transitions: Transition {
            NumberAnimation { target: imgIcon; properties: "scale,opacity"; duration: 35; easing.type: Easing.Linear }
        }
    }
}
