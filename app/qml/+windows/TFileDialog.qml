import QtQuick 2.3
import QtQuick.Dialogs 1.2
import "../KmConfigure.js" as KC

FileDialog {
    id: _fileDialog

    visible: false
    selectMultiple: false
    selectFolder: false
    nameFilters: ["Images (*.jpg *.jpeg *.tif *.tiff *.png)", "JPEG (*.jpg *.jpeg)", "TIFF (*.tif *.tiff)", "PNG (*.png)"]
    selectedNameFilter: nameFilters[0]

    function openImage() {
        selectExisting = true
        open()
    }

    function _localPath(url) {
        var s = url.toString()
        return s.indexOf("file://") === 0 ? decodeURIComponent(s.substring(7)) : s
    }

    onAccepted: {
        if (!selectExisting)
            return
        var path = _localPath(fileUrl)
        kvMainWindow.isBusy = true
        if (tImageReader.openImage(path)) {
            kvMainWindow.title = KC.appName + " V" + tAppDelegate.getVersion() + " - " + path
            tWorkspace.filePath = path
        } else {
            tMessageDialog.cannotOpenFile()
        }
        kvMainWindow.isBusy = false
    }
}
