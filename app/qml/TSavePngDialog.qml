import QtQuick 2.1
import QtQuick.Window 2.0
import QtQuick.Controls 1.2
import QtQuick.Layouts 1.0
import QtQuick.Controls.Styles 1.2
import QtQuick.Dialogs 1.2

// PNG save options.
Dialog {
    id: rootWin
    title: qsTr("PNG Options")
    width: 420
    height: 420
    standardButtons: StandardButton.Save | StandardButton.Cancel

    property string pngCompression: "DEFAULT"
    property string pngBitDepth: "16 bits"
    property string pngInterlace: "NONE"
    property string pngColorSpace: "Default"

    signal okClicked()
    signal cancelClicked()

    Action {
        id: acceptAct
        text: "OK"
        onTriggered: {
            pngCompression = compCombo.currentText
            pngBitDepth = bitDepthCombo.currentText
            pngColorSpace = colorSpaceCombo.currentText
            pngInterlace = interlacedChkBox.checked ? "INTERLACED" : "NONE"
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
        ListElement { text: "DEFAULT" }
        ListElement { text: "Best Speed" }
        ListElement { text: "Default Compression" }
        ListElement { text: "Best Compression" }
        ListElement { text: "No Compression" }
    }
    ListModel {
        id: bitDepthChoices
        ListElement { text: "8 bits" }
        ListElement { text: "16 bits" }
    }
    ListModel {
        id: colorSpaceChoices
        ListElement { text: "sRGB IEC61966-2.1" }
        ListElement { text: "ProPhoto RGB" }
        ListElement { text: "Adobe RGB(1998)" }
        ListElement { text: "Apple RGB" }
        ListElement { text: "Wide Gamut RGB" }
    }
    ExclusiveGroup { id: interlaceGroup }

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
                Layout.fillWidth: true
                ColumnLayout {
                    anchors.fill: parent
                    spacing: 4
                    RowLayout {
                        spacing: 4
                        Layout.margins: 10
                        Layout.preferredWidth: (rootWin.width - 16) * 0.8
                        Layout.alignment: Qt.AlignRight
                        Label { text: qsTr("Image Compression:") }
                        ComboBox {
                            id: compCombo
                            objectName: "compCombo"
                            model: compressionChoices
                            currentIndex: 0
                            Layout.preferredWidth: rootWin.width * 0.7 * 0.5
                        }
                    }
                    RowLayout {
                        spacing: 4
                        Layout.margins: 10
                        Layout.preferredWidth: (rootWin.width - 16) * 0.8
                        Layout.alignment: Qt.AlignRight
                        Label { text: qsTr("Bit Depth:") }
                        ComboBox {
                            id: bitDepthCombo
                            objectName: "bitDepthCombo"
                            model: bitDepthChoices
                            currentIndex: 1
                            Layout.preferredWidth: rootWin.width * 0.7 * 0.5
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
                        Layout.preferredWidth: rootWin.width * 0.6 * 0.5
                    }
                }
            }
            GroupBox {
                title: qsTr("Interlace")
                Layout.fillWidth: true
                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 10
                    spacing: 4
                    CheckBox {
                        id: noneChkBox
                        objectName: "noneChkBox"
                        text: qsTr("None")
                        checked: true
                        exclusiveGroup: interlaceGroup
                        style: chkStyle
                    }
                    CheckBox {
                        id: interlacedChkBox
                        objectName: "interlacedChkBox"
                        text: qsTr("Interlaced")
                        exclusiveGroup: interlaceGroup
                        style: chkStyle
                    }
                }
            }
        }
    }
}
