import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Layouts 1.1

Rectangle {
    id: entryV

    color: "black"
    opacity: 0.99
    anchors.fill: parent
    visible: !kvMainWindow.isImageLoaded
    z: 10

    function _pick(capture) {
        tImageReader.camera = capture
        tImageReader.open()
        kvMainWindow.isImageLoaded = true
        procView.visible = false
    }

    Rectangle {
        id: space0
        anchors.top: parent.top
        width: entryV.width
        height: 90
        color: "black"
    }

    RowLayout {
        id: logoLO
        anchors.top: space0.bottom
        spacing: 0
        Rectangle {
            Layout.alignment: Qt.AlignLeft
            width: 50
            height: logo.height
            color: entryV.color
        }
        Image {
            id: logo
            Layout.alignment: Qt.AlignCenter
            source: "resources/logo-s.png"
        }
        Rectangle {
            Layout.alignment: Qt.AlignRight
            width: (kvMainWindow.width - logo.width) * 0.5
            height: logo.height
            color: entryV.color
        }
    }

    Rectangle {
        id: space1
        anchors.top: logoLO.bottom
        width: kvMainWindow.width
        height: 75
        color: "black"
    }

    Row {
        id: tiles
        anchors.top: space1.bottom
        property real gap: (kvMainWindow.width - captureFrame.width - loadFrame.width) / 3
        Rectangle { width: tiles.gap; height: captureFrame.height; color: entryV.color }
        Rectangle {
            id: captureFrame
            width: 120
            height: 120
            color: "#1a1a1a"
            ToolButton {
                implicitWidth: 120
                implicitHeight: 120
                opacity: 0.99
                anchors.centerIn: parent
                iconSource: "resources/tImageReader-s.png"
                style: TButtonStyleStd {
                }
                onClicked: entryV._pick(true)
            }
        }
        Rectangle { width: tiles.gap; height: captureFrame.height; color: entryV.color }
        Rectangle {
            id: loadFrame
            width: 120
            height: 120
            color: "#1a1a1a"
            ToolButton {
                implicitWidth: 120
                implicitHeight: 120
                opacity: 0.99
                anchors.centerIn: parent
                iconSource: "resources/pick-photo-s.png"
                style: TButtonStyleStd {
                }
                onClicked: entryV._pick(false)
            }
        }
        Rectangle { width: tiles.gap; height: captureFrame.height; color: entryV.color }
    }

    RowLayout {
        id: bottomRow
        anchors.bottom: parent.bottom
        width: entryV.width
        spacing: 2
        ToolButton {
            Layout.alignment: Qt.AlignLeft
            Layout.preferredWidth: bottomRow.width / 6
            Layout.preferredHeight: bottomRow.width / 6
            iconSource: "resources/settings-s.png"
            style: TButtonStyleStd {
            }
            onClicked: {}
        }
        ToolButton {
            Layout.alignment: Qt.AlignRight
            Layout.preferredWidth: bottomRow.width / 6
            Layout.preferredHeight: bottomRow.width / 6
            iconSource: "resources/info-s.png"
            style: TButtonStyleStd {
            }
            onClicked: {}
        }
    }
}
