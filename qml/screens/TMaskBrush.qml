import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Controls.Styles 1.2
import QtQuick.Layouts 1.1
import "KmConfigure.js" as KC
import KvLog 1.0

// Tools of the painted mask: brush, colour range and stroke panels, undo, redo, invert, reset.
// Every control writes into the base's mask blend, reached as maskblend.
Rectangle {
    id: maskGUI
    color: "transparent"
    anchors.fill: parent

    signal maskPanelClosed()

    Component {
        id: maskSliderStyle
        SliderStyle {
            groove: Image { source: "resources/slider-background-s.png" }
            handle: Image { source: "resources/slider-handle-s.png" }
        }
    }

    function _tool(mode, btn) {
        var btns = [btn_brush, btn_colorRange, btn_stroke]
        var pans = [brushTools, colorRangeTools, strokeTools]
        for (var i = 0; i < 3; ++i) {
            if (btns[i] === btn) {
                pans[i].visible = btn.checked
            } else {
                pans[i].visible = false
                btns[i].checked = false
            }
        }
        maskblend.maskMode = mode
    }

    RowLayout {
        id: row
        objectName: "maskRow"
        x: (maskGUI.width - KC.widthRightPan) * 0.5 + 20
        width: (maskGUI.width - KC.widthRightPan) / 3
        anchors.top: maskGUI.top
        spacing: 2

        ToolButton {
            id: btn_brush
            objectName: "btn_brush"
            iconSource: "resources/med-tone-s.png"
            checkable: true
            Layout.preferredWidth: row.width / 12
            Layout.alignment: Qt.AlignCenter
            onClicked: {
                console.log(KvLog.qml, "btn_brush is clicked, checked is", checked)
                maskGUI._tool(0, btn_brush)
            }
        }
        ToolButton {
            id: btn_colorRange
            objectName: "btn_colorRange"
            iconSource: "resources/med-tone-s.png"
            checkable: true
            Layout.preferredWidth: row.width / 12
            Layout.alignment: Qt.AlignCenter
            onClicked: maskGUI._tool(1, btn_colorRange)
        }
        ToolButton {
            id: btn_stroke
            objectName: "btn_stroke"
            iconSource: "resources/med-tone-s.png"
            checkable: true
            Layout.preferredWidth: row.width / 12
            Layout.alignment: Qt.AlignCenter
            onClicked: maskGUI._tool(2, btn_stroke)
        }
        ToolButton {
            objectName: "btn_undo"
            iconSource: "resources/undo-light-s.png"
            Layout.preferredWidth: row.width / 12
            Layout.alignment: Qt.AlignCenter
            onClicked: { maskblend.undo(); maskblend.proc() }
        }
        ToolButton {
            objectName: "btn_redo"
            iconSource: "resources/redo-light-s.png"
            Layout.preferredWidth: row.width / 12
            Layout.alignment: Qt.AlignCenter
            onClicked: { maskblend.redo(); maskblend.proc() }
        }
        ToolButton {
            objectName: "btn_invert"
            iconSource: "resources/invert.png"
            Layout.preferredWidth: row.width / 12
            Layout.alignment: Qt.AlignCenter
            onClicked: { maskblend.invertMask(); maskblend.proc() }
        }
        ToolButton {
            objectName: "btn_reset"
            iconSource: "resources/reset.png"
            Layout.preferredWidth: row.width / 12
            Layout.alignment: Qt.AlignCenter
            onClicked: { maskblend.resetMask(); maskblend.proc() }
        }
    }

    Rectangle {
        id: brushTools
        objectName: "brushTools"
        width: KC.widthRightPan - 22
        height: 150
        color: "lightgray"
        opacity: 0.9
        anchors.top: row.bottom
        anchors.left: row.left
        visible: false

        ColumnLayout {
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 1
            Slider {
                minimumValue: 0
                maximumValue: 1
                stepSize: 0
                tickmarksEnabled: true
                Layout.alignment: Qt.AlignHCenter
                style: maskSliderStyle
                objectName: "sldr_brushSize"
                value: 0.2
                onValueChanged: maskblend.setBrushSize(value)
            }
            Slider {
                minimumValue: 0
                maximumValue: 1
                stepSize: 0
                tickmarksEnabled: true
                Layout.alignment: Qt.AlignHCenter
                style: maskSliderStyle
                objectName: "sldr_hardness"
                value: 0.8
                onValueChanged: maskblend.setBrushInSize(value)
            }
            Slider {
                minimumValue: 0
                maximumValue: 1
                stepSize: 0
                tickmarksEnabled: true
                Layout.alignment: Qt.AlignHCenter
                style: maskSliderStyle
                objectName: "sldr_strength"
                value: 1.0
                onValueChanged: maskblend.setBrushStrength(value)
            }
        }
        ToolButton {
            objectName: "brushClose"
            iconSource: "resources/arrow-up-l.png"
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            onClicked: { brushTools.visible = false; btn_brush.checked = false }
        }
    }

    Rectangle {
        id: colorRangeTools
        objectName: "colorRangeTools"
        width: KC.widthRightPan - 22
        height: 150
        color: "lightgray"
        opacity: 0.9
        anchors.top: row.bottom
        anchors.left: brushTools.left
        visible: false

        ColumnLayout {
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 1
            Slider {
                minimumValue: 0
                maximumValue: 1
                stepSize: 0
                tickmarksEnabled: true
                Layout.alignment: Qt.AlignHCenter
                style: maskSliderStyle
                objectName: "sldr_colorRangeSize"
                value: 0.8
                onValueChanged: {
                    maskblend.crSize = value
                    if (maskblend.bActiveCRDot)
                        maskblend.proc()
                }
                onPressedChanged: { maskblend.bShowStroke = pressed; maskblend.proc() }
            }
            Slider {
                minimumValue: 0
                maximumValue: 1
                stepSize: 0
                tickmarksEnabled: true
                Layout.alignment: Qt.AlignHCenter
                style: maskSliderStyle
                objectName: "sldr_colorRangeAwareness"
                value: 0.1
                onValueChanged: {
                    maskblend.crAwareness = value
                    if (maskblend.bActiveCRDot)
                        maskblend.proc()
                }
                onPressedChanged: { maskblend.bShowStroke = pressed; maskblend.proc() }
            }
        }
        ToolButton {
            objectName: "colorRangeClose"
            iconSource: "resources/arrow-up-l.png"
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            onClicked: { colorRangeTools.visible = false; btn_colorRange.checked = false }
        }
    }

    Rectangle {
        id: strokeTools
        objectName: "strokeTools"
        width: KC.widthRightPan - 22
        height: 150
        color: "lightgray"
        opacity: 0.9
        anchors.top: row.bottom
        anchors.left: row.left
        visible: false

        RowLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 1
            ToolButton { objectName: "btn_keep"; iconSource: "resources/med-tone-s.png"; onClicked: console.log(KvLog.qml, "Keep button is pressed") }
            ToolButton { objectName: "btn_cut"; iconSource: "resources/med-tone-s.png"; onClicked: console.log(KvLog.qml, "Cut button is pressed") }
            ToolButton { objectName: "btn_compute"; iconSource: "resources/med-tone-s.png"; onClicked: console.log(KvLog.qml, "Compute button is pressed") }
        }
        ToolButton {
            objectName: "strokeClose"
            iconSource: "resources/arrow-up-l.png"
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            onClicked: { strokeTools.visible = false; btn_stroke.checked = false }
        }
    }
}
