import QtQuick 2.3
import QtTest 1.1
import "qrc:/"
import "CloudTestData.js" as D
import "CloudWindow.js" as W

// The program switched on against the fake cloud, as a new user meets it: the dialog at start,
// login by keys and mouse, the cloud presets in the store, a saved and a deleted preset reaching
// the store over a logout and a login, and the exchange pages in the web panel.
Item {
    id: root
    property var win: null
    readonly property string cloudPreset: "cccccccccccccccccccccc01"

    SignalSpy { id: syncSpy; signalName: "syncDone" }

    TestCase {
        name: "CloudWindowOn"

        function child(name) { return findChild(root.win.contentItem, name) }
        function db() { return testSupport.presetDbPath() }
        function objects() { return cloudFake.get("/control/objects").objects }
        readonly property string winUser: "win@example.org"
        readonly property string winPassword: "pw%win.1&x="

        // Real keys into the program's window (lower-case letters, digits and . @ % & =).
        function typeText(item, text) {
            for (var i = 0; i < text.length; ++i) {
                var ch = text.charAt(i)
                testSupport.keyClick(item, /[a-z]/.test(ch) ? ch.toUpperCase().charCodeAt(0) : ch.charCodeAt(0))
            }
        }

        function initTestCase() {
            cloudFake.clearSettings()
            cloudFake.writeSettings(D.settings(cloudFake.baseUrl))
            D.seed(cloudFake, { "objects": [{ "objectType": "objects.presets", "id": root.cloudPreset, "name": "Cloud one",
                "desc": "", "module": "RoraVuv", "params": "{}", "version": 1, "share": true,
                "lastUpdateAt": "2026-01-01T10:00:00.000Z", "creatorId": D.annId }],
                "users": [{ "username": "cloud-win", "password": winPassword, "id": D.annId }],
                "accounts": [{ "user": winUser, "password": winPassword, "username": "cloud-win" }] })
            var c = Qt.createComponent("qrc:/main.qml")
            compare(c.status, Component.Ready, c.errorString())
            root.win = c.createObject(null)
            verify(root.win !== null)
            tryCompare(root.win, "visible", true, 10000)
            waitForRendering(root.win.contentItem, 10000)
        }

        function cleanupTestCase() {
            if (root.win)
                root.win.destroy()
        }

        function cleanup() {
            var log = testSupport.takeLog()
            verify(D.clean(log, winPassword), "a log line carries the password")
            compare(W.unexpected(testSupport.takeWarnings()), [])
        }

        function loginInDialog(fill) {
            var dialog = child("tCloudLogin")
            tryCompare(dialog, "visible", true, 10000)
            var name = findChild(dialog, "nameInput"), pass = findChild(dialog, "passwordInput")
            if (fill) {
                mouseClick(name)
                typeText(name, winUser)
                testSupport.keyClick(name, Qt.Key_Return)
                verify(pass.activeFocus)
                typeText(pass, winPassword)
                compare(name.text, winUser)
                compare(pass.text, winPassword)
            }
            mouseClick(findChild(dialog, "loginButton"))
            tryCompare(child("tBackend"), "isLoggedIn", true, 15000)
            compare(dialog.visible, false)
        }

        function test_1_first_login_brings_the_cloud_presets() {
            compare(W.cloudMenu(root.win).visible, true)
            // The start screen closes; the automatic login finds no account and asks.
            var startup = child("startupCard")
            if (startup && startup.visible)
                mouseClick(findChild(startup, "startupClose"))
            var spy = syncSpy
            spy.target = child("tBackend")
            loginInDialog(true)
            tryCompare(spy, "count", 1, 15000)
            compare(spy.signalArguments[0][0], true)
            var rows = testSupport.sql(db(), "SELECT guid, name FROM presets WHERE guid=?", [root.cloudPreset])
            compare(rows.length, 1)
            compare(rows[0].name, "Cloud one")
            verify(!testSupport.fileContains(db(), winPassword))
        }

        function test_2_saved_and_deleted_presets_reach_the_store() {
            var ls = child("tLS")
            var id = ls.addPreset("{}", "resources", "RoraVuv", 1, "Saved here", "", "preview", 0, 1, "", 0)
            // Log out and in through the menu's action and the dialog, which keeps the account.
            var loginout = W.cloudMenu(root.win).items[0].action
            loginout.trigger()
            compare(child("tBackend").isLoggedIn, false)
            loginout.trigger()
            loginInDialog(false)
            tryVerify(function() { return objects().some(function(o) { return o.guid === id }) }, 15000, "created")
            // Deleted here: the next login removes it from the store.
            // What the preset panel's delete does in the store.
            ls.deletePreset(id)
            ls.addPresetToDeleteTable(id)
            loginout.trigger()
            loginout.trigger()
            loginInDialog(false)
            tryVerify(function() { return !objects().some(function(o) { return o.guid === id }) }, 15000, "removed")
            verify(objects().some(function(o) { return o.id === root.cloudPreset }))
        }

        function test_3_browse_opens_the_exchange() {
            var pan = child("tWebPan")
            compare(pan.visible, false)
            W.cloudMenu(root.win).items[4].action.trigger()
            compare(pan.visible, true)
            tryVerify(function() { return pan.loader.item && findChild(pan.loader.item, "webView").title === "Preset exchange" },
                      20000, "exchange page")
        }
    }
}
