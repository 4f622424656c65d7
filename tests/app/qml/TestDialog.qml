import QtQuick 2.3

Rectangle {
    width: 200
    height: 100
    color: "grey"
    property int result: 0
    function ok() { result = 1; visible = false }
}
