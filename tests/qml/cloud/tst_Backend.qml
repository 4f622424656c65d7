import QtQuick 2.3
import QtTest 1.1
import "qrc:/"
import "CloudTestData.js" as D

// The cloud client's login against the fake cloud server, driven through its dialog by mouse
// and keys: the switch, the account check's answers, the store login, the group membership.
Item {
    id: root
    width: 1000
    height: 700

    Component { id: harnessComponent; CloudHarness { } }

    SignalSpy { id: doneSpy; signalName: "syncDone" }

    TestCase {
        name: "Backend"
        when: windowShown

        property var h: null
        readonly property bool secretService: testSupport.env("KV_SECRET_SERVICE") === "1"

        function start(settings) {
            cloudFake.clearSettings()
            if (settings)
                cloudFake.writeSettings(settings)
            h = harnessComponent.createObject(root)
            verify(h !== null)
            doneSpy.clear()
            doneSpy.target = h.backend
            return h
        }

        function sm() { return findChild(h.backend, "loginSM") }
        function child(name) { return findChild(h.dialog, name) }

        function init() {
            D.seed(cloudFake)
            testSupport.takeLog()
            testSupport.takeWarnings()
        }

        function cleanup() {
            if (h) {
                h.backend.logout()
                h.destroy()
                h = null
            }
            wait(0)
            var db = testSupport.presetDbPath()
            if (testSupport.fileExists(db)) {
                testSupport.sql(db, "DELETE FROM users")
                testSupport.sql(db, "DELETE FROM presets")
                testSupport.sql(db, "DELETE FROM korvanepresets")
                testSupport.sql(db, "DELETE FROM dpresets")
            }
            var log = testSupport.takeLog()
            verify(D.clean(log, D.annPassword), "a log line carries the password")
            verify(D.clean(log, D.makerPassword), "a log line carries the password")
            var w = testSupport.takeWarnings().filter(function(l) { return l.indexOf("CredentialStore::") !== 0 })
            compare(w, [], "unexpected warnings")
        }

        function typeText(text) {
            for (var i = 0; i < text.length; ++i)
                keyClick(text.charAt(i))
        }

        function clickItem(name) {
            var item = child(name)
            verify(item !== null, name)
            mouseClick(item)
        }

        // Opens the dialog, types into both fields, clicks Login.
        function loginByDialog(user, pass) {
            h.backend.login()
            verify(h.dialog.visible)
            clickItem("nameInput")
            keyClick(Qt.Key_A, Qt.ControlModifier)
            typeText(user)
            keyClick(Qt.Key_Tab)
            verify(child("passwordInput").activeFocus)
            keyClick(Qt.Key_A, Qt.ControlModifier)
            typeText(pass)
            verify(child("loginButton").enabled)
            clickItem("loginButton")
        }

        function test_1_switch_off_sends_nothing() {
            start(null)
            compare(h.backend.enabled, false)
            compare(h.backend.bEnabled, false)
            h.backend.login()
            h.backend.loginAuto()
            h.backend.syncDB()
            h.backend.syncLocalDB()
            compare(doneSpy.count, 1)
            compare(doneSpy.signalArguments[0][0], false)
            compare(h.dialog.visible, false)
            compare(h.backend.isLoggedIn, false)
            compare(sm().state, "")
            wait(200)
            compare(cloudFake.requestPaths(), [])
            // The start reads no stored user.
            verify(testSupport.takeLog().filter(function(l) { return l.indexOf("getUserInfo") === 0 }).length === 0)
        }

        function test_2_account_check_data() {
            var pw = { "errors": [{ "reason": "PasswordWrong", "link_uri": "/r" }] }
            return [
                { tag: "not found", user: "nobody@example.org", pass: "x", state: "noUser",
                  msg: "Account not found. Please Click \"Register\" to create one", name: "", pw: "", status: "Create" },
                { tag: "password wrong", user: D.annEmail, pass: "wrong", state: "noUser",
                  msg: "Failed login. Did you lose your password?", name: D.annEmail, pw: "", status: "LostPassword" },
                { tag: "validation failed", script: { "status": 200, "body": { "errors": [{ "reason": "ValidationFailed" }] } },
                  state: "noUser", msg: "This name is already in use.", name: "", pw: "", status: "Create" },
                { tag: "params missing", script: { "status": 200, "body": { "errors": [{ "reason": "ParamsMissing" }] } },
                  state: "offline", log: "Internal error: malformed account validation request" },
                { tag: "other reason", script: { "status": 200, "body": { "errors": [{ "reason": "Locked" }] } },
                  state: "offline", log: "Internal error: unexpected account validation request response" },
                { tag: "empty errors", script: { "status": 200, "body": { "errors": [] } }, state: "offline",
                  log: "Internal error: unexpected account validation request response" },
                { tag: "success without username", script: { "status": 200, "body": { "success": { "pretty_username": "A" } } },
                  state: "offline", log: "Internal error: unexpected account validation request response" },
                { tag: "neither key", script: { "status": 200, "body": { "other": 1 } }, state: "offline",
                  log: "Unknown xhr response message" },
                { tag: "not json", script: { "status": 200, "body": "<html>oops</html>" }, state: "offline",
                  log: "Unknown xhr response message" },
                { tag: "status 500", script: { "status": 500, "body": { "message": "down" } }, state: "offline" },
                { tag: "hung", script: { "hang": true }, timeout: 1200, state: "offline",
                  log: "getUserInfoFromStore - no answer in time" },
                { tag: "success and errors", script: { "status": 200, "body": {
                      "success": { "username": D.annCloudName, "pretty_username": "Ann" }, "errors": [{ "reason": "NotFound" }] } },
                  state: "online" },
                { tag: "success", state: "online" }
            ]
        }

        function test_2_account_check(data) {
            var s = D.settings(cloudFake.baseUrl)
            if (data.timeout)
                s.requestTimeoutMs = data.timeout
            start(s)
            if (data.script) {
                var sc = data.script
                sc.path = "/users/auth"
                cloudFake.post("/control/script", sc)
            }
            h.backend.loginStatus = "Create"
            testSupport.takeLog()
            loginByDialog(data.user || D.annEmail, data.pass || D.annPassword)
            compare(h.backend.isBusy, true)
            verify(!child("loginButton").enabled && !child("registerButton").enabled && !child("cancelButton").enabled)
            tryCompare(sm(), "state", data.state, 60000)
            tryCompare(h.backend, "isBusy", false)
            var log = testSupport.takeLog()
            if (data.state === "noUser") {
                verify(h.dialog.visible)
                compare(child("statusText").text, data.msg)
                compare(child("nameInput").text, data.name)
                compare(child("passwordInput").text, data.pw)
                compare(h.backend.loginStatus, data.status)
                verify(child("registerButton").enabled && child("cancelButton").enabled)
                compare(child("registerButton").text, data.status === "Create" ? "Register" : "Reset password")
            } else {
                compare(h.dialog.visible, false)
            }
            if (data.state === "online") {
                tryCompare(h.backend, "isLoggedIn", true)
                compare(h.backend.userNameInEnginio, D.annCloudName)
                compare(h.backend.userIdInEnginio, D.annId)
            } else {
                compare(h.backend.isLoggedIn, false)
            }
            if (data.log)
                verify(log.indexOf(data.log) >= 0, data.log + " in " + JSON.stringify(log.slice(-8)))
            // The account check's form: encoded fields, the token, and the content type.
            var reqs = cloudFake.requests().filter(function(r) { return r.path === "/users/auth" })
            compare(reqs.length, 1)
            var body = reqs[0].body
            verify(body.indexOf("username=" + encodeURIComponent(data.user || D.annEmail)) === 0, body.substr(0, 20))
            verify(body.indexOf("&auth_token=" + D.token) > 0)
            verify(String(reqs[0].headers["Content-Type"]).indexOf("application/x-www-form-urlencoded") === 0)
        }

        // A redirect from the account service is a failed check: the form (name, password,
        // token) goes to no other address, neither one the client refuses (127.0.0.2 over http)
        // nor another path of the same server.
        function test_2_account_check_redirect_data() {
            var witness = "http://127.0.0.2:" + cloudFake.port + "/users/auth"
            return [
                { tag: "307 to a refused address", status: 307, location: witness },
                { tag: "308 to a refused address", status: 308, location: witness },
                { tag: "302 to a refused address", status: 302, location: witness },
                { tag: "301 to a refused address", status: 301, location: witness },
                { tag: "303 to a refused address", status: 303, location: witness },
                { tag: "307 to the same server", status: 307, location: cloudFake.baseUrl + "/users/auth2" },
                { tag: "307 relative", status: 307, location: "/users/auth2" }
            ]
        }

        function test_2_account_check_redirect(data) {
            start(D.settings(cloudFake.baseUrl))
            cloudFake.post("/control/script", { "path": "/users/auth", "status": data.status,
                                                "body": { "success": { "username": D.annCloudName } },
                                                "headers": { "Location": data.location } })
            testSupport.takeLog()
            loginByDialog(D.annEmail, D.annPassword)
            tryCompare(sm(), "state", "offline", 60000)
            tryCompare(h.backend, "isBusy", false)
            compare(h.backend.isLoggedIn, false)
            wait(300)
            var reqs = cloudFake.requests()
            var paths = reqs.map(function(r) { return r.host + " " + r.path })
            compare(paths, ["127.0.0.1 /users/auth"])
            var log = testSupport.takeLog()
            verify(log.some(function(l) { return l.indexOf("getUserInfoFromStore - redirected, not followed:") >= 0 }),
                   JSON.stringify(log.slice(-6)))
        }

        function test_3_loginAuto_data() {
            return [
                { tag: "cloud name and password: store login", row: [D.annEmail, D.annCloudName, D.annPassword], auth: 0, state: "online" },
                { tag: "account and password: account check", row: [D.annEmail, "", D.annPassword], auth: 1, state: "online" },
                { tag: "empty password: dialog", row: [D.annEmail, D.annCloudName, ""], auth: 0, state: "noUser" },
                { tag: "nothing stored: dialog", row: null, auth: 0, state: "noUser" }
            ]
        }

        function test_3_loginAuto(data) {
            start(D.settings(cloudFake.baseUrl))
            if (data.row) {
                h.backend.storeUserName = data.row[0]
                h.backend.userNameInEnginio = data.row[1]
                h.backend.password = data.row[2]
            }
            h.backend.loginAuto()
            tryCompare(sm(), "state", data.state, 60000)
            compare(h.dialog.visible, data.state === "noUser")
            compare(cloudFake.requestPaths().filter(function(p) { return p === "/users/auth" }).length, data.auth)
            if (data.state === "online") {
                compare(h.backend.isLoggedIn, true)
                // Logged in: neither login() nor loginAuto() does anything.
                var n = cloudFake.requestPaths().length
                h.backend.login()
                h.backend.loginAuto()
                compare(h.dialog.visible, false)
                compare(sm().state, "online")
                wait(100)
                compare(cloudFake.requestPaths().filter(function(p) { return p === "/v1/auth/login" }).length, 1)
            }
        }

        function test_4_membership_data() {
            return [
                { tag: "new user joins", user: D.annCloudName, pass: D.annPassword, creates: 1, msg: "" },
                { tag: "member already (400) only logged", user: D.annCloudName, pass: D.annPassword, member: true,
                  creates: 1, msg: "", log: "login Enginio! User Already Exists: " },
                { tag: "maker in the group", user: D.makerId, pass: D.makerPassword, creates: 0, msg: "" },
                { tag: "group missing", user: D.annCloudName, pass: D.annPassword, noGroup: true, creates: 0,
                  msg: "Usergroup 'korvaneusers' not found." },
                { tag: "membership refused", user: D.annCloudName, pass: D.annPassword, refuse: 500, creates: 1,
                  msg: "User add to group failed: " }
            ]
        }

        function test_4_membership(data) {
            if (data.noGroup) {
                cloudFake.reset()
                cloudFake.post("/control/seed", { "users": [{ "username": D.annCloudName, "password": D.annPassword, "id": D.annId }] })
            }
            if (data.member) { // a member whose store login names another group first: the store answers 400
                cloudFake.reset()
                cloudFake.post("/control/seed", { "groups": [{ "name": "others" }, { "name": "rodaridovudi", "id": D.groupId }],
                    "users": [{ "username": D.annCloudName, "password": D.annPassword, "id": D.annId,
                                "groups": ["others", "rodaridovudi"] }] })
            }
            start(D.settings(cloudFake.baseUrl))
            if (data.refuse)
                cloudFake.post("/control/script", { "path": "/v1/usergroupmembers/create", "status": data.refuse,
                                                    "body": { "message": "no" } })
            h.dialog.setLoginMsg("")
            h.backend.userNameInEnginio = data.user
            h.backend.password = data.pass
            h.backend.loginAuto()
            tryCompare(sm(), "state", "online", 60000)
            var creates = function() {
                return cloudFake.requestPaths().filter(function(p) { return p === "/v1/usergroupmembers/create" }).length
            }
            if (data.creates > 0)
                tryVerify(function() { return creates() === data.creates }, 60000)
            else
                tryVerify(function() { return cloudFake.requestPaths().indexOf("/v1/objects/query") >= 0 }, 60000)
            if (data.msg !== "")
                tryCompare(child("statusText"), "text", data.msg, 60000)
            wait(200)
            compare(creates(), data.creates)
            if (data.msg === "")
                compare(child("statusText").text, "Logging in...")
            if (data.log) {
                var log = testSupport.takeLog()
                verify(log.some(function(l) { return l.indexOf(data.log) === 0 }), data.log)
            }
            compare(sm().state, "online")
        }

        function test_5_logout_then_loginAuto() {
            start(D.settings(cloudFake.baseUrl))
            h.backend.storeUserName = D.annEmail
            h.backend.password = D.annPassword
            h.backend.loginAuto()
            tryCompare(h.backend, "isLoggedIn", true, 60000)
            // The stored user row has no password in it.
            var rows = testSupport.sql(testSupport.presetDbPath(), "SELECT * FROM users")
            compare(rows.length, 1)
            compare(rows[0].storeusername, D.annEmail)
            compare(rows[0].usernameinenginio, D.annCloudName)
            compare(rows[0].useridinenginio, D.annId)
            compare(rows[0].password, "")
            verify(!testSupport.fileContains(testSupport.presetDbPath(), D.annPassword))
            h.backend.logout()
            compare(h.backend.isLoggedIn, false)
            compare(sm().state, "offline")
            h.backend.loginAuto()
            tryCompare(h.backend, "isLoggedIn", true, 60000)
            compare(sm().state, "online")
            // The account check ran once; the second login went straight to the store.
            compare(cloudFake.requestPaths().filter(function(p) { return p === "/users/auth" }).length, 1)
            compare(cloudFake.requestPaths().filter(function(p) { return p === "/v1/auth/login" }).length, 2)
        }

        function test_6_stored_user_read_at_start() {
            start(D.settings(cloudFake.baseUrl))
            h.backend.storeUserName = D.annEmail
            h.backend.password = D.annPassword
            h.backend.loginAuto()
            tryCompare(h.backend, "isLoggedIn", true, 60000)
            h.backend.logout()
            h.destroy()
            h = null
            // A new start reads the row; the password comes back only from the Secret Service.
            start(D.settings(cloudFake.baseUrl))
            compare(h.backend.storeUserName, D.annEmail)
            compare(h.backend.userNameInEnginio, D.annCloudName)
            compare(h.backend.userIdInEnginio, D.annId)
            compare(h.backend.password, secretService ? D.annPassword : "")
            h.backend.loginAuto()
            tryCompare(sm(), "state", secretService ? "online" : "noUser", 60000)
        }

        function test_7_stale_login_dropped_by_logout() {
            start(D.settings(cloudFake.baseUrl))
            cloudFake.post("/control/script", { "path": "/v1/auth/login", "delay": 800, "times": 1 })
            h.backend.userNameInEnginio = D.annCloudName
            h.backend.password = D.annPassword
            h.backend.loginAuto()
            compare(sm().state, "hasId")
            tryVerify(function() { return cloudFake.requestPaths().indexOf("/v1/auth/login") >= 0 }, 60000)
            h.backend.logout()
            wait(1500)
            compare(h.backend.isLoggedIn, false)
            compare(sm().state, "offline")
            compare(cloudFake.requestPaths().indexOf("/v1/objects/query"), -1)
        }

        function test_8_store_login_refused() {
            start(D.settings(cloudFake.baseUrl))
            h.backend.userNameInEnginio = D.annCloudName
            h.backend.password = "not the password"
            h.backend.loginAuto()
            tryCompare(sm(), "state", "noUser", 60000)
            verify(h.dialog.visible)
            // A closed port: a network error ends offline.
            h.backend.logout()
            h.backend.settings.storeUrl = "http://127.0.0.1:1"
            h.backend.password = D.annPassword
            h.backend.loginAuto()
            tryCompare(sm(), "state", "offline", 60000)
            compare(h.dialog.visible, false)
        }

        function test_9_addresses_must_be_local_or_https() {
            var s = D.settings(cloudFake.baseUrl)
            s.accountServiceUrl = "http://localhost.example.org:" + cloudFake.port
            start(s)
            h.backend.storeUserName = D.annEmail
            h.backend.password = D.annPassword
            h.backend.loginAuto()
            tryCompare(sm(), "state", "offline", 60000)
            compare(cloudFake.requestPaths(), [])
            for (var i = 0; i < D.addressTable.length; ++i)
                compare(h.backend._acceptedUrl(D.addressTable[i][0]), D.addressTable[i][1], D.addressTable[i][0])
        }

        // A local-looking user info in front of the host: the name, password and token stay here.
        function test_9_user_info_before_the_host_is_refused() {
            var s = D.settings(cloudFake.baseUrl)
            s.accountServiceUrl = "http://127.0.0.1:1@127.0.0.1:" + cloudFake.port
            start(s)
            h.backend.storeUserName = D.annEmail
            h.backend.password = D.annPassword
            h.backend.loginAuto()
            tryCompare(sm(), "state", "offline", 60000)
            compare(cloudFake.requestPaths(), [])
        }
    }
}
