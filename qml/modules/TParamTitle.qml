import QtQuick 2.3
import "KmConfigure.js" as KC

// Title row of a parameter group: a click collapses or expands it, a double-click on the text
// resets the group's parameters.
Item {
    id: titleRoot
    width: KC.widthRightPan - 44
    height: 38
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined

    property alias text: txt.text
    property string direction: "up"

    signal toggleCollapse()
    signal toggleHover()

    function changeTextColor(strColor) {
        txt.color = strColor
    }

    function resetChildren(control) {
        if (control.data !== undefined && control.data !== null) {
            for (var i = 0; i < control.data.length; ++i)
                resetChildren(control.data[i])
        }
        if (typeof control.name === "string" && control.name !== "") {
            var key = control.name
            if (procModule.setValue(key, procModule.defaultParams()[key])) {
                if (bNeedSetPreviewRoi)
                    proc(KC.tagProcPreview)
                else
                    procModule.proc(KC.tagProcPreview)
            }
        }
        presetParamsModified = true
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onClicked: titleRoot.toggleCollapse()
        onEntered: titleRoot.toggleHover()
        onExited: titleRoot.toggleHover()
    }

    Image {
        id: arrowToggle
        source: titleRoot.direction === "up" ? "resources/arrow-down-l.png" : "resources/arrow-up-l.png"
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
    }

    Text {
        id: txt
        objectName: "titleText"
        color: "#ffffff"
        font.bold: true
        font.pointSize: fontSizeStd * 1.2
        textFormat: Text.PlainText
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.leftMargin: 20
        MouseArea {
            anchors.fill: parent
            onDoubleClicked: {
                titleRoot.resetChildren(rl)
                mouse.accepted = true
            }
        }
    }
}
