import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Controls.Styles 1.2
import QtQuick.Layouts 1.1
import HSLadjust 1.0

// Monochrome: the HSL effect driven by presets only.
TModuleBase {
    id: bwGUI

    procModule: HSLadjust {
        id: m
    }
}
