import QtQuick 2.1
import QtQuick.Window 2.0
import QtQuick.Controls 1.2
import QtQuick.Layouts 1.0
import QtQuick.Controls.Styles 1.2
import QtQuick.Dialogs 1.2

// TIFF save options.
Dialog {
    id: rootWin
    title: qsTr("TIFF Options")
    width: 420
    height: 420
    standardButtons: StandardButton.Save | StandardButton.Cancel

    property string tiffCompression: "DEFAULT"
    property string tiffBitDepth: "16 bits"
    property string tiffSaveAlpha: "YES"
    property string tiffColorSpace: "Default"

    signal okClicked()
    signal cancelClicked()

    Action {
        id: acceptAct
        text: "OK"
        onTriggered: {
            tiffCompression = compCombo.currentText
            tiffBitDepth = bitDepthCombo.currentText
            tiffSaveAlpha = saveAlphaChkBox.checked ? "true" : "false"
            tiffColorSpace = colorSpaceCombo.currentText
            rootWin.visible = false
            rootWin.okClicked()
        }
    }
    Action {
        id: cancelAct
        text: "Cancel"
        onTriggered: {
            rootWin.visible = false
            rootWin.cancelClicked()
        }
    }
    onAccepted: acceptAct.trigger()
    onRejected: cancelAct.trigger()

    ListModel {
        id: compressionChoices
        ListElement { text: "ADOBE_DEFLATE" }
        ListElement { text: "NONE" }
        ListElement { text: "LZW" }
    }
    ListModel {
        id: bitDepthChoices
        ListElement { text: "8 bits" }
        ListElement { text: "16 bits" }
    }
    ListModel {
        id: colorSpaceChoices
        ListElement { text: "DEFAULT" }
        ListElement { text: "sRGB IEC61966-2.1" }
        ListElement { text: "ProPhoto RGB" }
        ListElement { text: "Adobe RGB(1998)" }
        ListElement { text: "Apple RGB" }
        ListElement { text: "Wide Gamut RGB" }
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
                Layout.fillWidth: true
                ColumnLayout {
                    anchors.fill: parent
                    spacing: 4
                    RowLayout {
                        spacing: 4
                        Layout.margins: 10
                        Layout.alignment: Qt.AlignRight
                        Label { text: qsTr("Image Compression:") }
                        ComboBox {
                            id: compCombo
                            objectName: "compCombo"
                            model: compressionChoices
                            currentIndex: 0
                            Layout.preferredWidth: rootWin.width / 1.6 * 0.6
                        }
                    }
                    RowLayout {
                        spacing: 4
                        Layout.margins: 10
                        Layout.alignment: Qt.AlignRight
                        Label { text: qsTr("Bit Depth:") }
                        ComboBox {
                            id: bitDepthCombo
                            objectName: "bitDepthCombo"
                            model: bitDepthChoices
                            currentIndex: 1
                            Layout.preferredWidth: rootWin.width / 1.6 * 0.6
                        }
                    }
                    CheckBox {
                        id: saveAlphaChkBox
                        objectName: "saveAlphaChkBox"
                        text: qsTr("Save Alpha Channel")
                        checked: true
                        Layout.margins: 10
                        style: CheckBoxStyle {
                            label: Text { text: control.text; font.pointSize: fontSizeStd }
                        }
                    }
                }
            }
            GroupBox {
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
                        Layout.preferredWidth: rootWin.width / 1.6 * 0.6
                    }
                }
            }
        }
    }
}
