import QtQuick 2.4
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

    // Every combo box as wide as the longest entry of the three lists beside the arrow, so the
    // boxes line up at the right and show their texts whole.
    FontMetrics { id: entryFont }
    function _widest(model) {
        var w = 0
        for (var i = 0; i < model.count; ++i)
            w = Math.max(w, entryFont.advanceWidth(model.get(i).text))
        return w
    }
    readonly property int comboWidth: Math.ceil(Math.max(_widest(compressionChoices), _widest(bitDepthChoices),
                                                         _widest(colorSpaceChoices))) + 40

    Item {
        anchors.fill: parent
        anchors.margins: 8
        implicitWidth: 404
        implicitHeight: 360
        ColumnLayout {
            anchors.fill: parent
            spacing: 4
            GroupBox {
                // A blank title: the frame leaves room for one, so the content starts below it.
                title: " "
                Layout.fillWidth: true
                ColumnLayout {
                    anchors.fill: parent
                    spacing: 4
                    RowLayout {
                        spacing: 4
                        Layout.margins: 10
                        Layout.fillWidth: true
                        Label { text: qsTr("Image Compression:"); Layout.fillWidth: true; horizontalAlignment: Text.AlignRight }
                        ComboBox {
                            id: compCombo
                            objectName: "compCombo"
                            model: compressionChoices
                            currentIndex: 0
                            Layout.preferredWidth: rootWin.comboWidth
                        }
                    }
                    RowLayout {
                        spacing: 4
                        Layout.margins: 10
                        Layout.fillWidth: true
                        Label { text: qsTr("Bit Depth:"); Layout.fillWidth: true; horizontalAlignment: Text.AlignRight }
                        ComboBox {
                            id: bitDepthCombo
                            objectName: "bitDepthCombo"
                            model: bitDepthChoices
                            currentIndex: 1
                            Layout.preferredWidth: rootWin.comboWidth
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
                // A blank title: the frame leaves room for one, so the content starts below it.
                title: " "
                Layout.fillWidth: true
                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 10
                    spacing: 4
                    Label { text: qsTr("Color Space:"); Layout.fillWidth: true; horizontalAlignment: Text.AlignRight }
                    ComboBox {
                        id: colorSpaceCombo
                        objectName: "colorSpaceCombo"
                        model: colorSpaceChoices
                        currentIndex: 0
                        Layout.preferredWidth: rootWin.comboWidth
                    }
                }
            }
        }
    }
}
