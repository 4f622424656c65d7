import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Controls.Styles 1.2
import QtQuick.Layouts 1.1
import KVBorderDev 1.0
import "KmConfigure.js" as KC
import KvLog 1.0

// Development screen of the textured border: the effect's raw parameters, labelled by key.
TModuleBaseWithBlend {
    id: mgui
    hasMask: false

    procModule: KVBorderDev {
        id: m
    }

    // Colours and the type are parameters like the others: written by key, previewed with the
    // preview tag. A key the effect does not hold yet ("spreadColor") goes in through the map.
    property bool _syncing: false
    property bool _ready: false

    function writeKey(key, value) {
        if (_syncing || !_ready)
            return
        var p = m.params
        if (p[key] === undefined) {
            p[key] = value
            m.params = p
            proc(KC.tagProcPreview)
            return
        }
        if (m.setValue(key, value))
            proc(KC.tagProcPreview)
    }

    // The controls show the parameters (defaults, presets) without writing them back.
    function syncControls() {
        _syncing = true
        var p = m.params
        // An empty colour draws black: the swatches show that, not their own default.
        var border = p.borderColor ? p.borderColor : "#000000"
        var spread = p.spreadColor ? p.spreadColor : "#000000"
        if (!Qt.colorEqual(brclr.value, border))
            brclr.value = border
        if (!Qt.colorEqual(spreadClr.value, spread))
            spreadClr.value = spread
        if (p.borderType !== undefined && sel.value !== Math.round(Number(p.borderType)))
            sel.value = Math.round(Number(p.borderType))
        _syncing = false
    }

    Connections {
        target: m
        function onParamsChanged() { mgui.syncControls() }
    }

    // Writes start once every control has taken its first value.
    Component.onCompleted: {
        syncControls()
        Qt.callLater(function() { mgui._ready = true })
    }

    ParamList {
        id: paramList
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 36
            PmColor {
                id: brclr
                onValueChanged: {
                    if (mgui._syncing || !mgui._ready)
                        return
                    console.log(KvLog.qml, "  --- proc() " + value)
                    mgui.writeKey("borderColor", String(value))
                }
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 36
            PmColor {
                id: spreadClr
                onValueChanged: mgui.writeKey("spreadColor", String(value))
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: sel.implicitHeight + 2
        PmSelection {
            id: sel
            nameIconList: [
            ["Sel 0", "resources/saturation-s.png"],
            ["sel 1", "resources/saturation-s.png"],
            ["sel 2", "resources/saturation-s.png"],
            ["sel 3", "resources/saturation-s.png"],
            ["sel 4", "resources/saturation-s.png"],
            ["Sel 5", "resources/saturation-s.png"],
            ["sel 6", "resources/saturation-s.png"],
            ["sel 7", "resources/saturation-s.png"],
            ["sel 8", "resources/saturation-s.png"],
            ["sel 9", "resources/saturation-s.png"],
            ["Sel 10", "resources/saturation-s.png"],
            ["sel 11", "resources/saturation-s.png"],
            ["sel 12", "resources/saturation-s.png"],
            ["sel 13", "resources/saturation-s.png"],
            ["sel 14", "resources/saturation-s.png"],
            ["Sel 15", "resources/saturation-s.png"],
            ["sel 16", "resources/saturation-s.png"],
            ["sel 17", "resources/saturation-s.png"],
            ["sel 18", "resources/saturation-s.png"],
            ["sel 19", "resources/saturation-s.png"],
            ["Sel 20", "resources/saturation-s.png"],
            ["sel 21", "resources/saturation-s.png"],
            ["sel 22", "resources/saturation-s.png"],
            ["sel 23", "resources/saturation-s.png"],
            ["sel 24", "resources/saturation-s.png"],
            ["sel 25", "resources/saturation-s.png"],
            ["sel 26", "resources/saturation-s.png"],
            ["sel 27", "resources/saturation-s.png"],
            ["sel 28", "resources/saturation-s.png"],
            ["sel 29", "resources/saturation-s.png"],
            ["sel 30", "resources/saturation-s.png"]
            ]
            onValueChanged: mgui.writeKey("borderType", value)
        }
        }
        PmSliderStd {
            id: sborderSize
            name: "borderSize"
            text: qsTr("borderSize")
        }
        PmSliderStd {
            id: sborderSpread
            name: "borderSpread"
            text: qsTr("borderSpread")
        }
        PmSliderStd {
            id: sborderClean
            name: "borderClean"
            text: qsTr("borderClean")
        }
        PmSliderStd {
            id: sborderRandom
            name: "borderRandom"
            text: qsTr("borderRandom")
        }
        PmSliderStd {
            id: sborderDualTone
            name: "dualTone"
            text: qsTr("dualTone")
            minimumValue: 0
            maximumValue: 1
            stepSize: 1
        }
        PmSliderStd {
            id: sborderTexture
            name: "borderTexture"
            text: qsTr("borderTexture")
            minimumValue: 0
            maximumValue: 1
            stepSize: 1
        }
        PmSliderStd {
            id: sborder1
            name: "border1"
            text: qsTr("border1")
        }
        PmSliderStd {
            id: sborder10
            name: "border10"
            text: qsTr("border10")
        }
        PmSliderStd {
            id: sborder2
            name: "border2"
            text: qsTr("border2")
        }
        PmSliderStd {
            id: sborder3
            name: "border3"
            text: qsTr("border3")
        }
        PmSliderStd {
            id: sborder4
            name: "border4"
            text: qsTr("border4")
        }
        PmSliderStd {
            id: sborder5
            name: "border5"
            text: qsTr("border5")
        }
        PmSliderStd {
            id: sborder6
            name: "border6"
            text: qsTr("border6")
        }
        PmSliderStd {
            id: sborder7
            name: "border7"
            text: qsTr("border7")
        }
        PmSliderStd {
            id: sborder8
            name: "border8"
            text: qsTr("border8")
        }
        PmSliderStd {
            id: sborder9
            name: "border9"
            text: qsTr("border9")
        }
    }
}
