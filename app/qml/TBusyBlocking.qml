import QtQuick 2.3
import KvLog 1.0

Item {
    id: _busy

    property alias busy: _busy.visible

    visible: false
    enabled: busy
    z: 4

    Rectangle {
        id: progContainer
        width: 70
        height: 70
        radius: 10
        color: "#85ffffff"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.horizontalCenterOffset: -150
        anchors.verticalCenter: parent.verticalCenter

        Image {
            id: progInd
            source: "resources/progress.png"
            anchors.centerIn: parent
            state: _busy.busy ? "rotated" : ""

            states: State {
                name: "rotated"
                PropertyChanges { target: progInd; rotation: 360 }
            }
            transitions: Transition {
                RotationAnimation { direction: RotationAnimation.Clockwise; duration: 750; loops: 20 }
            }
        }
    }

    MultiPointTouchArea {
        anchors.fill: parent
        minimumTouchPoints: 1
        maximumTouchPoints: 5
        mouseEnabled: true
        onPressed: console.log(KvLog.qml, "_busy ....")
    }
}
