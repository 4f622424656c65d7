import QtQuick 2.3
import QtTest 1.1
import TUtils 1.0
import TImageSrc 1.0
import ZelImage 1.0

// The navigator frame of each layout when the processed picture is smaller than the unedited
// one (a crop in multi-module mode): it frames the visible part of the processed picture.
Item {
    id: kvMainWindow
    width: 1000
    height: 800

    // What a layout reaches in the application window.
    property string title: "cropped"
    property bool isBusy: true
    property int fontSizeStd: 10
    TUtils { id: tUtils }
    QtObject {
        id: tImageProc
        property var origPreviewRoi: QtObject { property var params: ({ "dec": 2 }) }
    }

    Rectangle { id: swatch; z: -10; color: "#808080" }
    ZelImage { id: holder }
    TImageSrc { id: reader; outputTo: holder }

    TestCase {
        name: "NavigatorFrame"
        when: windowShown

        // A grey picture of w x h read back by the program's reader.
        function picture(w, h) {
            swatch.width = w
            swatch.height = h
            var path = kvTestTempDir + "/nav_" + w + "x" + h + ".png", saved = false
            verify(swatch.grabToImage(function (g) { saved = g.saveToFile(path) }, Qt.size(w, h)))
            tryVerify(function () { return saved }, 60000)
            verify(reader.openImage(path))
            return holder.output
        }

        function test_frameOfACroppedResult_data() {
            return ["SingleViewOverlap", "SingleViewOverlapSplitHorizontal", "SingleViewOverlapSplitVertical",
                    "SplitViewHorizontal", "SplitViewVertical"].map(function (n) { return { tag: n } })
        }
        function test_frameOfACroppedResult(data) {
            var c = Qt.createComponent("qrc:/" + data.tag + ".qml")
            var l = createTemporaryObject(c, kvMainWindow, { "width": 1000, "height": 800 })
            verify(l, c.errorString())
            l.drawOrigView(picture(2000, 1000))
            l.drawProcView(picture(1200, 600))
            l.setZoom(l.fitScale * 1.5)
            var frame = findChild(l, "navRect"), thumb = findChild(l, "navImage")
            verify(findChild(l, "navWindow").visible)
            // The views stand centred: so does the frame on the thumbnail.
            fuzzyCompare(frame.x + frame.width / 2, thumb.width / 2, 0.5)
            fuzzyCompare(frame.y + frame.height / 2, thumb.height / 2, 0.5)
            // Its size is the visible region's share of the processed picture.
            fuzzyCompare(frame.width, l.procRect.width / 1200 * thumb.width, 1e-6)
            fuzzyCompare(frame.height, l.procRect.height / 600 * thumb.height, 1e-6)
        }
    }
}
