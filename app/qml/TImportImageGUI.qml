import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Controls.Styles 1.2

Rectangle {
    id: impGUI

    color: "#4f5459"
    border.width: 1
    border.color: "gray"
    opacity: 0.8
    visible: false
    z: 100
    anchors.centerIn: parent
    implicitWidth: parent.width - 50
    implicitHeight: parent.height - 50

    function _pick(capture) {
        tImageReader.camera = capture
        tImageReader.open()
        kvMainWindow.isImageLoaded = true
        if (capture)
            procView.visible = false
        impGUI.visible = false
    }

    Component {
        id: plainText
        ButtonStyle {
            background: Rectangle { opacity: 0.01; border.width: 0; radius: 0 }
        }
    }

    Column {
        spacing: 0
        anchors.top: parent.top
        Row {
            spacing: 0
            ToolButton { width: 80; height: 80; iconSource: "resources/strip.png"; style: TButtonStyleStd {} onClicked: impGUI._pick(false) }
            Button { width: 160; height: 80; text: qsTr("From Camera Roll"); style: plainText; onClicked: impGUI._pick(false) }
        }
        Row {
            spacing: 0
            ToolButton { width: 80; height: 80; iconSource: "resources/tImageReader.png"; style: TButtonStyleStd {} onClicked: impGUI._pick(true) }
            Button { width: 160; height: 80; text: qsTr("Capture Now"); style: plainText; onClicked: impGUI._pick(true) }
        }
        Row {
            spacing: 0
            ToolButton { width: 80; height: 80; iconSource: "resources/close-dark-l.png"; style: TButtonStyleStd {} onClicked: impGUI.visible = false }
            Button { width: 160; height: 80; text: qsTr("Cancel"); style: plainText; onClicked: impGUI.visible = false }
        }
    }
}
