import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Layouts 1.1

// Bare icon button.
ToolButton {
    Layout.alignment: Qt.AlignCenter
    style: TButtonStyleIcon {}
}
