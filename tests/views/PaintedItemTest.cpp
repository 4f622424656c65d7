// The brush canvas and its image viewer in a real window; the spot-heal effect paints into them.
#include "EngineTask.h"
#include "PaintedItem.h"
#include "QImageViewer.h"
#include "QmlTypes.h"
#include "SpotHeal.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml>
#include <QtTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The root item becomes a QObject child of the window's content item, so view owns it and
// everything below it, and canvas and viewer are valid only while view lives. They stay null when
// the QML fails to load, which is why the tests assert the ones they use first.
struct Scene
{
    std::unique_ptr<QQuickView> view;
    PaintedItem *canvas = nullptr;
    QImageViewer *viewer = nullptr;

    Scene()
    {
        static bool registered = false;
        // Each test builds its own Scene, but one registration serves the whole process. It has to
        // come before the component is created, because the QML imports name these types.
        if (!registered) {
            kvRegisterQmlTypes();
            registered = true;
        }
        view = std::make_unique<QQuickView>();
        view->setColor(Qt::black);
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        QQmlComponent component(view->engine());
        component.setData("import QtQuick 2.3\n"
                          "import PaintedItem 1.0\n"
                          "import QImageViewer 1.0\n"
                          "Item { width: 300; height: 200\n"
                          "  PaintedItem { objectName: 'canvas'; x: 10; y: 20; width: 100; height: 80 }\n"
                          "  QImageViewer { objectName: 'viewer'; x: 150; y: 20 }\n"
                          "}\n",
                          QUrl());
        auto *root = qobject_cast<QQuickItem *>(component.create());
        EXPECT_TRUE(root) << component.errorString().toStdString();
        if (!root)
            return;
        // setParentItem puts the root into the window's visual tree, without which it would not be
        // drawn; setParent gives it an owner, since create() leaves ownership to the caller.
        root->setParentItem(view->contentItem());
        root->setParent(view->contentItem());
        canvas = root->findChild<PaintedItem *>("canvas");
        viewer = root->findChild<QImageViewer *>("viewer");
        view->resize(300, 200);
        view->show();
        // EXPECT rather than ASSERT: the ASSERT macros return from the function and cannot be used
        // in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    QImage grab()
    {
        // qWait runs the event loop, so repaints queued by the last strokes are handled before the
        // grab.
        QTest::qWait(50);
        return view->grabWindow();
    }
};

bool painted(const QImage &im, int x, int y)
{
    // More than half opacity counts as painted, so a faint antialiased brush edge does not.
    return qAlpha(im.pixel(x, y)) > 128;
}

} // namespace

TEST(PaintedItem, CanvasIsAllocatedOnceAtAValidSize)
{
    Scene s;
    ASSERT_TRUE(s.canvas && s.viewer);
    EXPECT_TRUE(s.canvas->canvas().isNull());
    // A zero side, a negative side and an oversized one must each be refused and leave the canvas
    // null.
    const QSize bad[] = {{0, 10}, {10, -1}, {20000, 10}};
    for (const QSize &b : bad)
        EXPECT_FALSE(s.canvas->createQImage(b.width(), b.height()));
    EXPECT_TRUE(s.canvas->canvas().isNull());
    s.canvas->drawSegment(QPointF(1, 1), QPointF(5, 5), 3); // nothing to draw into: no effect
    ASSERT_TRUE(s.canvas->createQImage(100, 80));
    EXPECT_EQ(s.canvas->canvas().size(), QSize(100, 80));
    EXPECT_EQ(s.canvas->canvas().pixel(50, 40), 0u);
}

TEST(PaintedItem, StrokesShowOnTheCanvasAndInTheViewerPixelForPixel)
{
    Scene s;
    ASSERT_TRUE(s.canvas && s.viewer);
    ASSERT_TRUE(s.canvas->createQImage(100, 80));
    s.canvas->setProperty("qimageViewer_p", QVariant::fromValue<QObject *>(s.viewer));
    EXPECT_EQ(s.viewer->size(), QSizeF(100, 80));

    SpotHeal e;
    // cv::Mat takes rows first, so this image is 100 wide and 80 high like the canvas; scale 1
    // keeps stroke points and canvas pixels equal.
    e.setInput(ESTImage(cv::Mat(80, 100, CV_8UC4, cv::Scalar(0, 0, 0, 255)), 1, QPoint()));
    e.setProperty("paintedItem_p", QVariant::fromValue<QObject *>(s.canvas));
    e.setPaintedBrushSize(10);
    e.paintStart(QPointF(20, 40));
    e.paintDot(QPointF(60, 40));
    const QImage c = s.canvas->canvas();
    // The stroke runs along y = 40 from x = 20 to 60 and reaches 5 pixels around it: y = 43 is 3
    // away and painted, y = 47 is 7 away and clear, and x = 70 is 10 past the end.
    EXPECT_TRUE(painted(c, 20, 40));
    EXPECT_TRUE(painted(c, 40, 43));
    EXPECT_FALSE(painted(c, 40, 47)); // brush radius 5
    EXPECT_FALSE(painted(c, 70, 40));
    EXPECT_EQ(s.viewer->image(), c);

    const QImage shot = s.grab();
    // The canvas item at (10, 20) and the viewer at (150, 20) both show the stroke at (40, 40).
    const QPoint at[] = {{10 + 40, 20 + 40}, {150 + 40, 20 + 40}};
    for (const QPoint &p : at) {
        EXPECT_GT(qRed(shot.pixel(p)), 200) << p.x();
        EXPECT_LT(qGreen(shot.pixel(p)), 100) << p.x();
        // 25 lower is y = 65 on the canvas, past the stroke's edge at 45, so the window's black
        // shows through the transparent canvas.
        EXPECT_EQ(shot.pixel(p + QPoint(0, 25)), qRgb(0, 0, 0)) << p.x();
    }

    e.paintEnd(); // the stroke becomes an edit; the canvas is cleared
    EXPECT_FALSE(painted(s.canvas->canvas(), 40, 40));
    EXPECT_FALSE(painted(s.viewer->image(), 40, 40));
    EXPECT_TRUE(e.bCanUndo());
}

TEST(PaintedItem, SegmentTrailOnlyWhileShown)
{
    Scene s;
    ASSERT_TRUE(s.canvas);
    ASSERT_TRUE(s.canvas->createQImage(100, 80));
    SpotHeal e;
    // A preview at half size: full-image points land at half their value on the canvas.
    e.setInput(ESTImage(cv::Mat(80, 100, CV_8UC4, cv::Scalar(0, 0, 0, 255)), 2, QPoint()));
    e.setPaintedItem(s.canvas);
    e.setPaintedBrushSize(6);
    e.drawStart();
    // The trail is still off, so this segment leaves the canvas untouched; (40, 80) halves to (20,
    // 40), the pixel checked next.
    e.drawDot(QPointF(40, 80), QPointF(40, 80));
    EXPECT_FALSE(painted(s.canvas->canvas(), 20, 40));
    e.setBShowStroke(true);
    e.drawDot(QPointF(40, 80), QPointF(120, 80));
    EXPECT_TRUE(painted(s.canvas->canvas(), 20, 40));
    EXPECT_TRUE(painted(s.canvas->canvas(), 60, 40));
    // Switching the trail off also wipes what it drew: (40, 40) lies on the segment from (20, 40)
    // to (60, 40) painted above.
    e.setBShowStroke(false);
    EXPECT_FALSE(painted(s.canvas->canvas(), 40, 40));
    e.drawEnd();
    // The stroke is kept in full-image pixels: brush 6 preview pixels is 12 full pixels.
    const SpotHealScene scene = e.scene();
    ASSERT_EQ(scene.ops.size(), 1);
    EXPECT_DOUBLE_EQ(scene.ops[0].diameter, 12.0);
    // The points come from both drawDot calls, trail shown or not, and keep the coordinates passed
    // in, not the halved canvas ones.
    ASSERT_EQ(scene.ops[0].pts.size(), 3);
    EXPECT_EQ(scene.ops[0].pts[2], QPointF(120, 80));
}
