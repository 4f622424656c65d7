import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Controls.Styles 1.2
import QtQuick.Layouts 1.1
import QtSensors 5.1
import Quickadjust 1.0

// Tool bar for the top edge of a module's view: apply, discard, presets, save, help, and a
// before/after switch of the processed view. currentModule and procView come from the scope of
// the document that holds it.
Rectangle {
    id: tbPort
    objectName: "tbPort"
    color: "transparent"
    width: parent ? parent.width : 0
    height: 40
    z: parent ? parent.z + 1 : 1
    visible: true
    anchors.top: parent ? parent.top : undefined

    RowLayout {
        id: row
        anchors.fill: parent
        spacing: 2

        ToolButton {
            id: applyBtn
            objectName: "applyBtn"
            iconSource: "resources/check-light-s.png"
            visible: kvMainWindow.isEffectView
            Layout.alignment: Qt.AlignCenter
            style: TButtonStyleStd {}
            onClicked: currentModule.apply()
        }
        ToolButton {
            id: discardBtn
            objectName: "discardBtn"
            iconSource: "resources/close-light-s.png"
            visible: kvMainWindow.isEffectView
            Layout.alignment: Qt.AlignCenter
            style: TButtonStyleStd {}
            onClicked: currentModule.cancel()
        }
        ToolButton {
            id: presetsBtn
            objectName: "presetsBtn"
            iconSource: "resources/presets-light-s.png"
            visible: kvMainWindow.isEffectView
            Layout.alignment: Qt.AlignCenter
            style: TButtonStyleStd {}
            onClicked: currentModule.showPresets()
        }
        ToolButton {
            id: savePresetBtn
            objectName: "savePresetBtn"
            iconSource: "resources/disk.png"
            visible: kvMainWindow.isEffectView
            Layout.alignment: Qt.AlignCenter
            style: TButtonStyleStd {}
            onClicked: {}
        }
        ToolButton {
            id: helpBtn
            objectName: "helpBtn"
            iconSource: "resources/questionMark-light-s.png"
            visible: kvMainWindow.isEffectView
            Layout.alignment: Qt.AlignCenter
            style: TButtonStyleStd {}
            // No module base has a mask brush action yet.
            onClicked: {
                if (currentModule && typeof currentModule.doMaskBrush === "function")
                    currentModule.doMaskBrush()
            }
        }
        ToolButton {
            objectName: "beforeAfterBtn"
            iconSource: "resources/beforeAfter-light-s.png"
            width: row.width / 6
            Layout.alignment: Qt.AlignCenter
            onClicked: procView.visible = !procView.visible
            style: ButtonStyle {
                background: Rectangle {
                    opacity: 0
                    border.color: procView.visible ? "black" : "gray"
                    radius: procView.visible ? 0 : 13
                }
            }
        }
    }
}
