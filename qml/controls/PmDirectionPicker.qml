import QtQuick 2.3
import QtQuick.Layouts 1.1
import "KmConfigure.js" as KC
import KvLog 1.0

// Two parameters in -1..1 set together by pointing into a pad, with a number box for each.
Item {
    id: top

    property int selectorHeight: 90
    property alias title: titleText.text
    property alias xName: xTextField.name
    property alias yName: yTextField.name

    Layout.preferredWidth: KC.widthRightPan - 44
    Layout.alignment: Qt.AlignHCenter
    Layout.preferredHeight: grid.implicitHeight
    Behavior on Layout.preferredHeight {
        NumberAnimation { duration: 120 }
    }

    function convertToXValue(coordinate) {
        var v = (coordinate - 10) / (selectRectContainer.width * 0.5) - 1
        v = Math.max(-1, Math.min(1, v))
        return v.toFixed(2)
    }
    function convertToYValue(coordinate) {
        var v = -((coordinate - 10) / (selectRectContainer.height * 0.5) - 1)
        v = Math.max(-1, Math.min(1, v))
        return v.toFixed(2)
    }
    function convertToXCoordinate(value) {
        return selectRectContainer.width * (Number(value) + 1) * 0.5
    }
    function convertToYCoordinate(value) {
        return selectRectContainer.height * (2 - (Number(value) + 1)) * 0.5
    }

    function _point(x, y) {
        xTextField.setValue(convertToXValue(x))
        yTextField.setValue(convertToYValue(y))
    }

    ColumnLayout {
        id: grid
        anchors.fill: parent
        width: top.width
        spacing: 10

        Text {
            id: titleText
            objectName: "titleText"
            text: "Light Direction"
            color: KC.colorText
            font.pointSize: fontSizeStd
            Layout.preferredWidth: top.width - 58
            MouseArea {
                anchors.fill: parent
                onClicked: {
                    xTextField.setDefault()
                    yTextField.setDefault()
                }
            }
        }

        RowLayout {
            spacing: 16
            Layout.preferredHeight: top.selectorHeight

            Rectangle {
                id: selectRect
                objectName: "selectRect"
                color: "#4d4f4f"
                radius: 4
                border.width: 1
                border.color: "#2e2f2f"
                Layout.preferredWidth: top.width - 58
                Layout.fillHeight: true

                MouseArea {
                    id: selectRectMouse
                    property bool _moving: false
                    anchors.fill: parent
                    onPressed: {
                        console.log(KvLog.qml, "pressed")
                        _moving = true
                        top._point(mouse.x, mouse.y)
                    }
                    onPositionChanged: {
                        if (_moving)
                            top._point(mouse.x, mouse.y)
                    }
                    onReleased: {
                        console.log(KvLog.qml, "released")
                        top._point(mouse.x, mouse.y)
                        _moving = false
                    }
                }

                Rectangle {
                    id: selectRectContainer
                    objectName: "selectRectContainer"
                    anchors.centerIn: parent
                    width: selectRect.width - 20
                    height: selectRect.height - 20
                    color: "#4d4f4f"
                    border.width: 1
                    border.color: "#33ffffff"

                    Rectangle {
                        id: marker
                        objectName: "marker"
                        width: 8
                        height: 8
                        radius: 9
                        color: "transparent"
                        border.width: 2
                        border.color: "#ffffff"
                        x: top.convertToXCoordinate(xTextField.text) - 4
                        y: top.convertToYCoordinate(yTextField.text) - 4
                    }
                    Rectangle {
                        width: 1
                        height: parent.height
                        anchors.horizontalCenter: parent.horizontalCenter
                        color: "#33ffffff"
                    }
                    Rectangle {
                        width: parent.width
                        height: 1
                        anchors.verticalCenter: parent.verticalCenter
                        color: "#33ffffff"
                    }
                }
            }

            ColumnLayout {
                spacing: 0
                Layout.fillWidth: true
                Layout.fillHeight: true

                Text {
                    id: labelX
                    objectName: "labelX"
                    text: "X:"
                    color: KC.colorText
                    font.pointSize: fontSizeStd
                    Layout.fillWidth: true
                    MouseArea {
                        anchors.fill: parent
                        onClicked: xTextField.setDefault()
                    }
                }
                Item {
                    width: 1
                    height: 2
                    Layout.preferredHeight: 2
                }
                PmTextField {
                    id: xTextField
                    objectName: "xTextField"
                    name: "bg.canvas.texture.xdir"
                    minimumValue: -1
                    maximumValue: 1
                }
                Item {
                    width: 1
                    Layout.fillHeight: true
                }
                Text {
                    id: labelY
                    objectName: "labelY"
                    text: "Y:"
                    color: KC.colorText
                    font.pointSize: fontSizeStd
                    Layout.fillWidth: true
                    MouseArea {
                        anchors.fill: parent
                        onClicked: yTextField.setDefault()
                    }
                }
                Item {
                    width: 1
                    height: 2
                    Layout.preferredHeight: 2
                }
                PmTextField {
                    id: yTextField
                    objectName: "yTextField"
                    name: "bg.canvas.texture.ydir"
                    minimumValue: -1
                    maximumValue: 1
                }
                Item {
                    width: 1
                    height: 1
                    Layout.preferredHeight: 1
                }
            }
        }
    }

    states: [
        State {
            name: "enabled"
            PropertyChanges { target: top; opacity: 1; Layout.preferredHeight: grid.implicitHeight; visible: true }
        },
        State {
            name: "disabled"
            PropertyChanges { target: top; opacity: 0; Layout.preferredHeight: 0; visible: false }
        }
    ]
    // Hidden after the fade, so a closed picker takes no clicks.
    transitions: Transition {
        NumberAnimation { target: top; property: "opacity"; duration: 120 }
        SequentialAnimation {
            PauseAnimation { duration: top.state === "enabled" ? 0 : 120 }
            PropertyAction { target: top; property: "visible" }
        }
    }
}
