import QtQuick 2.3
import Enginio 1.0
import KvLog 1.0

// The cloud preset query of the sync action: the records go to the log only.
Item {
    function startSync() {
        var makerId = korvaneUserId()
        console.log(KvLog.cloud, "--- getCloudPresets:  ", makerId, userIdInEnginio)
        var query = {
            "objectType": "objects.presets",
            "query": { "creator.id": { "$in": [makerId, userIdInEnginio] } },
            "include": {
                "likecounts": { "objectType": "objects.likes", "query": { "$.id": "preset.id" }, "result": "count" },
                "tagsarray": { "include": null, "objectType": "objects.tags", "query": { "$.id": "preset.id" },
                               "result": "selectAll" }
            },
            "limit": 1000
        }
        var reply = _enginioClient.query(query, Enginio.ObjectOperation)
        p.presetQuery = reply
        // Each reply is judged by the handler connected to it.
        reply.finished.connect(function() { p.onQueryFinished(reply) })
    }

    Item {
        id: p

        property var presetQuery: ({})

        signal cloudPresetDone(bool bSuccess)

        function onQueryFinished(reply) {
            console.log(KvLog.cloud, "getCloudPresets - finished")
            var text = JSON.stringify({ "errorType": reply.errorType, "errorString": reply.errorString,
                                        "backendStatus": reply.backendStatus, "data": reply.data })
            if (reply.errorType !== Enginio.NoError) {
                console.log(KvLog.cloud, "ERROR!!! - getCloudPresets error", text)
                cloudPresetDone(false)
            } else {
                console.log(KvLog.cloud, " getCloudPresets done", text)
                cloudPresetDone(true)
            }
        }

        function mergeWithLocalDB() {
            console.log(KvLog.cloud, "mergeWithLocalDB ")
            return true
        }

        function updateCloud() {
            console.log(KvLog.cloud, "updateCloud ")
            return true
        }

        onCloudPresetDone: {
            if (bSuccess && mergeWithLocalDB() && updateCloud())
                _top.syncDone(true)
            else
                _top.syncDone(false)
        }
    }
}
