import QtQuick 2.3
import QtQuick.Layouts 1.1
import "KmConfigure.js" as KC

// Tile of a colour control: icon, colour strip and caption.
PbBase {
    id: pbslr

    property alias iconPath: icon.source
    property alias name: txt.text

    ColumnLayout {
        anchors.fill: parent
        spacing: 1

        Image {
            id: icon
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            Layout.alignment: Qt.AlignHCenter
            smooth: true
        }
        Item {
            width: pbslr.width - 10
            height: 3
            Layout.preferredWidth: pbslr.width - 10
            Layout.preferredHeight: 3
            Layout.alignment: Qt.AlignHCenter
            Rectangle {
                id: lowB
                objectName: "lowB"
                anchors.fill: parent
                color: pbslr.control ? pbslr.control.value : "transparent"
            }
        }
        Text {
            id: txt
            objectName: "txt"
            color: pbslr.highlight ? KC.colorTextHighlight : KC.colorText
            font.pointSize: fontSizeStd
            font.bold: false
            font.letterSpacing: 0
            Layout.alignment: Qt.AlignHCenter
        }
    }
}
