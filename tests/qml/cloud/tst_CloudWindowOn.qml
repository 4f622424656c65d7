import QtQuick 2.3
import QtTest 1.1
import QtQuick.Dialogs 1.2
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
            tryCompare(root.win, "visible", true, 60000)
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
            tryCompare(dialog, "visible", true, 60000)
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
            tryCompare(child("tBackend"), "isLoggedIn", true, 60000)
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
            tryCompare(spy, "count", 1, 60000)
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
            tryVerify(function() { return objects().some(function(o) { return o.guid === id }) }, 60000, "created")
            // Deleted here: the next login removes it from the store.
            // What the preset panel's delete does in the store.
            ls.deletePreset(id)
            ls.addPresetToDeleteTable(id)
            loginout.trigger()
            loginout.trigger()
            loginInDialog(false)
            tryVerify(function() { return !objects().some(function(o) { return o.guid === id }) }, 60000, "removed")
            verify(objects().some(function(o) { return o.id === root.cloudPreset }))
        }

        // The preset panel as a user works it: two presets saved by the parameter bar's button,
        // shared from the selected thumbnail's icon, deleted by its trash icon; the store follows.
        function test_2b_preset_panel_saves_shares_and_deletes() {
            var tc = this
            var proc = child("tImageProc")
            tryVerify(function() { return proc._bLoaded }, 60000, "program's screen loaded")
            var s = proc.loadedModule.item
            var first = W.savePresetByButton(tc, s, "panel one")
            var second = W.savePresetByButton(tc, s, "panel two")
            var pan = W.presetPan(tc, s)
            var list = pan._thmbList
            compare(pan._presetIDs.length, 2)
            verify(pan._presetIDs.indexOf(first) >= 0 && pan._presetIDs.indexOf(second) >= 0)
            var loginout = W.cloudMenu(root.win).items[0].action
            loginout.trigger()
            loginout.trigger()
            loginInDialog(false)
            tryVerify(function() {
                var o = objects()
                return o.some(function(x) { return x.guid === first }) && o.some(function(x) { return x.guid === second })
            }, 60000, "both created")

            // The share and like icons show with the cloud on; share only on the selected one.
            // A click on an unselected thumbnail selects it.
            var sel = list.currentIndex === 0 ? 1 : 0
            mouseClick(list.itemAtIndex(sel))
            compare(list.currentIndex, sel)
            compare(s.state, "preset")
            for (var i = 0; i < 2; ++i) {
                var it = list.itemAtIndex(i)
                compare(findChild(it, "presetShare").visible, i === sel)
                compare(findChild(it, "presetLike").visible, true)
            }
            var item = list.itemAtIndex(sel)
            var share = findChild(item, "presetShare"), trash = findChild(item, "trashIcon")
            verify(trash.visible)
            compare(trash.x + trash.width + 8, share.x)
            waitForRendering(share)
            mouseClick(share)
            var cancel = findChild(s, "shareCancel")
            verify(cancel !== null, "share dialog")
            compare(list.currentIndex, sel)
            mouseClick(cancel)
            tryVerify(function() { return findChild(s, "shareCancel") === null }, 60000, "share dialog closed")

            // The panel's index decides whether the dialog opens.
            var cases = [{ index: -1, open: false }, { index: 0, open: true }, { index: 1, open: true },
                         { index: 2, open: false }]
            for (var c = 0; c < cases.length; ++c) {
                list.currentIndex = cases[c].index
                compare(pan.currentIndex, cases[c].index)
                pan.sharePreset()
                var d = findChild(s, "shareCancel")
                compare(d !== null, cases[c].open, "index " + cases[c].index)
                if (d)
                    mouseClick(d)
                tryVerify(function() { return findChild(s, "shareCancel") === null }, 60000)
            }
            compare(cloudFake.requestPaths().filter(function(p) { return p.indexOf("share") >= 0 }), [])

            // Delete both by their trash icons; the next login removes them from the store.
            var ask = findChild(s, "dlgdeletepreset")
            for (var n = 0; n < 2; ++n) {
                if (list.currentIndex !== 0)
                    mouseClick(list.itemAtIndex(0))
                compare(s.state, "preset")
                var t = findChild(list.itemAtIndex(0), "trashIcon")
                tryCompare(t, "visible", true)
                waitForRendering(t)
                mouseClick(t)
                tryCompare(ask, "visible", true)
                ask.click(StandardButton.Ok)
                tryCompare(list, "count", 1 - n)
            }
            compare(testSupport.sql(db(), "SELECT guid FROM dpresets WHERE guid IN (?, ?)", [first, second]).length, 2)
            loginout.trigger()
            loginout.trigger()
            loginInDialog(false)
            tryVerify(function() {
                return !objects().some(function(x) { return x.guid === first || x.guid === second })
            }, 60000, "both removed")
            verify(objects().some(function(o) { return o.id === root.cloudPreset }))
        }

        function test_3_browse_opens_the_exchange() {
            var pan = child("tWebPan")
            compare(pan.visible, false)
            W.cloudMenu(root.win).items[4].action.trigger()
            compare(pan.visible, true)
            tryVerify(function() { return pan.loader.item && findChild(pan.loader.item, "webView").title === "Preset exchange" },
                      60000, "exchange page")
        }
    }
}
