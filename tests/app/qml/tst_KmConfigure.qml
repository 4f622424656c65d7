import QtQuick 2.3
import QtTest 1.1
import "qrc:/"
import "qrc:/KmConfigure.js" as KC
import "qrc:/KmConfigure.js" as KC2

TestCase {
    name: "KmConfigure"

    function test_tags() {
        compare(KC.presetSearchTags.length, 9)
        compare(KC.presetSearchTags[0], "Featured")
        compare(KC.presetSearchTags[1], "My Presets")
        compare(KC.presetSearchTags[2], "All Effects")
        compare(KC.presetSearchTags[3], "Neon")
        compare(KC.presetSearchTags.slice(3), KC.presetTags)
        compare(KC.tagProcFull, "==fullPreviewTag==")
        compare(KC.appName, "Korvane Auralo")
        compare(KC.moduleDefault, -1)
    }

    function test_registry() {
        var m = KC.availableModules()
        compare(m.length, 12)
        for (var i = 0; i < m.length; ++i) {
            compare(m[i].length, 7, "entry " + i)
            verify(/^#a0[0-9a-f]{6}$/.test(m[i][4]), m[i][4])
        }
        compare(m[2], m[11])
        compare(m[3][0], "roravuv")
        compare(m[3][5], "KmRoraVuvGUI.qml")
        compare(m[5][2], "Rotate")
        compare(KC.availableModules(true), m)
    }

    function test_registryIsFreshEachCall() {
        var a = KC.availableModules(), b = KC.availableModules()
        verify(a !== b)
        a[0][0] = "changed"
        a.push("extra")
        compare(b[0][0], "develop")
        compare(KC.availableModules().length, 12)
        compare(KC.availableModules()[0][0], "develop")
    }

    function test_oneInstance() {
        // both qualifiers name the one library instance
        KC.presetTags.push("probe")
        compare(KC2.presetTags[KC2.presetTags.length - 1], "probe")
        KC.presetTags.pop()
        compare(KC2.presetTags.length, 6)
    }

    function test_colours() {
        var names = ["colorPanel", "colorText", "colorTextEditBg", "colorTextBg", "colorTextHighlight",
                     "colorTextAction", "colorImagePanel", "colorImageBorder", "colorToolbarPanel", "colorEdge",
                     "colorEdgeHightlight", "colorSlider", "colorSliderAccent", "colorSliderHandle",
                     "colorButtonBorder", "colorCropRectGrid", "colorProgressBar", "colorDialogBg"]
        for (var i = 0; i < names.length; ++i) {
            var c = KC[names[i]]
            verify(typeof c === "string", names[i])
            verify(/^#([0-9a-fA-F]{3}|[0-9a-fA-F]{6}|[0-9a-fA-F]{8})$/.test(c) || /^[a-z]+$/.test(c), names[i] + " " + c)
        }
        compare(KC.widthRightPan, 300)
        compare(KC.scaleCropImageView, 0.8)
    }
}
