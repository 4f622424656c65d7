import QtQuick 2.3
import QtQuick.Layouts 1.1
import QtTest 1.1
import RoraVuv 1.0
import ControlTestFiles 1.0
import "qrc:/"
import "qrc:/KmConfigure.js" as KC

// The tile chooser and the file list combo on a string parameter of the flow effect, over a
// temporary folder whose names hold blanks, "#" and "%".
ControlScreen {
    id: screen
    procModule: m

    property string folder: ""

    RoraVuv {
        id: m
    }

    Component {
        id: tiles
        TileChooser {
            x: 10
            y: 10
            name: "brush"
            dir: screen.folder
            nameFilters: ["*.json"]
            appendFilename: "_thumb"
        }
    }
    Component {
        id: combo
        FileChooser {
            x: 10
            y: 120
            name: "brush"
            text: "brush"
            dir: screen.folder
            nameFilters: ["*.json"]
        }
    }

    SignalSpy {
        id: paramsSpy
        target: m
        signalName: "paramsChanged"
    }
    SignalSpy {
        id: procedSpy
        target: m
        signalName: "proced"
    }

    TestCase {
        name: "FileChoosers"
        when: windowShown

        property var entries: ["a b.json", "c#d.json", "e%f.json", "stroke.json"]

        function initTestCase() {
            screen.folder = ControlTestFiles.makeFolder(
                        entries.concat(["a b_thumb.png", "c#d_thumb.png", "e%f_thumb.png", "stroke_thumb.png"]))
            verify(screen.folder.length > 1)
            m.setDefaultValue("brush", "")
            m.params = m.defaultParams()
            screen.start(this)
        }

        function init() {
            m.setValue("brush", "c#d.json")
            // Previews an earlier case started come back before this one counts.
            screen.settle(this)
            screen.resetMarks()
            paramsSpy.clear()
            procedSpy.clear()
        }

        function gridOf(chooser) {
            return findChild(chooser, "tileGrid")
        }

        function test_tilesShowPicturesWithoutDotEntries() {
            var c = createTemporaryObject(tiles, screen)
            var grid = gridOf(c)
            compare(c.model, entries)
            compare(c.model.indexOf("."), -1)
            compare(c.model.indexOf(".."), -1)
            // Stored value selected at creation, nothing written.
            compare(grid.currentIndex, c.model.indexOf("c#d.json"))
            compare(paramsSpy.count, 0)
            compare(c.selectedPreviewFilename, "c#d_thumb.png")
            var preview = findChild(c, "previewImage")
            tryCompare(preview, "status", Image.Ready)
            compare(findChild(c, "previewText").text, "c#d")
            // The first listed entry became the default.
            compare(m.defaultParams()["brush"], "a b.json")
            // Every thumbnail loads, blanks, "#" and "%" included.
            for (var i = 0; i < entries.length; ++i) {
                grid.currentIndex = c.model.indexOf(entries[i])
                var tile = grid.currentItem
                tryVerify(function () {
                    for (var k = 0; k < tile.children.length; ++k)
                        if (tile.children[k].status !== undefined)
                            return tile.children[k].status === Image.Ready
                    return false
                }, 60000, entries[i])
            }
        }

        function test_tileClickCommits() {
            var c = createTemporaryObject(tiles, screen)
            var grid = gridOf(c)
            var idx = c.model.indexOf("stroke.json")
            var cellX = (idx % Math.floor(grid.width / grid.cellWidth)) * grid.cellWidth + 20
            var cellY = Math.floor(idx / Math.floor(grid.width / grid.cellWidth)) * grid.cellHeight + 20
            grid.positionViewAtIndex(idx, 0)
            var p = grid.mapFromItem(grid.contentItem, cellX, cellY)
            mouseClick(grid, p.x, p.y)
            compare(m.params["brush"], "stroke.json")
            verify(screen.presetParamsModified)
            tryCompare(procedSpy, "count", 1, 60000)
            compare(c.selectedPreviewFilename, "stroke_thumb.png")
            tryCompare(findChild(c, "previewImage"), "status", Image.Ready)
        }

        function test_storedValueWithFolderSelectsWithoutWriting() {
            var c = createTemporaryObject(tiles, screen)
            var grid = gridOf(c)
            paramsSpy.clear()
            m.setValue("brush", "brushes/stroke.json")
            compare(grid.currentIndex, c.model.indexOf("stroke.json"))
            compare(m.params["brush"], "brushes/stroke.json")
            compare(paramsSpy.count, 1)
            verify(!screen.presetParamsModified)
            m.setValue("brush", "missing.json")
            compare(grid.currentIndex, c.model.indexOf("stroke.json"))
        }

        function test_emptyNameWritesNothing() {
            var c = createTemporaryObject(tiles, screen, { name: "" })
            var grid = gridOf(c)
            var before = m.defaultParams()
            grid.forceActiveFocus()
            keyClick(Qt.Key_Right)
            compare(paramsSpy.count, 0)
            compare(m.defaultParams()[""], undefined)
            compare(Object.keys(m.params).length, Object.keys(before).length)
        }

        function test_arrowKeyCommits() {
            var c = createTemporaryObject(tiles, screen)
            var grid = gridOf(c)
            var start = grid.currentIndex
            grid.forceActiveFocus()
            keyClick(Qt.Key_Right)
            compare(grid.currentIndex, start + 1)
            compare(m.params["brush"], c.model[start + 1])
        }

        function test_comboSelectsStoredAndCommitsChoice() {
            var c = createTemporaryObject(combo, screen)
            var cb = findChild(c, "cb")
            compare(c.model, entries)
            compare(cb.currentText, "c#d.json")
            compare(paramsSpy.count, 0)
            // A choice by key commits.
            cb.forceActiveFocus()
            keyClick(Qt.Key_Down)
            compare(cb.currentText, "e%f.json")
            compare(m.params["brush"], "e%f.json")
            // One choice, one commit and one preview.
            compare(paramsSpy.count, 1)
            screen.settle(this)
            compare(procedSpy.count, 1)
            verify(!screen.presetParamsModified)
            // The caption picks the first entry.
            mouseClick(findChild(c, "label"), 3, 3)
            compare(m.params["brush"], "a b.json")
            // A stored value with a folder selects without writing.
            paramsSpy.clear()
            m.setValue("brush", "brushes/stroke.json")
            compare(cb.currentText, "stroke.json")
            compare(paramsSpy.count, 1)
            compare(m.params["brush"], "brushes/stroke.json")
        }
    }
}
