import QtQuick 2.3
import QtTest 1.1
import "qrc:/"

Item {
    id: root
    width: 600
    height: 400

    Flickable {
        id: below
        anchors.fill: parent
        contentWidth: 2000
        contentHeight: 2000
        property int presses: 0
        property int wheels: 0
        MouseArea {
            anchors.fill: parent
            onPressed: below.presses++
            onWheel: { below.wheels++; wheel.accepted = false }
        }
    }

    TDlgLoader {
        id: loader
        anchors.fill: parent
    }

    TestCase {
        name: "TDlgLoader"
        when: windowShown

        function cleanup() {
            loader.close()
            below.presses = 0
            below.wheels = 0
            below.contentY = 0
        }

        function test_openAndCloseByTheDialog() {
            compare(loader.visible, false)
            compare(loader.item, null)
            loader.open(Qt.resolvedUrl("TestDialog.qml"))
            compare(loader.visible, true)
            verify(loader.item !== null)
            compare(loader.item.mapToItem(root, 100, 50).x, 300)
            loader.item.ok()
            compare(loader.visible, false)
            compare(loader.item, null)
        }

        function test_closeDirectly() {
            loader.open(Qt.resolvedUrl("TestDialog.qml"))
            verify(loader.item)
            loader.close()
            compare(loader.visible, false)
            compare(loader.item, null)
        }

        function test_inputAroundTheDialogIsBlocked() {
            loader.open(Qt.resolvedUrl("TestDialog.qml"))
            mouseClick(root, 20, 20)
            mouseDoubleClickSequence(root, 30, 30)
            mouseWheel(root, 20, 20, 0, -240)
            mouseWheel(root, 300, 200, 0, -240)
            compare(below.presses, 0)
            compare(below.wheels, 0)
            compare(below.contentY, 0)
            loader.close()
            mouseWheel(root, 20, 20, 0, -240)
            compare(below.wheels, 1)
        }
    }
}
