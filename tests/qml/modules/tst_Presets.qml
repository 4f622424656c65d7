import QtQuick 2.3
import QtTest 1.1
import "qrc:/"


// The preset cache over the real local store.
Item {
    id: root

    TLocalStorage { id: tLS }
    TPresets { id: tPresets }

    // Records thumbnail requests; the real chain is tested with the module bases.
    QtObject {
        id: tImageProc
        property var requested: []
        function procPreset(id) { requested.push(id) }
    }

    SignalSpy { id: idsSpy; target: tPresets; signalName: "ids" }
    SignalSpy { id: thumbSpy; target: tPresets; signalName: "thumbnail" }

    TestCase {
        name: "Presets"

        function sql(statement, values) {
            var r = testSupport.sql(testSupport.presetDbPath(), statement, values || [])
            compare(testSupport.lastSqlError(), "", statement)
            return r
        }

        function maker(guid, name, priority, tags, module) {
            sql("INSERT INTO korvanepresets VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                [guid, "{\"m\":\"" + guid + "\"}", "", module || "roravuv", 101, name, "", "fill", 0, 0,
                 "Mon Jan 1 2024", "korvane", tags, "", priority])
        }
        function user(guid, name, priority, tags, module) {
            sql("INSERT INTO presets VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                [guid, "{\"u\":\"" + guid + "\"}", "", module || "roravuv", 101, name, "", "fill", 0, 1,
                 "Mon Jan 1 2024", "this", tags, "", priority])
        }

        function idsOf(tag) {
            idsSpy.clear()
            tPresets.requestIDsbyTag(tag, false)
            compare(idsSpy.count, 1)
            return idsSpy.signalArguments[0][0]
        }

        // The test runs before the window's objects complete: create the tables as the window does.
        function initTestCase() {
            tLS.initializeDB()
        }

        function init() {
            sql("DROP TRIGGER IF EXISTS refuse")
            tLS.initializeDB()
            sql("DELETE FROM presets"); sql("DELETE FROM korvanepresets"); sql("DELETE FROM dpresets")
            maker("k-b", "Banana", 1, "'Featured''Neon'")
            maker("k-a", "apple", 1, "'Fantasy Art'")
            maker("k-0", "zeta", 0, "'Fantasy''Graphic'")
            maker("k-dup", "MakerDup", 5, "'Neon'")
            maker("k-other", "Other", 0, "'Featured'", "simple")
            maker("k-notags", "NoTags", 9, "")
            user("u-1", "Mine", 999, " 'Neon''My Presets'")
            user("k-dup", "UserDup", 0, "'My Presets'")
            user("u-0", "aaa", 3, "'My Presets'")
            user("u-nomy", "plain", 1, "'neon'")
            tImageProc.requested = []
            thumbSpy.clear()
            tPresets.module = "roravuv"
            tPresets.generatePresetCache()
            testSupport.takeWarnings()
        }

        function cleanup() {
            compare(testSupport.takeWarnings(), [], "unexpected warnings")
        }

        function test_categories_data() {
            return [
                { tag: "'All Effects'", ids: ["k-0", "k-a", "k-b", "k-dup", "k-notags", "u-nomy", "u-0", "u-1"] },
                { tag: "'My Presets'", ids: ["u-0", "u-1"] },
                { tag: "'Featured'", ids: ["k-b"] },
                { tag: "'Neon'", ids: ["k-b", "k-dup", "u-1"] },
                { tag: "'neon'", ids: ["u-nomy"] },
                { tag: "'Fantasy'", ids: ["k-0"] },
                { tag: "'Fantasy Art'", ids: ["k-a"] },
                { tag: "'Liquid Designs'", ids: [] }
            ]
        }

        function test_categories(data) {
            compare(idsOf(data.tag), data.ids)
        }

        function test_duplicate_id_is_the_makers() {
            compare(tPresets.name("k-dup"), "MakerDup")
            compare(tPresets.params("k-dup"), "{\"m\":\"k-dup\"}")
            verify(tPresets.isKorvanePreset("k-dup"))
            verify(!tPresets.isKorvanePreset("u-1"))
        }

        function test_unknown_id() {
            verify(!tPresets.hasId("nope"))
            compare(tPresets.name("nope"), "")
            verify(!tPresets.isKorvanePreset("nope"))
            var p = tPresets.params("nope")
            compare(typeof p, "object")
            compare(Object.keys(p).length, 0)
            tPresets.requestThumbnail("nope")
            tPresets.setThumbnail("nope", 1)
            compare(thumbSpy.count, 0)
            compare(tImageProc.requested, [])
        }

        function test_empty_module() {
            tPresets.module = "lucidel"
            tPresets.generatePresetCache()
            compare(idsOf("'All Effects'"), [])
            compare(idsOf("'Featured'"), [])
            tPresets.module = ""
            compare(tPresets.addPreset("{}", "", "n", "", "fill", 0, 1, " ", ""), "")
            compare(sql("SELECT count(*) AS n FROM presets WHERE module=''")[0].n, 0)
        }

        function test_ids_with_quotes() {
            user("it's \"q\"", "Quote", 0, "'My Presets'")
            tPresets.generatePresetCache()
            verify(tPresets.hasId("it's \"q\""))
            tPresets.deletePreset("it's \"q\"")
            compare(sql("SELECT count(*) AS n FROM presets WHERE guid=?", ["it's \"q\""])[0].n, 0)
            compare(sql("SELECT guid FROM dpresets"), [{guid: "it's \"q\""}])
        }

        function test_thumbnails_add_drops_delete_keeps() {
            thumbSpy.clear()
            tPresets.requestThumbnail("k-b")
            compare(tImageProc.requested, ["k-b"])
            tPresets.setThumbnail("k-b", "tnB")
            tPresets.setThumbnail("k-a", "tnA")
            compare(thumbSpy.count, 2)
            // Cached: answered at once, no engine work.
            thumbSpy.clear()
            tPresets.requestThumbnail("k-b")
            compare(thumbSpy.count, 1)
            compare(thumbSpy.signalArguments[0][0], "k-b")
            compare(thumbSpy.signalArguments[0][1], "tnB")
            compare(tImageProc.requested, ["k-b"])
            // Delete keeps the others' thumbnails.
            tPresets.deletePreset("u-1")
            verify(!tPresets.hasId("u-1"))
            compare(sql("SELECT count(*) AS n FROM presets WHERE guid='u-1'")[0].n, 0)
            thumbSpy.clear()
            tPresets.requestThumbnail("k-a")
            compare(thumbSpy.count, 1)
            // Add rebuilds and drops every thumbnail.
            var id = tPresets.addPreset("{\"x\":1}", "", "New", "", "fill", 0, 1, " 'Neon'", "")
            verify(tPresets.hasId(id))
            compare(tPresets.name(id), "New")
            compare(idsOf("'My Presets'"), ["u-0", id])
            thumbSpy.clear()
            tPresets.requestThumbnail("k-a")
            compare(thumbSpy.count, 0)
            compare(tImageProc.requested, ["k-b", "k-a"])
        }

        // The rebuild after an added preset is timed in the log, under the QML category.
        function test_add_logs_the_timed_rebuild() {
            testSupport.takeLog()
            tPresets.addPreset("{\"x\":2}", "", "Timed", "", "fill", 0, 1, " 'Neon'", "")
            var timed = testSupport.takeLog(true).filter(function(l) {
                return /^kv\.qml: generatePresetCache: \d+ms$/.test(l)
            })
            compare(timed.length, 1, "one timed line")
        }

        function test_delete_maker_goes_to_delete_table() {
            tPresets.deletePreset("k-0")
            compare(sql("SELECT count(*) AS n FROM korvanepresets WHERE guid='k-0'")[0].n, 0)
            compare(sql("SELECT guid FROM dpresets"), [{guid: "k-0"}])
            compare(idsOf("'Fantasy'"), [])
        }

        function test_failing_store_on_add() {
            sql("CREATE TRIGGER refuse BEFORE INSERT ON presets BEGIN SELECT RAISE(ABORT, 'refused'); END")
            compare(tPresets.addPreset("{}", "", "n", "", "fill", 0, 1, " ", ""), "")
            compare(idsOf("'My Presets'"), ["u-0", "u-1"])
        }

        function test_failing_store_on_delete() {
            sql("CREATE TRIGGER refuse BEFORE DELETE ON presets BEGIN SELECT RAISE(ABORT, 'refused'); END")
            tPresets.deletePreset("u-1")
            compare(sql("SELECT count(*) AS n FROM presets WHERE guid='u-1'")[0].n, 1)
            verify(!tPresets.hasId("u-1"))
        }

        function test_failing_read_leaves_empty_cache() {
            sql("DROP TABLE korvanepresets")
            tPresets.generatePresetCache()
            compare(idsOf("'All Effects'"), [])
            verify(testSupport.takeLog().join("\n").indexOf("ERROR: getPresets - catch") >= 0)
        }
    }
}
