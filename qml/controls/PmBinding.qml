import QtQuick 2.3
import "KmConfigure.js" as KC

// Ties a parameter control to one entry of the module effect's parameter map by its key.
// procModule, proc(tag), bNeedSetPreviewRoi and presetParamsModified are the placing screen's.
QtObject {
    id: binding

    property string name: ""
    // Commits wait until the control is complete, so values passed on the way in write nothing.
    property bool ready: false

    // The stored entry, live on every paramsChanged; 0 while unbound.
    readonly property var stored: name !== "" && procModule ? procModule.params[name] : 0
    // The stored entry as a number (0 when it is missing or not numeric).
    readonly property real storedNumber: _number(stored)
    // The default entry; evaluated again when name or procModule change.
    readonly property var defaultValue: _defaultOf(name, procModule)

    function _number(v) {
        var n = Number(v)
        return isNaN(n) ? 0 : n
    }

    function _defaultOf(key, effect) {
        if (key === "" || !effect)
            return 0
        var d = effect.defaultParams()[key]
        return d === undefined ? 0 : d
    }

    // While true (a slider held by the mouse), previews go out at most once a frame: the first at
    // once, later ones with the frame's end; the one still waiting goes when it turns false.
    property bool coalesce: false
    property bool _pending: false
    property Timer _frame: Timer {
        interval: 16
        onTriggered: {
            if (binding._pending)
                binding._send()
        }
    }

    onCoalesceChanged: {
        if (coalesce)
            return
        _frame.stop()
        if (_pending)
            _send()
    }

    // Starts the preview run: through the screen while its region must be set again.
    function preview() {
        if (coalesce && _frame.running) {
            _pending = true
            return
        }
        _send()
    }

    function _send() {
        _pending = false
        if (coalesce)
            _frame.restart()
        if (bNeedSetPreviewRoi)
            proc(KC.tagProcPreview)
        else
            procModule.proc(KC.tagProcPreview)
    }

    // Writes v; true when the effect took it, which previews and marks the preset.
    function commit(v) {
        if (!ready || name === "")
            return false
        if (!procModule.setValue(name, v))
            return false
        preview()
        presetParamsModified = true
        return true
    }

    // Back to the effect's default; the preset is marked in every case.
    function reset() {
        if (name !== "" && procModule.setValue(name, _defaultOf(name, procModule)))
            preview()
        presetParamsModified = true
    }
}
