import QtQuick 2.3
import QtQuick.Layouts 1.1
import "KmConfigure.js" as KC

// Horizontal strip of captioned icon cells; value is the index of the framed cell.
Item {
    id: top

    property string name: ""
    property alias nameIconList: lview.model
    property alias value: lview.currentIndex

    anchors.fill: parent
    // A cell holds its icon and its whole caption: 48 high, or more for a larger font.
    readonly property real cellHeight: Math.max(48, 35 + captionProbe.implicitHeight)
    implicitHeight: cellHeight

    Text {
        id: captionProbe
        visible: false
        text: "Sel"
        font.pointSize: fontSizeStd
    }

    ListView {
        id: lview
        objectName: "lview"
        // The key and the cell height, for the delegate (whose own "top" is its anchor line).
        property string name: top.name
        property real cellHeight: top.cellHeight
        anchors.fill: parent
        orientation: ListView.Horizontal
        spacing: 2

        delegate: Item {
            id: del
            width: 46
            height: lview.cellHeight

            ColumnLayout {
                id: col
                spacing: 2
                anchors.top: parent.top
                anchors.horizontalCenter: parent.horizontalCenter

                Rectangle {
                    color: "transparent"
                    width: 1
                    height: 1
                    Layout.preferredHeight: 1
                }
                Image {
                    source: modelData[1]
                    Layout.preferredWidth: 40
                    Layout.preferredHeight: 30
                    Layout.alignment: Qt.AlignHCenter
                }
                Text {
                    text: modelData[0]
                    color: KC.colorText
                    width: col.width
                    font.pointSize: fontSizeStd
                    Layout.alignment: Qt.AlignHCenter
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: {
                    lview.currentIndex = index
                    if (lview.name === "")
                        return
                    if (procModule.setValue(lview.name, lview.currentIndex))
                        procModule.proc(KC.tagProcPreview)
                }
            }
        }

        highlight: Rectangle {
            color: "transparent"
            border.width: 1
            border.color: KC.colorEdge
            x: lview.currentItem ? lview.currentItem.x : 0
        }
    }
}
