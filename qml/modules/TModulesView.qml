import QtQuick 2.3
import QtQuick.Layouts 1.1
import "KmConfigure.js" as KC

// The module registry as a list of tiles; a tile click loads its module.
Item {
    id: epPort
    visible: true
    enabled: isImageLoaded

    TToolBar {
        id: moduleToolBar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
    }

    ListView {
        id: effScroll
        objectName: "effScroll"
        anchors.top: moduleToolBar.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        orientation: ListView.Vertical
        spacing: 2
        clip: true
        model: KC.availableModules()
        delegate: TModuleItem {
            id: listDel
            iconPath: modelData[3]
            name: modelData[1]
            name2: modelData[2]
            color: modelData[4]
            width: effScroll.width
            onSelectedChanged: tImageProc.loadModule(modelData[0], modelData[5])
        }
    }
}
