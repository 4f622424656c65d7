import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Controls.Styles 1.2
import QtQuick.Layouts 1.1
import QtQuick.Dialogs 1.2

// Preferences: four persistent switches.
Dialog {
    id: prefDlg
    title: qsTr("Preferences")
    width: 420
    height: 280
    standardButtons: StandardButton.Ok | StandardButton.Cancel

    signal okClicked()
    signal cancelClicked()

    Action {
        id: acceptAct
        text: qsTr("OK")
        onTriggered: {
            tSettings.useExampleImage = useExampleBox.checked
            tSettings.startWithPresetPanel = startPresetBox.checked
            tSettings.sliderTracking = sliderBox.checked
            tSettings.highResolution = highResBox.checked
            prefDlg.visible = false
            prefDlg.okClicked()
        }
    }
    Action {
        id: cancelAct
        text: qsTr("Cancel")
        onTriggered: {
            useExampleBox.checked = Qt.binding(function() { return tSettings.useExampleImage })
            startPresetBox.checked = Qt.binding(function() { return tSettings.startWithPresetPanel })
            sliderBox.checked = Qt.binding(function() { return tSettings.sliderTracking })
            highResBox.checked = Qt.binding(function() { return tSettings.highResolution })
            prefDlg.visible = false
            prefDlg.cancelClicked()
        }
    }
    onAccepted: acceptAct.trigger()
    onRejected: cancelAct.trigger()

    Component {
        id: chkStyle
        CheckBoxStyle {
            label: Text { text: control.text; font.pointSize: fontSizeStd }
        }
    }

    Item {
        anchors.fill: parent
        anchors.margins: 8
        implicitWidth: 404
        implicitHeight: 220
        ColumnLayout {
            anchors.fill: parent
            spacing: 4
            GroupBox {
                title: qsTr("Start-up Options")
                Layout.fillWidth: true
                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 10
                    spacing: 4
                    CheckBox {
                        id: useExampleBox
                        objectName: "useExampleBox"
                        text: qsTr("Start with Example Image")
                        checked: tSettings.useExampleImage
                        style: chkStyle
                    }
                    CheckBox {
                        id: startPresetBox
                        objectName: "startPresetBox"
                        text: qsTr("Start With Preset Panel")
                        checked: tSettings.startWithPresetPanel
                        style: chkStyle
                    }
                }
            }
            GroupBox {
                title: qsTr("Processing Options")
                Layout.fillWidth: true
                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 10
                    spacing: 4
                    CheckBox {
                        id: sliderBox
                        objectName: "sliderBox"
                        text: qsTr("Update Slider Value While Dragging")
                        checked: tSettings.sliderTracking
                        style: chkStyle
                    }
                    CheckBox {
                        id: highResBox
                        objectName: "highResBox"
                        text: qsTr("Enable High-Resolution Processing")
                        checked: tSettings.highResolution
                        style: chkStyle
                    }
                }
            }
        }
    }
}
