import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Layouts 1.1

// Text or icon button in the standard look.
Button {
    property int fixedWidth: 0
    property bool larger: false
    property bool icon: true

    Layout.alignment: Qt.AlignCenter
    style: TButtonStyleStd {}
}
