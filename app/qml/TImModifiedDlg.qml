import QtQuick 2.3
import "KmConfigure.js" as KC

Item {
    id: dlg

    property int kRowHeight: 44

    signal yesClicked()
    signal noClicked()
    signal cancelClicked()

    opacity: 0.8
    implicitWidth: parent ? parent.width : 0
    implicitHeight: col.height
    anchors.centerIn: parent

    // Writes only with options the user confirmed, and never over the file the image came from.
    function _save() {
        var params = kvMainWindow.saveFileParams
        if (!params || !params.FILE_URL)
            return false
        var opened = tAppDelegate.editorMode === 2 ? tAppDelegate.fileName : (tActions._currFile || "")
        if (params.FILE_URL === opened)
            return false
        tTmageSave.save(tImageProc.workingImage.output, params)
        return true
    }

    Column {
        id: col
        spacing: 0
        width: dlg.width
        Rectangle {
            width: dlg.width
            height: dlg.kRowHeight * 2
            Text { anchors.centerIn: parent; text: qsTr("Save Your Edits") }
        }
        Rectangle {
            id: saveBtn
            width: dlg.width
            height: dlg.kRowHeight
            Text { anchors.centerIn: parent; text: qsTr("Save"); color: KC.colorTextAction }
            MouseArea {
                anchors.fill: parent
                onClicked: {
                    dlg.yesClicked()
                    dlg._save()
                    importGUI.visible = true
                }
            }
        }
        Rectangle {
            id: discardBtn
            width: dlg.width
            height: dlg.kRowHeight
            Text { anchors.centerIn: parent; text: qsTr("Don't Save"); color: KC.colorTextAction }
            MouseArea {
                anchors.fill: parent
                onClicked: {
                    dlg.noClicked()
                    importGUI.visible = true
                }
            }
        }
        Rectangle {
            id: cancelSaveBtn
            width: dlg.width
            height: dlg.kRowHeight
            Text { anchors.centerIn: parent; text: qsTr("Cancel"); color: KC.colorTextAction }
            MouseArea {
                anchors.fill: parent
                onClicked: dlg.cancelClicked()
            }
        }
    }
}
