import QtQuick 2.3
import QtQuick.Window 2.2
import QtQuick.Controls 1.2
import QtQuick.Layouts 1.1

// About window: version and build.
Window {
    id: rootWin
    title: "About Korvane Auralo"
    width: 300
    height: 200
    flags: Qt.Dialog
    modality: Qt.ApplicationModal
    visible: false

    signal okClicked()

    TDeployment { id: deployment }

    Action {
        id: acceptAct
        text: qsTr("OK")
        onTriggered: {
            rootWin.visible = false
            rootWin.okClicked()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "white"
        // The texts wrap inside the window, each line centred.
        ColumnLayout {
            anchors.centerIn: parent
            width: parent.width - 24
            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "Korvane Auralo v" + tAppDelegate.getVersion()
                font.pointSize: fontSizeStd
            }
            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: tAppDelegate.getVersionBuild()
                font.pointSize: fontSizeStd
            }
            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                // The address in parentheses on a line of its own: it is too long to share one.
                text: deployment.publisherName + "\n(" + deployment.webSite + ")"
                textFormat: Text.PlainText
                font.pointSize: fontSizeStd
            }
            Button {
                objectName: "aboutOk"
                Layout.alignment: Qt.AlignHCenter
                action: acceptAct
            }
        }
    }
}
