import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Layouts 1.1
import "KmConfigure.js" as KC
import KvLog 1.0

// Hue, saturation and lightness per colour band: a row of band buttons over the selected band's rows.
ColumnLayout {
    id: top

    property bool hasAllChannel: true
    property alias allh: all.h
    property alias alls: all.s
    property alias alll: all.l
    property alias redh: red.h
    property alias reds: red.s
    property alias redl: red.l
    property alias orangeh: orange.h
    property alias oranges: orange.s
    property alias orangel: orange.l
    property alias yellowh: yellow.h
    property alias yellows: yellow.s
    property alias yellowl: yellow.l
    property alias greenh: green.h
    property alias greens: green.s
    property alias greenl: green.l
    property alias aquah: aqua.h
    property alias aquas: aqua.s
    property alias aqual: aqua.l
    property alias blueh: blue.h
    property alias blues: blue.s
    property alias bluel: blue.l
    property alias purpleh: purple.h
    property alias purples: purple.s
    property alias purplel: purple.l
    property alias magentah: magenta.h
    property alias magentas: magenta.s
    property alias magental: magenta.l
    property string hoveredColor: "all"

    function _hover(button) {
        hoveredColor = button.hovered ? button.selectedColor : "all"
        console.log(KvLog.qml, "hsl tool button hover changed " + hoveredColor)
    }

    width: KC.widthRightPan - 14
    Layout.preferredWidth: KC.widthRightPan - 14
    spacing: 0

    ExclusiveGroup {
        id: eg
    }

    Item {
        width: 1
        height: 6
        Layout.preferredHeight: 6
    }
    RowLayout {
        id: bs
        spacing: 8
        Layout.alignment: Qt.AlignHCenter

        TToolButtonIconHSL {
            id: ball
            objectName: "ball"
            selectedColor: "all"
            iconSource: "resources/hslchs/overall.png"
            checkable: true
            exclusiveGroup: eg
            hasDefaultSettings: all.hasDefaultSettings
            onHoveredChanged: top._hover(ball)
            visible: top.hasAllChannel
            checked: top.hasAllChannel
        }
        TToolButtonIconHSL {
            id: bred
            objectName: "bred"
            selectedColor: "red"
            iconSource: "resources/hslchs/red.png"
            checkable: true
            exclusiveGroup: eg
            hasDefaultSettings: red.hasDefaultSettings
            onHoveredChanged: top._hover(bred)
            checked: !top.hasAllChannel
        }
        TToolButtonIconHSL {
            id: borange
            objectName: "borange"
            selectedColor: "orange"
            iconSource: "resources/hslchs/orange.png"
            checkable: true
            exclusiveGroup: eg
            hasDefaultSettings: orange.hasDefaultSettings
            onHoveredChanged: top._hover(borange)
        }
        TToolButtonIconHSL {
            id: byellow
            objectName: "byellow"
            selectedColor: "yellow"
            iconSource: "resources/hslchs/yellow.png"
            checkable: true
            exclusiveGroup: eg
            hasDefaultSettings: yellow.hasDefaultSettings
            onHoveredChanged: top._hover(byellow)
        }
        TToolButtonIconHSL {
            id: bgreen
            objectName: "bgreen"
            selectedColor: "green"
            iconSource: "resources/hslchs/green.png"
            checkable: true
            exclusiveGroup: eg
            hasDefaultSettings: green.hasDefaultSettings
            onHoveredChanged: top._hover(bgreen)
        }
        TToolButtonIconHSL {
            id: baqua
            objectName: "baqua"
            selectedColor: "aqua"
            iconSource: "resources/hslchs/aqua.png"
            checkable: true
            exclusiveGroup: eg
            hasDefaultSettings: aqua.hasDefaultSettings
            onHoveredChanged: top._hover(baqua)
        }
        TToolButtonIconHSL {
            id: bblue
            objectName: "bblue"
            selectedColor: "blue"
            iconSource: "resources/hslchs/blue.png"
            checkable: true
            exclusiveGroup: eg
            hasDefaultSettings: blue.hasDefaultSettings
            onHoveredChanged: top._hover(bblue)
        }
        TToolButtonIconHSL {
            id: bpurple
            objectName: "bpurple"
            selectedColor: "purple"
            iconSource: "resources/hslchs/purple.png"
            checkable: true
            exclusiveGroup: eg
            hasDefaultSettings: purple.hasDefaultSettings
            onHoveredChanged: top._hover(bpurple)
        }
        TToolButtonIconHSL {
            id: bmagenta
            objectName: "bmagenta"
            selectedColor: "magenta"
            iconSource: "resources/hslchs/magenta.png"
            checkable: true
            exclusiveGroup: eg
            hasDefaultSettings: magenta.hasDefaultSettings
            onHoveredChanged: top._hover(bmagenta)
        }
    }
    Item {
        width: 1
        height: 4
        Layout.preferredHeight: 4
    }
    Item {
        id: bandArea
        height: 136
        Layout.preferredHeight: 136
        Layout.preferredWidth: top.width
        width: top.width

        PmHSLSilders {
            id: all
            objectName: "all"
            anchors.fill: parent
            visible: ball.checked
        }
        PmHSLSilders {
            id: red
            objectName: "red"
            anchors.fill: parent
            visible: bred.checked
        }
        PmHSLSilders {
            id: orange
            objectName: "orange"
            anchors.fill: parent
            visible: borange.checked
        }
        PmHSLSilders {
            id: yellow
            objectName: "yellow"
            anchors.fill: parent
            visible: byellow.checked
        }
        PmHSLSilders {
            id: green
            objectName: "green"
            anchors.fill: parent
            visible: bgreen.checked
        }
        PmHSLSilders {
            id: aqua
            objectName: "aqua"
            anchors.fill: parent
            visible: baqua.checked
        }
        PmHSLSilders {
            id: blue
            objectName: "blue"
            anchors.fill: parent
            visible: bblue.checked
        }
        PmHSLSilders {
            id: purple
            objectName: "purple"
            anchors.fill: parent
            visible: bpurple.checked
        }
        PmHSLSilders {
            id: magenta
            objectName: "magenta"
            anchors.fill: parent
            visible: bmagenta.checked
        }
    }
}
