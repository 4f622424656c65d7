import QtQuick 2.3
import QtTest 1.1
import "qrc:/"

// The landing view and the import panel, hosted with the ids they use; the reader notes the
// camera flag at every open.
Item {
    id: kvMainWindow
    width: 720
    height: 540

    property bool isImageLoaded: false
    property int fontSizeStd: 10

    QtObject {
        id: tImageReader
        property bool camera: false
        property var opened: []
        function open() { opened = opened.concat([camera]) }
    }
    Item { id: procView; anchors.fill: parent }

    Component { id: entryComp; TEntryView { } }
    Component { id: importComp; TImportImageGUI { } }

    TestCase {
        name: "EntryViews"
        when: windowShown

        property var doc: null

        function init() {
            kvMainWindow.isImageLoaded = false
            procView.visible = true
            tImageReader.opened = []
        }

        function cleanup() {
            if (doc)
                doc.destroy()
            doc = null
            wait(0)
        }

        // The first item below root whose property has a value ending in the given text.
        function findBy(root, property, ending) {
            var v = root[property]
            if (v !== undefined && v !== null && String(v).length >= ending.length
                    && String(v).slice(-ending.length) === ending)
                return root
            for (var i = 0; i < root.children.length; ++i) {
                var found = findBy(root.children[i], property, ending)
                if (found)
                    return found
            }
            return null
        }

        function test_landingTiles_data() {
            return [
                { tag: "capture", icon: "resources/tImageReader-s.png", camera: true },
                { tag: "pick photo", icon: "resources/pick-photo-s.png", camera: false }
            ]
        }

        function test_landingTiles(data) {
            doc = entryComp.createObject(kvMainWindow)
            waitForRendering(doc)
            compare(doc.visible, true)
            compare(doc.z, 10)
            compare([doc.width, doc.height], [720, 540])
            var tile = findBy(doc, "iconSource", data.icon)
            verify(tile, data.icon)
            // the two tiles share the width evenly: (720 - 240) / 3 between them and the edges
            var other = findBy(doc, "iconSource", data.camera ? "resources/pick-photo-s.png"
                                                               : "resources/tImageReader-s.png")
            var left = Math.min(tile.mapToItem(doc, 0, 0).x, other.mapToItem(doc, 0, 0).x)
            compare(left, 160)
            tImageReader.camera = !data.camera
            mouseClick(tile)
            compare(tImageReader.opened, [data.camera])
            compare(kvMainWindow.isImageLoaded, true)
            compare(procView.visible, false)
            // hidden with all its parts
            compare(doc.visible, false)
            compare(tile.visible, false)
            compare(findBy(doc, "iconSource", "resources/settings-s.png").visible, false)
        }

        // The logo row under the 90-high band, the tiles 75 below it; the settings and info
        // buttons a sixth of the width square at the bottom corners, and their clicks do nothing.
        function test_landingLogoAndBottomButtons() {
            doc = entryComp.createObject(kvMainWindow)
            waitForRendering(doc)
            var logo = findBy(doc, "source", "resources/logo-s.png")
            verify(logo, "logo")
            verify(logo.width > 0 && logo.height > 0)
            var at = logo.mapToItem(doc, 0, 0)
            compare([at.x, at.y], [50, 90])
            var tile = findBy(doc, "iconSource", "resources/tImageReader-s.png")
            compare(tile.parent.mapToItem(doc, 0, 0).y, 90 + logo.height + 75)
            var settings = findBy(doc, "iconSource", "resources/settings-s.png")
            var info = findBy(doc, "iconSource", "resources/info-s.png")
            verify(settings && info)
            compare([settings.width, settings.height], [120, 120])
            compare([info.width, info.height], [120, 120])
            var s = settings.mapToItem(doc, 0, 0), i = info.mapToItem(doc, 0, 0)
            compare([s.x, s.y + settings.height], [0, 540])
            compare([i.x + info.width, i.y + info.height], [720, 540])
            mouseClick(settings)
            mouseClick(info)
            mouseClick(logo)
            compare(tImageReader.opened, [])
            compare(kvMainWindow.isImageLoaded, false)
            compare(doc.visible, true)
            compare(procView.visible, true)
        }

        function test_importRows_data() {
            return [
                { tag: "camera roll text", row: 0, property: "text", key: "From Camera Roll", opened: [false], procShown: true },
                { tag: "camera roll icon", row: 0, property: "iconSource", key: "resources/strip.png", opened: [false], procShown: true },
                { tag: "capture text", row: 1, property: "text", key: "Capture Now", opened: [true], procShown: false },
                { tag: "capture icon", row: 1, property: "iconSource", key: "resources/tImageReader.png", opened: [true], procShown: false },
                { tag: "cancel text", row: 2, property: "text", key: "Cancel", opened: [], procShown: true },
                { tag: "cancel icon", row: 2, property: "iconSource", key: "resources/close-dark-l.png", opened: [], procShown: true }
            ]
        }

        function test_importRows(data) {
            doc = importComp.createObject(kvMainWindow)
            compare(doc.visible, false)
            doc.visible = true
            waitForRendering(doc)
            compare([doc.width, doc.height], [670, 490])
            compare([doc.x, doc.y], [25, 25])
            compare(doc.z, 100)
            var button = findBy(doc, data.property, data.key)
            verify(button, data.key)
            // the rows lie one below the other from the top
            compare(button.mapToItem(doc, 0, 0).y, data.row * 80)
            tImageReader.camera = data.opened.length > 0 ? !data.opened[0] : false
            mouseClick(button)
            compare(tImageReader.opened, data.opened)
            compare(kvMainWindow.isImageLoaded, data.opened.length > 0)
            compare(procView.visible, data.procShown)
            compare(doc.visible, false)
        }
    }
}
