import QtQuick 2.3
import "KmConfigure.js" as KC

// Square tile of a parameter-panel strip; framed while highlighted.
Rectangle {
    property var control
    property bool highlight: false

    function action() {
    }

    implicitWidth: KC.heightParamBtn
    implicitHeight: KC.heightParamBtn
    color: "transparent"
    border.width: 1
    border.color: highlight ? KC.colorEdgeHightlight : "transparent"
}
