import QtQuick 2.3

// An overlay of a screen's own: it records the screen handed to it and the slot's set-up call.
Item {
    objectName: "testOwnOverlay"
    property var tmodule: null
    property int assigned: 0
    function assignPaintedItemToProcModule() { ++assigned }
}
