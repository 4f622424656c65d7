import QtQuick 2.3

// A module overlay as the layouts load it: it gets its model and reaches the processed view.
Item {
    property var modelFX
    readonly property var view: procView
    anchors.fill: parent
}
