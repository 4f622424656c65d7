import QtQuick 2.3
import QtTest 1.1
import "qrc:/"

Item {
    id: root
    width: 400
    height: 100

    Component {
        id: barComp
        TProgressBarNB {
            width: 400
            height: 2
        }
    }

    TestCase {
        name: "TProgressBarNB"
        when: windowShown

        function indicatorOf(bar) {
            return bar.children[0]
        }

        function test_firstRequestRunsOverHalfASecond() {
            var bar = barComp.createObject(root)
            compare(bar._ms, 500)
            compare(bar.visible, false)
            var t0 = new Date()
            bar.inprogress = true
            compare(bar.visible, true)
            compare(bar.state, "INPROG")
            wait(100)
            tryVerify(function() { return indicatorOf(bar).width > 0 }, 60000)
            verify(indicatorOf(bar).width <= 400, indicatorOf(bar).width)
            bar.inprogress = false
            var d = new Date() - t0
            compare(indicatorOf(bar).width, 0)
            compare(bar.visible, false)
            // 0.2 x (at least 100 ms) + 0.8 x 500
            verify(bar._ms >= 420 && bar._ms <= 0.2 * d + 401, bar._ms + " after " + d + " ms")
            bar.destroy()
        }

        function test_barReachesTheFullWidth() {
            var bar = barComp.createObject(root)
            bar._ms = 100
            bar.inprogress = true
            tryCompare(indicatorOf(bar), "width", 400, 60000)
            bar.inprogress = false
            bar.destroy()
        }

        function test_quickRequestsHideTheBar() {
            var bar = barComp.createObject(root)
            for (var i = 0; i < 12; ++i) {
                bar.inprogress = true
                bar.inprogress = false
            }
            verify(bar._ms > 34 && bar._ms < 36.5, bar._ms)
            bar.inprogress = true
            compare(bar.visible, true)
            bar.inprogress = false
            // thirteen quick requests: about 500 x 0.8^13 = 27.5
            verify(bar._ms > 27 && bar._ms < 30, bar._ms)
            bar.inprogress = true
            compare(bar.visible, false)
            bar.inprogress = false
            bar.destroy()
        }
    }
}
