import QtQuick 2.3
import QtQuick.Window 2.1
import QtTest 1.1
import Qt.labs.settings 1.0
import "qrc:/"

// THideMain in a real window whose settings live in the test's own settings file.
TestCase {
    name: "THideMain"
    when: windowShown

    Component {
        id: storeComp
        Settings {
            property int kvMainWindow_v
            property int kvMainWindow_x
            property int kvMainWindow_y
            property int kvMainWindow_width
            property int kvMainWindow_height
        }
    }

    Component {
        id: hostComp
        Window {
            id: kvMainWindow
            property int screenWidth: 1800
            property int screenHeight: 1000
            property alias settings: tSettings
            visible: !tAppDelegate.silentMode
            minimumWidth: 640
            minimumHeight: 480
            x: tSettings.kvMainWindow_x
            y: tSettings.kvMainWindow_y
            width: fitWidth(tSettings.kvMainWindow_width)
            height: fitHeight(tSettings.kvMainWindow_height)
            function fitWidth(w) {
                return Math.max(minimumWidth, Math.min(w, Screen.desktopAvailableWidth > 0 ? Screen.desktopAvailableWidth : w))
            }
            function fitHeight(h) {
                return Math.max(minimumHeight, Math.min(h, Screen.desktopAvailableHeight > 0 ? Screen.desktopAvailableHeight : h))
            }
            Settings {
                id: tSettings
                property int kvMainWindow_v: Window.Windowed
                property int kvMainWindow_x: 0
                property int kvMainWindow_y: 0
                property int kvMainWindow_width: 1200
                property int kvMainWindow_height: 800
            }
            THideMain {
            }
        }
    }

    property var host: null

    function store(v, x, y, w, h) {
        var s = storeComp.createObject(null)
        s.kvMainWindow_v = v
        s.kvMainWindow_x = x
        s.kvMainWindow_y = y
        s.kvMainWindow_width = w
        s.kvMainWindow_height = h
        s.destroy()
        wait(0)
    }

    function stored() {
        var s = storeComp.createObject(null)
        var r = [s.kvMainWindow_v, s.kvMainWindow_x, s.kvMainWindow_y, s.kvMainWindow_width, s.kvMainWindow_height]
        s.destroy()
        wait(0)
        return r
    }

    function open() {
        host = hostComp.createObject(null)
        verify(host)
        if (host.visible)
            waitForRendering(host.contentItem)
        return host
    }

    function cleanup() {
        if (host) {
            host.destroy()
            host = null
            wait(0)
        }
        tAppDelegate.silentMode = false
    }

    function test_defaultsKeepTheDeclaredGeometry() {
        store(Window.Windowed, 0, 0, 1200, 800)
        var w = open()
        compare([w.x, w.y, w.width, w.height], [0, 0, 1200, 800])
        compare(w.minimumWidth, 640)
        compare(w.minimumHeight, 480)
    }

    function test_storedGeometryIsRestored() {
        store(Window.Windowed, 100, 50, 1000, 700)
        var w = open()
        compare([w.x, w.y, w.width, w.height], [100, 50, 1000, 700])
        compare(w.visibility, Window.Windowed)
    }

    function test_movesAreRecordedOnlyWhileSmallerThanTheScreen() {
        store(Window.Windowed, 100, 50, 1000, 700)
        var w = open()
        w.x = 130
        w.height = 650
        tryCompare(w.settings, "kvMainWindow_x", 130)
        tryCompare(w.settings, "kvMainWindow_height", 650)
        w.screenWidth = 900
        w.x = 170
        w.y = 70
        tryCompare(w, "x", 170)
        tryCompare(w, "y", 70)
        compare(w.settings.kvMainWindow_x, 130)
        compare(w.settings.kvMainWindow_y, 50)
    }

    function test_maximisedIsRestoredAndItsGeometryKept() {
        store(Window.Maximized, 100, 50, 1000, 700)
        var w = open()
        tryCompare(w, "visibility", Window.Maximized)
        // no size or place of the maximised window is stored
        w.height = 600
        w.x = 170
        tryCompare(w, "x", 170)
        w.destroy()
        host = null
        wait(0)
        compare(stored(), [Window.Maximized, 100, 50, 1000, 700])
    }

    function test_closingWhileHiddenStoresWindowed() {
        store(Window.Maximized, 100, 50, 1000, 700)
        var w = open()
        w.visible = false
        compare(w.visibility, Window.Hidden)
        w.destroy()
        host = null
        wait(0)
        compare(stored()[0], Window.Windowed)
    }

    function test_silentModeHidesTheWindow() {
        store(Window.Windowed, 100, 50, 1000, 700)
        tAppDelegate.silentMode = true
        var w = open()
        compare(w.visible, false)
        compare([w.x, w.y, w.width, w.height], [-50, -50, 20, 10])
        compare([w.minimumWidth, w.minimumHeight], [10, 20])
        compare(stored().slice(1), [100, 50, 1000, 700])
    }
}
