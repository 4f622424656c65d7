import QtQuick 2.3
import QtQuick.Layouts 1.1
import QtWebEngine 1.10
import "KmConfigure.js" as KC

// The web panel's browser: a framed page over a dimmed backdrop with a small tool bar.
Item {
    id: _dl

    property alias weburl: _webview.url
    property alias webview: _webview

    anchors.fill: parent

    // Main-frame pages are web pages only; mail addresses go to the system's mail program.
    function _kind(u) {
        var s = String(u)
        if (/^https?:/i.test(s))
            return "web"
        if (/^mailto:/i.test(s))
            return "mail"
        return "other"
    }

    function _openTyped(text) {
        var kind = _kind(text)
        if (kind === "web")
            _webview.url = text
        else if (kind === "mail")
            Qt.openUrlExternally(text)
    }

    Rectangle {
        id: _backdrop
        objectName: "webpanBackdrop"
        anchors.fill: parent
        color: "gray"
        opacity: 0.4
        MouseArea {
            anchors.fill: parent
            onClicked: webpanTop.visible = false
        }
    }

    Rectangle {
        id: _panel
        objectName: "webpanPanel"
        anchors.centerIn: parent
        width: _dl.width * webpanTop.wScale
        height: _dl.height * webpanTop.hScale
        color: KC.colorPanel
        border.width: 2
        border.color: KC.colorEdge
        radius: 2
        MouseArea {
            anchors.fill: parent
            onClicked: {}
        }

        Item {
            id: _content
            anchors.centerIn: parent
            width: _panel.width - 2 * _panel.border.width
            height: _panel.height - 2 * _panel.border.width

            TToolBar {
                id: _toolbar
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top

                RowLayout {
                    id: _row
                    anchors.fill: parent
                    spacing: 4

                    Item { Layout.preferredWidth: 10 }
                    TToolButton {
                        id: _back
                        objectName: "webBack"
                        visible: !webpanTop.isSimple
                        iconSource: "qrc:/resources/undo-light-l.png"
                        enabled: _webview.canGoBack
                        opacity: _webview.canGoBack ? 1 : 0.5
                        onClicked: _webview.goBack()
                    }
                    TToolButton {
                        id: _forward
                        objectName: "webForward"
                        visible: !webpanTop.isSimple
                        iconSource: "qrc:/resources/redo-light-l.png"
                        enabled: _webview.canGoForward
                        opacity: _webview.canGoForward ? 1 : 0.5
                        onClicked: _webview.goForward()
                    }
                    TToolButton {
                        id: _reload
                        objectName: "webReload"
                        visible: !webpanTop.isSimple
                        iconSource: "qrc:/resources/reset-light-l.png"
                        onClicked: _webview.reload()
                    }
                    Text {
                        visible: !webpanTop.isSimple
                        text: "URL: "
                        color: KC.colorText
                        font.pointSize: fontSizeStd
                        Layout.alignment: Qt.AlignVCenter
                    }
                    Rectangle {
                        objectName: "webAddress"
                        visible: !webpanTop.isSimple
                        color: KC.colorTextBg
                        Layout.preferredWidth: _row.width * 0.5
                        Layout.preferredHeight: _row.height * 0.65
                        Layout.alignment: Qt.AlignVCenter
                        clip: true
                        TextInput {
                            id: _urlInput
                            objectName: "webUrlInput"
                            x: 10
                            width: parent.width - 20
                            anchors.verticalCenter: parent.verticalCenter
                            color: KC.colorText
                            font.pointSize: fontSizeStd
                            inputMethodHints: Qt.ImhUrlCharactersOnly
                            text: _webview.url
                            selectByMouse: true
                            onAccepted: _dl._openTyped(text)
                        }
                    }
                    Item { Layout.fillWidth: true }
                    TToolButton {
                        id: _close
                        objectName: "webClose"
                        iconSource: "qrc:/resources/close-light-l.png"
                        onClicked: webpanTop.visible = false
                    }
                    Item { Layout.preferredWidth: 10 }
                }
            }

            // A plain item: the view scrolls its own page.
            Item {
                id: _scroll
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: _toolbar.bottom
                anchors.bottom: parent.bottom

                WebEngineView {
                    id: _webview
                    objectName: "webView"
                    anchors.fill: parent

                    onNavigationRequested: {
                        if (!request.isMainFrame)
                            return
                        var kind = _dl._kind(request.url)
                        if (kind === "web") {
                            request.action = WebEngineNavigationRequest.AcceptRequest
                        } else {
                            request.action = WebEngineNavigationRequest.IgnoreRequest
                            if (kind === "mail")
                                Qt.openUrlExternally(request.url)
                        }
                    }

                    // Links for a new window open here.
                    onNewViewRequested: {
                        if (_dl._kind(request.requestedUrl) === "web")
                            _webview.url = request.requestedUrl
                        else if (_dl._kind(request.requestedUrl) === "mail")
                            Qt.openUrlExternally(request.requestedUrl)
                    }
                }
            }
        }
    }
}
