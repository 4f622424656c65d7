import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Controls.Styles 1.2
import QtQuick.Layouts 1.1
import "KmConfigure.js" as KC
import TImageView 1.0
import SpotHeal 1.0
import QImageViewer 1.0
import KvLog 1.0

// Spot healing and cloning. The overlay over the processed view turns strokes into the effect's
// calls; the screen holds the modes, the brush size, the loupe and the history buttons.
TModuleBase {
    id: _top
    objectName: "spotHealScreen"

    procModule: SpotHeal {
        id: m
        objectName: "spotHeal"
    }
    hasMask: false
    overlayQmlUrl: "KmSpotHealOverlay.qml"
    anchors.fill: parent

    property alias sploupe: spotloupe
    property alias lpImage: loupeim
    property alias vertLine: verticalLine
    property alias spOverlayQImage: spOverlayLoupeim

    readonly property real _loupeSide: Math.min(width * 0.4, height * 0.4)
    // The image area: left of the right-hand column, above the window's bottom bar.
    readonly property real _areaWidth: width - KC.widthRightPan
    readonly property real _bottomBarHeight: typeof tModuleBottomBar !== "undefined" && tModuleBottomBar
                                             && tModuleBottomBar.visible ? tModuleBottomBar.height : 0
    readonly property bool _cloneMode: state === "CLONESTART" || state === "CLONEEDIT"

    states: [
        State {
            name: "CLONESTART"
            PropertyChanges { target: thealing; font.pointSize: 8; color: KC.colorText }
            PropertyChanges { target: tclone; font.pointSize: 14; color: KC.colorTextHighlight }
            PropertyChanges { target: btn; source: "resources/plus-light-s.png" }
        },
        State {
            name: "CLONEEDIT"
            PropertyChanges { target: thealing; font.pointSize: 8; color: KC.colorText }
            PropertyChanges { target: tclone; font.pointSize: 14; color: KC.colorTextHighlight }
            PropertyChanges { target: btn; source: "resources/plus-light-s.png" }
        }
    ]

    function apply() {
        console.log(KvLog.qml, "KmSpotHeal.apply()")
        tImageMainView.setProcViewOverlaySource("")
        _top.state = ""
        m.bShowContour = false
        m.proc()
        _applyUid = m.proc()
    }

    function _sendBrushSize() {
        m.setPaintedBrushSize(sldr.value / procView.scale)
    }

    // Leaves clone editing for "CLONESTART" with the clone committed.
    function _commitCloneEdit() {
        if (_top.state !== "CLONEEDIT")
            return
        m.bShowContour = false
        _top.state = "CLONESTART"
        m.saveCloneResult()
    }

    function modeClicked() {
        if (m.bComputing())
            return
        if (_top.state === "") {
            _top.state = "CLONESTART"
        } else if (_top.state === "CLONEEDIT") {
            _top.state = ""
            m.bShowContour = false
            m.saveCloneResult()
            m.proc()
        } else {
            _top.state = ""
        }
    }

    function newCloneClicked() {
        if (m.bComputing() || _top.state !== "CLONEEDIT")
            return
        _top.state = "CLONESTART"
        m.bShowContour = false
        m.saveCloneResult()
        m.proc()
    }

    function resetClicked() {
        if (!m.bCanReset())
            return
        console.log(KvLog.qml, "Button reset is clicked")
        _commitCloneEdit()
        m.reset()
        m.proc()
    }

    function undoClicked() {
        if (!m.bCanUndo())
            return
        console.log(KvLog.qml, "Button undo is clicked")
        _commitCloneEdit()
        m.undo()
        m.proc()
    }

    function redoClicked() {
        if (!m.bCanRedo())
            return
        console.log(KvLog.qml, "Button redo is clicked")
        m.redo()
        if (_top.state === "CLONEEDIT") {
            console.log(KvLog.qml, "Some error happened. This message should not show up.")
            _top.state = "CLONESTART"
            m.bShowContour = false
        }
        m.proc()
    }

    Component.onCompleted: {
        tImageMainView.singleFlick = false
        _sendBrushSize()
    }
    Component.onDestruction: tImageMainView.singleFlick = true

    Connections {
        target: m
        function onBReadyToSwitchToCloneEdit() {
            console.log(KvLog.qml, "KmSpotHeal - signal bReadyToSwitchToCloneEdit is received.")
            if (_top.state !== "CLONESTART")
                return
            _top.state = "CLONEEDIT"
            m.bShowContour = true
            m.proc()
        }
        function onBSpotHealComputeStart() {
            kvMainWindow.isBusy = true
        }
        function onBSpotHealComputeFinished() {
            console.log(KvLog.qml, "KmSpotHeal - signal bSpotHealComputeFinished is received.")
            kvMainWindow.isBusy = false
        }
    }

    Connections {
        target: procView
        function onScaleChanged() {
            console.log(KvLog.qml, "KmSpotHeal - procView onScaleChanged")
            _top._sendBrushSize()
        }
    }

    Rectangle {
        id: spotloupe
        objectName: "spotloupe"
        visible: false
        width: _top._loupeSide
        height: width
        y: KC.heightTopBar
        x: 0
        radius: 2
        border.width: 3
        border.color: KC.colorEdge

        property real centerX: width * 0.5
        property real halfVertH: verticalLine.height * 0.5

        function moveToRight() {
            spotloupe.x = _top._areaWidth - spotloupe.width
            spOverlayLoupe.x = spotloupe.x
        }
        function moveToLeft() {
            spotloupe.x = 0
            spOverlayLoupe.x = 0
        }

        Item {
            width: parent.width - 2 * parent.border.width
            height: width
            anchors.centerIn: parent
            clip: true

            TImageView {
                id: loupeim
                objectName: "loupeim"
                input: m.output
                property real wx0: parent.width * 0.5
                property real wy0: parent.height * 0.5
                property alias shown: spotloupe.visible
            }
        }

        Rectangle {
            id: verticalLine
            width: 2
            height: spotloupe.height / 3
            x: spotloupe.centerX
            y: spotloupe.centerX - height * 0.5
            color: "white"
            opacity: 0.5
        }
        Rectangle {
            id: horizontalLine
            height: 2
            width: spotloupe.width / 3
            x: verticalLine.x - width * 0.5
            y: verticalLine.y + verticalLine.height * 0.5
            color: "white"
            opacity: 0.5
        }
    }

    Rectangle {
        id: spOverlayLoupe
        objectName: "spOverlayLoupe"
        visible: false
        width: _top._loupeSide
        height: width
        y: KC.heightTopBar
        x: 0
        color: "transparent"
        radius: 2
        border.width: 3
        border.color: KC.colorEdge
        opacity: 1

        Item {
            width: parent.width - 2 * parent.border.width
            height: width
            anchors.centerIn: parent
            clip: true

            QImageViewer {
                id: spOverlayLoupeim
                objectName: "spOverlayLoupeim"
                visible: true
                opacity: 0.5
                property alias shown: spOverlayLoupe.visible
            }
        }
    }

    // The history buttons, centred in the base's view tool bar (whose centre slot is empty) where
    // they fit between its own buttons and Cancel and Done; on a narrower window they stand in the
    // control strip.
    readonly property bool _historyInToolBar: viewToolBarCentreMaxX - viewToolBarCentreMinX >= historyRow.implicitWidth
    Item {
        id: moduleToolBar
        width: _top._areaWidth
        height: KC.heightTopBar
        z: 3

        RowLayout {
            id: historyRow
            objectName: "spotHistoryRow"
            parent: _top._historyInToolBar ? moduleToolBar : historySlot
            x: _top._historyInToolBar
               ? Math.min(Math.max((moduleToolBar.width - width) / 2, _top.viewToolBarCentreMinX),
                          _top.viewToolBarCentreMaxX - width)
               : 0
            anchors.verticalCenter: parent.verticalCenter
            spacing: KC.toolBtnSpacing

            ToolButton {
                id: resetBtn
                objectName: "resetBtn"
                property bool icon: true
                iconSource: "resources/reset-light-s.png"
                style: TButtonStyleStd {}
                Layout.alignment: Qt.AlignCenter
                onClicked: _top.resetClicked()
            }
            ToolButton {
                id: undoBtn
                objectName: "undoBtn"
                property bool icon: true
                iconSource: "resources/undoPort.png"
                style: TButtonStyleStd {}
                Layout.alignment: Qt.AlignCenter
                onClicked: _top.undoClicked()
            }
            ToolButton {
                id: redoBtn
                objectName: "redoBtn"
                property bool icon: true
                iconSource: "resources/redoPort.png"
                style: TButtonStyleStd {}
                Layout.alignment: Qt.AlignCenter
                onClicked: _top.redoClicked()
            }
        }
    }

    Rectangle {
        id: maskSize
        objectName: "maskSize"
        property int brushSz: sldr.value
        width: brushSz
        height: brushSz
        radius: brushSz
        color: "#80000000"
        border.width: 1
        border.color: "white"
        anchors.centerIn: parent
        visible: sldr.pressed
    }

    Rectangle {
        id: shcontrol
        objectName: "shcontrol"
        width: _top._areaWidth
        height: 50
        color: KC.colorToolbarPanel
        anchors.bottom: parent.bottom
        anchors.bottomMargin: _top._bottomBarHeight
        visible: _top.controlVisible

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 4
            anchors.rightMargin: 4
            spacing: 6

            Rectangle {
                id: btnmode
                objectName: "btnmode"
                color: "transparent"
                // Square, or as wide as the larger label.
                width: Math.max(shcontrol.height, thealing.implicitWidth + 8, tclone.implicitWidth + 8)
                height: shcontrol.height
                Layout.preferredWidth: width
                Layout.alignment: Qt.AlignVCenter

                // The two labels one above the other, never overlapping.
                Column {
                    anchors.centerIn: parent
                    spacing: 0
                    Text {
                        id: thealing
                        objectName: "thealing"
                        text: qsTr("Healing")
                        font.pointSize: 14
                        color: KC.colorTextHighlight
                        anchors.horizontalCenter: parent.horizontalCenter
                    }
                    Text {
                        id: tclone
                        objectName: "tclone"
                        text: qsTr("Clone")
                        font.pointSize: 10
                        color: KC.colorText
                        anchors.horizontalCenter: parent.horizontalCenter
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: _top.modeClicked()
                }
            }

            Slider {
                id: sldr
                objectName: "sldr"
                minimumValue: 10
                maximumValue: Math.min(kvMainWindow.width, kvMainWindow.height) / 6
                stepSize: 1
                value: 20
                Layout.minimumWidth: 100
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                style: SliderStyle {
                    groove: Rectangle {
                        implicitHeight: 2
                        radius: 1
                        color: KC.colorSlider
                    }
                    handle: TCSliderHandle { valueText: "" }
                }
                onValueChanged: _top._sendBrushSize()
            }

            // The history buttons' place on a narrow window.
            Item {
                id: historySlot
                objectName: "spotHistorySlot"
                visible: !_top._historyInToolBar
                Layout.preferredWidth: historyRow.implicitWidth
                Layout.preferredHeight: historyRow.implicitHeight
                Layout.alignment: Qt.AlignVCenter
            }

            // A failed render, shown until the next one succeeds.
            Text {
                objectName: "renderStatus"
                text: m.renderError
                visible: text !== ""
                color: KC.colorText
                font.pointSize: 10
                Layout.alignment: Qt.AlignVCenter
            }

            Rectangle {
                id: btnoutline
                objectName: "btnoutline"
                color: "transparent"
                width: 50
                height: 50
                border.width: 0
                border.color: KC.colorEdgeHightlight
                Layout.preferredWidth: 50
                Layout.alignment: Qt.AlignVCenter

                Image {
                    id: btn
                    objectName: "btn"
                    width: 22
                    height: 22
                    smooth: true
                    anchors.centerIn: parent
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: _top.newCloneClicked()
                }
            }
        }
    }
}
