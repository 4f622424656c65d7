import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Layouts 1.1
import "KmConfigure.js" as KC

// One step card of the tour: title, step bar, the step's own content and two buttons; a pointer
// on its right edge. Shown and hidden through its opacity; the buttons live while it shows.
Rectangle {
    id: top

    default property alias customInstructions: extraContent.children
    property alias title: titleText.text
    property int yPos: 0
    property int xPos: 0
    property string leftButtonText: "Close"
    property string rightButtonText: "Next"
    property int currentStep: 1
    property int maxSteps: 6

    signal next()
    signal close()

    width: 380
    height: topColumn.implicitHeight
    color: "white"
    radius: 5
    anchors.right: parent.right
    anchors.rightMargin: xPos === 0 ? KC.widthRightPan + 30 : xPos
    anchors.top: parent.top
    anchors.topMargin: yPos

    Behavior on opacity {
        NumberAnimation { duration: 200 }
    }

    ColumnLayout {
        id: topColumn
        width: top.width
        spacing: 0

        ColumnLayout {
            id: innerColumn
            Layout.fillHeight: true
            Layout.preferredWidth: top.width - 62
            Layout.alignment: Qt.AlignHCenter | Qt.AlignVCenter
            spacing: 0

            Item { Layout.preferredHeight: 25; Layout.preferredWidth: 1 }
            Text {
                id: titleText
                objectName: "titleText"
                font.pointSize: fontSizeStd * 1.6
                textFormat: Text.StyledText
                wrapMode: Text.WordWrap
                Layout.preferredWidth: innerColumn.width
            }
            Item { Layout.preferredHeight: 6; Layout.preferredWidth: 1 }
            TWalkthroughProgress {
                objectName: "progress"
                currentProgress: top.currentStep
                maxProgress: top.maxSteps
            }
            Item { Layout.preferredHeight: 16; Layout.preferredWidth: 1 }
            ColumnLayout {
                id: extraContent
                spacing: 0
            }
            Item { Layout.preferredHeight: 25; Layout.preferredWidth: 1 }
        }

        Rectangle {
            id: buttonBar
            color: "#e3e3e3"
            radius: 5
            Layout.preferredHeight: 53
            Layout.fillWidth: true

            RowLayout {
                width: parent.width
                anchors.verticalCenter: parent.verticalCenter
                spacing: 0

                Item { Layout.preferredWidth: 8 }
                Button {
                    objectName: "leftButton"
                    text: top.leftButtonText
                    enabled: top.opacity !== 0 && text !== ""
                    visible: enabled
                    style: TWalkthroughButtonStyle {}
                    onClicked: top.close()
                }
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "rightButton"
                    text: top.rightButtonText
                    enabled: top.opacity !== 0 && text !== ""
                    visible: enabled
                    style: TWalkthroughButtonStyle { isBlue: true }
                    onClicked: top.next()
                }
                Item { Layout.preferredWidth: 8 }
            }
        }
    }

    Image {
        objectName: "pointer"
        source: "qrc:/resources/tutorial-triangle.png"
        x: top.width
        y: 30
        width: 10
        height: 30
    }
}
