import QtQuick 2.3
import "KmConfigure.js" as KC

// One tile of the module list; every click toggles `selected`.
Rectangle {
    id: _top
    color: "transparent"
    implicitWidth: KC.widthRightPan
    implicitHeight: KC.heightModuleItem

    property string name: ""
    property string name2: ""
    property string iconPath: ""
    property bool selected: false

    Image {
        anchors.fill: parent
        source: _top.iconPath
        fillMode: Image.Stretch
    }

    Column {
        anchors.fill: parent
        Rectangle { color: "transparent"; width: parent.width; height: 20 }
        Repeater {
            model: [_top.name, _top.name2]
            Text {
                width: _top.width
                text: modelData
                textFormat: Text.PlainText
                font.bold: true
                font.capitalization: Font.Capitalize
                font.letterSpacing: 0
                font.pointSize: fontSizeStd * 1.2
                color: KC.colorText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignTop
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: _top.selected = !_top.selected
    }
}
