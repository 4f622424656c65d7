import QtQuick 2.3
import QtQuick.Dialogs 1.2
import "KmConfigure.js" as KC
import KvLog 1.0

FileDialog {
    id: _fileDialog

    visible: false
    selectMultiple: false
    selectFolder: false

    function openImage() {
        selectExisting = true
        open()
    }

    function urlToFolder(url) {
        var s = tUtils.fromNativeSeparators(Qt.resolvedUrl(url).toString())
        return s.substring(0, s.lastIndexOf("/") + 1)
    }

    function _localPath(url) {
        var s = url.toString()
        return s.indexOf("file://") === 0 ? decodeURIComponent(s.substring(7)) : s
    }

    onFolderChanged: console.log(KvLog.qml, "Open Folder changed:", folder)

    onAccepted: {
        if (!selectExisting)
            return
        folder = urlToFolder(fileUrl)
        var path = _localPath(fileUrl)
        kvMainWindow.isBusy = true
        if (tImageReader.openImage(path)) {
            kvMainWindow.title = KC.appName + " V" + tAppDelegate.getVersion() + " - " + path
            tWorkspace.filePath = path
        } else if (!tImageReader.cancelled) {
            tMessageDialog.cannotOpenFile()
        }
        kvMainWindow.isBusy = false
    }
}
