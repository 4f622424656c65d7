import QtQuick 2.3
import KvLog 1.0

// The presets of the open module, read from the local store in one statement, keyed by preset id
// in the order maker presets, user presets, each by priority and name.
Item {
    id: _top

    property string module: ""
    property bool bReadyToAccessDB: false

    signal ids(var idlist)
    signal thumbnail(string id, var tn)

    QtObject {
        id: _p
        property var _presetCache: ({})
        property var _order: []
    }

    function clearCache() {
        _p._presetCache = {}
        _p._order = []
    }

    function _has(id) {
        return Object.prototype.hasOwnProperty.call(_p._presetCache, id)
    }

    // Never throws: a failed read leaves an empty cache, so the module still loads.
    function generatePresetCache() {
        console.log(KvLog.qml, "generatePresetCache - enter")
        var mod = module
        try {
            var db = tLS.getDatabase()
            db.transaction(function(tx) {
                var rs = tx.executeSql(
                    "SELECT guid, params, name, priority, tags, createdat, 0 AS presetFrom FROM korvanepresets WHERE module=?\n" +
                    "UNION ALL\n" +
                    "SELECT guid, params, name, priority, tags, createdat, 1 AS presetFrom FROM presets WHERE module=?\n" +
                    "ORDER BY presetFrom, priority, name COLLATE NOCASE;", [mod, mod])
                clearCache()
                var cache = {}
                var order = []
                for (var i = 0; i < rs.rows.length; ++i) {
                    var row = rs.rows.item(i)
                    var id = String(row.guid)
                    if (Object.prototype.hasOwnProperty.call(cache, id))
                        continue
                    cache[id] = {
                        createdat: row.createdat,
                        from: row.presetFrom,
                        module: mod,
                        name: row.name,
                        params: row.params,
                        tags: row.tags
                    }
                    order.push(id)
                }
                _p._presetCache = cache
                _p._order = order
            })
        } catch (err) {
            console.log(KvLog.qml, "ERROR: getPresets - catch", err)
            clearCache()
        }
    }

    function requestIDsbyTag(tag, bCloud) {
        var list = []
        console.log(KvLog.qml, "TPresets - requestIDsbyTag: ", tag, bCloud)
        console.log(KvLog.qml, new Error().stack)
        var cache = _p._presetCache
        var order = _p._order
        for (var i = 0; i < order.length; ++i) {
            var id = order[i]
            var e = cache[id]
            if (tag === "'All Effects'") {
                list.push(id)
            } else if (tag === "'My Presets'") {
                if (e.from === 1 && e.tags && String(e.tags).indexOf("'My Presets'") >= 0)
                    list.push(id)
            } else if (e.tags && String(e.tags).indexOf(tag) >= 0) {
                list.push(id)
            }
        }
        console.log(KvLog.qml, "TPresets - done: ", JSON.stringify(list))
        ids(list)
    }

    function requestThumbnail(id) {
        console.log(KvLog.qml, "requestThumbnail", id)
        if (!_has(id))
            return
        var e = _p._presetCache[id]
        if (e.thumbnail !== undefined) {
            thumbnail(id, e.thumbnail)
            return
        }
        tImageProc.procPreset(id)
    }

    function setThumbnail(id, tn) {
        console.log(KvLog.qml, "TPresets - setThumbnail -", id, "***", tn)
        if (!_has(id))
            return
        _p._presetCache[id].thumbnail = tn
        thumbnail(id, tn)
    }

    // Returns the new id, or "" when no module is open or the stored row cannot be read back.
    function addPreset(aparams, aresources, aname, adesc, apreview, aiomode, ashare, atags, ainpack) {
        var mod = module
        console.log(KvLog.qml, "Presets::addPreset - enter", mod, aname)
        if (mod === "")
            return ""
        var id = tLS.addPreset(aparams, aresources, mod, 101, aname, adesc, apreview, aiomode, ashare, atags, ainpack)
        console.log(KvLog.qml, "Presets::addPreset", mod, aparams)
        var started = Date.now()
        generatePresetCache()
        console.log(KvLog.qml, "generatePresetCache: " + (Date.now() - started) + "ms")
        if (!_has(id)) {
            console.log(KvLog.qml, "ERROR - TPresets::addPreset - the new preset is not stored", id)
            return ""
        }
        return id
    }

    function deletePreset(id) {
        console.log(KvLog.qml, "will delete preset with old id", id)
        console.log(KvLog.qml, "will delete preset with id", id)
        if (!_has(id))
            return
        var from = _p._presetCache[id].from
        if (from === 1)
            tLS.deletePreset(id)
        else if (from === 0)
            tLS.deleteKorvanePreset(id)
        else
            console.log(KvLog.qml, "ERROR - TPresets::deletePreset - unknown preset detected")
        tLS.addPresetToDeleteTable(id)
        delete _p._presetCache[id]
        var order = _p._order.slice()
        order.splice(order.indexOf(id), 1)
        _p._order = order
    }

    function name(id) {
        return _has(id) ? _p._presetCache[id].name : ""
    }

    function isKorvanePreset(id) {
        return _has(id) && _p._presetCache[id].from === 0
    }

    function hasId(id) {
        return _has(id)
    }

    function params(id) {
        return _has(id) ? _p._presetCache[id].params : {}
    }
}
