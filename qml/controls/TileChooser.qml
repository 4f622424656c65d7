import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Controls.Styles 1.2
import QtQuick.Layouts 1.1
import FolderFileList 1.0
import "KmConfigure.js" as KC

// One file of a folder as a parameter: a preview of the chosen file beside a grid of thumbnails.
Rectangle {
    id: top

    property string name: ""
    property alias model: cb.model
    property alias dir: chooserFolderList.dir
    property alias nameFilters: chooserFolderList.nameFilters
    property string appendFilename: ""
    property string selectedPreviewFilename: ""
    property string text: "legacy"

    // Set while the user picks a tile (click or arrow key); only then is the choice written.
    property bool _userChoice: false

    PmBinding {
        id: binding
        name: top.name
        ready: true
    }

    // Text before the first ".".
    function _caption(entry) {
        return entry === undefined ? "" : String(entry).split(".")[0]
    }

    // Base name + appendFilename + "." + second part, a "json" second part read as "png".
    function _pictureName(entry) {
        var parts = String(entry).split(".")
        if (parts.length < 2)
            return parts[0] + appendFilename
        if (parts[1] === "json")
            parts[1] = "png"
        return parts[0] + appendFilename + "." + parts[1]
    }

    // File URL of a name in the listed folder, each path segment percent-encoded.
    function _fileUrl(fileName) {
        var folder = String(chooserFolderList.dir).replace(/\/+$/, "")
        var path = folder + "/" + fileName
        return "file://" + (path.charAt(0) === "/" ? "" : "/") + path.split("/").map(encodeURIComponent).join("/")
    }

    // Selects the entry of a stored value (its folder part dropped) without writing it.
    function _selectStored(v) {
        if (typeof v !== "string")
            return
        v = v.substring(v.lastIndexOf("/") + 1)
        var idx = cb.model ? cb.model.indexOf(v) : -1
        if (idx > -1)
            cb.currentIndex = idx
    }

    function _choose(idx) {
        _userChoice = true
        cb.currentIndex = idx
        _userChoice = false
    }

    width: KC.widthRightPan - 44
    height: 75
    color: "#494b4b"
    radius: 3
    clip: false
    Layout.alignment: Qt.AlignHCenter

    RowLayout {
        anchors.fill: parent
        spacing: 0
        clip: true

        Rectangle {
            id: previewPanel
            Layout.preferredWidth: 75
            Layout.preferredHeight: parent.height
            color: "#525454"
            radius: 3
            z: 2

            Image {
                id: previewImage
                objectName: "previewImage"
                width: 50
                height: 50
                fillMode: Image.PreserveAspectFit
                anchors.centerIn: parent
                anchors.verticalCenterOffset: -8
                source: top.selectedPreviewFilename === "" ? "" : top._fileUrl(top.selectedPreviewFilename)
            }
            Rectangle {
                color: "#88000000"
                width: parent.width
                height: previewText.implicitHeight + 4
                anchors.bottom: parent.bottom
                anchors.left: parent.left
                Text {
                    id: previewText
                    objectName: "previewText"
                    anchors.centerIn: parent
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    color: KC.colorText
                    font.pointSize: fontSizeStd * 0.8
                    font.weight: Font.Bold
                    font.capitalization: Font.AllUppercase
                    text: cb.model && cb.currentIndex > -1 ? top._caption(cb.model[cb.currentIndex]) : ""
                }
            }
            Item {
                width: 5
                height: parent.height
                anchors.left: parent.right
                Rectangle {
                    width: 1
                    height: parent.height
                    anchors.left: parent.left
                    color: "#343636"
                }
                Rectangle {
                    width: 4
                    height: parent.height
                    anchors.right: parent.right
                    color: "transparent"
                    clip: true
                    Rectangle {
                        width: parent.height + 5
                        height: parent.width
                        anchors.centerIn: parent
                        rotation: 270
                        gradient: Gradient {
                            GradientStop { position: 0.0; color: "#40000000" }
                            GradientStop { position: 0.25; color: "#20000000" }
                            GradientStop { position: 1.0; color: "#00000000" }
                        }
                    }
                }
            }
        }

        Rectangle {
            id: selectorContainer
            color: "transparent"
            Layout.fillWidth: true
            Layout.preferredHeight: parent.height

            ScrollView {
                anchors.fill: parent
                anchors.leftMargin: 1
                style: TScrollViewStyle {}

                GridView {
                    id: cb
                    objectName: "tileGrid"
                    // The chooser, for the delegate (whose own "top" is its anchor line).
                    property Item chooser: top
                    cellWidth: 40
                    cellHeight: 40
                    focus: true
                    z: 1

                    FolderFileList {
                        id: chooserFolderList
                        dir: userDataPath
                        nameFilters: ["*.*"]
                        Component.onCompleted: {
                            var list = fileList.filter(function (n) { return n !== "." && n !== ".." })
                            cb.model = list
                            if (list.length > 0 && top.name !== "")
                                procModule.setDefaultValue(top.name, list[0])
                            if (top.name !== "")
                                top._selectStored(procModule.params[top.name])
                        }
                    }

                    Connections {
                        target: procModule
                        function onParamsChanged(arg) {
                            if (top.name !== "")
                                top._selectStored(arg[top.name])
                        }
                    }

                    onCurrentIndexChanged: {
                        if (!model || currentIndex < 0)
                            return
                        var entry = model[currentIndex]
                        if (top._userChoice)
                            binding.commit(entry)
                        top.selectedPreviewFilename = top._pictureName(entry)
                    }

                    // The arrow keys move the current tile, a choice of the user.
                    Keys.onPressed: {
                        var moves = {}
                        moves[Qt.Key_Left] = moveCurrentIndexLeft
                        moves[Qt.Key_Right] = moveCurrentIndexRight
                        moves[Qt.Key_Up] = moveCurrentIndexUp
                        moves[Qt.Key_Down] = moveCurrentIndexDown
                        var move = moves[event.key]
                        if (!move)
                            return
                        top._userChoice = true
                        move()
                        top._userChoice = false
                        event.accepted = true
                    }

                    delegate: Item {
                        width: cb.cellWidth
                        height: cb.cellHeight

                        Image {
                            id: previewImageThumb
                            width: 24
                            height: 24
                            fillMode: Image.PreserveAspectFit
                            anchors.centerIn: parent
                            opacity: 0.8
                            source: cb.chooser._fileUrl(cb.chooser._pictureName(modelData))
                        }
                        Rectangle {
                            id: previewHover
                            color: "#99000000"
                            z: 3
                            visible: false
                            width: previewHoverText.implicitWidth + 4
                            height: previewHoverText.implicitHeight + 4
                            anchors.bottom: previewImageThumb.bottom
                            anchors.bottomMargin: -8
                            anchors.horizontalCenter: previewImageThumb.horizontalCenter
                            Text {
                                id: previewHoverText
                                anchors.centerIn: parent
                                color: "#ffffff"
                                horizontalAlignment: Text.AlignHCenter
                                font.pointSize: fontSizeStd * 0.8
                                font.capitalization: Font.Capitalize
                                text: cb.chooser._caption(cb.model[index])
                            }
                        }
                        MouseArea {
                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: cb.chooser._choose(index)
                            onEntered: previewHover.visible = true
                            onExited: previewHover.visible = false
                        }
                    }

                    highlight: Rectangle {
                        color: KC.colorSliderAccent
                    }
                }
            }
        }
    }
}
