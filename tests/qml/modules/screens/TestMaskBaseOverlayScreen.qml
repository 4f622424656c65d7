import QtQuick 2.3

// The masking-base test screen with an overlay of its own.
TestMaskBaseScreen {
    overlayQmlUrl: Qt.resolvedUrl("TestOwnOverlay.qml")
}
