import QtQuick 2.3

// Captioned slider with a one-decimal read-out, a track drawn by its user and a picture handle.
Item {
    id: colorSlider

    property real value: 1.0
    property real maximum: 1.0
    property real minimum: 0.0
    property string caption: ""
    property bool pressed: mouseArea.pressed
    property bool integer: false
    property string handleSource: "resources/slider-handle-s2.png"
    property real handleOpacity: 1.0
    property alias trackItem: track.children

    width: parent ? parent.width : 0
    height: 20

    function updatePos() {
        if (maximum > minimum) {
            var pos = (track.width - 10) * (value - minimum) / (maximum - minimum) + 5
            return Math.min(Math.max(pos, 5), track.width - 5) - 10
        }
        return 5
    }

    Text {
        id: captionText
        objectName: "captionText"
        width: 110
        horizontalAlignment: Text.AlignRight
        anchors.verticalCenter: parent.verticalCenter
        text: colorSlider.caption + ":"
        color: "#B3B3B3"
        font.family: "Arial"
        font.pointSize: fontSizeStd
    }
    Text {
        id: valueCaption
        objectName: "valueCaption"
        width: 35
        horizontalAlignment: Text.AlignLeft
        anchors.left: captionText.right
        anchors.leftMargin: 11
        anchors.verticalCenter: parent.verticalCenter
        text: colorSlider.value.toFixed(1)
        color: "#999999"
        font.family: "Arial"
        font.pointSize: fontSizeStd
    }
    Item {
        id: track
        objectName: "track"
        height: 4
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.leftMargin: colorSlider.width / 2
        anchors.right: parent.right
        anchors.rightMargin: 10

        Image {
            id: handle
            objectName: "handle"
            source: colorSlider.pressed ? "resources/slider-handle-s2.png" : colorSlider.handleSource
            smooth: true
            opacity: colorSlider.handleOpacity
            x: colorSlider.updatePos()
            z: 1
            anchors.verticalCenter: parent.verticalCenter
        }
        MouseArea {
            id: mouseArea
            objectName: "mouseArea"
            anchors.left: parent.left
            anchors.leftMargin: 5
            anchors.right: parent.right
            anchors.rightMargin: 5
            height: 8
            anchors.verticalCenter: parent.verticalCenter
            preventStealing: true

            function _take(mx) {
                var x = Math.max(0, Math.min(mx, width))
                var v = x * (colorSlider.maximum - colorSlider.minimum) / width + colorSlider.minimum
                colorSlider.value = colorSlider.integer ? Math.floor(v + 0.5) : v
            }
            onPressed: _take(mouse.x)
            onPositionChanged: if (pressed) _take(mouse.x)
        }
    }
}
