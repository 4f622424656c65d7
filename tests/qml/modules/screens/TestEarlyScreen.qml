import QtQuick 2.3
import Simple 1.0
import "qrc:/"

// An early-base screen over the real simple effect holding the preset tool bar. It gives the bar
// what it looks up by name: the screen as currentModule, the processed view and the effect-view flag.
TModuleBase0 {
    id: screen
    procModule: m

    property var currentModule: screen
    property var procView: tImageMainView.procViewOverlay ? tImageMainView.procViewOverlay.procView : null
    property QtObject kvMainWindow: QtObject { property bool isEffectView: true }

    Simple { id: m }

    TPresetsToolbar { id: bar }
}
