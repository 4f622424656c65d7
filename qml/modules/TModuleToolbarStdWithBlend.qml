import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Layouts 1.1
import "KmConfigure.js" as KC

// The blend tool bar placed like the standard module tool bar, with the mask button.
TModuleBaseToolbarWithBlend {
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
