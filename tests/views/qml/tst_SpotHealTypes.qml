import QtQuick 2.3
import QtTest 1.1
import SpotHeal 1.0
import PaintedItem 1.0
import QImageViewer 1.0
import "qrc:/"

// The spot-heal effect and its canvas items as the screen and its overlay use them.
Item {
    width: 200; height: 150

    SpotHeal { id: heal }
    PaintedItem { id: canvas; width: 100; height: 80; opacity: 0.5 }
    QImageViewer { id: viewer; x: 110 }

    property var completions: []
    Connections {
        target: heal
        function onProcedCmd(cmdUid, esIm, bSuccess) { completions.push({ uid: cmdUid, ok: bSuccess }) }
    }

    TestCase {
        name: "SpotHealTypes"
        when: windowShown

        function test_canvasAndViewer() {
            canvas.createQImage(100, 80)
            canvas.qimageViewer_p = viewer
            compare(viewer.width, 100)
            compare(viewer.height, 80)
            heal.paintedItem_p = canvas
            compare(heal.paintedItem_p, canvas)
        }

        function test_idRequestCompletesByName() {
            ignoreWarning(/^Created GL Context: /)
            ignoreWarning("SpotHeal - a render failed")
            completions = []
            var uid = heal.proc()
            verify(uid > 0)
            verify(heal.bComputing())
            tryVerify(function() { return completions.length === 1 }, 60000)
            compare(completions[0].uid, uid)
            compare(completions[0].ok, false) // no image to work on
            verify(!heal.bComputing())
        }

        function test_membersOfTheScreen() {
            heal.bShowContour = true
            heal.bShowStroke = false
            heal.setPaintedBrushSize(24)
            verify(!heal.bCanUndo() && !heal.bCanRedo() && !heal.bCanReset())
            heal.reset(); heal.undo(); heal.redo(); heal.saveCloneResult()
            compare(heal.dstROI().width, 0)
            compare(heal.srcROI().width, 0)
            heal.bShowContour = false
        }
    }
}
