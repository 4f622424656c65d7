import QtQuick 2.3
import "qrc:/"

// The cloud client as the window holds it: the store, the web panel, the login dialog and the
// client, under the ids the documents use.
Item {
    id: harness
    width: 1000
    height: 700

    property int fontSizeStd: 10
    property alias ls: tLS
    property alias backend: tBackend
    property alias dialog: tCloudLogin
    property alias webpan: tWebPan

    TLocalStorage { id: tLS }
    TWebPan { id: tWebPan; anchors.fill: parent }
    TCloudLogin { id: tCloudLogin }
    TBackend { id: tBackend }
}
