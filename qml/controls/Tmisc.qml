import QtQuick 2.3

// Colour chooser: a saturation/lightness map for the current hue and hue, saturation, lightness and alpha sliders.
Item {
    id: root

    property color color: Qt.hsla(hue, saturation, lightness, alpha)
    property alias hue: hueSlider.value
    property alias saturation: saturationSlider.value
    property alias lightness: lightnessSlider.value
    property alias alpha: alphaSlider.value
    property bool showAlphaSlider: false

    signal colorSelected(bool aOK, string aColor)

    width: parent ? parent.width : 0
    height: 100

    Image {
        source: "resources/background.png"
        fillMode: Image.Tile
        x: map.x
        y: map.y
        width: map.width
        height: map.height
    }
    Rectangle {
        id: colorBox
        objectName: "colorBox"
        color: root.color
        x: map.x
        y: map.y
        width: map.width
        height: map.height
    }
    ShaderEffect {
        id: map
        objectName: "map"
        x: 10
        y: 5
        width: 68
        height: width
        opacity: 0.01
        property real hue: root.hue

        fragmentShader: "
            varying mediump vec2 qt_TexCoord0;
            uniform highp float qt_Opacity;
            uniform highp float hue;

            highp float hueToIntensity(highp float v1, highp float v2, highp float h) {
                h = fract(h);
                if (h < 1.0 / 6.0)
                    return v1 + (v2 - v1) * 6.0 * h;
                else if (h < 1.0 / 2.0)
                    return v2;
                else if (h < 2.0 / 3.0)
                    return v1 + (v2 - v1) * 6.0 * (2.0 / 3.0 - h);

                return v1;
            }

            highp vec3 HSLtoRGB(highp vec3 color) {
                highp float h = color.x;
                highp float l = color.z;
                highp float s = color.y;

                if (s < 1.0 / 256.0)
                    return vec3(l, l, l);

                highp float v1;
                highp float v2;
                if (l < 0.5)
                    v2 = l * (1.0 + s);
                else
                    v2 = (l + s) - (s * l);

                v1 = 2.0 * l - v2;

                highp float d = 1.0 / 3.0;
                highp float r = hueToIntensity(v1, v2, h + d);
                highp float g = hueToIntensity(v1, v2, h);
                highp float b = hueToIntensity(v1, v2, h - d);
                return vec3(r, g, b);
            }

            void main() {
                lowp vec4 c = vec4(1.0);
                c.rgb = HSLtoRGB(vec3(hue, 1.0 - qt_TexCoord0.t, qt_TexCoord0.s));
                gl_FragColor = c * qt_Opacity;
            }"

        MouseArea {
            id: mapMouseArea
            objectName: "mapMouseArea"
            anchors.fill: parent
            hoverEnabled: true
            preventStealing: true

            function _take(x, y) {
                var xx = Math.max(0, Math.min(x, width))
                var yy = Math.max(0, Math.min(y, height))
                root.saturation = 1 - yy / height
                root.lightness = xx / width
            }
            onEntered: map.opacity = 1
            onExited: if (!pressed) map.opacity = 0.01
            onPressed: _take(mouse.x, mouse.y)
            onPositionChanged: if (pressed) _take(mouse.x, mouse.y)
            onReleased: {
                if (mouse.x < 0 || mouse.x > width || mouse.y < 0 || mouse.y > height)
                    map.opacity = 0.01
                root.colorSelected(true, root.color)
            }
        }

        Image {
            id: crosshair
            objectName: "crosshair"
            source: "resources/slider_handle.png"
            x: root.lightness * map.width - width * 0.5
            y: (1 - root.saturation) * map.height - height * 0.5
        }
    }

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top

        TColorSlider {
            id: hueSlider
            objectName: "hueSlider"
            minimum: 0
            maximum: 1
            value: 0.5
            caption: "H"
            trackItem: Rectangle {
                // Vertical gradient turned to run from the left end of the track to its right end.
                width: parent.height
                height: parent.width - 10
                x: 5
                y: width
                rotation: -90
                transformOrigin: Item.TopLeft
                color: "red"
                gradient: Gradient {
                    GradientStop { position: 0.0; color: Qt.rgba(1, 0, 0, 1) }
                    GradientStop { position: 0.167; color: Qt.rgba(1, 1, 0, 1) }
                    GradientStop { position: 0.333; color: Qt.rgba(0, 1, 0, 1) }
                    GradientStop { position: 0.5; color: Qt.rgba(0, 1, 1, 1) }
                    GradientStop { position: 0.667; color: Qt.rgba(0, 0, 1, 1) }
                    GradientStop { position: 0.833; color: Qt.rgba(1, 0, 1, 1) }
                    GradientStop { position: 1.0; color: Qt.rgba(1, 0, 0, 1) }
                }
            }
        }
        Rectangle {
            width: saturationSlider.width
            height: 9
            color: "transparent"
        }
        TColorSlider {
            id: saturationSlider
            objectName: "saturationSlider"
            minimum: 0
            maximum: 1
            value: 1.0
            caption: "S"
            handleOpacity: 1.5 - map.opacity
            trackItem: Rectangle {
                // Vertical gradient turned to run from the left end of the track to its right end.
                width: parent.height
                height: parent.width - 10
                x: 5
                y: width
                rotation: -90
                transformOrigin: Item.TopLeft
                color: "red"
                gradient: Gradient {
                    GradientStop { position: 0.0; color: Qt.hsla(root.hue, 0, root.lightness, 1) }
                    GradientStop { position: 1.0; color: Qt.hsla(root.hue, 1, root.lightness, 1) }
                }
            }
        }
        Rectangle {
            width: saturationSlider.width
            height: 9
            color: "transparent"
        }
        TColorSlider {
            id: lightnessSlider
            objectName: "lightnessSlider"
            minimum: 0
            maximum: 1
            value: 0.5
            caption: "L"
            handleOpacity: 1.5 - map.opacity
            trackItem: Rectangle {
                // Vertical gradient turned to run from the left end of the track to its right end.
                width: parent.height
                height: parent.width - 10
                x: 5
                y: width
                rotation: -90
                transformOrigin: Item.TopLeft
                color: "red"
                gradient: Gradient {
                    GradientStop { position: 0.0; color: "black" }
                    GradientStop { position: 0.5; color: Qt.hsla(root.hue, root.saturation, 0.5, 1) }
                    GradientStop { position: 1.0; color: "white" }
                }
            }
        }
        TColorSlider {
            id: alphaSlider
            objectName: "alphaSlider"
            minimum: 0
            maximum: 1
            value: 1.0
            caption: "A"
            opacity: root.showAlphaSlider ? 1 : 0
            trackItem: Item {
                anchors.fill: parent
                Image {
                    source: "resources/background.png"
                    fillMode: Image.TileHorizontally
                    anchors.fill: parent
                    anchors.leftMargin: 5
                    anchors.rightMargin: 5
                }
                Rectangle {
                    width: parent.height
                    height: parent.width - 10
                    x: 5
                    y: width
                    rotation: -90
                    transformOrigin: Item.TopLeft
                    color: "red"
                    gradient: Gradient {
                        GradientStop { position: 0.0; color: "transparent" }
                        GradientStop { position: 1.0; color: Qt.hsla(root.hue, root.saturation, root.lightness, 1) }
                    }
                }
            }
        }
    }
}
