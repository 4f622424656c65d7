import QtQuick 2.3
import QtTest 1.1
import "qrc:/"
import "CloudTestData.js" as D

// The login dialog by mouse and keys: Login enabling, the Tab chain, Enter, Cancel, the
// Register and Reset pages above it, the cover over the window, and its look.
Item {
    id: root
    width: 1000
    height: 700

    Component { id: harnessComponent; CloudHarness { } }

    TestCase {
        name: "CloudLogin"
        when: windowShown

        property var h: null

        function child(name) { return findChild(h.dialog, name) }

        function init() {
            var db = testSupport.presetDbPath()
            if (testSupport.fileExists(db))
                testSupport.sql(db, "DELETE FROM users")
            D.seed(cloudFake)
            cloudFake.clearSettings()
            cloudFake.writeSettings(D.settings(cloudFake.baseUrl))
            h = harnessComponent.createObject(root)
            testSupport.takeWarnings()
            h.backend.login()
            verify(h.dialog.visible)
            waitForRendering(h.dialog)
        }

        function cleanup() {
            h.destroy()
            h = null
            var w = testSupport.takeWarnings().filter(function(l) { return l.indexOf("CredentialStore::") !== 0 })
            compare(w, [], "unexpected warnings")
        }

        function typeText(text) {
            for (var i = 0; i < text.length; ++i)
                keyClick(text.charAt(i))
        }

        function test_login_enabling_data() {
            return [
                { tag: "both empty", name: "", pass: "", enabled: false },
                { tag: "name only", name: "ann", pass: "", enabled: false },
                { tag: "password only", name: "", pass: "pw", enabled: false },
                { tag: "blanks count as filled", name: "   ", pass: "pw", enabled: true },
                { tag: "both", name: "ann", pass: "pw", enabled: true }
            ]
        }

        function test_login_enabling(data) {
            mouseClick(child("nameInput"))
            typeText(data.name)
            mouseClick(child("passwordInput"))
            typeText(data.pass)
            compare(child("loginButton").enabled, data.enabled)
            // While a login runs no button reacts.
            h.backend.isBusy = true
            verify(!child("loginButton").enabled && !child("registerButton").enabled && !child("cancelButton").enabled)
            mouseClick(child("cancelButton"))
            verify(h.dialog.visible)
            h.backend.isBusy = false
        }

        function test_tab_chain_and_enter() {
            mouseClick(child("nameInput"))
            verify(child("nameInput").activeFocus)
            typeText("ann")
            keyClick(Qt.Key_Return)
            verify(child("passwordInput").activeFocus)
            typeText("pw")
            keyClick(Qt.Key_Return)
            verify(child("passwordInput").activeFocus)
            compare(findChild(h.backend, "loginSM").state, "noUser")
            keyClick(Qt.Key_Tab)
            verify(child("loginButton").activeFocus)
            keyClick(Qt.Key_Tab)
            verify(child("registerButton").activeFocus)
            keyClick(Qt.Key_Tab)
            verify(child("nameInput").activeFocus)
            keyClick(Qt.Key_Tab)
            verify(child("passwordInput").activeFocus)
            wait(100)
            compare(cloudFake.requestPaths(), [])
        }

        function test_login_click_hands_fields_over() {
            h.backend.userNameInEnginio = "stale-name"
            mouseClick(child("nameInput"))
            typeText(D.annEmail)
            keyClick(Qt.Key_Tab)
            typeText(D.annPassword)
            mouseClick(child("loginButton"))
            compare(h.backend.storeUserName, D.annEmail)
            compare(h.backend.password, D.annPassword)
            // The stale cloud name is dropped, so the account check runs first.
            compare(findChild(h.backend, "loginSM").state, "hasUser")
            tryCompare(h.backend, "isLoggedIn", true, 60000)
            compare(h.dialog.visible, false)
            compare(cloudFake.requestPaths()[0], "/users/auth")
        }

        function test_second_button_page_data() {
            return [
                { tag: "Create", status: "Create", text: "Register", path: "/account/wp-login.php?action=register" },
                { tag: "LostPassword", status: "LostPassword", text: "Reset password", path: "/account/my-account/lost-password/" }
            ]
        }

        function test_second_button_page(data) {
            h.backend.loginStatus = data.status
            compare(child("registerButton").text, data.text)
            mouseClick(child("registerButton"))
            compare(h.webpan.visible, true)
            compare(h.webpan.isSimple, true)
            compare(h.webpan.wScale, 0.6)
            compare(h.webpan.hScale, 0.8)
            compare(h.webpan.z, 100)
            compare(String(h.webpan.weburl), cloudFake.baseUrl + data.path)
            verify(h.dialog.visible)
            tryCompare(h.webpan.loader, "status", Loader.Ready)
            // The panel lies above the dialog: a click on its backdrop closes the panel only.
            mouseClick(root, 10, 10)
            compare(h.webpan.visible, false)
            verify(h.dialog.visible)
        }

        function test_cancel_and_cover() {
            h.backend.loginStatus = "LostPassword"
            // Outside the box nothing happens.
            mouseClick(root, 10, 10)
            mouseClick(root, root.width - 10, root.height - 10)
            verify(h.dialog.visible)
            mouseClick(child("cancelButton"))
            compare(h.dialog.visible, false)
            compare(findChild(h.backend, "loginSM").state, "noUser")
            compare(h.backend.loginStatus, "LostPassword")
        }

        function test_set_functions_replace_bindings() {
            h.backend.storeUserName = "first"
            compare(child("nameInput").text, "first")
            h.dialog.setLoginUser("typed")
            h.backend.storeUserName = "second"
            compare(child("nameInput").text, "typed")
            h.dialog.setLoginPassword("")
            h.backend.password = "later"
            compare(child("passwordInput").text, "")
        }

        function test_look_with_message() {
            h.dialog.setLoginMsg("Failed login. Did you lose your password?")
            waitForRendering(h.dialog)
            var path = (testSupport.env("KV_SHOT_DIR") || kvTestTempDir) + "/login.png"
            verify(testSupport.grabItem(h.dialog, path))
            var box = findChild(h.dialog, "loginBox")
            compare(box.width, 620)
            compare(box.height, 422)
            var status = child("statusText")
            // Dark text on the white box.
            verify(status.color.r < 0.5 && status.color.g < 0.5 && status.color.b < 0.5)
            console.log("login screenshot", path)
        }
    }
}
