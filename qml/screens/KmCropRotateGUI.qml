import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Controls.Styles 1.2
import QtQuick.Layouts 1.1
import CropRotateResize 1.0
import ZelImage 1.0
import TImageView 1.0
import "KmConfigure.js" as KC
import KvLog 1.0

// Crop and straighten: quarter turns, a straighten angle, an aspect ratio and the frame over a
// picture of the image; nothing is computed until apply, which crops the full working image.
TModuleBase {
    id: moduleBase
    anchors.fill: parent

    procModule: CropRotateResize {
        id: m
    }

    // The working image decimated to fit: the preview region's result, drawn in the crop view.
    property var moduleInput: null
    property var moduleFullInput: null
    property alias moduleOutput: m.output
    property bool controlVisible: true
    property string panelColor: "black"
    property string aspectRatio: "Unconstrained"
    property int rotateAngle: 0
    property bool _started: false
    // The apply turns or cuts the image (set as it starts).
    property bool _turnsOrCuts: false
    // Size and decimation of moduleInput (an engine image, read through tUtils).
    readonly property size moduleInputSize: moduleInput ? tUtils.size(moduleInput) : Qt.size(0, 0)
    readonly property int moduleInputDec: moduleInput ? tUtils.dec(moduleInput) : 1

    function fitScale() {
        if (moduleInputSize.width <= 0 || moduleInputSize.height <= 0)
            return 1
        // The crop area, not the whole screen: the bars take part of it.
        return Math.min(cropImViewRect.width * KC.scaleCropImageView / moduleInputSize.width,
                        cropImViewRect.height * KC.scaleCropImageView / moduleInputSize.height)
    }

    // "rotate" in half turns: straighten (±45°) on top of the quarter turns. Written exactly,
    // without the effect's tolerance.
    function writeRotate() {
        var p = m.params
        p.rotate = sldr_straighten.value * 0.25 + rotateAngle / 180
        m.params = p
    }

    function init() {
        cropImageView.scale = fitScale()
        cropOverlay.start()
        _started = true
    }

    function tryInit() {
        if (_started || state === "" || moduleInputSize.width <= 0)
            return
        if (!m.fullInput || tUtils.size(m.fullInput).width <= 0)
            return
        init()
    }

    // The frame's centre in full-image pixels of the unturned picture, as the crop view shows it.
    function frameCentre() {
        var c = cropOverlay.frameArea
        var p = c.mapToItem(cropImageView, c.width / 2, c.height / 2)
        var fs = tUtils.size(m.fullInput)
        return Qt.point(p.x * fs.width / moduleInputSize.width, p.y * fs.height / moduleInputSize.height)
    }

    function apply() {
        var fs = tUtils.size(m.fullInput)
        console.log(KvLog.qml, "apply() start, fullImage size", fs)
        // The effect cuts around the image centre minus "cropOffset", in the unturned image's
        // axes, for every quarter turn and angle.
        var c = frameCentre()
        var p = m.params
        p.cropSize = Qt.size(Math.round(Math.abs(cropOverlay.cropSize.width)),
                             Math.round(Math.abs(cropOverlay.cropSize.height)))
        p.cropOffset = Qt.point(fs.width / 2 - c.x, fs.height / 2 - c.y)
        m.params = p
        _turnsOrCuts = p.rotate !== 0 || p.cropSize.width !== fs.width || p.cropSize.height !== fs.height
                       || p.cropOffset.x !== 0 || p.cropOffset.y !== 0
        console.log(KvLog.qml, "cropGUI.proc(), cropSize, shift, angle:", cropOverlay.cropSize, cropOverlay.cropShift,
                    cropOverlay.cropAngle)
        showOriginal(false)
        isBusy = true
        tImageMainView.setProcViewOverlayModel(null)
        _startFullApply()
    }

    function clean() {
        console.log(KvLog.qml, "cropGUI.clean()")
        m.clean()
    }

    // Before/after: the crop view shows the picture unturned and unframed while checked.
    function showOriginal(on) {
        beforeAfterBtn.checked = on
    }

    onStateChanged: tryInit()

    // The photo's stored alpha plane no longer lines up with a turned or cut image.
    onCommitted: {
        if (_turnsOrCuts && typeof tImageReader !== "undefined")
            tImageReader.forgetStoredAlpha()
    }

    Connections {
        target: procPreviewRoi
        function onProced(tag, esIm) {
            // Only a picture of the current working image (a result requested before an undo
            // can still arrive).
            var fs = tUtils.size(m.fullInput), ps = tUtils.size(esIm), d = tUtils.dec(esIm)
            if (Math.abs(ps.width * d - fs.width) > 2 * d || Math.abs(ps.height * d - fs.height) > 2 * d)
                return
            if (tag === KC.tagProcPreview || tag === KC.tagOrigPreview) {
                moduleInput = esIm
                cropImageView.draw(esIm)
                moduleBase.tryInit()
            }
        }
    }
    Connections {
        target: m
        // The crop starts as the whole image (the effect's default size is "none").
        function onFullInputChanged() {
            var fs = tUtils.size(m.fullInput)
            if (fs.width > 0 && !moduleBase._started) {
                var p = m.params
                p.cropSize = fs
                m.params = p
            }
            moduleBase.tryInit()
        }
    }

    Rectangle {
        id: tbPort
        color: panelColor
        width: parent.width
        height: KC.heightTopBar
        anchors.top: parent.top
        // Over the base's view tool bar and preset panel, which this screen does not use.
        z: cropImViewRect.z + 1

        // Takes the clicks meant for the covered tool bar (its buttons would act unseen).
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onWheel: wheel.accepted = true
        }

        RowLayout {
            anchors.fill: parent
            spacing: 2
            ToolButton {
                id: applyBtn
                objectName: "cropApply"
                property bool icon: true
                Layout.alignment: Qt.AlignCenter
                iconSource: "resources/check-light-s.png"
                style: TButtonStyleStd {}
                onClicked: moduleBase.apply()
            }
            ToolButton {
                id: discardBtn
                objectName: "cropDiscard"
                property bool icon: true
                Layout.alignment: Qt.AlignCenter
                iconSource: "resources/close-light-s.png"
                style: TButtonStyleStd {}
                onClicked: moduleBase.cancel()
            }
            ToolButton {
                id: resetBtn
                objectName: "cropReset"
                property bool icon: true
                Layout.alignment: Qt.AlignCenter
                iconSource: "resources/reset-light-s.png"
                style: TButtonStyleStd {}
                onClicked: {
                    sldr_straighten.value = 0
                    rotateAngle = 0
                    cropImageView.scale = fitScale()
                    cropOverlay.reset()
                    writeRotate()
                }
            }
            Item {
                Layout.fillWidth: true
            }
            ToolButton {
                id: beforeAfterBtn
                objectName: "cropBeforeAfter"
                checkable: true
                Layout.preferredWidth: tbPort.width / 6
                Layout.alignment: Qt.AlignCenter
                iconSource: "resources/beforeAfter-light-s.png"
                style: ButtonStyle {
                    background: Rectangle {
                        opacity: 0
                    }
                }
            }
        }
    }

    Rectangle {
        id: cropImViewRect
        objectName: "cropArea"
        color: KC.colorImagePanel
        width: parent.width
        z: 4
        anchors.top: tbPort.bottom
        anchors.bottom: controlVisible ? cropGuiRect.top : parent.bottom
        anchors.bottomMargin: controlVisible ? 0 : tModuleBottomBar.height
        clip: true

        // Presses and wheel steps beside the frame stay here: the view beneath keeps its zoom and
        // place for when the screen closes.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onWheel: wheel.accepted = true
        }

        TImageView {
            id: cropImageView
            objectName: "cropImageView"
            anchors.centerIn: parent
            width: moduleInputSize.width
            height: moduleInputSize.height
            // Driven by the overlay; before/after shows the picture unturned.
            property real transX: 0
            property real transY: 0
            property real rot: 0
            property alias xScale: viewScale.xScale
            property alias yScale: viewScale.yScale
            transform: [
                Translate {
                    id: viewTranslate
                    x: beforeAfterBtn.checked ? 0 : cropImageView.transX
                    y: beforeAfterBtn.checked ? 0 : cropImageView.transY
                },
                Rotation {
                    id: viewRotation
                    origin.x: cropImageView.width / 2
                    origin.y: cropImageView.height / 2
                    angle: beforeAfterBtn.checked ? 0 : cropImageView.rot
                },
                Scale {
                    id: viewScale
                    origin.x: cropImageView.width / 2
                    origin.y: cropImageView.height / 2
                }
            ]
            onVisibleChanged: update()
        }

        KmCropRotateOverlay {
            id: cropOverlay
            objectName: "cropOverlay"
            anchors.centerIn: parent
            visible: !beforeAfterBtn.checked
            procModule: m
            imageView: cropImageView
            isRotating: sldr_straighten.pressed
        }
    }

    Rectangle {
        id: cropGuiRect
        color: panelColor
        width: parent.width
        height: KC.heightBottomBar
        // Above the window's module bottom bar.
        anchors.bottom: parent.bottom
        anchors.bottomMargin: tModuleBottomBar.height
        z: 5
        visible: controlVisible

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onWheel: wheel.accepted = true
        }

        Column {
            spacing: 0
            Rectangle {
                color: panelColor
                width: cropGuiRect.width
                height: KC.heightCropPresetBar

                Row {
                    id: straighten_gui
                    anchors.centerIn: parent
                    spacing: 10
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Straighten")
                        color: "#ababab"
                        font.bold: false
                        font.pointSize: fontSizeStd
                    }
                    Slider {
                        id: sldr_straighten
                        objectName: "cropStraighten"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(400, cropGuiRect.width * 0.5)
                        minimumValue: -1
                        maximumValue: 1
                        value: 0
                        stepSize: 0
                        tickmarksEnabled: true
                        onValueChanged: moduleBase.writeRotate()
                        style: SliderStyle {
                            groove: Image {
                                source: "resources/slider-background-s.png"
                                width: control.width
                                fillMode: Image.Stretch
                            }
                            handle: Image {
                                source: "resources/slider-handle-s.png"
                            }
                        }
                    }
                }

                ListView {
                    id: aspectRatioListView
                    objectName: "cropAspectList"
                    anchors.fill: parent
                    visible: false
                    orientation: ListView.Horizontal
                    spacing: 2
                    model: [["Unconstrained", "resources/aspect_unconstrained.png"],
                        ["Original", "resources/aspect_original.png"], ["Square", "resources/aspect_square.png"],
                        ["4:3", "resources/aspect_4x3.png"], ["3:4", "resources/aspect_3x4.png"],
                        ["6:4", "resources/aspect_6x4.png"], ["4:6", "resources/aspect_4x6.png"],
                        ["7:5", "resources/aspect_7x5.png"], ["5:7", "resources/aspect_5x7.png"],
                        ["10:8", "resources/aspect_10x8.png"], ["8:10", "resources/aspect_8x10.png"]]
                    highlight: Rectangle {
                        color: "transparent"
                        border.color: "gray"
                        border.width: 1
                    }
                    delegate: Item {
                        id: aspectItem
                        // Wider where the name needs it ("Unconstrained").
                        width: Math.max(KC.widthCropPresetItem, Math.ceil(aspectName.implicitWidth) + 4)
                        height: KC.heightCropPresetItem
                        Column {
                            anchors.horizontalCenter: parent.horizontalCenter
                            Item {
                                width: 1
                                height: 2
                            }
                            Image {
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: KC.widthCropPresetIcon
                                height: KC.heightCropPresetIcon
                                source: modelData[1]
                            }
                            Text {
                                id: aspectName
                                width: aspectItem.width
                                horizontalAlignment: Text.AlignHCenter
                                text: modelData[0]
                                color: "white"
                                font.pointSize: 0.8 * fontSizeStd
                            }
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: {
                                aspectRatioListView.currentIndex = index
                                aspectRatioListView.visible = false
                                straighten_gui.visible = true
                                moduleBase.aspectRatio = modelData[0]
                            }
                        }
                    }
                }
            }
            Rectangle {
                color: "#1a1a1a"
                width: cropGuiRect.width
                height: 1
            }
            RowLayout {
                width: cropGuiRect.width
                height: KC.heightBottomBar - KC.heightCropPresetBar - 1
                spacing: 2
                Item {
                    Layout.preferredWidth: 10
                }
                Text {
                    text: qsTr("Rotate:")
                    color: "#ababab"
                    font.bold: false
                    font.pointSize: fontSizeStd
                }
                Item {
                    Layout.preferredWidth: 2
                }
                ToolButton {
                    id: btn_rotate_cw
                    objectName: "cropRotateCW"
                    property bool icon: true
                    iconSource: "resources/rotate_cw.png"
                    style: TButtonStyleStd {}
                    onClicked: {
                        rotateAngle = (rotateAngle + 90) % 360
                        cropOverlay.doRotateCW90d()
                        moduleBase.writeRotate()
                    }
                }
                Item {
                    Layout.fillWidth: true
                }
                Button {
                    id: btn_aspect
                    objectName: "cropAspect"
                    text: "Aspect Ratio: " + aspectRatio
                    onClicked: {
                        straighten_gui.visible = false
                        aspectRatioListView.visible = true
                    }
                    style: ButtonStyle {
                        background: Rectangle {
                            implicitWidth: KC.widthAspectButton
                            implicitHeight: KC.heightAspectButton
                            radius: 6
                            border.width: control.activeFocus ? 2 : 1
                            border.color: KC.colorButtonBorder
                            gradient: Gradient {
                                GradientStop {
                                    position: 0
                                    color: control.pressed ? "#ccc" : "#eee"
                                }
                                GradientStop {
                                    position: 1
                                    color: control.pressed ? "#aaa" : "#ccc"
                                }
                            }
                        }
                    }
                }
                Item {
                    Layout.preferredWidth: 10
                }
            }
        }
    }
}
