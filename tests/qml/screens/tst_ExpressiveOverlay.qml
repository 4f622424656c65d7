import QtQuick 2.3
import QtTest 1.1
import "qrc:/"

// The painterly screen's overlay over a drawn hue wheel: a loader declares the view names the
// overlay reads (_origView, procView), as a view layout does; the hatch is read from a screenshot
// and each pixel's hue from the wheel's own screenshot.
Item {
    id: root
    width: 400
    height: 200

    // Top half: hues 0..360 degrees across, full saturation; bottom half: a grey ramp.
    ShaderEffect {
        id: _origView
        x: 0
        y: 0
        width: 360
        height: 40
        fragmentShader: "
            varying highp vec2 qt_TexCoord0;
            uniform lowp float qt_Opacity;
            void main() {
                highp float h = qt_TexCoord0.x;
                highp vec3 c = clamp(abs(mod(h * 6.0 + vec3(0.0, 4.0, 2.0), 6.0) - 3.0) - 1.0, 0.0, 1.0);
                gl_FragColor = qt_TexCoord0.y < 0.5 ? vec4(c, 1.0) : vec4(vec3(h), 1.0);
            }"
    }

    Item { id: procView; visible: true }
    QtObject { id: screen; property string hoveredHSLColor: "all" }

    Rectangle {
        id: host
        x: 0
        y: 100
        width: 360
        height: 40
        color: "black"
        Loader {
            id: loader
            anchors.fill: parent
            source: "qrc:/KmExpressiveGUIOverlay.qml"
            onLoaded: item.modelFX = screen
        }
    }

    TestCase {
        id: tc
        name: "ExpressiveOverlay"
        when: windowShown

        function init() {
            testSupport.takeWarnings()
        }

        function cleanup() {
            var w = testSupport.takeWarnings().filter(function(l) {
                return !/^("?OpenGL GL_|Created GL Context|QQuickOpenGLShaderEffect|qt\.qpa\.xcb|qml: (selected|enabled))/.test(l)
            })
            compare(w, [], "unexpected warnings")
        }

        // Hue (degrees) and saturation of a wheel pixel, from its screenshot.
        function hueAt(img, x, y) {
            var r = img.red(x, y) / 255, g = img.green(x, y) / 255, b = img.blue(x, y) / 255
            var mx = Math.max(r, g, b), mn = Math.min(r, g, b), d = mx - mn
            if (d === 0)
                return { h: 0, s: 0 }
            var h = mx === r ? (g - b) / d : (mx === g ? (b - r) / d + 2 : (r - g) / d + 4)
            h *= 60
            if (h < 0)
                h += 360
            return { h: h, s: d }
        }

        function hatched(img, x, y) {
            return img.red(x, y) > 128 && img.green(x, y) < 40 && img.blue(x, y) < 40
        }

        function shot(colour) {
            screen.hoveredHSLColor = colour
            compare(loader.item.selectHSLColorRange(colour).x, loader.item.selectHSLColorRange(colour).x)
            waitForRendering(host)
            return grabImage(host)
        }

        function test_ranges_data() {
            return [
                { tag: "red", c: "red", a: -0.0694444, b: 0.0833333 },
                { tag: "orange", c: "orange", a: 0.0277778, b: 0.166667 },
                { tag: "yellow", c: "yellow", a: 0.111111, b: 0.236111 },
                { tag: "green", c: "green", a: 0.180556, b: 0.444444 },
                { tag: "aqua", c: "aqua", a: 0.388889, b: 0.583333 },
                { tag: "blue", c: "blue", a: 0.527778, b: 0.763889 },
                { tag: "purple", c: "purple", a: 0.708333, b: 0.819444 },
                { tag: "magenta", c: "magenta", a: 0.763889, b: 0.986111 },
                { tag: "all", c: "all", a: 0, b: 0 },
                { tag: "unknown", c: "teal", a: 0, b: 0 },
            ]
        }

        function test_ranges(data) {
            var v = loader.item.selectHSLColorRange(data.c)
            fuzzyCompare(v.x, data.a, 1e-6)
            fuzzyCompare(v.y, data.b, 1e-6)
        }

        // "red" hatches hues above 335 or below 30 degrees on every tenth diagonal, with nothing
        // on grey; "all" hatches nothing; a hidden processed view shows the source.
        function test_hatch() {
            var wheel = grabImage(_origView)
            var img = shot("red")
            var inBand = 0, marked = 0, residuesSum = {}, residuesDiff = {}
            for (var y = 0; y < 40; ++y) {
                for (var x = 0; x < 360; ++x) {
                    var hs = hueAt(wheel, x, y)
                    var hit = hatched(img, x, y)
                    if (y >= 20 || hs.s < 0.05) {
                        verify(!hit, "grey hatched at " + x + "," + y)
                        continue
                    }
                    // Pixels right at a band edge may fall either way.
                    if (Math.abs(hs.h - 335) < 1.5 || Math.abs(hs.h - 30) < 1.5)
                        continue
                    var band = hs.h > 335 || hs.h < 30
                    if (!band) {
                        verify(!hit, "hue " + hs.h + " hatched at " + x + "," + y)
                        continue
                    }
                    ++inBand
                    if (hit) {
                        ++marked
                        residuesSum[(x + y) % 10] = true
                        residuesDiff[((x - y) % 10 + 10) % 10] = true
                    }
                }
            }
            verify(inBand > 500)
            // One pixel in ten, all on one family of diagonals (the window's y axis may run up).
            fuzzyCompare(marked / inBand, 0.1, 0.02)
            verify(Object.keys(residuesSum).length === 1 || Object.keys(residuesDiff).length === 1,
                   JSON.stringify([residuesSum, residuesDiff]))

            img = shot("all")
            for (y = 0; y < 40; ++y)
                for (x = 0; x < 360; ++x)
                    verify(!hatched(img, x, y) && img.green(x, y) === 0, "marked with no band at " + x + "," + y)

            procView.visible = false
            img = shot("red")
            for (x = 5; x < 360; x += 30) {
                var o = hueAt(img, x, 5), w0 = hueAt(wheel, x, 5)
                verify(Math.abs(o.h - w0.h) < 3, "source shown at " + x)
            }
            procView.visible = true
        }
    }
}
