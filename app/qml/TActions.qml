import QtQuick 2.3
import QtQuick.Controls 1.2
import "KmConfigure.js" as KC

Item {
    id: actions

    property bool isQuitting: false
    property bool isDefaultImage: true

    property alias exit: _exit

    function _hasUnsavedChanges() {
        return isProcViewChanged
                && kvMainWindow.title !== KC.appName + " V" + tAppDelegate.getVersion() + " - Sample image"
    }

    function quit() {
        console.log("tActions.quit() - entered: ", isQuitting, tImpServer.canClose)
        if (!canCloseApp)
            return
        if (!isQuitting) {
            isQuitting = true
            tImpServer.exit()
        }
        if (!tImpServer.canClose)
            return
        console.log("tActions.quit() -  Qt.exit()")
        Qt.exit(0)
    }

    Action {
        id: _exit
        text: tAppDelegate.editorMode === 0 ? qsTr("&Exit") : qsTr("&Cancel")
        shortcut: StandardKey.Quit
        tooltip: qsTr("(ESC) Exit")
        onTriggered: {
            if (tAppDelegate.editorMode === 1)
                tAppDelegate.errorCode = 1
            if (tAppDelegate.editorMode === 0 && _hasUnsavedChanges()) {
                tMessageDialog.exitWarning()
                return
            }
            quit()
        }
    }
}
