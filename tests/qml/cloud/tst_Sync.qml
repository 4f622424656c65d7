import QtQuick 2.3
import QtTest 1.1
import "qrc:/"
import "CloudTestData.js" as D

// Both preset synchronisations on the real SQLite file against the fake store: a login starts
// the pass; the rows are read back through Qt's own SQL driver and the writes from the store.
Item {
    id: root
    width: 800
    height: 600

    Component { id: harnessComponent; CloudHarness { } }

    SignalSpy { id: doneSpy; signalName: "syncDone" }
    SignalSpy { id: addedSpy; signalName: "newPresetsAdded" }
    SignalSpy { id: deletedSpy; signalName: "presetsDeleted" }
    SignalSpy { id: guidSpy; signalName: "guidUpdated" }

    TestCase {
        name: "Sync"
        when: windowShown

        property var h: null
        readonly property string t1: "2026-01-01T10:00:00.000Z"
        readonly property string t2: "2026-02-01T10:00:00.000Z"
        readonly property string u1: "aaaaaaaaaaaaaaaaaaaaaa01"
        readonly property string u2: "aaaaaaaaaaaaaaaaaaaaaa02"
        readonly property string k1: "bbbbbbbbbbbbbbbbbbbbbb01"
        readonly property string l1: "korvane0123456789abcdef01"

        function db() { return testSupport.presetDbPath() }
        function q(statement, values) {
            var r = testSupport.sql(db(), statement, values || [])
            compare(testSupport.lastSqlError(), "", statement)
            return r
        }

        function localRow(table, guid, o) {
            o = o || {}
            q("INSERT INTO " + table + " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
              [guid, o.params || "{\"p\":1}", "resources", o.module || "RoraVuv", 1, o.name || ("row " + guid), "desc",
               "preview", 0, o.share === undefined ? 1 : o.share, o.createdat || t1, o.createdby || "this",
               o.tags === undefined ? "" : o.tags, 0, table === "korvanepresets" ? 0 : 999])
        }

        function record(id, o) {
            o = o || {}
            var r = { "objectType": "objects.presets", "id": id, "name": o.name || ("cloud " + id), "desc": "d",
                      "module": "RoraVuv", "params": o.params || "{\"c\":1}", "version": 1, "share": true,
                      "lastUpdateAt": o.lastUpdateAt || t1, "creatorId": o.creator || D.annId }
            if (o.guid)
                r.guid = o.guid
            if (o.tags !== undefined)
                r.tags = o.tags
            return r
        }

        function tag(name, presetId) {
            return { "objectType": "objects.tags", "name": name, "preset": { "id": presetId, "objectType": "objects.presets" } }
        }

        function init() {
            cloudFake.clearSettings()
            cloudFake.writeSettings(D.settings(cloudFake.baseUrl))
            D.seed(cloudFake)
            h = harnessComponent.createObject(root)
            h.ls.initializeDB()
            q("DELETE FROM presets"); q("DELETE FROM korvanepresets"); q("DELETE FROM dpresets"); q("DELETE FROM users")
            var spies = [doneSpy, addedSpy, deletedSpy, guidSpy]
            for (var i = 0; i < spies.length; ++i) {
                spies[i].clear()
                spies[i].target = h.backend
            }
            testSupport.takeLog()
            testSupport.takeWarnings()
        }

        function cleanup() {
            h.backend.logout()
            h.destroy()
            h = null
            var w = testSupport.takeWarnings().filter(function(l) { return l.indexOf("CredentialStore::") !== 0 })
            compare(w, [], "unexpected warnings")
        }

        function loginAs(cloudName, password) {
            h.backend.userNameInEnginio = cloudName
            h.backend.password = password
            h.backend.loginAuto()
            tryCompare(h.backend, "isLoggedIn", true, 60000)
            tryCompare(doneSpy, "count", 1, 60000)
        }

        // Store writes (create, update, remove of presets) as parsed bodies.
        function writes(kind) {
            return cloudFake.requests().filter(function(r) { return r.path === "/v1/objects/" + kind })
                    .map(function(r) { return JSON.parse(r.body) })
        }
        function waitWrites(kind, n) {
            tryVerify(function() { return writes(kind).length === n }, 60000, kind + " x" + n)
            wait(100)
            compare(writes(kind).length, n, kind)
        }
        function guidArgs() {
            return guidSpy.signalArguments.map(function(a) { return [a[0], a[1]] })
        }
        function presets(table) {
            return q("SELECT * FROM " + (table || "presets") + " ORDER BY guid")
        }

        function test_1_user_pass_empty_cloud() {
            localRow("presets", u1, { createdby: D.annCloudName })
            localRow("presets", l1, { tags: "'Neon'" })
            localRow("korvanepresets", k1, { createdby: "KorvanePresets" })
            q("INSERT INTO dpresets VALUES (?)", [u2])
            loginAs(D.annCloudName, D.annPassword)
            compare(doneSpy.signalArguments[0][0], true)
            compare(presets().map(function(r) { return r.guid }), [l1])
            compare(presets("korvanepresets").length, 0)
            compare(q("SELECT * FROM dpresets").length, 0)
            compare(addedSpy.count, 0)
            compare(deletedSpy.count, 1)
            compare(deletedSpy.signalArguments[0][0].sort(), [k1, u1].sort())
            waitWrites("create", 1)
            var c = writes("create")[0]
            compare(c.guid, l1)
            compare(c.id, undefined)
            compare(c.tags, undefined)
            compare(c.share, true)
            compare(c.lastUpdateAt, t1)
            compare(writes("remove").length, 0)
        }

        function test_2_user_pass_downloads() {
            cloudFake.post("/control/seed", { "objects": [record(u1), record(k1, { creator: D.makerId }),
                                                          tag("Neon", u1), tag("Fantasy", u1)] })
            loginAs(D.annCloudName, D.annPassword)
            compare(doneSpy.signalArguments[0][0], true)
            var p = presets()
            compare(p.length, 1)
            compare(p[0].guid, u1)
            compare(p[0].priority, 999)
            compare(p[0].tags, "'Neon''Fantasy'")
            compare(p[0].createdby, D.annId)
            compare(p[0].createdat, t1)
            compare(p[0].resources, "resources")
            var k = presets("korvanepresets")
            compare(k.length, 1)
            compare(k[0].guid, k1)
            compare(k[0].priority, 0)
            compare(k[0].tags, "")
            compare(addedSpy.count, 1)
            compare(addedSpy.signalArguments[0][0], [u1, k1])
            compare(addedSpy.signalArguments[0][3], [1, 0])
            // Equal times afterwards: nothing is uploaded.
            wait(200)
            compare(writes("update").length, 0)
            compare(writes("create").length, 0)
        }

        function test_3_deleted_locally_data() {
            return [
                { tag: "own preset: removed from the store, kept in the delete list", creator: "ann", removes: 1, kept: 1 },
                { tag: "maker preset: delete list entry dropped, nothing removed", creator: "maker", removes: 0, kept: 0 }
            ]
        }

        function test_3_deleted_locally(data) {
            var id = data.creator === "ann" ? u1 : k1
            cloudFake.post("/control/seed", { "objects": [record(id, { creator: data.creator === "ann" ? D.annId : D.makerId })] })
            q("INSERT INTO dpresets VALUES (?)", [id])
            loginAs(D.annCloudName, D.annPassword)
            waitWrites("remove", data.removes)
            if (data.removes)
                compare(writes("remove")[0], { "id": id, "objectType": "objects.presets" })
            compare(q("SELECT * FROM dpresets").length, data.kept)
            compare(presets().length, 0)
            // The next run finds no cloud copy and drops the entry.
            if (data.removes) {
                h.backend.syncLocalDB()
                tryCompare(doneSpy, "count", 2, 60000)
                compare(q("SELECT * FROM dpresets").length, 0)
            }
        }

        function test_4_rows_and_records_data() {
            return [
                { tag: "created earlier: guid switch", local: { guid: l1, createdat: t1, tags: "'Neon'" },
                  cloud: { id: u2, guid: l1, lastUpdateAt: t1 }, guid: u2, name: "row " + l1, createdat: t1, tags: "'Neon'",
                  signals: [[l1, u2]], updates: 0, log: "Found local preset with unsynced GUID" },
                { tag: "cloud newer: refresh keeps the tags", local: { guid: u1, createdat: t1, tags: "'Neon'" },
                  cloud: { id: u1, lastUpdateAt: t2, name: "New name" }, guid: u1, name: "New name", createdat: t2,
                  tags: "'Neon'", signals: [[u1, u1]], updates: 0 },
                { tag: "cloud newer: cloud tags replace", local: { guid: u1, createdat: t1, tags: "'Neon'" },
                  cloud: { id: u1, lastUpdateAt: t2, name: "New name" }, cloudTags: ["Rock'n Roll"], guid: u1,
                  name: "New name", createdat: t2, tags: "'Rock'n Roll'", signals: [[u1, u1]], updates: 0 },
                { tag: "local newer: update sent", local: { guid: u1, createdat: t2, name: "Local", tags: "'Neon'" },
                  cloud: { id: u1, lastUpdateAt: t1 }, guid: u1, name: "Local", createdat: t2, tags: "'Neon'",
                  signals: [[u1, u1]], updates: 1 },
                { tag: "same instant in two forms", local: { guid: u1, createdat: "2026-01-01T11:00:00+01:00", name: "Same" },
                  cloud: { id: u1, lastUpdateAt: t1 }, guid: u1, name: "Same", createdat: "2026-01-01T11:00:00+01:00",
                  tags: "", signals: [[u1, u1]], updates: 0, log: "No Need to upload Local Preset" },
                { tag: "unparsable local date", local: { guid: u1, createdat: "not a date", name: "Odd" },
                  cloud: { id: u1, lastUpdateAt: t1 }, guid: u1, name: "Odd", createdat: "not a date", tags: "",
                  signals: [[u1, u1]], updates: 0, log: "No Need to upload Local Preset" }
            ]
        }

        function test_4_rows_and_records(data) {
            var l = data.local
            localRow("presets", l.guid, { createdat: l.createdat, tags: l.tags, name: l.name, createdby: D.annCloudName })
            var objs = [record(data.cloud.id, data.cloud)]
            for (var i = 0; i < (data.cloudTags || []).length; ++i)
                objs.push(tag(data.cloudTags[i], data.cloud.id))
            cloudFake.post("/control/seed", { "objects": objs })
            loginAs(D.annCloudName, D.annPassword)
            compare(doneSpy.signalArguments[0][0], true)
            var p = presets()
            compare(p.length, 1)
            compare(p[0].guid, data.guid)
            compare(p[0].name, data.name)
            compare(p[0].createdat, data.createdat)
            compare(p[0].tags, data.tags)
            compare(guidArgs(), data.signals)
            waitWrites("update", data.updates)
            if (data.updates) {
                var u = writes("update")[0]
                compare(u.id, data.cloud.id)
                compare(u.lastUpdateAt, l.createdat)
                compare(u.guid, undefined)
                compare(u.tags, l.tags)
            }
            compare(writes("create").length, 0)
            if (data.log)
                verify(testSupport.takeLog().some(function(s) { return s.indexOf(data.log) >= 0 }), data.log)
        }

        function test_5_capped_answer_changes_nothing() {
            cloudFake.post("/control/seed", { "objects": [record(u1), record(u2), record(k1, { creator: D.makerId })] })
            cloudFake.post("/control/cap", { "cap": 1 })
            localRow("presets", u2, { createdby: D.annCloudName })
            localRow("presets", l1)
            loginAs(D.annCloudName, D.annPassword)
            compare(doneSpy.signalArguments[0][0], false)
            compare(presets().map(function(r) { return r.guid }), [u2, l1])
            compare(presets("korvanepresets").length, 0)
            wait(300)
            compare(writes("create").length, 0)
            compare(writes("remove").length, 0)
            var query = JSON.parse(cloudFake.requests().filter(function(r) { return r.path === "/v1/objects/query" })[0].body)
            compare(query.limit, 1000)
            compare(query.query["creator.id"]["$in"], [D.makerId, D.annId])
            verify(query.include.tags !== undefined && query.include.likeCounts !== undefined)
        }

        function test_6_two_overlapping_runs() {
            cloudFake.post("/control/seed", { "objects": [record(u1)] })
            loginAs(D.annCloudName, D.annPassword)
            q("DELETE FROM presets")
            addedSpy.clear()
            h.backend.syncLocalDB()
            h.backend.syncLocalDB()
            tryCompare(doneSpy, "count", 3, 60000)
            compare(doneSpy.signalArguments[1][0], true)
            compare(doneSpy.signalArguments[2][0], true)
            // Each run judges its own answer on the rows as the run before left them: one download.
            compare(addedSpy.count, 1)
            compare(addedSpy.signalArguments[0][0], [u1])
            compare(presets().length, 1)
            compare(writes("create").length, 0)
        }

        function test_7_failed_query_and_broken_answer_data() {
            return [
                { tag: "status 500", script: { "status": 500, "body": { "message": "down" } } },
                { tag: "not json", script: { "status": 200, "body": "<html>" } },
                { tag: "no results", script: { "status": 200, "body": { "total": 0 } } }
            ]
        }

        function test_7_failed_query_and_broken_answer(data) {
            localRow("presets", u1, { createdby: D.annCloudName })
            var sc = data.script
            sc.path = "/v1/objects/query"
            cloudFake.post("/control/script", sc)
            loginAs(D.annCloudName, D.annPassword)
            compare(doneSpy.count, 1)
            compare(doneSpy.signalArguments[0][0], false)
            compare(presets().length, 1)
        }

        function test_8_maker_pass() {
            cloudFake.post("/control/seed", { "objects": [record(k1, { creator: D.makerId, tags: "'Neon'" }),
                                                          record(u1, { creator: D.annId })] })
            localRow("presets", l1, { tags: "'Mine'", createdat: t2 })
            localRow("presets", u2, { createdby: D.makerId })
            loginAs(D.makerId, D.makerPassword)
            compare(doneSpy.signalArguments[0][0], true)
            var p = presets()
            compare(p.map(function(r) { return r.guid }), [k1, l1])
            compare(p[0].priority, 0)
            compare(p[0].createdby, D.makerId)
            compare(p[0].tags, "'Neon'")
            compare(addedSpy.signalArguments[0][0], [k1])
            compare(addedSpy.signalArguments[0][3], [1])
            compare(deletedSpy.signalArguments[0][0], [u2])
            waitWrites("create", 1)
            var c = writes("create")[0]
            compare(c.guid, l1)
            compare(c.tags, "'Mine'")
            compare(c.lastUpdateAt, t2)
            var query = JSON.parse(cloudFake.requests().filter(function(r) { return r.path === "/v1/objects/query" })[0].body)
            compare(query.query, { "creator.id": D.makerId })
            compare(query.limit, 1000)
            // The next run finds the record by its guid and switches the row to it.
            h.backend.syncLocalDB()
            tryCompare(doneSpy, "count", 2, 60000)
            var created = cloudFake.get("/control/objects").objects.filter(function(o) { return o.guid === l1 })[0]
            compare(presets().map(function(r) { return r.guid }).sort(), [k1, created.id].sort())
            compare(guidArgs()[guidSpy.count - 1], [l1, created.id])
        }

        function test_9_update_cloud_tags_data() {
            return [
                { tag: "two names", id: u1, text: "'Neon''Fantasy'",
                  lines: ["updateCloudTags()", "local tags -- ***'Neon''Fantasy'***", "local tags -- ***Neon''Fantasy***",
                          "[\"Neon\",\"Fantasy\"]"] },
                { tag: "one name", id: u1, text: "'Neon'", lines: ["updateCloudTags()", "local tags -- ***'Neon'***",
                          "local tags -- ***Neon***", "[\"Neon\"]"] },
                { tag: "quote inside", id: u1, text: "'Rock'n Roll'", lines: ["updateCloudTags()",
                          "local tags -- ***'Rock'n Roll'***", "local tags -- ***Rock'n Roll***", "[\"Rock'n Roll\"]"] },
                { tag: "leading blank", id: u1, text: " 'Neon''My Presets'", lines: ["updateCloudTags()",
                          "local tags -- *** 'Neon''My Presets'***", "local tags -- *** 'Neon''My Presets***",
                          "[\" 'Neon\",\"My Presets\"]"] },
                { tag: "empty tags", id: u1, text: "", lines: ["updateCloudTags()"] },
                { tag: "empty id", id: "", text: "'Neon'", lines: [] }
            ]
        }

        function test_9_update_cloud_tags(data) {
            testSupport.takeLog()
            h.backend.updateCloudTags(data.id, data.text)
            var log = testSupport.takeLog().filter(function(l) {
                return l.indexOf("updateCloudTags()") === 0 || l.indexOf("local tags") === 0 || l.indexOf("[") === 0
            })
            compare(log, data.lines)
            wait(50)
            compare(cloudFake.requestPaths(), [])
        }

        function test_9_sync_action_query() {
            loginAs(D.annCloudName, D.annPassword)
            testSupport.takeLog()
            h.backend.syncDB()
            tryCompare(doneSpy, "count", 2, 60000)
            compare(doneSpy.signalArguments[1][0], true)
            var log = testSupport.takeLog()
            verify(log.indexOf("--- getCloudPresets:   " + D.makerId + " " + D.annId) >= 0, JSON.stringify(log.slice(0, 3)))
            verify(log.indexOf("mergeWithLocalDB ") >= 0 && log.indexOf("updateCloud ") >= 0)
            cloudFake.post("/control/script", { "path": "/v1/objects/query", "status": 500, "body": {} })
            h.backend.syncDB()
            tryCompare(doneSpy, "count", 3, 60000)
            compare(doneSpy.signalArguments[2][0], false)
            verify(testSupport.takeLog().indexOf("mergeWithLocalDB ") < 0)
        }

        function queries() {
            return cloudFake.requestPaths().filter(function(p) { return p === "/v1/objects/query" }).length
        }

        // After the login's own pass, two background passes while logged in, then the timer stops.
        function test_10_background_passes() {
            var timer = findChild(h.backend, "syncTimer")
            verify(timer !== null)
            compare(timer.running, false)
            compare(timer.interval, 45000)
            loginAs(D.annCloudName, D.annPassword)
            compare(timer.running, true)
            compare(h.backend.needSync, 2)
            compare(queries(), 1)
            // A preset that reaches the cloud after the login comes down with the next pass.
            cloudFake.post("/control/seed", { "objects": [record(u1)] })
            compare(presets().length, 0)
            h.backend.settings.syncIntervalMs = 50
            tryCompare(doneSpy, "count", 3, 60000)
            compare(doneSpy.signalArguments[1][0], true)
            compare(doneSpy.signalArguments[2][0], true)
            compare(h.backend.needSync, 0)
            tryCompare(timer, "running", false)
            compare(queries(), 3)
            compare(presets().map(function(r) { return r.guid }), [u1])
            compare(addedSpy.count, 1)
            compare(addedSpy.signalArguments[0][0], [u1])
            // No pass is due any more: a new login runs only its own.
            h.backend.logout()
            h.backend.loginAuto()
            tryCompare(doneSpy, "count", 4, 60000)
            verify(h.backend.isLoggedIn)
            compare(timer.running, false)
            compare(queries(), 4)
        }

        function test_10_no_background_pass_logged_out() {
            var timer = findChild(h.backend, "syncTimer")
            h.backend.settings.syncIntervalMs = 50
            compare(timer.running, false)
            loginAs(D.annCloudName, D.annPassword)
            h.backend.logout()
            compare(timer.running, false)
            compare(h.backend.needSync, 2)
            compare(queries(), 1)
        }
    }
}
