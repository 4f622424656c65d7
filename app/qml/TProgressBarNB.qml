import QtQuick 2.3
import "KmConfigure.js" as KC

Item {
    id: _bar

    property bool inprogress: false
    property var _start: new Date()
    property real _ms: 500

    implicitHeight: 2
    z: 3
    visible: inprogress && _ms > 32

    Rectangle {
        id: indicator
        color: KC.colorProgressBar
        height: _bar.height
        width: 0
        anchors.top: parent.top
        anchors.topMargin: 2
        anchors.left: parent.left
    }

    states: State {
        name: "INPROG"
        PropertyChanges { target: indicator; width: _bar.width }
    }
    transitions: Transition {
        from: ""
        to: "INPROG"
        NumberAnimation { target: indicator; property: "width"; from: 0; to: _bar.width; duration: _bar._ms }
    }

    onInprogressChanged: {
        if (inprogress) {
            _start = new Date()
            state = "INPROG"
        } else {
            state = ""
            var d = new Date() - _start
            _ms = 0.2 * d + 0.8 * _ms
            if (_ms < 0)
                _ms = 0
        }
    }
}
