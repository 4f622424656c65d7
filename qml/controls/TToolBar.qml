import QtQuick 2.3
import "KmConfigure.js" as KC

// Background of the tool bars.
Rectangle {
    height: KC.heightTopBar
    gradient: Gradient {
        GradientStop { position: 0.0; color: "#393b3b" }
        GradientStop { position: 1.0; color: "#333535" }
    }
}
