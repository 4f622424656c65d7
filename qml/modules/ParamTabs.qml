import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Controls.Styles 1.2

// Tab view for parameters split over pages, tabs along the bottom edge.
TabView {
    id: paramTabs
    width: parent.width
    height: 50
    anchors.bottom: parent.bottom
    tabPosition: Qt.BottomEdge
    style: touchStyle

    Component {
        id: touchStyle
        TabViewStyle {
            tabsAlignment: Qt.AlignVCenter
            tabOverlap: 0
            frame: Rectangle { color: "transparent" }
            tabBar: Flickable {
                width: control.width
                height: 16
                contentHeight: 16
                contentWidth: control.count * 60
            }
            tab: Item {
                implicitWidth: 70
                implicitHeight: 16
                BorderImage {
                    anchors.fill: parent
                    border.top: 8
                    border.bottom: 8
                    source: styleData.selected ? "resources/tab_selected.png" : "resources/tabs_standard.png"
                }
                Text {
                    anchors.centerIn: parent
                    text: styleData.title.toUpperCase()
                    color: "white"
                    font.pointSize: fontSizeStd
                }
            }
        }
    }
}
