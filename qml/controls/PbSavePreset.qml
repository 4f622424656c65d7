import QtQuick 2.3
import "KmConfigure.js" as KC

// Save-preset button of a parameter-panel strip: showing its control saves the current parameters.
Item {
    id: top

    property var highlight
    property alias control: dummy

    implicitWidth: 34
    implicitHeight: KC.heightParamBtn

    function _save() {
        tLS.addPreset(procModule.preset, "", idName, 101, qsTr("My Preset"), "", "fill", 0, false, [], "")
    }

    Text {
        id: icon
        text: " Save Preset"
        width: top.implicitWidth
        wrapMode: Text.WordWrap
        color: KC.colorText
        anchors.centerIn: parent
        horizontalAlignment: Text.AlignHCenter
    }
    Rectangle {
        id: dummy
        visible: false
        onVisibleChanged: {
            if (!visible)
                return
            top._save()
            visible = false
        }
    }
}
