import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Controls.Styles 1.2
import QtQuick.Layouts 1.1
import "KmConfigure.js" as KC

// A colour as hue, saturation and lightness sliders beside its swatch; the picture resets them.
Item {
    id: top

    property color value
    property alias icon: crest.source
    property string name: ""
    property real minimumValue: 0.0
    property real maximumValue: 1.0
    property real stepSize: 0.01
    property real defaultValue: 0.5
    property int pDigits: stepSize >= 1 ? 0 : Math.ceil(Math.log(1 / stepSize) / Math.LN10)

    // Slider changes neither recompute nor commit while a colour is being split into them.
    property bool _hold: false
    property bool _ready: false
    property bool _valueGiven: false

    anchors.fill: parent

    function hue2rgb(p, q, t) {
        if (t < 0)
            t += 1
        if (t > 1)
            t -= 1
        if (t < 0.166666666666667)
            return p + (q - p) * 6 * t
        if (t < 0.5)
            return q
        if (t < 0.666666666666667)
            return p + (q - p) * (0.666666666666667 - t) * 6
        return p
    }

    function _unit(v) {
        return Math.max(0, Math.min(1, v))
    }

    function hslToRgb(h, s, l) {
        var r, g, b
        if (s == 0) {
            r = g = b = l
        } else {
            var q = l < 0.5 ? l * (1 + s) : l + s - l * s
            var p = 2 * l - q
            r = hue2rgb(p, q, h + 0.333333)
            g = hue2rgb(p, q, h)
            b = hue2rgb(p, q, h - 0.333333333333333)
        }
        return Qt.rgba(_unit(r), _unit(g), _unit(b), 1)
    }

    function rgbToHsl(clr) {
        var c = Qt.lighter(clr, 1.0)
        var r = c.r, g = c.g, b = c.b
        var max = Math.max(r, g, b), min = Math.min(r, g, b)
        var h, s, l = (max + min) / 2
        if (max == min) {
            h = s = 0
        } else {
            var d = max - min
            s = l > 0.5 ? d / (2 - max - min) : d / (max + min)
            if (max == r)
                h = (g - b) / d + (g < b ? 6 : 0)
            else if (max == g)
                h = (b - r) / d + 2
            else
                h = (r - g) / d + 4
            h /= 6
        }
        return [h, s, l]
    }

    function _slidersColor() {
        return hslToRgb(sldrH.value, sldrS.value, sldrL.value)
    }

    function _commit() {
        if (name === "")
            return
        if (!procModule.setValue(name, value))
            return
        m.proc(KC.tagProcPreview)
    }

    function _sliderChanged() {
        if (!_ready || _hold)
            return
        value = _slidersColor()
        _commit()
    }

    // Moves the sliders to a colour without recomputing it.
    function _split(clr) {
        var hsl = rgbToHsl(clr)
        _hold = true
        sldrH.value = hsl[0]
        sldrS.value = hsl[1]
        sldrL.value = hsl[2]
        _hold = false
    }

    function reset() {
        _hold = true
        sldrH.value = defaultValue
        sldrS.value = defaultValue
        sldrL.value = defaultValue
        _hold = false
        value = _slidersColor()
        _commit()
    }

    onValueChanged: {
        if (!_ready) {
            _valueGiven = true
            return
        }
        if (Qt.colorEqual(value, _slidersColor()))
            return
        _split(value)
        _commit()
    }

    Component.onCompleted: {
        if (_valueGiven)
            _split(value)
        else
            value = _slidersColor()
        _ready = true
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        spacing: 4

        Rectangle {
            id: crec
            // For the sliders' handles, whose own "top" is their anchor line.
            property int pDigits: top.pDigits
            Layout.preferredWidth: 26
            Layout.preferredHeight: 26
            color: top.value
            border.width: 0

            Image {
                id: crest
                width: 20
                height: 20
                smooth: true
                anchors.centerIn: parent
                MouseArea {
                    anchors.fill: parent
                    onClicked: top.reset()
                }
            }
        }

        Slider {
            id: sldrH
            minimumValue: top.minimumValue
            maximumValue: top.maximumValue
            stepSize: top.stepSize
            value: top.defaultValue
            Layout.fillWidth: true
            Layout.minimumWidth: 50
            onValueChanged: top._sliderChanged()
            style: SliderStyle {
                groove: Image {
                    source: "resources/sliderHue.png"
                    height: 2
                    fillMode: Image.Stretch
                }
                handle: TCSliderHandle {
                    valueText: Number(control.value).toFixed(crec.pDigits)
                }
            }
        }
        Slider {
            id: sldrS
            minimumValue: top.minimumValue
            maximumValue: top.maximumValue
            stepSize: top.stepSize
            value: top.defaultValue
            Layout.fillWidth: true
            Layout.minimumWidth: 50
            onValueChanged: top._sliderChanged()
            style: SliderStyle {
                groove: Image {
                    source: "resources/sliderSat.png"
                    height: 2
                    fillMode: Image.Stretch
                }
                handle: TCSliderHandle {
                    valueText: Number(control.value).toFixed(crec.pDigits)
                }
            }
        }
        Slider {
            id: sldrL
            minimumValue: top.minimumValue
            maximumValue: top.maximumValue
            stepSize: top.stepSize
            value: top.defaultValue
            Layout.fillWidth: true
            Layout.minimumWidth: 50
            onValueChanged: top._sliderChanged()
            style: SliderStyle {
                groove: Image {
                    source: "resources/sliderLightness.png"
                    height: 2
                    fillMode: Image.Stretch
                }
                handle: TCSliderHandle {
                    valueText: Number(control.value).toFixed(crec.pDigits)
                }
            }
        }
    }
}
