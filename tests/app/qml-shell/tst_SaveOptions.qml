import QtQuick 2.3
import QtQuick.Dialogs 1.2
import QtTest 1.1
import "qrc:/"

// The options dialogs' choices as the save flow reads them after OK.
Item {
    id: root
    width: 400
    height: 300


    property int fontSizeStd: 10

    TSaveJPEGDialog { id: jpeg }
    Component { id: jpegComponent; TSaveJPEGDialog {} }
    Component { id: pngComponent; TSavePngDialog {} }
    Component { id: tiffComponent; TSaveTiffDialog {} }
    TSavePngDialog { id: png }
    TSaveTiffDialog { id: tiff }

    SignalSpy { id: jpegOk; target: jpeg; signalName: "okClicked" }
    SignalSpy { id: jpegCancel; target: jpeg; signalName: "cancelClicked" }


    TestCase {
        name: "SaveOptions"
        when: windowShown
        function findChild(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            var kids = item.children || []
            for (var i = 0; i < kids.length; ++i) {
                var found = findChild(kids[i], name)
                if (found)
                    return found
            }
            return null
        }

        function test_untouched() {
            var j = jpegComponent.createObject(root), p = pngComponent.createObject(root), t = tiffComponent.createObject(root)
            j.click(StandardButton.Save)
            compare([j.jpegQuality, j.jpegFormatOption, j.jpegColorSpace], ["Maximum", "Optimized", "Default"])
            p.click(StandardButton.Save)
            compare([p.pngCompression, p.pngBitDepth, p.pngInterlace, p.pngColorSpace],
                    ["DEFAULT", "16 bits", "NONE", "sRGB IEC61966-2.1"])
            t.click(StandardButton.Save)
            compare([t.tiffCompression, t.tiffBitDepth, t.tiffSaveAlpha, t.tiffColorSpace],
                    ["ADOBE_DEFLATE", "16 bits", "true", "DEFAULT"])
            verify(!j.visible && !p.visible && !t.visible)
            j.destroy()
            p.destroy()
            t.destroy()
        }

        function test_choices() {
            jpeg.visible = true
            findChild(jpeg.contentItem, "qualityCombo").currentIndex = 0
            findChild(jpeg.contentItem, "progChkBox").checked = true
            jpeg.click(StandardButton.Save)
            compare([jpeg.jpegQuality, jpeg.jpegFormatOption], ["Low", "Progressive"])
            // The next save starts from the last choice.
            compare(findChild(jpeg.contentItem, "qualityCombo").currentText, "Low")
            verify(!findChild(jpeg.contentItem, "optimizedChkBox").checked)

            findChild(tiff.contentItem, "saveAlphaChkBox").checked = false
            tiff.click(StandardButton.Save)
            compare(tiff.tiffSaveAlpha, "false")

            findChild(png.contentItem, "interlacedChkBox").checked = true
            findChild(png.contentItem, "bitDepthCombo").currentIndex = 0
            png.click(StandardButton.Save)
            compare([png.pngInterlace, png.pngBitDepth], ["INTERLACED", "8 bits"])
        }

        function test_cancelChangesNothing() {
            jpegOk.clear()
            jpegCancel.clear()
            var before = [jpeg.jpegQuality, jpeg.jpegFormatOption, jpeg.jpegColorSpace]
            jpeg.visible = true
            findChild(jpeg.contentItem, "colorSpaceCombo").currentIndex = 3
            jpeg.click(StandardButton.Cancel)
            compare([jpeg.jpegQuality, jpeg.jpegFormatOption, jpeg.jpegColorSpace], before)
            compare(jpegOk.count, 0)
            compare(jpegCancel.count, 1)
            verify(!jpeg.visible)
        }

    }
}
