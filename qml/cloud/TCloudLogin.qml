import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Layouts 1.1
import QtGraphicalEffects 1.0
import "KmConfigure.js" as KC
import KvLog 1.0

// Modal login dialog of the cloud client, shown and hidden by its login states.
Item {
    id: _cover

    anchors.fill: parent
    visible: false

    function loginDlg(bOpen) {
        _cover.visible = bOpen
    }

    function setLoginMsg(msg) {
        console.log(KvLog.cloud, "VVVVVVVVVVVVVVVVV setLoginMsg() called")
        console.log(KvLog.cloud, new Error().stack)
        statusText.text = msg
    }

    function setLoginUser(uname) {
        nameInput.text = uname
    }

    function setLoginPassword(pass) {
        passwordInput.text = pass
    }

    Rectangle {
        anchors.fill: parent
        color: KC.colorDialogBg
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: wheel.accepted = true
        }
    }

    Item {
        id: _topContainer
        anchors.centerIn: parent
        width: _top.width + 2 * _topShadow.radius
        height: _top.height + 2 * _topShadow.radius

        Item {
            id: _top
            objectName: "loginBox"
            width: 620
            height: 422
            anchors.centerIn: parent

            Rectangle {
                id: _topbar
                anchors.top: parent.top
                width: _top.width
                height: 78 + radius
                color: "#f1231a"
                radius: 5
                Text {
                    anchors.centerIn: parent
                    anchors.verticalCenterOffset: -2
                    text: qsTr("Welcome To Korvane Cloud!")
                    color: "#ffffff"
                    font.bold: true
                    font.pointSize: 2 * fontSizeStd
                }
            }

            Rectangle {
                id: bottombar
                anchors.bottom: parent.bottom
                width: _top.width
                height: 53 + radius
                color: "#e3e3e3"
                radius: _topbar.radius
            }

            Rectangle {
                id: center
                property int contentW: 320
                width: _top.width
                anchors.top: _topbar.bottom
                anchors.topMargin: -_topbar.radius
                anchors.bottom: bottombar.top
                anchors.bottomMargin: -bottombar.radius
                color: "#ffffff"

                Rectangle {
                    id: _login
                    x: 0
                    y: 0
                    width: center.width
                    height: center.height
                    color: "white"

                    ColumnLayout {
                        anchors.centerIn: parent
                        spacing: 8

                        RowLayout {
                            Layout.preferredWidth: center.contentW
                            Label {
                                text: qsTr("User Id or Email:")
                                Layout.preferredWidth: 80
                                horizontalAlignment: Text.AlignRight
                            }
                            TextField {
                                id: nameInput
                                objectName: "nameInput"
                                placeholderText: "User Id or Email"
                                text: tBackend.storeUserName
                                Layout.preferredWidth: 180
                                KeyNavigation.tab: passwordInput
                                onAccepted: passwordInput.forceActiveFocus()
                            }
                        }
                        RowLayout {
                            Layout.preferredWidth: center.contentW
                            Label {
                                text: qsTr("Password:")
                                Layout.preferredWidth: 80
                                horizontalAlignment: Text.AlignRight
                            }
                            TextField {
                                id: passwordInput
                                objectName: "passwordInput"
                                placeholderText: "Password"
                                text: tBackend.password
                                echoMode: TextInput.Password
                                Layout.preferredWidth: 180
                                KeyNavigation.tab: loginButton
                            }
                        }
                        Item { width: 10; height: 12 }
                        RowLayout {
                            id: _buttons
                            Layout.preferredWidth: center.contentW
                            spacing: 6
                            readonly property real _w: (center.contentW - spacing) / 3
                            Button {
                                id: loginButton
                                objectName: "loginButton"
                                text: "Login"
                                Layout.preferredWidth: _buttons._w
                                enabled: !tBackend.isBusy && nameInput.text.length > 0 && passwordInput.text.length > 0
                                KeyNavigation.tab: registerButton
                                onClicked: {
                                    tBackend.storeUserName = nameInput.text
                                    tBackend.password = passwordInput.text
                                    tBackend.userNameInEnginio = ""
                                    tBackend.loginAuto()
                                }
                            }
                            Button {
                                id: registerButton
                                objectName: "registerButton"
                                text: tBackend.loginStatus === "Create" ? "Register" : "Reset password"
                                Layout.preferredWidth: _buttons._w
                                enabled: !tBackend.isBusy
                                KeyNavigation.tab: nameInput
                                onClicked: {
                                    var site = tBackend.settings.makerSiteUrl.replace(/\/+$/, "")
                                    tWebPan.isSimple = true
                                    tWebPan.wScale = 0.6
                                    tWebPan.hScale = 0.8
                                    tWebPan.weburl = tBackend.loginStatus === "Create"
                                            ? site + "/wp-login.php?action=register"
                                            : site + "/my-account/lost-password/"
                                    tWebPan.z = 100
                                    tWebPan.visible = true
                                }
                            }
                            Button {
                                id: cancelButton
                                objectName: "cancelButton"
                                text: "Cancel"
                                Layout.preferredWidth: _buttons._w
                                enabled: !tBackend.isBusy
                                onClicked: _cover.visible = false
                            }
                        }
                        Item { width: 10; height: 14 }
                        Text {
                            id: statusText
                            objectName: "statusText"
                            text: "When you login, you can enjoy the online features"
                            // Dark on the white box: the theme's text colour is for dark panels.
                            color: "#303030"
                            font.pointSize: fontSizeStd
                            wrapMode: Text.WordWrap
                            Layout.preferredWidth: center.contentW
                        }
                    }
                }
            }
        }
    }

    DropShadow {
        id: _topShadow
        source: _topContainer
        anchors.fill: source
        horizontalOffset: 0
        verticalOffset: 2
        radius: 6
        samples: 12
        fast: true
        color: "#80000000"
    }
}
