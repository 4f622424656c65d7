import QtQuick 2.3
import QtQuick.Layouts 1.1
import "KmConfigure.js" as KC

// Upright caption between the tiles of a parameter-panel strip.
Item {
    id: top

    property var highlight
    property alias text: lb.text

    Layout.minimumHeight: 10
    Layout.preferredWidth: lb.font.pointSize + 2

    function action() {
    }

    Text {
        id: lb
        anchors.centerIn: parent
        rotation: -90
        color: KC.colorText
        font.pointSize: fontSizeStd
    }
}
