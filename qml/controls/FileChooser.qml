import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Controls.Styles 1.2
import QtQuick.Layouts 1.1
import FolderFileList 1.0
import "KmConfigure.js" as KC
import KvLog 1.0

// One file of a folder as a parameter, chosen from a drop-down list.
Item {
    id: top

    property string name: ""
    property alias model: cb.model
    property alias text: label.text
    property alias dir: chooserFolderList.dir
    property alias nameFilters: chooserFolderList.nameFilters

    // Writes the entry at idx; only a user's choice gets here.
    function _commit(idx) {
        if (name === "" || !cb.model || idx < 0)
            return
        if (procModule.setValue(name, cb.model[idx]))
            procModule.proc(KC.tagProcPreview)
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

    width: KC.widthRightPan - 22
    height: 40

    RowLayout {
        id: row
        anchors.fill: parent
        spacing: 8

        Rectangle {
            Layout.fillWidth: true
        }
        Text {
            id: label
            objectName: "label"
            visible: text !== ""
            color: KC.colorText
            font.pointSize: fontSizeStd
            Layout.alignment: Qt.AlignRight
            MouseArea {
                anchors.fill: parent
                onClicked: {
                    if (cb.count === 0 || cb.currentIndex === 0)
                        return
                    cb.currentIndex = 0
                    top._commit(0)
                }
            }
        }
        ComboBox {
            id: cb
            objectName: "cb"
            width: row.width - 100
            height: 25
            Layout.preferredWidth: row.width - 100
            Layout.preferredHeight: 25
            Layout.alignment: Qt.AlignCenter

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

            onActivated: top._commit(index)
            onCurrentTextChanged: console.log(KvLog.qml, currentText)

            style: ComboBoxStyle {
                background: Rectangle {
                    color: KC.colorPanel
                    antialiasing: true
                    border.width: 1
                    border.color: !control.enabled ? "#DADAD9" : control.activeFocus ? "#3C3C3B" : "#9D9C9C"

                    Rectangle {
                        id: glyph
                        width: 10
                        height: 10
                        color: "transparent"
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.right: parent.right
                        anchors.rightMargin: 10
                        Image {
                            id: imageItem
                            source: "resources/arrow-down-s.png"
                            anchors.fill: parent
                        }
                        states: State {
                            name: "inverted"
                            when: control.__popup.__popupVisible
                            PropertyChanges { target: glyph; rotation: 180 }
                        }
                        transitions: Transition {
                            RotationAnimation { duration: 50; direction: RotationAnimation.Clockwise }
                        }
                    }
                }
                label: Label {
                    anchors.left: parent.left
                    anchors.leftMargin: 5
                    anchors.fill: parent
                    verticalAlignment: Qt.AlignVCenter
                    text: control.currentText
                    color: control.enabled ? "#DADAD9" : "#6F6E6E"
                    font.pointSize: fontSizeStd
                }
            }
        }
    }
}
