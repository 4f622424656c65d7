import QtQuick 2.3
import QtTest 1.1
import "qrc:/"

// The local preset store on its real SQLite file, read back through Qt's own SQL driver.
Item {
    id: root

    TLocalStorage { id: tLS }

    TestCase {
        name: "LocalStorage"

        readonly property bool secretService: testSupport.env("KV_SECRET_SERVICE") === "1"

        function dbPath() { return testSupport.presetDbPath() }

        function rows(statement, values) {
            var r = testSupport.sql(dbPath(), statement, values || [])
            compare(testSupport.lastSqlError(), "", statement)
            return r
        }

        // The test runs before the window's objects complete: create the tables as the window does.
        function initTestCase() {
            tLS.initializeDB()
        }

        function init() {
            testSupport.takeWarnings()
            rows("DELETE FROM presets"); rows("DELETE FROM korvanepresets")
            rows("DELETE FROM users"); rows("DELETE FROM dpresets")
            testSupport.takeLog()
        }

        function cleanup() {
            // The store logs through console.log only; the credential layer warns when no service runs.
            var w = testSupport.takeWarnings().filter(function(l) { return l.indexOf("CredentialStore::") !== 0 })
            compare(w, [], "unexpected warnings")
        }

        function test_path_and_tables() {
            verify(testSupport.fileExists(dbPath()), dbPath())
            verify(testSupport.fileExists(dbPath().replace(/\.sqlite$/, ".ini")))
            var expect = {
                presets: [["guid","TEXT"],["params","TEXT"],["resources","TEXT"],["module","TEXT"],["version","INTEGER"],
                          ["name","TEXT"],["desc","TEXT"],["preview","TEXT"],["iomode","INTEGER"],["share","INTEGER"],
                          ["createdat","TEXT"],["createdby","TEXT"],["tags","TEXT"],["inpack","TEXT"],["priority","INTERGER"]],
                users: [["storeusername","TEXT"],["usernameinenginio","TEXT"],["password","TEXT"],["useridinenginio","TEXT"],
                        ["lastname","TEXT"],["firstname","TEXT"],["email","TEXT"],["homepage","TEXT"],["facebook","TEXT"],
                        ["intagram","TEXT"],["flickr","TEXT"]],
                dpresets: [["guid","TEXT"]]
            }
            expect.korvanepresets = expect.presets
            for (var t in expect) {
                var info = rows("PRAGMA table_info(" + t + ")")
                compare(info.length, expect[t].length, t)
                for (var i = 0; i < info.length; ++i) {
                    compare(info[i].name, expect[t][i][0], t)
                    compare(info[i].type, expect[t][i][1], t)
                }
                compare(info[0].notnull, 1)
                compare(info[0].pk, 1)
            }
            // Idempotent: existing tables and rows stay.
            tLS.addPreset("{}", "", "roravuv", 101, "keep", "", "fill", 0, 1, " ", "")
            tLS.initializeDB()
            compare(rows("SELECT count(*) AS n FROM presets")[0].n, 1)
        }

        function test_saved_row_and_id() {
            var id = tLS.addPreset("{\"a\":1}", "", "roravuv", 101, "Mine", "d", "fill", 0, 1, " 'Neon''Fantasy'", "")
            verify(/^korvane[0-9a-f]{24}$/.test(id), id)
            var r = rows("SELECT * FROM presets WHERE guid=?", [id])
            compare(r.length, 1)
            var row = r[0]
            compare(row.params, "{\"a\":1}"); compare(row.module, "roravuv"); compare(row.version, 101)
            compare(row.name, "Mine"); compare(row.desc, "d"); compare(row.preview, "fill")
            compare(row.iomode, 0); compare(row.share, 1); compare(row.createdby, "this")
            compare(row.tags, " 'Neon''Fantasy''My Presets'"); compare(row.inpack, ""); compare(row.priority, 999)
            verify(!isNaN(Date.parse(row.createdat)), row.createdat)
            // Same name: a second row with another id.
            var id2 = tLS.addPreset("{}", "", "roravuv", 101, "Mine", "", "fill", 0, 1, " ", "")
            verify(id2 !== id)
            compare(rows("SELECT count(*) AS n FROM presets WHERE name='Mine'")[0].n, 2)
        }

        function test_guid_groups() {
            for (var i = 0; i < 200; ++i)
                verify(/^korvane[0-9a-f]{24}$/.test(tLS.guid()))
        }

        function test_hostile_values_bound() {
            var evil = "x'); DROP TABLE presets; --"
            var id = tLS.addPreset(evil, evil, evil, 101, evil, evil, evil, 0, 1, evil, evil)
            compare(rows("SELECT name FROM presets WHERE guid=?", [id])[0].name, evil)
            tLS.deletePreset("' OR '1'='1")
            tLS.addPresetToDeleteTable("a'b")
            tLS.addPresetToDeleteTable("a'b")
            compare(rows("SELECT count(*) AS n FROM presets")[0].n, 1)
            compare(rows("SELECT guid FROM dpresets"), [{guid: "a'b"}])
            tLS.deletePresetFromDeleteTable("a'b")
            compare(rows("SELECT count(*) AS n FROM dpresets")[0].n, 0)
            tLS.deletePreset(id)
            compare(rows("SELECT count(*) AS n FROM presets")[0].n, 0)
        }

        function test_delete_maker_preset() {
            rows("INSERT INTO korvanepresets (guid, params, module) VALUES (?,?,?)", ["k1", "{}", "roravuv"])
            tLS.deleteKorvanePreset("k1")
            tLS.deleteKorvanePreset("unknown")
            compare(rows("SELECT count(*) AS n FROM korvanepresets")[0].n, 0)
        }

        function test_failing_store_logs_and_returns() {
            rows("CREATE TRIGGER no_insert BEFORE INSERT ON presets BEGIN SELECT RAISE(ABORT, 'refused'); END")
            var id = tLS.addPreset("{}", "", "roravuv", 101, "x", "", "fill", 0, 1, " ", "")
            rows("DROP TRIGGER no_insert")
            verify(/^korvane/.test(id))
            compare(rows("SELECT count(*) AS n FROM presets")[0].n, 0)
            verify(testSupport.takeLog().join("\n").indexOf("ERROR! = addPreset catch") >= 0)
        }

        function test_account_password_not_in_file_or_log() {
            var pwd = "Pw-" + Math.random().toString(36).substr(2, 10)
            tLS.setUserInfo("alice", "alice@cloud", pwd, "cloud-1")
            tLS.setUserInfo("bob", "bob@cloud", pwd + "b", "cloud-2")
            var u = tLS.getUserInfo()
            compare(u.storeusername, "bob")
            compare(u.useridinenginio, "cloud-2")
            compare(u.password, secretService ? pwd + "b" : "")
            compare(rows("SELECT count(*) AS n FROM users WHERE password<>''")[0].n, 0)
            // A re-saved account becomes the latest one.
            tLS.setUserInfo("alice", "alice@cloud", pwd, "cloud-1")
            compare(tLS.getUserInfo().storeusername, "alice")
            var log = testSupport.takeLog().join("\n")
            verify(log.indexOf(pwd) < 0, "password in the log")
            verify(log.indexOf("getUserInfo - ") >= 0)
            verify(!testSupport.fileContains(dbPath(), pwd), "password in the database file")
            testSupport.takeWarnings()
        }

        function test_old_row_password_moves() {
            var pwd = "Old-" + Math.random().toString(36).substr(2, 10)
            rows("INSERT INTO users VALUES (?,?,?,?,?,?,?,?,?,?,?)",
                 ["carol", "carol@cloud", pwd, "cloud-3", "K", "K", "", "", "", "", ""])
            var u = tLS.getUserInfo()
            compare(u.password, pwd)
            compare(rows("SELECT password FROM users")[0].password, secretService ? "" : pwd)
            if (secretService)
                compare(tLS.getUserInfo().password, pwd)
            verify(testSupport.takeLog().join("\n").indexOf(pwd) < 0)
            testSupport.takeWarnings()
        }

        function test_empty_users() {
            compare(tLS.getUserInfo(), null)
            verify(testSupport.takeLog().indexOf("getUserInfo -  null") >= 0)
        }

        function test_missing_table() {
            rows("DROP TABLE dpresets")
            tLS.addPresetToDeleteTable("x")
            verify(testSupport.takeLog().join("\n").indexOf("ERROR: ") >= 0)
            tLS.initializeDB()
            compare(rows("SELECT count(*) AS n FROM dpresets")[0].n, 0)
        }
    }
}
