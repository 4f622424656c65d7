import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Layouts 1.1

// Band button of the per-band HSL control.
ToolButton {
    property string selectedColor: ""
    property bool hasDefaultSettings: true

    Layout.alignment: Qt.AlignCenter
    style: TButtonStyleIconHSL {}
}
