import QtQuick 2.3
import QtTest 1.1
import "qrc:/"

// The preset share dialog in a screen's dialog loader: its size, and both buttons only close it.
Item {
    id: root
    width: 900
    height: 600
    property int fontSizeStd: 10

    Item {
        id: kvMainWindow
        width: 500
        height: 300

        TDlgLoader {
            id: dlgloader
            anchors.fill: parent
        }
    }

    TestCase {
        name: "DlgPresetShare"
        when: windowShown

        function init() {
            cloudFake.reset()
            testSupport.takeWarnings()
        }

        function cleanup() {
            dlgloader.close()
            compare(testSupport.takeWarnings(), [], "unexpected warnings")
        }

        function test_size_data() {
            return [
                { tag: "small window", w: 500, h: 300, dw: 500, dh: 300 },
                { tag: "large window", w: 900, h: 600, dw: 600, dh: 400 },
                { tag: "narrow window", w: 550, h: 600, dw: 550, dh: 400 }
            ]
        }

        function test_size(data) {
            kvMainWindow.width = data.w
            kvMainWindow.height = data.h
            dlgloader.open("TDlgPresetShare.qml")
            var d = dlgloader.item
            verify(d !== null)
            compare(d.width, data.dw)
            compare(d.height, data.dh)
            kvMainWindow.width = 500
            kvMainWindow.height = 300
        }

        function test_buttons_close_and_send_nothing_data() {
            return [ { tag: "Cancel", name: "shareCancel" }, { tag: "Share Preset", name: "shareShare" } ]
        }

        function test_buttons_close_and_send_nothing(data) {
            dlgloader.open("TDlgPresetShare.qml")
            verify(dlgloader.visible)
            var button = findChild(dlgloader.item, data.name)
            verify(button !== null)
            compare(button.text, data.tag)
            // A click beside the dialog does nothing.
            mouseClick(dlgloader, 5, 5)
            verify(dlgloader.visible && dlgloader.item !== null)
            mouseClick(button)
            tryCompare(dlgloader, "visible", false)
            compare(dlgloader.item, null)
            compare(cloudFake.requestPaths(), [])
        }

        function test_look() {
            dlgloader.open("TDlgPresetShare.qml")
            var d = dlgloader.item
            waitForRendering(d)
            var tbd = null
            for (var i = 0; i < d.children.length; ++i)
                if (d.children[i].text === "Under development...")
                    tbd = d.children[i]
            verify(tbd !== null)
            compare(tbd.font.pointSize, 12)
            verify(Math.abs(tbd.x + tbd.width / 2 - d.width / 2) < 1)
            verify(testSupport.grabItem(d, (testSupport.env("KV_SHOT_DIR") || kvTestTempDir) + "/share.png"))
        }
    }
}
