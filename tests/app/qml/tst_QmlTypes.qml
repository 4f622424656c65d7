import QtQuick 2.3
import QtTest 1.1
import "qrc:/"

// Every registered type is created through its own URI.
TestCase {
    name: "QmlTypes"

    function test_create_data() {
        return [
            { tag: "TImpServer" }, { tag: "TUtils" }, { tag: "TImageSave" }, { tag: "ZelImage" },
            { tag: "ZelRoiImage" }, { tag: "ZelImageWithHistory" }, { tag: "TImageSrc" },
            { tag: "Blend" }, { tag: "Lucidel" }, { tag: "HSLadjust" }, { tag: "RoraVuv" }, { tag: "TPlainar" },
            { tag: "Calmix" }, { tag: "KVBorderDev" }, { tag: "KVBorder" }, { tag: "Simple" }, { tag: "Develop" },
            { tag: "CropRotateResize" }
        ]
    }

    function test_create(data) {
        if (data.tag === "TImpServer")
            ignoreWarning(/^Created GL Context: /)
        var o = Qt.createQmlObject("import QtQuick 2.3; import " + data.tag + " 1.0; Item { property var made: "
                                   + data.tag + " {} }", this, data.tag)
        verify(o.made !== null && o.made !== undefined)
        verify(String(o.made).indexOf(data.tag) === 0, String(o.made))
        o.destroy()
    }

    function test_rootContext() {
        verify(fontScale >= 0.5 && fontScale <= 1.0)
        verify(/AppData\/$/.test(userDataPath), userDataPath)
        verify(userPicturePath.length > 0)
        compare(tAppDelegate.editorMode, 0)
        compare(tAppDelegate.getVersion(), "1.0.1")
        compare(tPSImageData, null)
    }
}
