import QtQuick 2.3
import QtQuick.Layouts 1.1

// The tour's step bar: a red part for the steps done, counting the current one.
Rectangle {
    id: bg

    property int currentProgress: 1
    property int maxProgress: 6

    color: "#e3e3e3"
    Layout.preferredHeight: 4
    Layout.preferredWidth: parent ? parent.width : 0

    Rectangle {
        id: progressIndicator
        objectName: "progressIndicator"
        color: "#f1231a"
        height: bg.height
        width: bg.maxProgress > 0 ? bg.width / bg.maxProgress * bg.currentProgress : 0
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
    }
}
