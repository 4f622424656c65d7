import QtQuick 2.4
import QtQuick.Controls 1.2
import QtQuick.Controls.Styles 1.2
import QtQuick.Layouts 1.1
import "KmConfigure.js" as KC
import KvLog 1.0

// Number box of one parameter: two decimals, Return or leaving commits, Up and Down step.
TextField {
    id: textFieldBase

    property string name: ""
    property alias minimumValue: validator.bottom
    property alias maximumValue: validator.top

    PmBinding {
        id: binding
        name: textFieldBase.name
        ready: true
    }

    function _shown() {
        return binding.storedNumber.toFixed(2)
    }

    // Commits val as a number; marks the preset in every case.
    function setValue(val) {
        if (name !== "" && procModule.setValue(name, Number(val))) {
            console.log(KvLog.qml, "setValue successful")
            procModule.proc(KC.tagProcPreview)
        }
        presetParamsModified = true
    }

    function setDefault() {
        setValue(procModule.defaultParams()[name])
    }

    function _clamped(v) {
        return Math.max(minimumValue, Math.min(maximumValue, v))
    }

    function upKeyPressed(event) {
        var n = Number(text)
        if (n < maximumValue) {
            setValue(_clamped(n + ((event.modifiers & Qt.ShiftModifier) ? 0.1 : 0.01)))
            selectAll()
        }
        event.accepted = true
    }

    function downKeyPressed(event) {
        var n = Number(text)
        if (n > minimumValue) {
            setValue(_clamped(n - ((event.modifiers & Qt.ShiftModifier) ? 0.1 : 0.01)))
            selectAll()
        }
        event.accepted = true
    }

    // Return and focus loss: the typed number, or the stored value again when the text is no number.
    function _commitText() {
        if (acceptableInput) {
            setValue(text)
        } else {
            text = String(binding.stored)
            setValue(text)
            text = Qt.binding(_shown)
        }
    }

    text: _shown()
    horizontalAlignment: Text.AlignRight
    Layout.fillWidth: true
    // Wide enough for either end of the range in the field's font, the lower one always counted
    // with a sign, so that the boxes of ranges such as 0..1 and -1..1 are alike.
    readonly property int textRoomWidth: Math.ceil(Math.max(lowEnd.advanceWidth, highEnd.advanceWidth)) + 14
    Layout.minimumWidth: textRoomWidth
    Layout.preferredWidth: textRoomWidth
    function _endText(v) {
        return isFinite(v) ? Number(v).toFixed(2) : "0.00"
    }
    TextMetrics {
        id: lowEnd
        font: textFieldBase.font
        text: "-" + textFieldBase._endText(Math.abs(textFieldBase.minimumValue))
    }
    TextMetrics { id: highEnd; font: textFieldBase.font; text: textFieldBase._endText(textFieldBase.maximumValue) }
    font.pointSize: fontSizeStd
    validator: DoubleValidator {
        id: validator
        decimals: 2
        notation: DoubleValidator.StandardNotation
    }

    Keys.onReturnPressed: {
        _commitText()
        selectAll()
    }
    Keys.onUpPressed: upKeyPressed(event)
    Keys.onDownPressed: downKeyPressed(event)
    Keys.onSpacePressed: tActions.viewOrig.trigger()

    onActiveFocusChanged: {
        if (activeFocus)
            selectAll()
        else
            _commitText()
    }

    style: TextFieldStyle {
        textColor: KC.colorText
        selectedTextColor: KC.colorText
        selectionColor: "#0F9AF8"
        // Fixed sides, counted in textRoomWidth (with the cursor's 2 pixels).
        padding { top: 4; left: 6; right: 6; bottom: 4 }
        background: Rectangle {
            radius: 2
            color: control.hovered || control.activeFocus ? "#5F6161" : "#4E5050"
        }
    }
}
