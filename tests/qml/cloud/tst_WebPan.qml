import QtQuick 2.3
import QtTest 1.1
import QtWebEngine 1.10
import "qrc:/"
import "CloudTestData.js" as D

// The web panel on the fake server's pages: loading on first show, kept page and history,
// the tool bar, simple mode, closing, the navigation filter and the address field.
Item {
    id: root
    width: 1000
    height: 700

    Component { id: harnessComponent; CloudHarness { } }

    TestCase {
        name: "WebPan"
        when: windowShown

        property var h: null
        property var jsResult: undefined

        function page(path) { return cloudFake.baseUrl + path }
        function item() { return h.webpan.loader.item }
        function view() { return findChild(item(), "webView") }
        function child(name) { return findChild(item(), name) }

        function init() {
            cloudFake.reset()
            cloudFake.clearOpenedUrls()
            h = harnessComponent.createObject(root)
            testSupport.takeWarnings()
        }

        function cleanup() {
            h.destroy()
            h = null
            wait(0)
            var w = testSupport.takeWarnings().filter(function(l) {
                // The engine's own console and GPU notes are not ours.
                return l.indexOf("CredentialStore::") !== 0 && l.indexOf("js:") !== 0
                        && l.indexOf("Not allowed to load local resource") !== 0
            })
            compare(w, [], "unexpected warnings")
        }

        function show(path, simple) {
            h.webpan.isSimple = !!simple
            h.webpan.weburl = page(path)
            h.webpan.visible = true
            tryCompare(h.webpan.loader, "status", Loader.Ready)
            waitLoaded(page(path))
        }

        // The page's own view of itself, polled: the url property changes before the load starts.
        function waitLoaded(url) {
            var seen = ""
            for (var t = 0; t < 400; ++t) {
                var answer = undefined
                view().runJavaScript("location.href + '|' + document.readyState", function(r) { answer = r })
                for (var k = 0; k < 100 && answer === undefined; ++k)
                    wait(10)
                seen = answer
                if (answer === url + "|complete" && !view().loading)
                    return
                wait(40)
            }
            fail("not loaded: " + url + " (" + seen + ")")
        }

        function js(code) {
            jsResult = undefined
            view().runJavaScript(code, function(r) { jsResult = r })
            tryVerify(function() { return jsResult !== undefined }, 60000, code)
            return jsResult
        }

        function test_1_loads_on_first_show_and_keeps_history() {
            compare(h.webpan.loader.status, Loader.Null)
            h.webpan.weburl = page("/exchange")
            compare(h.webpan.loader.status, Loader.Null)
            show("/exchange")
            tryCompare(view(), "title", "Preset exchange")
            compare(child("webBack").enabled, false)
            compare(child("webBack").opacity, 0.5)
            compare(child("webForward").opacity, 0.5)
            h.webpan.weburl = page("/account")
            waitLoaded(page("/account"))
            tryCompare(child("webBack"), "enabled", true)
            compare(child("webBack").opacity, 1)
            var loaded = item()
            // Hidden and shown again: the same browser, page and history.
            mouseClick(child("webClose"))
            compare(h.webpan.visible, false)
            h.webpan.visible = true
            compare(item(), loaded)
            compare(String(view().url), page("/account"))
            mouseClick(child("webBack"))
            waitLoaded(page("/exchange"))
            tryCompare(child("webForward"), "enabled", true)
            mouseClick(child("webForward"))
            waitLoaded(page("/account"))
            // Set while hidden: navigates at once.
            h.webpan.visible = false
            h.webpan.weburl = page("/exchange")
            waitLoaded(page("/exchange"))
            compare(h.webpan.visible, false)
        }

        function test_2_simple_mode_and_closing() {
            show("/account", true)
            var hidden = ["webBack", "webForward", "webReload", "webAddress"]
            for (var i = 0; i < hidden.length; ++i)
                compare(child(hidden[i]).visible, false, hidden[i])
            var close = child("webClose")
            verify(close.visible)
            var panel = child("webpanPanel")
            var p = close.mapToItem(panel, close.width, 0)
            verify(p.x > panel.width - 40, "close button at the right end")
            // Clicks on the panel and its frame keep it; the dimmed area closes it.
            mouseClick(panel, 1, panel.height / 2)
            mouseClick(panel, panel.width / 2, panel.height - 1)
            compare(h.webpan.visible, true)
            mouseClick(root, 5, root.height / 2)
            compare(h.webpan.visible, false)
            h.webpan.isSimple = false
            h.webpan.visible = true
            for (i = 0; i < hidden.length; ++i)
                compare(child(hidden[i]).visible, true, hidden[i])
            verify(testSupport.grabItem(h.webpan, (testSupport.env("KV_SHOT_DIR") || kvTestTempDir) + "/webpan.png"))
        }

        function test_3_navigation_filter_data() {
            return [
                { tag: "http link", href: "/exchange", url: "/exchange", followed: true },
                { tag: "link for a new window opens here", href: "/exchange", target: "_blank", url: "/exchange", followed: true },
                { tag: "file", href: "file:///etc/hostname", followed: false },
                { tag: "ftp", href: "ftp://127.0.0.1/x", followed: false },
                { tag: "scheme with hyphen", href: "my-app:open", followed: false },
                { tag: "javascript-free custom", href: "data:text/html,hello", followed: false }
            ]
        }

        function test_3_navigation_filter(data) {
            show("/account")
            js("var a = document.createElement('a'); a.id = 'probe'; a.textContent = 'probe'; a.href = '"
               + data.href + "'; a.target = '" + (data.target || "") + "'; a.style = 'position:absolute;left:20px;top:120px;font-size:30px';"
               + "document.body.appendChild(a); 1")
            var r = js("var b = document.getElementById('probe').getBoundingClientRect(); [b.left + 10, b.top + 10]")
            mouseClick(view(), r[0], r[1])
            if (data.followed) {
                waitLoaded(page(data.url))
            } else {
                wait(500)
                compare(String(view().url), page("/account"))
            }
            compare(cloudFake.openedUrls(), [])
        }

        function test_4_mailto_link_goes_to_the_system() {
            show("/account")
            var r = js("var b = document.querySelector('a[href^=mailto]').getBoundingClientRect(); [b.left + 5, b.top + 5]")
            mouseClick(view(), r[0], r[1])
            tryVerify(function() { return cloudFake.openedUrls().length > 0 }, 60000)
            compare(cloudFake.openedUrls(), ["mailto:help@example.org"])
            compare(String(view().url), page("/account"))
        }

        function test_5_address_field_data() {
            return [
                { tag: "web page", text: "/exchange", web: true },
                { tag: "mail address", text: "mailto:someone@example.org", opened: ["mailto:someone@example.org"] },
                { tag: "file", text: "file:///etc/hostname" },
                { tag: "no scheme", text: "exchange" }
            ]
        }

        function test_5_address_field(data) {
            show("/account")
            var input = child("webUrlInput")
            compare(input.text, page("/account"))
            mouseClick(input)
            keyClick(Qt.Key_A, Qt.ControlModifier)
            var text = data.web ? page(data.text) : data.text
            for (var i = 0; i < text.length; ++i)
                keyClick(text.charAt(i))
            keyClick(Qt.Key_Return)
            if (data.web) {
                waitLoaded(text)
                compare(input.text, text)
            } else {
                wait(300)
                compare(String(view().url), page("/account"))
            }
            compare(cloudFake.openedUrls(), data.opened || [])
        }
    }
}
