import QtQuick 2.3
import QtQuick.Layouts 1.1
import "KmConfigure.js" as KC

// Preset share dialog: not built yet; both buttons only close it.
Rectangle {
    id: top

    width: Math.min(kvMainWindow.width, 600)
    height: Math.min(kvMainWindow.height, 400)
    color: KC.colorPanel
    border.width: 2
    border.color: KC.colorEdge

    Text {
        id: tbd
        anchors.centerIn: parent
        text: "Under development..."
        color: KC.colorText
        font.pointSize: fontSizeStd * 1.2
    }

    RowLayout {
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        anchors.horizontalCenter: parent.horizontalCenter
        TToolButton {
            objectName: "shareCancel"
            text: "Cancel"
            onClicked: top.visible = false
        }
        TToolButton {
            objectName: "shareShare"
            text: "Share Preset"
            onClicked: top.visible = false
        }
    }
}
