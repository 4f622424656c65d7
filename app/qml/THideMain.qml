import QtQuick 2.3
import QtQuick.Window 2.1
import KvLog 1.0

Item {
    function _recording() {
        return kvMainWindow.visibility === Window.Windowed && kvMainWindow.width < screenWidth
                && kvMainWindow.height < screenHeight && !tAppDelegate.silentMode
    }

    Component.onCompleted: {
        if (tAppDelegate.silentMode) {
            console.log(KvLog.qml, "silent mode -- hide gui")
            kvMainWindow.minimumHeight = 20
            kvMainWindow.minimumWidth = 10
            kvMainWindow.x = -50
            kvMainWindow.y = -50
            kvMainWindow.width = 20
            kvMainWindow.height = 10
            kvMainWindow.visible = false
            return
        }
        kvMainWindow.minimumHeight = 480
        kvMainWindow.minimumWidth = 640
        console.log(KvLog.qml, "gui mode: ", tSettings.kvMainWindow_x, tSettings.kvMainWindow_y,
                    tSettings.kvMainWindow_width, tSettings.kvMainWindow_height)
        // A stored size that does not fit the desktop is not kept.
        tSettings.kvMainWindow_width = kvMainWindow.fitWidth(tSettings.kvMainWindow_width)
        tSettings.kvMainWindow_height = kvMainWindow.fitHeight(tSettings.kvMainWindow_height)
        var v = tSettings.kvMainWindow_v
        if (v === Window.FullScreen || v === Window.Maximized) {
            kvMainWindow.visibility = v
            return
        }
        if (tSettings.kvMainWindow_x > 0 && tSettings.kvMainWindow_y > 0 && v !== Window.AutomaticVisibility) {
            var x = tSettings.kvMainWindow_x, y = tSettings.kvMainWindow_y
            var w = tSettings.kvMainWindow_width, h = tSettings.kvMainWindow_height
            kvMainWindow.visibility = v
            kvMainWindow.x = x
            kvMainWindow.y = y
            kvMainWindow.width = w
            kvMainWindow.height = h
        }
    }

    Component.onDestruction: {
        var v = kvMainWindow.visibility
        tSettings.kvMainWindow_v = v === Window.Hidden ? Window.Windowed : v
    }

    Connections {
        target: kvMainWindow
        function onXChanged() {
            if (_recording())
                tSettings.kvMainWindow_x = kvMainWindow.x
        }
        function onYChanged() {
            if (_recording())
                tSettings.kvMainWindow_y = kvMainWindow.y
        }
        function onWidthChanged() {
            if (_recording())
                tSettings.kvMainWindow_width = kvMainWindow.width
        }
        function onHeightChanged() {
            if (_recording())
                tSettings.kvMainWindow_height = kvMainWindow.height
        }
        function onVisibilityChanged() {
            console.log(KvLog.qml, "onVisibilityChanged--", kvMainWindow.visibility, kvMainWindow.width, screenWidth)
        }
    }
}
