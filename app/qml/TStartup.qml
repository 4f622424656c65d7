import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Controls.Styles 1.2
import QtGraphicalEffects 1.0
import "KmConfigure.js" as KC
import KvLog 1.0

// Start screen: open a first photo (drop or Browse) or take the tour.
Item {
    id: _cover
    anchors.fill: parent
    visible: false
    // Over the module's bottom bar (z 2), under the busy overlay (z 4).
    z: 3

    property bool isStandAlone: tAppDelegate.editorMode === 0
    signal startTutorial()

    onStartTutorial: visible = false
    onVisibleChanged: {
        if (!visible && tSettings.bAutoLogin && typeof tBackend !== "undefined" && tBackend !== null)
            tBackend.loginAuto()
    }

    // A dropped URL as a local path; empty for anything that is not a local file.
    function _localPath(url) {
        var s = String(url)
        if (s.substring(0, 7).toLowerCase() !== "file://")
            return ""
        var rest = s.substring(7)
        if (rest.substring(0, 9).toLowerCase() === "localhost")
            rest = rest.substring(9)
        if (rest.charAt(0) !== "/")
            return ""
        try {
            return decodeURIComponent(rest)
        } catch (e) {
            return ""
        }
    }

    function _openDropped(url) {
        console.log(KvLog.qml, "Drop fileName", url)
        var path = _localPath(url)
        if (path === "") {
            tMessageDialog.cannotOpenFile()
            _cover.visible = false
            return
        }
        kvMainWindow.saveFileUrl = path
        kvMainWindow.isBusy = true
        if (tImageReader.openImage(path)) {
            kvMainWindow.title = KC.appName + " V" + tAppDelegate.getVersion() + " - " + path
            tWorkspace.filePath = path
            tActions._currFile = path
            tActions.isDefaultImage = false
        } else if (!tImageReader.cancelled) {
            tMessageDialog.cannotOpenFile()
        }
        kvMainWindow.isBusy = false
        _cover.visible = false
    }

    Rectangle {
        anchors.fill: parent
        color: KC.colorDialogBg
        // Takes presses, wheel and hover: no button beneath lights up or shows its tool tip.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: wheel.accepted = true
        }
        // A photo dropped anywhere on the screen opens as on the drop box.
        DropArea {
            objectName: "coverDropArea"
            anchors.fill: parent
            enabled: isStandAlone
            onEntered: {
                if (drag.hasUrls)
                    drag.accept(drag.proposedAction)
            }
            onDropped: {
                if (!drop.hasUrls || drop.urls.length === 0)
                    return
                drop.accept(drop.proposedAction)
                _openDropped(drop.urls[0])
            }
        }
    }

    Item {
        id: _topContainer
        objectName: "startupCard"
        anchors.centerIn: parent
        width: _top.width + 2 * 6
        height: _top.height + 2 * 6

        Item {
            id: _top
            width: 620
            height: 422
            anchors.centerIn: parent

            Rectangle {
                id: _topbar
                anchors.top: parent.top
                width: parent.width
                radius: 5
                height: 78 + radius
                color: "#f1231a"
                Text {
                    anchors.centerIn: parent
                    anchors.verticalCenterOffset: -2
                    text: qsTr("Welcome to Korvane Auralo!")
                    color: "#ffffff"
                    font.bold: true
                    font.pointSize: fontSizeStd * 2
                }
            }

            Rectangle {
                id: _bottombar
                anchors.bottom: parent.bottom
                width: parent.width
                radius: _topbar.radius
                height: 53 + radius
                color: "#e3e3e3"
                CheckBox {
                    id: _startupdisp
                    objectName: "startupShowCheck"
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.verticalCenterOffset: _topbar.radius / 2
                    text: "Show on startup"
                    checked: true
                    style: CheckBoxStyle {
                        label: Text { text: control.text; color: "black"; font.pointSize: fontSizeStd }
                    }
                    onClicked: tSettings.showWelcome = !tSettings.showWelcome
                }
                Button {
                    objectName: "startupClose"
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.verticalCenterOffset: _topbar.radius / 2
                    text: "Close"
                    style: TWalkthroughButtonStyle {}
                    onClicked: _cover.visible = false
                }
            }

            Rectangle {
                id: _center
                width: parent.width
                anchors.top: _topbar.bottom
                anchors.topMargin: -_topbar.radius
                anchors.bottom: _bottombar.top
                anchors.bottomMargin: -_bottombar.radius
                color: "#ffffff"

                Rectangle {
                    id: _start
                    anchors.fill: parent
                    color: "white"
                    visible: isStandAlone

                    Text {
                        id: _1stline
                        x: 0
                        y: 30
                        width: _start.width * 0.5
                        horizontalAlignment: Text.AlignHCenter
                        text: "Get Started"
                        font.bold: true
                        font.pointSize: fontSizeStd * 1.6
                    }
                    Text {
                        id: _2ndlne
                        x: 0
                        y: 65
                        width: _start.width * 0.5
                        horizontalAlignment: Text.AlignHCenter
                        text: "Open a new photo"
                        font.italic: true
                        font.pointSize: fontSizeStd * 1.2
                    }
                    Rectangle {
                        id: _drop
                        x: _start.width * 0.05
                        y: _2ndlne.y + 45
                        width: _start.width * 0.4
                        height: _start.height * 0.5
                        color: "#fbfbfb"
                        radius: 10
                        border.width: 1
                        border.color: "#dfdfdf"
                        Text {
                            anchors.centerIn: parent
                            anchors.verticalCenterOffset: -20
                            text: qsTr("Drag a photo here to open")
                            font.pointSize: fontSizeStd
                        }
                        Button {
                            objectName: "startupBrowse"
                            anchors.centerIn: parent
                            anchors.verticalCenterOffset: 20
                            text: "Browse"
                            style: _buttonStyle
                            onClicked: {
                                tActions.open.trigger()
                                _cover.visible = false
                            }
                        }
                        DropArea {
                            id: imDropArea
                            objectName: "imDropArea"
                            anchors.fill: parent
                            anchors.margins: 15
                            enabled: tAppDelegate.editorMode === 0
                            onEntered: {
                                if (drag.hasUrls) {
                                    console.log(KvLog.qml, "Drag hasUrls", drag.urls)
                                    drag.accept(drag.proposedAction)
                                }
                            }
                            onDropped: {
                                if (!drop.hasUrls || drop.urls.length === 0)
                                    return
                                drop.accept(drop.proposedAction)
                                _openDropped(drop.urls[0])
                            }
                        }
                    }
                    Text {
                        x: _start.width * 0.5
                        y: _1stline.y
                        width: _start.width * 0.5
                        horizontalAlignment: Text.AlignHCenter
                        text: "Take the tour"
                        font.bold: true
                        font.pointSize: fontSizeStd * 1.6
                    }
                    Text {
                        x: _start.width * 0.5
                        y: _2ndlne.y
                        width: _start.width * 0.5
                        horizontalAlignment: Text.AlignHCenter
                        text: "Get to know Korvane Auralo"
                        font.italic: true
                        font.pointSize: fontSizeStd * 1.2
                    }
                    Loader {
                        x: _start.width * 0.5
                        y: _drop.y
                        width: _start.width * 0.5
                        sourceComponent: _tourColumn
                    }
                    Rectangle {
                        x: _start.width * 0.5
                        width: 2
                        height: _start.height
                        color: "#eeeeee"
                    }
                }

                Rectangle {
                    id: _startps
                    anchors.fill: parent
                    color: "white"
                    visible: !isStandAlone
                    Text {
                        x: 0
                        y: _1stline.y
                        width: _startps.width
                        horizontalAlignment: Text.AlignHCenter
                        text: "Take the tour"
                        font.bold: true
                        font.pointSize: fontSizeStd * 1.6
                    }
                    Text {
                        x: 0
                        y: _2ndlne.y
                        width: _startps.width
                        horizontalAlignment: Text.AlignHCenter
                        text: "Get to know Korvane Auralo"
                        font.italic: true
                        font.pointSize: fontSizeStd * 1.2
                    }
                    Loader {
                        x: 0
                        y: _drop.y
                        width: _startps.width
                        sourceComponent: _tourColumn
                    }
                }
            }
        }
    }

    DropShadow {
        id: _topShadow
        anchors.fill: _topContainer
        source: _topContainer
        horizontalOffset: 0
        verticalOffset: 2
        radius: 6
        samples: 12
        fast: true
        color: "#80000000"
    }

    // Plain and blue button looks of the start screen.
    Component {
        id: _buttonStyle
        ButtonStyle {
            background: Rectangle {
                anchors.fill: parent
                anchors.margins: 1
                radius: 2
                border.width: 1
                border.color: control.pressed || control.checked ? "#cc000000" : "#c7c7c7"
                gradient: Gradient {
                    GradientStop { position: 0; color: control.pressed || control.checked ? "#1C1D1D" : "#e0e0e0" }
                    GradientStop { position: 1; color: control.pressed || control.checked ? "#1C1D1D" : "#d2d2d2" }
                }
            }
            label: Item {
                implicitHeight: 27
                implicitWidth: _plainText.implicitWidth + 26
                Text {
                    id: _plainText
                    anchors.centerIn: parent
                    text: control.text
                    color: control.pressed || control.checked ? "#d3d3d3" : "#000000"
                    font.pointSize: fontSizeStd
                    elide: Text.ElideRight
                }
            }
        }
    }
    Component {
        id: _blueButtonStyle
        ButtonStyle {
            background: Rectangle {
                anchors.fill: parent
                anchors.margins: 1
                radius: 2
                border.width: 1
                border.color: control.pressed || control.checked ? "#cc000000" : "#0374bd"
                gradient: Gradient {
                    GradientStop { position: 0; color: control.pressed || control.checked ? "#1C1D1D" : "#0f9dfa" }
                    GradientStop { position: 1; color: control.pressed || control.checked ? "#1C1D1D" : "#018fec" }
                }
            }
            label: Item {
                implicitHeight: 27
                implicitWidth: _blueText.implicitWidth + 26
                Text {
                    id: _blueText
                    anchors.centerIn: parent
                    text: control.text
                    color: control.pressed || control.checked ? "#d3d3d3" : "#ffffff"
                    font.pointSize: fontSizeStd
                    font.bold: true
                    elide: Text.ElideRight
                }
            }
        }
    }

    Component {
        id: _tourColumn
        Column {
            Item { width: 1; height: 6 }
            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 165
                height: 50
                source: "resources/startup-tour.png"
            }
            Item { width: 1; height: 18 }
            Button {
                objectName: "startupTour"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Take the Tour"
                style: _blueButtonStyle
                onClicked: _cover.startTutorial()
            }
        }
    }
}
