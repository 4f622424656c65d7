import QtQuick 2.5
import QtQuick.Controls 1.2
import QtQuick.Controls.Styles 1.2
import QtQuick.Layouts 1.1
import QtQuick.Window 2.2
import "KmConfigure.js" as KC
import KvLog 1.0

// View tool bar above the image: zoom mode, zoom in percent with a pop-up slider, the layout
// buttons and "Original"; buttons declared inside it go to the centre.
TToolBar {
    id: viewToolBar
    z: 3

    default property alias centerBtns: _customBtns.data
    // Buttons of the centre are centred, but never left of this (clear of "Original").
    readonly property real centreMinX: leftGroup.x + leftGroup.width + 12

    function _dec() {
        var d = tImageProc.origPreviewRoi.dec
        return d > 0 ? d : 1
    }

    // The zoom in percent of the full image, shown in the box (set, not bound: the box's own
    // steps zoom the view).
    readonly property real _shownZoom: tImageMainView.zoom * 100 / _dec()
    property bool _showingZoom: false
    on_ShownZoomChanged: _showZoom()
    Component.onCompleted: _showZoom()

    function _showZoom() {
        _showingZoom = true
        zoomSpinBox.value = _shownZoom
        _showingZoom = false
    }

    Item {
        anchors.fill: parent
        anchors.topMargin: 1

        RowLayout {
            id: leftGroup
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            // In a narrow bar the gaps and "Original" shrink, clear of the divider at the right.
            width: Math.min(implicitWidth, parent.width - anchors.leftMargin - 1)
            spacing: KC.toolBtnSpacing

            Keys.onPressed: {
                if (event.key === Qt.Key_Space) {
                    tActions.viewOrig.trigger()
                    event.accepted = true
                }
            }

            TToolButtonZoom {
                id: zoomBtn
                objectName: "zoomBtn"
                action: tActions.toggleViewZoom ? tActions.toggleViewZoom : null
            }

            SpinBox {
                id: zoomSpinBox
                objectName: "zoomSpinBox"
                minimumValue: tImageMainView.minScale * 100 / viewToolBar._dec()
                maximumValue: tImageMainView.maxScale * 100 / viewToolBar._dec()
                decimals: 0
                stepSize: 5
                suffix: "%"
                horizontalAlignment: Qt.AlignLeft
                font.pointSize: fontSizeStd
                style: SpinBoxStyle {
                    textColor: KC.colorText
                    // Room for four digits and the sign in the 65 pixels.
                    padding { top: 1; left: 4; right: 16; bottom: 0 }
                    background: Rectangle {
                        implicitWidth: 65
                        implicitHeight: 25
                        radius: 2
                        color: control.pressed ? "#1C1D1D" : "#5a5e5f"
                    }
                }
                onHoveredChanged: {
                    if (hovered)
                        zoomSliderContainer.state = "zoomVisible"
                }
                onValueChanged: {
                    console.log(KvLog.qml, "value changed", value)
                    // Only the user's steps zoom; the shown zoom and its range follow the view.
                    if (viewToolBar._showingZoom || !(activeFocus || hovered))
                        return
                    var scale = value / 100 * viewToolBar._dec()
                    if (Math.abs(tImageMainView.zoom - scale) > 0.05)
                        tImageMainView.setZoom(scale)
                }
                onMinimumValueChanged: viewToolBar._showZoom()
                onMaximumValueChanged: viewToolBar._showZoom()
                onEditingFinished: {
                    var scale = value / 100 * viewToolBar._dec()
                    if (scale < tImageMainView.minScale)
                        scale = tImageMainView.minScale
                    if (scale > tImageMainView.maxScale)
                        scale = tImageMainView.maxScale
                    tImageMainView.setZoom(scale)
                }
            }

            // With the box's own gap of 26 pixels.
            Item { Layout.fillWidth: true; Layout.minimumWidth: 2; Layout.preferredWidth: 30; Layout.maximumWidth: 30 }

            Rectangle {
                id: splitViewContainer
                objectName: "splitViewContainer"
                width: 151
                height: 27
                radius: 0
                color: "#22000000"
                border.width: 1
                border.color: "#313333"
                Layout.preferredWidth: 151
                Layout.alignment: Qt.AlignVCenter

                ExclusiveGroup { id: splitViewBtnGrp }

                RowLayout {
                    anchors.fill: parent
                    spacing: 0
                    Rectangle { width: 1; height: 27; color: "#313333" }
                    SplitViewButton { objectName: "singleViewBtn"; action: tActions.singleView ? tActions.singleView : null; exclusiveGroup: splitViewBtnGrp }
                    Rectangle { width: 1; height: 27; color: "#313333" }
                    SplitViewButton { objectName: "singleHSplitViewBtn"; action: tActions.singleHSplitView ? tActions.singleHSplitView : null; exclusiveGroup: splitViewBtnGrp }
                    Rectangle { width: 1; height: 27; color: "#313333" }
                    SplitViewButton { objectName: "singleVSplitViewBtn"; action: tActions.singleVSplitView ? tActions.singleVSplitView : null; exclusiveGroup: splitViewBtnGrp }
                    Rectangle { width: 1; height: 27; color: "#313333" }
                    SplitViewButton { objectName: "horizontalSplitViewBtn"; action: tActions.horizontalSplitView ? tActions.horizontalSplitView : null; exclusiveGroup: splitViewBtnGrp }
                    Rectangle { width: 1; height: 27; color: "#313333" }
                    SplitViewButton { objectName: "verticalSplitViewBtn"; action: tActions.verticalSplitView ? tActions.verticalSplitView : null; exclusiveGroup: splitViewBtnGrp }
                }
            }

            // With the button's own gap of 4 pixels.
            Item { Layout.fillWidth: true; Layout.minimumWidth: 2; Layout.preferredWidth: 12; Layout.maximumWidth: 12 }

            TToolButton {
                id: zoonBtn
                objectName: "zoonBtn"
                action: tActions.viewOrig ? tActions.viewOrig : null
                visible: tActions.splitViewMode === "single.view.overlap"
                Layout.fillWidth: true
                Layout.minimumWidth: Math.ceil(originalText.advanceWidth) + 16
                Layout.maximumWidth: implicitWidth
                TextMetrics { id: originalText; font.pointSize: fontSizeStd; text: zoonBtn.text.replace("&", "") }
            }

            Item { Layout.fillWidth: true; Layout.preferredWidth: 8; Layout.maximumWidth: 8 }
        }

        RowLayout {
            id: _customBtns
            x: Math.max((parent.width - width) / 2, viewToolBar.centreMinX)
            anchors.verticalCenter: parent.verticalCenter
            spacing: KC.toolBtnSpacing
        }

        Rectangle {
            anchors.right: parent.right
            width: 1
            height: viewToolBar.height
            color: "#242525"
        }
    }

        Rectangle {
            id: zoomSliderContainer
            objectName: "zoomSliderContainer"
            width: 120
            height: 24
            radius: 2
            color: "#f55a5e5f"
            z: 20
            visible: false
            opacity: 0
            x: leftGroup.x + zoomSpinBox.x
            y: 1 + leftGroup.y + zoomSpinBox.y + zoomSpinBox.height + 2

            // Inside this area the slider keeps it hovered.
            MouseArea {
                id: zoomSliderContainerMouseArea
                anchors.fill: parent
                hoverEnabled: true
                onExited: {
                    if (!containsMouse)
                        zoomSliderContainer.state = "zoomHidden"
                }
                Slider {
                    id: zoomSlider
                    objectName: "zoomSlider"
                    anchors.centerIn: parent
                    minimumValue: tImageMainView.minScale
                    maximumValue: tImageMainView.maxScale
                    value: tImageMainView.zoom
                    onValueChanged: {
                        if (tImageMainView.zoom !== value)
                            tImageMainView.zoom = value
                    }
                    style: SliderStyle {
                        groove: Rectangle { implicitWidth: 100; implicitHeight: 3; radius: 2; color: "#868989" }
                        handle: Rectangle { width: 12; height: 12; radius: 6; color: "white" }
                    }
                }
            }

            // Closes once the pointer has left both the box and the pop-up (a moment to cross the
            // gap between them), on a press elsewhere in the window and on Esc.
            readonly property bool pointerIn: zoomSpinBox.hovered || zoomSliderContainerMouseArea.containsMouse
                                              || zoomSlider.pressed
            onPointerInChanged: {
                if (pointerIn)
                    leaveTimer.stop()
                else if (visible)
                    leaveTimer.restart()
            }
            Timer {
                id: leaveTimer
                interval: 250
                onTriggered: {
                    if (!zoomSliderContainer.pointerIn)
                        zoomSliderContainer.state = "zoomHidden"
                }
            }
            MouseArea {
                parent: viewToolBar.Window.contentItem
                anchors.fill: parent
                z: 1000
                enabled: zoomSliderContainer.visible
                onPressed: {
                    var inPopup = zoomSliderContainer.contains(mapToItem(zoomSliderContainer, mouse.x, mouse.y))
                    var inBox = zoomSpinBox.contains(mapToItem(zoomSpinBox, mouse.x, mouse.y))
                    if (!inPopup && !inBox)
                        zoomSliderContainer.state = "zoomHidden"
                    mouse.accepted = false
                }
            }
            Shortcut {
                sequence: "Esc"
                enabled: zoomSliderContainer.visible
                onActivated: zoomSliderContainer.state = "zoomHidden"
            }

            states: [
                State { name: "zoomVisible"; PropertyChanges { target: zoomSliderContainer; visible: true; opacity: 1 } },
                State { name: "zoomHidden"; PropertyChanges { target: zoomSliderContainer; visible: false; opacity: 0 } }
            ]
            transitions: [
                Transition {
                    from: "zoomVisible"; to: "zoomHidden"
                    SequentialAnimation {
                        NumberAnimation { property: "opacity"; duration: 200 }
                        PropertyAnimation { property: "visible"; duration: 0 }
                    }
                },
                Transition {
                    from: "zoomHidden"; to: "zoomVisible"
                    SequentialAnimation {
                        PropertyAnimation { property: "visible"; duration: 0 }
                        NumberAnimation { property: "opacity"; duration: 100 }
                    }
                }
            ]
        }
}
