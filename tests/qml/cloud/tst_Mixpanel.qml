import QtQuick 2.3
import QtTest 1.1
import "qrc:/"

// Usage events against a real HTTP server on 127.0.0.1.
Item {
    id: root

    QtObject {
        id: tSettings
        property bool permission_collect_usage: true
    }

    Mixpanel {
        id: mp
        mixpanelToken: "0123456789abcdef0123456789abcdef"
        userId: "00:11:22:33:44:55"
    }

    TestCase {
        name: "Mixpanel"
        property int port: 0

        function initTestCase() {
            port = testSupport.startHttpServer("1")
            verify(port > 0)
            mp._apiEndpoint = "http://127.0.0.1:" + port
        }

        function init() {
            testSupport.setHttpMode("1")
            testSupport.clearHttpRequests()
            tSettings.permission_collect_usage = true
            mp.commonProperties = null
            mp.test = false
            mp.sendIp = false
            mp.userId = "00:11:22:33:44:55"
            testSupport.takeWarnings()
            testSupport.takeLog()
        }

        function cleanup() {
            compare(testSupport.takeWarnings(), [], "unexpected warnings")
        }

        function waitRequests(n) {
            tryVerify(function() { return testSupport.httpRequests().length === n }, 60000, "requests")
        }

        function requestData(i) {
            var path = testSupport.httpRequests()[i]
            verify(path.indexOf("/track?data=") === 0, path)
            return path.substr("/track?data=".length)
        }

        function test_json_order_and_overwrites() {
            mp.commonProperties = { "distinct_id": "common", "extra": 7 }
            mp.test = true
            mp.track("imageSaved", { "token": "mine", "editMode": 0, "name": "Auralo" })
            waitRequests(1)
            var b64 = requestData(0)
            verify(/^[A-Za-z0-9+\/=]+$/.test(b64), "Base64 reaches the URL unescaped: " + b64)
            var text = testSupport.base64Decode(b64)
            compare(text, '{"event":"imageSaved","properties":{"token":"0123456789abcdef0123456789abcdef","editMode":0,"name":"Auralo","distinct_id":"common","extra":7,"test":"1"}}')
        }

        function test_distinct_id_is_md5() {
            mp.track("appQuit", null)
            waitRequests(1)
            var o = JSON.parse(testSupport.base64Decode(requestData(0)))
            compare(o.properties.distinct_id, Qt.md5("00:11:22:33:44:55"))
            compare(Object.keys(o.properties), ["distinct_id", "token"])
        }

        function test_utf8_and_padding() {
            mp.track("Preset Previewed", { "preset name": "Nëon ✓ ??>>" })
            waitRequests(1)
            var o = JSON.parse(testSupport.base64Decode(requestData(0)))
            compare(o.properties["preset name"], "Nëon ✓ ??>>")
        }

        function test_replies_data() {
            return [
                { tag: "one", mode: "1", error: false },
                { tag: "zero", mode: "0", error: true },
                { tag: "empty", mode: "empty", error: true },
                { tag: "status 500", mode: "500", error: true }
            ]
        }

        function test_replies(data) {
            testSupport.setHttpMode(data.mode)
            mp.track("appStarted", { "name": "Auralo" })
            waitRequests(1)
            if (data.error) {
                var seen = []
                tryVerify(function() { seen = seen.concat(testSupport.takeWarnings()); return seen.length > 0 }, 60000)
                verify(seen[0].indexOf("ERROR: Failed to send to mixpanel object {\"event\":\"appStarted\"") === 0, seen[0])
            } else {
                wait(200)
                compare(testSupport.takeWarnings(), [])
            }
        }

        function test_no_answer_does_not_wait() {
            testSupport.setHttpMode("none")
            var t0 = Date.now()
            for (var i = 0; i < 3; ++i)
                mp.track("appQuit", { "exitCode": 0 })
            verify(Date.now() - t0 < 1000)
            waitRequests(3)
        }

        function test_consent_off_sends_nothing() {
            tSettings.permission_collect_usage = false
            mp.track("appStarted", {})
            wait(300)
            compare(testSupport.httpRequests().length, 0)
            verify(testSupport.takeLog().join("\n").indexOf("ERROR") < 0)
        }

        function test_missing_id() {
            mp.userId = ""
            mp.track("appStarted", {})
            wait(200)
            compare(testSupport.httpRequests().length, 0)
            // An unconfigured token is a debug line (category kv.cloud), not a warning.
            compare(testSupport.takeWarnings(), [])
            verify(testSupport.takeLog().indexOf("ERROR: Mixpanel token or user id is missing") >= 0)
        }
    }
}
