import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Controls.Styles 1.2
import QtQuick.Dialogs 1.2
import QtQuick.Layouts 1.1
import "KmConfigure.js" as KC

// "Save New Effect": a name and tags for the module's current parameters.
Dialog {
    id: dlg
    title: "Save New Effect"
    width: 500
    height: 350
    standardButtons: StandardButton.Save | StandardButton.Cancel

    property alias presetName: iname.text
    property string presetDesc: ""
    property string tags: " "
    property int canShare: 1
    property int rW: width - 60
    property int labelWidth: 70

    signal okClicked()

    onAccepted: okClicked()
    onRejected: presetName = ""
    onVisibleChanged: {
        if (visible)
            iname.forceActiveFocus()
    }

    ColumnLayout {
        id: baseColumn
        width: dlg.rW
        anchors.top: parent.top

        RowLayout {
            Layout.preferredWidth: dlg.rW
            Layout.alignment: Qt.AlignHCenter
            Text {
                text: "Name: "
                horizontalAlignment: Text.AlignRight
                Layout.preferredWidth: dlg.labelWidth
            }
            TextField {
                id: iname
                objectName: "presetNameField"
                Layout.fillWidth: true
                placeholderText: "Enter effect name"
                focus: true
                onActiveFocusChanged: {
                    if (!activeFocus && dlg.visible)
                        forceActiveFocus()
                }
            }
        }

        Item { Layout.preferredHeight: 8; width: 1 }

        RowLayout {
            Layout.preferredWidth: dlg.rW
            Layout.alignment: Qt.AlignHCenter
            Text {
                text: "Tags: "
                horizontalAlignment: Text.AlignRight
                Layout.preferredWidth: dlg.labelWidth
                Layout.alignment: Qt.AlignTop
            }
            GridView {
                id: itags
                objectName: "presetTags"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                model: KC.presetTags
                flow: GridView.FlowLeftToRight
                // Two tags a row, each in its own half: the longest tags stand apart whole.
                cellWidth: Math.floor(width / 2)
                cellHeight: 36
                contentHeight: cellHeight * Math.ceil(KC.presetTags.length / 2)
                Layout.preferredHeight: cellHeight * Math.ceil(KC.presetTags.length / 2)
                interactive: false
                delegate: CheckBox {
                    objectName: "tag_" + modelData
                    text: modelData
                    style: CheckBoxStyle {
                        label: Text {
                            text: control.text
                            color: "black"
                            font.pointSize: fontSizeStd
                        }
                    }
                    onCheckedChanged: {
                        var quoted = "'" + modelData + "'"
                        if (checked) {
                            dlg.tags = dlg.tags + quoted
                        } else {
                            var at = dlg.tags.indexOf(quoted)
                            if (at >= 0)
                                dlg.tags = dlg.tags.substr(0, at) + dlg.tags.substr(at + quoted.length)
                        }
                    }
                }
            }
        }
    }
}
