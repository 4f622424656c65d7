import QtQuick 2.1
import QtQuick.Window 2.0
import QtQuick.Controls 1.2
import QtQuick.Layouts 1.0
import QtQuick.Controls.Styles 1.2
import QtQuick.Dialogs 1.2
import KvLog 1.0

// JPEG save options.
Dialog {
    id: jpegDlg
    title: qsTr("JPEG Options")
    width: 420
    height: 420
    standardButtons: StandardButton.Save | StandardButton.Cancel

    property string jpegQuality: "Maximum"
    property string jpegFormatOption: "Optimized"
    property string jpegColorSpace: "Default"

    signal okClicked()
    signal cancelClicked()

    Action {
        id: acceptAct
        text: "OK"
        onTriggered: {
            jpegQuality = qualityCombo.currentText
            if (optimizedChkBox.checked)
                jpegFormatOption = "Optimized"
            if (progChkBox.checked)
                jpegFormatOption = "Progressive"
            console.log(KvLog.qml, "jpegQuality=", jpegQuality, "jpegFormatOption=", jpegFormatOption)
            jpegColorSpace = colorSpaceCombo.currentText
            jpegDlg.visible = false
            jpegDlg.okClicked()
            console.log(KvLog.qml, "4")
        }
    }
    Action {
        id: cancelAct
        text: "Cancel"
        onTriggered: {
            jpegDlg.visible = false
            jpegDlg.cancelClicked()
        }
    }
    onAccepted: acceptAct.trigger()
    onRejected: cancelAct.trigger()

    ListModel {
        id: qualityChoices
        ListElement { text: "Low" }
        ListElement { text: "Medium" }
        ListElement { text: "Normal" }
        ListElement { text: "High" }
        ListElement { text: "Maximum" }
    }
    ListModel {
        id: colorSpaceChoices
        ListElement { text: "Default" }
        ListElement { text: "sRGB IEC61966-2.1" }
        ListElement { text: "ProPhoto RGB" }
        ListElement { text: "Adobe RGB(1998)" }
        ListElement { text: "Apple RGB" }
        ListElement { text: "Wide Gamut RGB" }
    }
    ExclusiveGroup { id: formatGroup }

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
        implicitHeight: 360
        ColumnLayout {
            anchors.fill: parent
            spacing: 4
            GroupBox {
                title: qsTr("Image Options")
                Layout.fillWidth: true
                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 10
                    spacing: 4
                    Label { text: qsTr("Quality:") }
                    ComboBox {
                        id: qualityCombo
                        objectName: "qualityCombo"
                        model: qualityChoices
                        currentIndex: 4
                        Layout.fillWidth: true
                    }
                }
            }
            GroupBox {
                title: qsTr("Format Option")
                Layout.fillWidth: true
                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 10
                    spacing: 4
                    CheckBox {
                        id: optimizedChkBox
                        objectName: "optimizedChkBox"
                        text: qsTr("Optimized")
                        checked: true
                        exclusiveGroup: formatGroup
                        style: chkStyle
                    }
                    CheckBox {
                        id: progChkBox
                        objectName: "progChkBox"
                        text: qsTr("Progressive")
                        exclusiveGroup: formatGroup
                        style: chkStyle
                    }
                }
            }
            GroupBox {
                // A blank title: the frame leaves room for one, so the content starts below it.
                title: " "
                Layout.fillWidth: true
                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 10
                    spacing: 4
                    Layout.alignment: Qt.AlignRight
                    Label { text: qsTr("Color Space:") }
                    ComboBox {
                        id: colorSpaceCombo
                        objectName: "colorSpaceCombo"
                        model: colorSpaceChoices
                        currentIndex: 0
                        Layout.fillWidth: true
                    }
                }
            }
        }
    }
}
