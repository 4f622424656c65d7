import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Layouts 1.0
import "KmConfigure.js" as KC

// The main tool bar: the tool-bar background with an empty centred button row and a divider.
Rectangle {
    id: _top
    height: KC.heightTopBar
    gradient: Gradient {
        GradientStop { position: 0; color: "#393b3b" }
        GradientStop { position: 1; color: "#333535" }
    }

    RowLayout {
        anchors.fill: parent
        anchors.topMargin: 1
        spacing: KC.toolBtnSpacing

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            RowLayout {
                id: _customBtns
                spacing: KC.toolBtnSpacing
                anchors.centerIn: parent
            }
        }
        Rectangle {
            color: "#242525"
            Layout.preferredWidth: 1
            Layout.preferredHeight: parent.height
        }
    }
}
