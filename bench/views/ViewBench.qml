import QtQuick 2.3
import QtQuick.Window 2.2
import TUtils 1.0
import "qrc:/"

// The view host in a 1600 x 1000 window, with what it reaches of the application window.
Window {
    id: kvMainWindow
    width: 1600
    height: 1000
    visible: true
    title: "bench"
    property bool isBusy: false
    property int fontSizeStd: 10
    property string saveFileUrl: ""
    property bool bMeldraApp: false

    TUtils { id: tUtils }
    QtObject {
        id: tImageProc
        property bool _bLoaded: true
        property QtObject origPreviewRoi: QtObject { property int dec: 1; property var params: ({ "dec": 1 }) }
        function loadModule(id, file) {}
    }
    QtObject {
        id: tActions
        property QtObject viewOrig: QtObject { function trigger(source) {} }
        property QtObject hideOrig: QtObject { function trigger(source) {} }
    }
    TImageMainView {
        id: tImageMainView
        objectName: "host"
        anchors.fill: parent
    }
}
