import QtQuick 2.3
import KvLog 1.0

// Host of the in-application web panel; the browser is loaded when first shown and kept.
Item {
    id: webpanTop

    property url weburl: ""
    property bool isSimple: false
    property real wScale: 0.85
    property real hScale: 0.85
    property alias loader: webpanLd

    visible: false

    onVisibleChanged: {
        if (visible && webpanLd.status !== Loader.Ready) {
            webpanLd.source = "TWebpanDLItem.qml"
            console.log(KvLog.cloud, "TWebPan - loading ", visible, webpanLd.status, weburl)
        }
    }

    onWeburlChanged: {
        if (webpanLd.status === Loader.Ready)
            webpanLd.item.weburl = weburl
    }

    Loader {
        id: webpanLd
        anchors.fill: parent
        onLoaded: item.weburl = webpanTop.weburl
    }
}
