import QtQuick 2.3
import QtTest 1.1
import QtQuick.Controls 1.2
import QtQuick.Layouts 1.1
import "qrc:/"

// The tour's step card and button look on their own: button rules, margins, the step bar, the
// card's height, and the three looks of the button style.
Item {
    id: root
    width: 900
    height: 600

    property real fontSizeStd: 10
    property int beneathClicks: 0

    MouseArea {
        anchors.fill: parent
        onClicked: root.beneathClicks++
    }

    Component {
        id: cardComp
        TWalkthroughPanel {
            title: "<strong>Title</strong>"
            TWalkthroughText { Layout.preferredWidth: 300; text: "A paragraph." }
        }
    }

    Button { id: plain; x: 10; y: 10; text: "Close"; style: TWalkthroughButtonStyle {} }
    Button { id: blue; x: 10; y: 60; text: "Next"; style: TWalkthroughButtonStyle { isBlue: true } }

    TestCase {
        name: "TWalkthroughPanel"
        when: windowShown

        function make(props) {
            var c = cardComp.createObject(root, props || {})
            verify(c !== null)
            return c
        }
        function left(c) { return findChild(c, "leftButton") }
        function right(c) { return findChild(c, "rightButton") }
        function sceneX(item) { return item.mapToItem(root, 0, 0).x }

        function test_placement_and_step_bar_data() {
            return [
                { tag: "defaults", props: {}, right: 900 - 330, bar: 53 },
                { tag: "xPos 50", props: { xPos: 50, yPos: 20 }, right: 850, bar: 53 },
                { tag: "last step", props: { currentStep: 6 }, right: 900 - 330, bar: 318 },
                { tag: "3 of 4", props: { currentStep: 3, maxSteps: 4 }, right: 900 - 330, bar: 238.5 }
            ]
        }

        function test_placement_and_step_bar(data) {
            var c = make(data.props)
            compare(c.width, 380)
            compare(c.x + c.width, data.right)
            compare(c.y, data.props.yPos || 0)
            var bar = findChild(c, "progress")
            compare(bar.width, 318)
            fuzzyCompare(findChild(c, "progressIndicator").width, data.bar, 0.01)
            c.destroy()
        }

        function test_long_title_makes_the_card_taller() {
            var brief = make()
            var lengthy = make({ title: "<strong>A title long enough to wrap over more than one line of the card</strong>" })
            tryVerify(function() { return lengthy.height > brief.height + 15 }, 60000)
            brief.destroy()
            lengthy.destroy()
        }

        function test_empty_texts_hide_a_button_and_the_other_keeps_its_end() {
            var both = make()
            var noLeft = make({ leftButtonText: "", yPos: 200 })
            var noRight = make({ rightButtonText: "", yPos: 400 })
            waitForRendering(noRight)
            verify(!left(noLeft).visible && !left(noLeft).enabled)
            verify(right(noLeft).visible)
            compare(sceneX(right(noLeft)) + right(noLeft).width, sceneX(noLeft) + 380 - 8)
            verify(!right(noRight).visible && !right(noRight).enabled)
            compare(sceneX(left(noRight)), sceneX(noRight) + 8)
            compare(sceneX(left(both)), sceneX(both) + 8)
            both.destroy()
            noLeft.destroy()
            noRight.destroy()
        }

        function test_hidden_card_passes_clicks_and_shown_card_buttons_signal() {
            var c = make()
            var nexts = 0, closes = 0
            c.next.connect(function() { nexts++ })
            c.close.connect(function() { closes++ })
            c.opacity = 0
            tryCompare(c, "opacity", 0)
            verify(!left(c).visible && !right(c).visible)
            root.beneathClicks = 0
            mouseClick(right(c).parent, right(c).x + 5, 10)
            mouseClick(c, 100, 40)
            compare(root.beneathClicks, 2)
            compare(nexts, 0)
            c.opacity = 1
            tryVerify(function() { return right(c).enabled })
            mouseClick(c, 100, 40)
            compare(root.beneathClicks, 3)
            tryCompare(c, "opacity", 1)
            mouseClick(right(c))
            mouseClick(left(c))
            compare(nexts, 1)
            compare(closes, 1)
            c.destroy()
        }

        function near(colour, r, g, b) {
            return Math.abs(colour.r * 255 - r) <= 10 && Math.abs(colour.g * 255 - g) <= 10 && Math.abs(colour.b * 255 - b) <= 10
        }

        function test_button_looks() {
            waitForRendering(blue)
            var im = grabImage(plain)
            // The middle of the background, left of the label: between the gradient's stops.
            verify(near(im.pixel(4, plain.height / 2), 0xc3, 0xc3, 0xc3), "plain " + im.pixel(4, plain.height / 2))
            verify(near(im.pixel(1, plain.height / 2), 0xab, 0xab, 0xab), "plain border " + im.pixel(1, plain.height / 2))
            im = grabImage(blue)
            verify(near(im.pixel(4, blue.height / 2), 0x09, 0x96, 0xf3), "blue " + im.pixel(4, blue.height / 2))
            verify(near(im.pixel(1, blue.height / 2), 0x03, 0x74, 0xbd), "blue border " + im.pixel(1, blue.height / 2))
            compare(plain.height, 23 + 8)
            mousePress(blue, 4, 4)
            waitForRendering(blue)
            im = grabImage(blue)
            verify(near(im.pixel(4, blue.height / 2), 0x1c, 0x1d, 0x1d), "pressed " + im.pixel(4, blue.height / 2))
            mouseRelease(blue, 4, 4)
        }
    }
}
