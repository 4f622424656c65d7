import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Layouts 1.1
import "KmConfigure.js" as KC

// Tool bar with Open/Save (or the module's Cancel/Done in multi-module mode), a centre slot, and
// blend mode, strength and view buttons on the right.
TToolBar {
    id: tbPort

    default property alias centerBtns: _customBtns.data

    Item {
        anchors.fill: parent

        RowLayout {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            spacing: KC.toolBtnSpacing
            TToolButton { action: tActions.open ? tActions.open : null; visible: !bMeldraApp; enabled: !bMeldraApp }
            TToolButton { action: tActions.save ? tActions.save : null; visible: !bMeldraApp; enabled: !bMeldraApp }
            TToolButton { id: discardBtn; action: acts.cancel; visible: bMeldraApp; enabled: bMeldraApp }
            TToolButton { id: applyBtn; action: acts.apply; visible: bMeldraApp; enabled: bMeldraApp }
        }

        RowLayout {
            id: _customBtns
            anchors.centerIn: parent
            spacing: KC.toolBtnSpacing
        }

        RowLayout {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: KC.toolBtnSpacing

            PmComboBox1 {
                objectName: "blendModeCombo"
                text: qsTr("Blend Mode")
                name: "blendMode"
                model: ListModel {
                    id: cbitems
                    ListElement { text: "Normal"; color: "green" }
                    ListElement { text: "Multiply"; color: "green" }
                    ListElement { text: "Screen"; color: "green" }
                    ListElement { text: "Soft Light"; color: "green" }
                    ListElement { text: "Hard Light"; color: "green" }
                    ListElement { text: "Overlay"; color: "green" }
                }
            }
            PmSliderStd1 {
                objectName: "opacitySlider"
                text: qsTr("opacity")
                minimumValue: 0
                maximumValue: 1
                defaultValue: 1
                value: 1
                onValueChanged: moduleBase.setOpacityValue(value)
            }
            // tActions has no view toggle: this one switches the module's panels.
            TToolButton {
                objectName: "togglePanelsBtn"
                action: Action {
                    text: qsTr("Panels")
                    tooltip: qsTr("(P) Presets or parameters")
                    onTriggered: tImageProc.toggleModuleView()
                }
            }
            TToolButton { action: tActions.viewOrig ? tActions.viewOrig : null }
        }
    }
}
