import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Controls.Styles 1.2
import QtQuick.Layouts 1.1
import KVBorder 1.0

// Preset border: the border effect driven by presets only.
TModuleBase {
    id: borderGUI
    hasMask: false

    procModule: KVBorder {
        id: m
    }
}
