import QtQuick 2.3
import KvLog 1.0

Rectangle {
    id: top

    property alias item: ld.item

    color: "#80000000"
    z: 100
    visible: false

    function open(src) {
        console.log(KvLog.qml, "TDlgLoader - open", src)
        ld.source = src
        top.visible = true
    }

    function close() {
        console.log(KvLog.qml, "TDlgLoader - close")
        ld.source = ""
        top.visible = false
    }

    MouseArea {
        anchors.fill: parent
        propagateComposedEvents: false
        onPressed: {}
        onClicked: {}
        onDoubleClicked: {}
        onPressAndHold: {}
        onWheel: {}
    }

    Loader {
        id: ld
        anchors.centerIn: parent
        onLoaded: ld.item.visibleChanged.connect(function() {
            if (ld.item && !ld.item.visible)
                top.close()
        })
    }
}
