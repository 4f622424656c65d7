import QtQuick 2.3
import "KmConfigure.js" as KC

// Grid button of a parameter-panel strip: back to the presets.
Item {
    id: top

    property var highlight
    property var control: null

    // Only a module base that offers showPresets() reacts.
    function action() {
        if (typeof showPresets === "function")
            showPresets()
    }

    implicitWidth: 25
    implicitHeight: KC.heightParamBtn

    Image {
        source: "resources/grid.png"
        smooth: true
        anchors.centerIn: parent
    }
}
