import QtQuick 2.3
import QtGraphicalEffects 1.0
import TImageView 1.0
import KvLog 1.0

// One preset of the panel's grid: its thumbnail, its name, the selection and the trash icon.
Rectangle {
    id: thumbRect

    property string presetGuid: ""
    readonly property string _id: (index >= 0 && index < _presetIDs.length) ? _presetIDs[index] : ""
    readonly property bool _selected: index === thmbList.currentIndex
    readonly property bool _cloud: (typeof tBackend !== "undefined" && tBackend) ? tBackend.bEnabled === true : false

    width: thmbList.cellWidth
    height: thmbList.cellHeight - 6
    color: "transparent"
    border.color: "#0f9af8"
    border.width: _selected ? 3 : 0
    anchors.left: parent ? parent.left : undefined
    z: 2

    function _request() {
        presetGuid = _id
        tPresets.requestThumbnail(presetGuid)
    }

    Component.onCompleted: {
        console.log(KvLog.qml, "!!!!TModuleBasePresetPan onCompleted.")
        _request()
    }

    Component.onDestruction: {
        console.log(KvLog.qml, "!!!!TModuleBasePresetPan delete onDestruction.")
        if (tImpServer.running && presetGuid !== "")
            tImpServer.removeCmds(presetGuid)
    }

    Connections {
        target: tPresets
        function onThumbnail(id, tn) {
            if (id !== thumbRect.presetGuid || id === "")
                return
            console.log(KvLog.qml, "draw the delagate ", id, tn)
            thumb.draw(tn)
            thumb.update()
            thumbRect.presetGuid = ""
        }
    }

    MouseArea {
        id: clickArea
        anchors.fill: parent
        onClicked: {
            if (index !== thmbList.currentIndex) {
                setPresetIndex(index)
                thmbList.forceActiveFocus()
            } else {
                _top.forceActiveFocus()
                moduleBase.showParamsPan()
                setMainWindowActiveFocus()
            }
        }
    }

    Item {
        id: shadowContainer
        width: parent.width
        height: parent.height
        anchors.centerIn: parent

        Rectangle {
            width: parent.width - 6
            height: parent.height - 6
            color: "#222"
            anchors.centerIn: parent
            clip: true
            z: 0

            TImageView {
                id: thumb
                objectName: "thumb"
                anchors.centerIn: parent
                scale: _thumbScale
                onVisibleChanged: {
                    if (visible)
                        thumbRect._request()
                }
            }
        }
    }

    DropShadow {
        id: delegateShadow
        anchors.fill: shadowContainer
        source: shadowContainer
        horizontalOffset: 0
        verticalOffset: 0
        radius: 0
        samples: 2
        fast: true
        color: "#f5000000"
    }

    Item {
        id: drillIconContainer
        width: 41
        height: 41
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: -5

        Image {
            id: drillIcon
            source: "resources/slidersPort2.png"
            anchors.top: parent.top
            fillMode: Image.Pad
            state: thumbRect._selected ? "selected" : "unselected"
            states: [
                State { name: "selected"; PropertyChanges { target: drillIcon; opacity: 1; scale: 1 } },
                State { name: "unselected"; PropertyChanges { target: drillIcon; opacity: 0; scale: 0 } }
            ]
            transitions: Transition {
                NumberAnimation { properties: "opacity,scale"; duration: 100 }
            }
        }
    }

    Rectangle {
        id: blackBackground
        color: "#535454"
        height: 30
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottomMargin: 3
        anchors.leftMargin: 3
        anchors.rightMargin: 3

        Text {
            id: nameText
            objectName: "presetName"
            text: tPresets.name(thumbRect._id)
            textFormat: Text.PlainText
            color: "white"
            font.pointSize: fontSizeStd
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
        }

        Image {
            id: trashIcon
            objectName: "trashIcon"
            source: "resources/trash.png"
            opacity: trashArea.containsMouse ? 1 : 0.5
            z: 2
            visible: drillIcon.state === "selected" && !tPresets.isKorvanePreset(thumbRect._id)
            anchors.right: thumbRect._cloud ? _share.left : parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            MouseArea {
                id: trashArea
                anchors.fill: parent
                hoverEnabled: true
                onClicked: deletePreset()
            }
        }

        Image {
            id: _share
            objectName: "presetShare"
            source: "resources/send-light-s.png"
            width: 16
            height: 16
            z: 2
            visible: thumbRect._cloud && drillIcon.state === "selected"
            anchors.right: _like.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            MouseArea { anchors.fill: parent; onClicked: sharePreset() }
        }

        Image {
            id: _like
            objectName: "presetLike"
            source: "resources/heart.png"
            opacity: 0.5
            z: 2
            visible: thumbRect._cloud
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            MouseArea {
                anchors.fill: parent
                onClicked: {
                    if (_like.opacity < 1) {
                        _like.opacity = 1
                        likePreset()
                    } else {
                        unLikePreset()
                        _like.opacity = 0.5
                    }
                }
            }
        }
    }
}
