import QtQuick 2.3
import QtTest 1.1
import "qrc:/"
import "CloudWindow.js" as W

// The shipped program: the cloud switch is off, so no K.Cloud menu, no share icons, no dialog,
// and nothing is sent.
Item {
    id: root
    property var win: null

    TestCase {
        name: "CloudWindowOff"

        function child(item, name) { return findChild(item, name) }

        function initTestCase() {
            cloudFake.clearSettings()
            cloudFake.reset()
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

        function test_nothing_of_the_cloud_shows_or_sends() {
            var backend = child(root.win.contentItem, "tBackend")
            compare(backend.enabled, false)
            compare(backend.bEnabled, false)
            compare(W.cloudMenu(root.win).visible, false)
            // Closing the start screen asks for the automatic login, which does nothing here.
            var startup = child(root.win.contentItem, "startupCard")
            if (startup && startup.visible)
                mouseClick(child(startup, "startupClose"))
            wait(500)
            compare(child(root.win.contentItem, "tCloudLogin").visible, false)
            compare(child(root.win.contentItem, "tWebPan").visible, false)
            backend.login()
            backend.syncDB()
            wait(500)
            compare(child(root.win.contentItem, "tCloudLogin").visible, false)
            compare(cloudFake.requestPaths(), [])
            compare(W.unexpected(testSupport.takeWarnings()), [])
        }

        // A saved preset's thumbnail shows its trash icon at the right edge and no cloud icons.
        function test_preset_panel_has_no_cloud_icons() {
            var proc = child(root.win.contentItem, "tImageProc")
            tryVerify(function() { return proc._bLoaded }, 60000, "program's screen loaded")
            var s = proc.loadedModule.item
            W.savePresetByButton(this, s, "kept here")
            var list = W.presetPan(this, s)._thmbList
            verify(list.count >= 1)
            var item = list.itemAtIndex(list.currentIndex)
            var trash = findChild(item, "trashIcon")
            verify(trash.visible)
            compare(findChild(item, "presetShare").visible, false)
            compare(findChild(item, "presetLike").visible, false)
            compare(trash.x + trash.width + 8, trash.parent.width)
            compare(cloudFake.requestPaths(), [])
            compare(W.unexpected(testSupport.takeWarnings()), [])
        }
    }
}
