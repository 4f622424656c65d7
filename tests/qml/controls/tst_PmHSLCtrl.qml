import QtQuick 2.3
import QtQuick.Layouts 1.1
import QtTest 1.1
import RoraVuv 1.0
import HSLadjust 1.0
import "qrc:/"
import "qrc:/KmConfigure.js" as KC

// The per-band control on the flow effect's 27 keys and on the HSL effect without the all band.
ControlScreen {
    id: screen
    procModule: m

    RoraVuv {
        id: m
    }

    ColumnLayout {
        x: 10
        y: 10
        PmHSLCtrl {
            id: ctrl
            allh: "hsl.hue.all"; alls: "hsl.sat.all"; alll: "hsl.lum.all"
            redh: "hsl.hue.red"; reds: "hsl.sat.red"; redl: "hsl.lum.red"
            orangeh: "hsl.hue.orange"; oranges: "hsl.sat.orange"; orangel: "hsl.lum.orange"
            yellowh: "hsl.hue.yellow"; yellows: "hsl.sat.yellow"; yellowl: "hsl.lum.yellow"
            greenh: "hsl.hue.green"; greens: "hsl.sat.green"; greenl: "hsl.lum.green"
            aquah: "hsl.hue.aqua"; aquas: "hsl.sat.aqua"; aqual: "hsl.lum.aqua"
            blueh: "hsl.hue.blue"; blues: "hsl.sat.blue"; bluel: "hsl.lum.blue"
            purpleh: "hsl.hue.purple"; purples: "hsl.sat.purple"; purplel: "hsl.lum.purple"
            magentah: "hsl.hue.magenta"; magentas: "hsl.sat.magenta"; magental: "hsl.lum.magenta"
        }
    }

    // The HSL screen's placing: its own keys, no all band.
    Component {
        id: hslScreenCtrl
        Item {
            property alias ctrl: c
            property var procModule: h
            HSLadjust {
                id: h
            }
            PmHSLCtrl {
                id: c
                hasAllChannel: false
                redh: "hueRed"; reds: "satRed"; redl: "lumRed"
                orangeh: "hueOrange"; oranges: "satOrange"; orangel: "lumOrange"
                aquah: "hueAquas"; aquas: "satAquas"; aqual: "lumAquas"
            }
        }
    }

    Component {
        id: tripleOf
        PmHSLSilders {}
    }

    Image {
        id: iconProbe
        x: 400
        y: 600
    }

    SignalSpy {
        id: procedSpy
        target: m
        signalName: "proced"
    }

    TestCase {
        name: "PmHSLCtrl"
        when: windowShown

        function initTestCase() {
            screen.start(this)
        }

        function init() {
            m.params = m.defaultParams()
            screen.resetMarks()
            procedSpy.clear()
        }

        function pixelAt(img, item, x, y) {
            var p = item.mapToItem(screen, x, y)
            return img.pixel(Math.floor(p.x), Math.floor(p.y))
        }
        function nearAccent(c) {
            var a = Qt.darker(KC.colorSliderAccent, 1.0)
            return Math.abs(c.r - a.r) < 0.1 && Math.abs(c.g - a.g) < 0.1 && Math.abs(c.b - a.b) < 0.1
        }
        function pixelHex(img, item, x, y) {
            return String(pixelAt(img, item, x, y))
        }

        function test_captions_data() {
            return [
                { tag: "all", h: "hsl.hue.all", captions: ["Overall Hue", "Overall Saturation", "Overall Lightness"] },
                { tag: "red", h: "hsl.hue.red", captions: ["red Hue", "red Saturation", "red Lightness"] },
                { tag: "no dot", h: "hueRed", captions: ["hueRed Hue", "hueRed Saturation", "hueRed Lightness"] },
                { tag: "empty", h: "", captions: [" Hue", " Saturation", " Lightness"] }
            ]
        }
        function test_captions(data) {
            var t = createTemporaryObject(tripleOf, screen, { h: data.h })
            compare(findChild(t, "sh").text, data.captions[0])
            compare(findChild(t, "ss").text, data.captions[1])
            compare(findChild(t, "sl").text, data.captions[2])
            compare(findChild(findChild(t, "sh"), "label").font.capitalization, Font.Capitalize)
        }

        function test_opensOnAllWithNineButtons() {
            verify(findChild(ctrl, "ball").checked)
            verify(findChild(ctrl, "all").visible)
            verify(!findChild(ctrl, "red").visible)
            var shown = 0
            var names = ["ball", "bred", "borange", "byellow", "bgreen", "baqua", "bblue", "bpurple", "bmagenta"]
            for (var i = 0; i < names.length; ++i)
                if (findChild(ctrl, names[i]).visible)
                    ++shown
            compare(shown, 9)
        }

        function test_selectingABandShowsItsRows() {
            var bred = findChild(ctrl, "bred")
            mouseClick(bred)
            verify(bred.checked)
            verify(!findChild(ctrl, "ball").checked)
            verify(findChild(ctrl, "red").visible)
            verify(!findChild(ctrl, "all").visible)
            // A click on the selected band keeps it.
            mouseClick(bred)
            verify(bred.checked)
            verify(findChild(ctrl, "red").visible)
            mouseClick(findChild(ctrl, "ball"))
        }

        function test_rowCommitsItsKey() {
            var row = findChild(findChild(ctrl, "all"), "ss")
            var sldr = findChild(row, "sldr")
            mouseClick(sldr, 10.5 + 0.75 * (sldr.width - 21), sldr.height / 2)
            fuzzyCompare(m.params["hsl.sat.all"], 0.5, 0.011)
            verify(screen.presetParamsModified)
            tryCompare(procedSpy, "count", 1, 60000)
        }

        function test_presetMovesHiddenBandAndShowsItsChangeBar() {
            var bblue = findChild(ctrl, "bblue")
            var bar = findChild(bblue, "changeIndicator")
            compare(bar.opacity, 0)
            var p = JSON.parse(m.preset)
            p["hsl.sat.blue"] = { "double": 0.4 }
            m.preset = JSON.stringify(p)
            var blue = findChild(ctrl, "blue")
            verify(!blue.visible)
            compare(findChild(blue, "ss").value, 0.4)
            verify(!bblue.hasDefaultSettings)
            tryCompare(bar, "opacity", 1)
            verify(!screen.presetParamsModified)
            // Screenshot: accent-coloured bar under the blue icon, none under the red one.
            var img = grabImage(screen)
            // The unselected band fades its icon and bar to 0.6.
            verify(nearAccent(pixelAt(img, bar, bar.width / 2, 1)), pixelHex(img, bar, bar.width / 2, 1))
            var redBar = findChild(findChild(ctrl, "bred"), "changeIndicator")
            verify(!nearAccent(pixelAt(img, redBar, redBar.width / 2, 1)))
            // Selecting blue shows the preset's value without a further read.
            mouseClick(bblue)
            verify(blue.visible)
            compare(findChild(blue, "ss").value, 0.4)
            mouseClick(findChild(ctrl, "ball"))
        }

        function test_hoverReportsTheBand() {
            var bred = findChild(ctrl, "bred")
            mouseMove(bred, bred.width / 2, bred.height / 2)
            tryCompare(ctrl, "hoveredColor", "red")
            mouseMove(screen, 5, screen.height - 5)
            tryCompare(ctrl, "hoveredColor", "all")
        }

        function test_withoutAllBandOpensOnRed() {
            var holder = createTemporaryObject(hslScreenCtrl, screen, { x: 10, y: 400 })
            var c = holder.ctrl
            verify(!findChild(c, "ball").visible)
            var shown = 0
            var names = ["bred", "borange", "byellow", "bgreen", "baqua", "bblue", "bpurple", "bmagenta"]
            for (var i = 0; i < names.length; ++i)
                if (findChild(c, names[i]).visible)
                    ++shown
            compare(shown, 8)
            verify(findChild(c, "bred").checked)
            verify(findChild(c, "red").visible)
            verify(!findChild(c, "all").visible)
            compare(findChild(findChild(c, "aqua"), "sh").name, "hueAquas")
        }

        function test_bandIconPictures_data() {
            return [
                { tag: "red", frame: "#ff0000", fill: "#800000" },
                { tag: "orange", frame: "#ffa700", fill: "#915f00" },
                { tag: "yellow", frame: "#fff500", fill: "#837e00" },
                { tag: "green", frame: "#00ff1e", fill: "#00750d" },
                { tag: "aqua", frame: "#10c691", fill: "#027151" },
                { tag: "blue", frame: "#0076ff", fill: "#00316c" },
                { tag: "purple", frame: "#7e00ff", fill: "#36006e" },
                { tag: "magenta", frame: "#ff00ae", fill: "#760150" }
            ]
        }
        function test_bandIconPictures(data) {
            iconProbe.source = "qrc:/resources/hslchs/" + data.tag + ".png"
            tryCompare(iconProbe, "status", Image.Ready)
            compare(iconProbe.sourceSize.width, 28)
            compare(iconProbe.sourceSize.height, 28)
            var img = grabImage(screen)
            compare(pixelHex(img, iconProbe, 1, 13), data.frame)
            compare(pixelHex(img, iconProbe, 26, 20), data.frame)
            compare(pixelHex(img, iconProbe, 2, 2), data.fill)
            compare(pixelHex(img, iconProbe, 14, 14), data.fill)
            compare(pixelHex(img, iconProbe, 25, 25), data.fill)
        }

        function test_allBandIconIsAWheel() {
            iconProbe.source = "qrc:/resources/hslchs/overall.png"
            tryCompare(iconProbe, "status", Image.Ready)
            var img = grabImage(screen)
            compare(pixelHex(img, iconProbe, 0, 14), "#ffffff")
            // Red to the right, cyan to the left, blue above (hue 240 is up and to the left).
            var right = pixelAt(img, iconProbe, 24, 14), left = pixelAt(img, iconProbe, 3, 14)
            var up = pixelAt(img, iconProbe, 11, 3)
            verify(right.r > 0.9 && right.g < 0.2 && right.b < 0.2, "right " + right)
            verify(left.r < 0.2 && left.g > 0.8 && left.b > 0.8, "left " + left)
            verify(up.b > 0.8 && up.r < 0.3, "up " + up)
        }

        function test_selectedIconShowsItsColours() {
            var ball = findChild(ctrl, "ball")
            var bred = findChild(ctrl, "bred")
            mouseClick(bred)
            var icon = findChild(bred, "imgIcon")
            tryCompare(icon, "scale", 0.9, 60000)
            tryCompare(findChild(ball, "imgIcon"), "opacity", 0.6, 60000)
            compare(pixelHex(grabImage(screen), icon, icon.width / 2, icon.height / 2), "#800000")
            compare(icon.scale, 0.9)
            compare(findChild(ball, "imgIcon").scale, 0.7)
            compare(findChild(ball, "imgIcon").opacity, 0.6)
            mouseClick(ball)
        }
    }
}
