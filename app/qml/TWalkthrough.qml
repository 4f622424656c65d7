import QtQuick 2.5
import QtQuick.Layouts 1.1
import "KmConfigure.js" as KC

// The guided tour over a blending module screen: six step cards beside the right-hand column,
// everything but the part a step explains darkened. Started by setting state to "preset".
Item {
    id: walkthroughBase
    objectName: "tWalkthrough"

    state: "*"

    // The parts the steps point at; a screen without one of them gets null here, and a step
    // without its panel highlights the parameter column, or nothing.
    QtObject {
        id: _parts
        property Item paramCol: typeof paramList !== "undefined" ? paramList : null
        // Groups a screen builds after it opens come with the built controls.
        property Item built: paramCol && paramCol.controlsItem ? paramCol.controlsItem : null
        property Item auralo1: builtPart("auralo1")
        property Item auralo2: builtPart("auralo2")
        property Item colour: typeof colorPanel !== "undefined" ? colorPanel : builtPart("colour")
        property Item finishing: builtPart("finishing")
        property string modifier: typeof kvMainWindow !== "undefined" && kvMainWindow.isMac ? "Cmd" : "Ctrl"

        function builtPart(name) { return built && built[name] ? built[name] : null }
        function panel(p) { return p !== null ? p : _noPanel }
        function highlight(p) { return p !== null ? p : paramCol }
    }

    // Esc leaves a running tour instead of ending the program.
    Shortcut {
        sequence: "Esc"
        enabled: walkthroughBase.state !== "*"
        onActivated: walkthroughBase.state = "*"
    }

    // Takes the panel states of the steps on a screen that lacks the panel.
    Item {
        id: _noPanel
        visible: false
        states: [State { name: "expanded" }, State { name: "collapsed" }]
    }

    Item {
        id: overlay
        objectName: "overlay"
        anchors.fill: parent
        property Item highlightedItem: null
        property color overlayColor: "#88000000"
        visible: highlightedItem !== null

        Rectangle {
            id: overlayLeft
            objectName: "overlayLeft"
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            width: overlay.width - KC.widthRightPan
            color: overlay.overlayColor
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
                onWheel: wheel.accepted = true
            }
        }
        Rectangle {
            id: overlayTop
            objectName: "overlayTop"
            anchors.top: parent.top
            anchors.left: overlayLeft.right
            anchors.right: parent.right
            height: overlay.visible ? KC.heightTopBar + overlay.highlightedItem.y : 0
            color: overlay.overlayColor
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
                onWheel: wheel.accepted = true
            }
        }
        Rectangle {
            id: overlayBottom
            objectName: "overlayBottom"
            anchors.bottom: parent.bottom
            anchors.left: overlayLeft.right
            anchors.right: parent.right
            height: overlay.visible ? overlay.height - (overlayTop.height + overlay.highlightedItem.height) : 0
            color: overlay.overlayColor
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
                onWheel: wheel.accepted = true
            }
        }
    }

    TWalkthroughPanel {
        id: stepPreset
        objectName: "stepPreset"
        opacity: 0
        currentStep: 1
        yPos: 150
        title: qsTr("<strong>Select a Preset</strong>")
        onNext: {
            if (moduleBasePresetPan.currentIndex === -1)
                moduleBasePresetPan.currentIndex = 0
            walkthroughBase.state = "params"
        }
        onClose: walkthroughBase.state = "*"

        RowLayout {
            spacing: 0
            Image {
                source: "qrc:/resources/tutorial-grid.png"
                fillMode: Image.Pad
                Layout.preferredWidth: 40
            }
            Item { Layout.preferredWidth: 10 }
            TWalkthroughText {
                Layout.preferredWidth: 260
                text: qsTr("First, <strong>select a preset</strong> to see how it looks on your image.")
            }
        }
        Item { Layout.preferredHeight: 10; Layout.preferredWidth: 1 }
        RowLayout {
            spacing: 0
            Image {
                source: "qrc:/resources/tutorial-params.png"
                fillMode: Image.Pad
                Layout.preferredWidth: 40
            }
            Item { Layout.preferredWidth: 10 }
            TWalkthroughText {
                Layout.preferredWidth: 260
                text: qsTr("<strong>Click the preset again</strong> to fine-tune it and make it your own.")
            }
        }
        Item { Layout.preferredHeight: 20; Layout.preferredWidth: 1 }
        TWalkthroughText {
            objectName: "tipText"
            Layout.preferredWidth: 260
            text: qsTr("Tip: Press <i>" + _parts.modifier + "+P</i> to toggle between Presets and Parameters.")
        }
    }

    // Clicking the selected preset again opens the parameters: the same as Next on step 1.
    Connections {
        target: moduleBase
        function onStateChanged() {
            if (moduleBase.state === "param" && walkthroughBase.state === "preset")
                stepPreset.next()
        }
    }

    TWalkthroughPanel {
        id: stepParams
        objectName: "stepParams"
        opacity: 0
        currentStep: 2
        yPos: 40
        title: qsTr("<strong>Parameters</strong> - <i>Customize your effect</i>")
        onNext: walkthroughBase.state = "auralo1"
        onClose: walkthroughBase.state = "*"

        TWalkthroughText {
            Layout.preferredWidth: 300
            text: qsTr("Fine-tune your selected preset here.")
        }
        Item { Layout.preferredHeight: 6; Layout.preferredWidth: 1 }
        TWalkthroughText {
            Layout.preferredWidth: 300
            text: qsTr("After modifying the effect, you can <strong>save</strong> it as a new effect by pressing the <strong>+</strong> icon on top. Click the effect name to reset the parameters to the selected preset.")
        }
        Item { Layout.preferredHeight: 6; Layout.preferredWidth: 1 }
        TWalkthroughText {
            Layout.preferredWidth: 300
            text: qsTr("You can also reset each slider by clicking on the slider name. Next, let's look at the purpose of each panel.")
        }
    }

    TWalkthroughPanel {
        id: stepAuralo1
        objectName: "stepAuralo1"
        opacity: 0
        currentStep: 3
        yPos: 14
        title: qsTr("<strong>Primary Auralo</strong> - <i>the main effect</i>")
        onNext: walkthroughBase.state = "auralo2"
        onClose: walkthroughBase.state = "*"

        TWalkthroughText {
            Layout.preferredWidth: 300
            text: qsTr("Start by increasing the <strong>Fractal Strength</strong> slider.")
        }
        Item { Layout.preferredHeight: 6; Layout.preferredWidth: 1 }
        TWalkthroughText {
            Layout.preferredWidth: 300
            text: qsTr("Then decide on the <strong>Auralo Type</strong>. Do you want it to be light or dark?")
        }
        Item { Layout.preferredHeight: 6; Layout.preferredWidth: 1 }
        TWalkthroughText {
            Layout.preferredWidth: 300
            text: qsTr("The rest is up to you. Experiment with each slider to get an idea of what it does. (For more info, read the User Manual in the Help Menu.)")
        }
    }

    TWalkthroughPanel {
        id: stepAuralo2
        objectName: "stepAuralo2"
        opacity: 0
        currentStep: 4
        yPos: 54
        title: qsTr("<strong>Secondary Auralo</strong>")
        onNext: walkthroughBase.state = "color"
        onClose: walkthroughBase.state = "*"

        TWalkthroughText {
            Layout.preferredWidth: 300
            text: qsTr("Further refine your effect by applying an additional auralo over what you've already done.")
        }
        Item { Layout.preferredHeight: 8; Layout.preferredWidth: 1 }
        TWalkthroughText {
            Layout.preferredWidth: 300
            text: qsTr("There's no right way to do this, it just takes some practice and experimentation to create great results!")
        }
    }

    TWalkthroughPanel {
        id: stepColor
        objectName: "stepColor"
        opacity: 0
        currentStep: 5
        yPos: 94
        title: "<strong>Color</strong> - <i>Selective HSL</i>"
        onNext: walkthroughBase.state = "final"
        onClose: walkthroughBase.state = "*"

        TWalkthroughText {
            Layout.preferredWidth: 300
            text: qsTr("Adjust the overall colors in your image, or selectively adjust one of 8 individual colors.")
        }
        Item { Layout.preferredHeight: 8; Layout.preferredWidth: 1 }
        TWalkthroughText {
            Layout.preferredWidth: 300
            text: qsTr("(HSL stands for hue, saturation, and lightness.)")
        }
    }

    TWalkthroughPanel {
        id: stepFinal
        objectName: "stepFinal"
        opacity: 0
        currentStep: 6
        yPos: 134
        title: "<strong>Final Touches</strong>"
        leftButtonText: "Restart tour"
        rightButtonText: "Done"
        onNext: walkthroughBase.state = "*"
        onClose: walkthroughBase.state = "preset"

        TWalkthroughText {
            Layout.preferredWidth: 300
            text: qsTr("Apply some final touches here to finish your photo off right. These effects are optional, but they really make your image pop.")
        }
        Item { Layout.preferredHeight: 8; Layout.preferredWidth: 1 }
        TWalkthroughText {
            Layout.preferredWidth: 300
            text: qsTr("Now that you've completed the tutorial, try selecting a preset that looks good and go from there!")
        }
    }

    states: [
        State {
            name: "*"
            PropertyChanges { target: moduleBase; state: "preset" }
            PropertyChanges { target: overlay; highlightedItem: null }
            PropertyChanges { target: _parts.panel(_parts.auralo1); state: "expanded" }
            PropertyChanges { target: _parts.panel(_parts.auralo2); state: "expanded" }
            PropertyChanges { target: _parts.panel(_parts.colour); state: "expanded" }
            PropertyChanges { target: _parts.panel(_parts.finishing); state: "expanded" }
        },
        State {
            name: "preset"
            PropertyChanges { target: moduleBase; state: "preset" }
            PropertyChanges { target: stepPreset; opacity: 1 }
            PropertyChanges { target: overlay; highlightedItem: _parts.paramCol }
        },
        State {
            name: "params"
            PropertyChanges { target: moduleBase; state: "param" }
            PropertyChanges { target: stepParams; opacity: 1 }
            PropertyChanges { target: overlay; highlightedItem: _parts.paramCol }
        },
        State {
            name: "auralo1"
            PropertyChanges { target: moduleBase; state: "param" }
            PropertyChanges { target: stepAuralo1; opacity: 1 }
            PropertyChanges { target: overlay; highlightedItem: _parts.highlight(_parts.auralo1) }
            PropertyChanges { target: _parts.panel(_parts.auralo1); state: "expanded" }
            PropertyChanges { target: _parts.panel(_parts.auralo2); state: "collapsed" }
            PropertyChanges { target: _parts.panel(_parts.colour); state: "collapsed" }
            PropertyChanges { target: _parts.panel(_parts.finishing); state: "collapsed" }
        },
        State {
            name: "auralo2"
            PropertyChanges { target: moduleBase; state: "param" }
            PropertyChanges { target: stepAuralo2; opacity: 1 }
            PropertyChanges { target: overlay; highlightedItem: _parts.highlight(_parts.auralo2) }
            PropertyChanges { target: _parts.panel(_parts.auralo1); state: "collapsed" }
            PropertyChanges { target: _parts.panel(_parts.auralo2); state: "expanded" }
            PropertyChanges { target: _parts.panel(_parts.colour); state: "collapsed" }
            PropertyChanges { target: _parts.panel(_parts.finishing); state: "collapsed" }
        },
        State {
            name: "color"
            PropertyChanges { target: moduleBase; state: "param" }
            PropertyChanges { target: stepColor; opacity: 1 }
            PropertyChanges { target: overlay; highlightedItem: _parts.highlight(_parts.colour) }
            PropertyChanges { target: _parts.panel(_parts.auralo1); state: "collapsed" }
            PropertyChanges { target: _parts.panel(_parts.auralo2); state: "collapsed" }
            PropertyChanges { target: _parts.panel(_parts.colour); state: "expanded" }
            PropertyChanges { target: _parts.panel(_parts.finishing); state: "collapsed" }
        },
        State {
            name: "final"
            PropertyChanges { target: moduleBase; state: "param" }
            PropertyChanges { target: stepFinal; opacity: 1 }
            PropertyChanges { target: overlay; highlightedItem: _parts.highlight(_parts.finishing) }
            PropertyChanges { target: _parts.panel(_parts.auralo1); state: "collapsed" }
            PropertyChanges { target: _parts.panel(_parts.auralo2); state: "collapsed" }
            PropertyChanges { target: _parts.panel(_parts.colour); state: "collapsed" }
            PropertyChanges { target: _parts.panel(_parts.finishing); state: "expanded" }
        }
    ]
}
