import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Layouts 1.1
import "KmConfigure.js" as KC

// The view tool bar of a module screen, with the mask button in its centre.
TModuleBaseToolbar {
    id: tbPort
    width: parent.width - KC.widthRightPan
    anchors.top: parent.top
    anchors.left: parent.left

    ToolButton {
        id: mskBtn
        objectName: "mskBtn"
        iconSource: "resources/brush.png"
        style: TButtonStyleStd {}
        visible: hasMask
        Layout.alignment: Qt.AlignCenter
        onClicked: currentModule.item.enableMaskBrush(!currentModule.item.maskPanVisible)
    }
}
