import QtQuick 2.3
import "KmConfigure.js" as KC

// The module's Cancel and Done in multi-module mode, at the right end of the module tool bar.
Row {
    // The module's actions (the base's acts).
    property var actions: null

    anchors.right: parent.right
    anchors.rightMargin: KC.widthRightPan + 8
    height: KC.heightTopBar
    spacing: KC.toolBtnSpacing
    z: 4
    visible: bMeldraApp

    TToolButton {
        objectName: "discardBtn"
        action: actions ? actions.cancel : null
        enabled: bMeldraApp
        anchors.verticalCenter: parent.verticalCenter
    }
    TToolButton {
        objectName: "applyBtn"
        action: actions ? actions.apply : null
        enabled: bMeldraApp
        anchors.verticalCenter: parent.verticalCenter
    }
}
