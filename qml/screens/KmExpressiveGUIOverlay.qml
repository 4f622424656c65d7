import QtQuick 2.3
import KvLog 1.0

// Over the processed view of the painterly screen: while a channel of the colour control is
// hovered, a sparse red diagonal hatch marks the unedited image's pixels of that hue band.
Rectangle {
    id: expressiveGUIOverlay
    objectName: "expressiveGUIOverlay"
    color: "transparent"

    property var modelFX: null

    // Hue band of a channel in turns (start, end); a negative start wraps past red.
    function selectHSLColorRange(hslcolor) {
        console.log(KvLog.qml, "selected: ", hslcolor)
        console.log(KvLog.qml, "enabled: ", enabled)
        switch (hslcolor) {
        case "red": return Qt.vector2d(-0.0694444, 0.0833333)
        case "orange": return Qt.vector2d(0.0277778, 0.166667)
        case "yellow": return Qt.vector2d(0.111111, 0.236111)
        case "green": return Qt.vector2d(0.180556, 0.444444)
        case "aqua": return Qt.vector2d(0.388889, 0.583333)
        case "blue": return Qt.vector2d(0.527778, 0.763889)
        case "purple": return Qt.vector2d(0.708333, 0.819444)
        case "magenta": return Qt.vector2d(0.763889, 0.986111)
        }
        return Qt.vector2d(0, 0)
    }

    ShaderEffect {
        id: hslCrossHatchingEffect
        objectName: "hslCrossHatchingEffect"
        anchors.fill: parent

        property variant source: ShaderEffectSource {
            id: effectSource
            sourceItem: _origView
            live: true
            hideSource: false
        }
        property int showOriginal: procView.visible ? 1 : 0
        property variant hslrange: selectHSLColorRange(modelFX ? modelFX.hoveredHSLColor : "all")

        fragmentShader: "
            uniform sampler2D source;
            uniform lowp float qt_Opacity;
            uniform int showOriginal;
            uniform highp vec2 hslrange;
            varying highp vec2 qt_TexCoord0;

            highp vec3 toHsl(highp vec3 c) {
                highp float mx = max(c.r, max(c.g, c.b));
                highp float mn = min(c.r, min(c.g, c.b));
                highp float l = (mx + mn) * 0.5;
                highp float d = mx - mn;
                highp float h = 0.0;
                highp float s = 0.0;
                if (d > 0.0) {
                    s = l > 0.5 ? d / (2.0 - mx - mn) : d / (mx + mn);
                    if (mx == c.r)
                        h = (c.g - c.b) / d + (c.g < c.b ? 6.0 : 0.0);
                    else if (mx == c.g)
                        h = (c.b - c.r) / d + 2.0;
                    else
                        h = (c.r - c.g) / d + 4.0;
                    h /= 6.0;
                }
                return clamp(vec3(h, s, l), 0.0, 1.0);
            }

            void main() {
                highp vec4 px = texture2D(source, qt_TexCoord0);
                if (showOriginal > 0) {
                    highp vec3 hsl = toHsl(px.rgb);
                    bool inBand = hslrange.x < 0.0 ? (hsl.x > hslrange.x + 1.0 || hsl.x < hslrange.y)
                                                   : (hsl.x > hslrange.x && hsl.x < hslrange.y);
                    highp float diag = mod(floor(gl_FragCoord.x) + floor(gl_FragCoord.y), 10.0);
                    if (inBand && diag < 0.5)
                        gl_FragColor = vec4(hsl.y, 0.0, 0.0, hsl.y) * qt_Opacity;
                    else
                        gl_FragColor = vec4(0.0);
                } else {
                    gl_FragColor = px * qt_Opacity;
                }
            }"
    }
}
