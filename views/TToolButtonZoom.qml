import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Layouts 1.1

// The view tool bar's zoom button; trigger, tool tip and enabled state come from its action.
Button {
    Layout.alignment: Qt.AlignCenter
    style: TButtonStyleZoom {}
}
