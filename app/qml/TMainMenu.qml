import QtQuick 2.3
import QtQuick.Controls 1.2
import KvLog 1.0

// The window's menu bar; entries are the actions of tActions.
MenuBar {
    id: _top

    property alias fileMenu: _fileMenu
    signal startTutorial()

    readonly property bool _standalone: tAppDelegate.editorMode === 0

    property QtObject _deployment: TDeployment {}

    function _openWeb(url) {
        console.log(KvLog.qml, "TMainMenu - open", url)
        Qt.openUrlExternally(url)
    }

    Menu {
        id: _fileMenu
        title: "File"
        visible: _standalone
        MenuItem { action: tActions.open }
        MenuSeparator {}
        MenuItem {
            action: tActions.save
            visible: _standalone && !tActions.isDefaultImage
        }
        MenuItem { action: tActions.saveas }
        MenuItem { action: tActions.exit; text: "Exit" }
    }
    Menu {
        title: "View"
        MenuItem { action: tActions.viewfit }
        MenuItem { action: tActions.view100 }
        MenuItem { action: tActions.viewfill }
        MenuItem { action: tActions.viewmax }
        MenuSeparator {}
        MenuItem { action: tActions.toggleParamPanels }
        MenuSeparator {}
        MenuItem { action: tActions.zoomIn }
        MenuItem { action: tActions.zoomOut }
    }
    Menu {
        title: qsTr("K.Cloud")
        visible: typeof tBackend !== "undefined" && tBackend !== null && tBackend.enabled
        MenuItem { action: tActions.loginout }
        MenuItem { action: tActions.cloudsync }
        MenuItem { action: tActions.autologin }
        MenuSeparator {}
        MenuItem { action: tActions.kstore }
    }
    Menu {
        title: "Help"
        MenuItem {
            text: "About"
            onTriggered: tAboutDialog.visible = true
        }
        MenuSeparator {}
        MenuItem {
            text: "Product Tour"
            onTriggered: _top.startTutorial()
        }
        MenuItem {
            text: "User's Manual"
            onTriggered: _openWeb(_deployment.webSite + "/auralo/usersguide")
        }
        MenuSeparator {}
        MenuItem {
            text: "Tutorials"
            onTriggered: _openWeb(_deployment.webSite + "/tutorials/auralo")
        }
        MenuItem {
            text: "Gallery"
            onTriggered: _openWeb(_deployment.gallerySite + "/Photography/Korvane-Auralo/")
        }
        MenuItem {
            text: "Forum"
            onTriggered: _openWeb(_deployment.forumSite + "/")
        }
        MenuSeparator {}
        MenuItem {
            text: "Get Support"
            onTriggered: _openWeb(_deployment.supportSite + "/")
        }
        MenuSeparator {}
        MenuItem {
            text: qsTr("Preferences")
            onTriggered: tPrefDialog.visible = true
        }
    }
}
