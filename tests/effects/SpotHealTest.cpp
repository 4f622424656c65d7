// Spot healing and cloning on the real engine, on synthetic photos.
#include "EngineTask.h"
#include "SpotHeal.h"
#include "SpotHealFill.h"
#include "SpotHealProc.h"

#include <QImage>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>
#include <limits>
#include <vector>

namespace {

// A colour gradient with fine noise, like a patch of sky or wall.
cv::Mat texturedRGBA(int w, int h, unsigned seed)
{
    cv::Mat m(h, w, CV_8UC4);
    cv::RNG rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double n = rng.gaussian(1.5);
            m.at<cv::Vec4b>(y, x) = cv::Vec4b(cv::saturate_cast<uchar>(80 + 100.0 * x / w + n),
                                              cv::saturate_cast<uchar>(120 + 60.0 * y / h + n),
                                              cv::saturate_cast<uchar>(150 - 50.0 * x / w + n), 255);
        }
    return m;
}

// Stripes with structure at several scales: a texture that a clone must carry over.
cv::Mat stripedRGBA(int w, int h)
{
    cv::Mat m(h, w, CV_8UC4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double v = 50.0 * std::sin(x * 0.45) * std::cos(y * 0.31) + 20.0 * std::sin((x + y) * 0.13);
            m.at<cv::Vec4b>(y, x) = cv::Vec4b(cv::saturate_cast<uchar>(120 + v), cv::saturate_cast<uchar>(110 + 0.8 * v),
                                              cv::saturate_cast<uchar>(90 + 0.5 * v), 255);
        }
    return m;
}

cv::Mat labOf(const cv::Mat &rgba)
{
    cv::Mat rgb, f, lab;
    cv::cvtColor(rgba, rgb, cv::COLOR_RGBA2RGB);
    rgb.convertTo(f, CV_32F, 1.0 / 255.0);
    cv::cvtColor(f, lab, cv::COLOR_RGB2Lab);
    return lab;
}

// Mean CIE76 difference of the pixels in inner to the mean colour of the pixels in ring.
double meanDeltaE(const cv::Mat &rgba, const cv::Mat &inner, const cv::Mat &ring)
{
    const cv::Mat lab = labOf(rgba);
    const cv::Scalar ref = cv::mean(lab, ring);
    double sum = 0.0;
    int n = 0;
    for (int y = 0; y < lab.rows; ++y)
        for (int x = 0; x < lab.cols; ++x)
            if (inner.at<uchar>(y, x)) {
                const cv::Vec3f c = lab.at<cv::Vec3f>(y, x);
                sum += std::sqrt(std::pow(c[0] - ref[0], 2) + std::pow(c[1] - ref[1], 2) + std::pow(c[2] - ref[2], 2));
                ++n;
            }
    return n ? sum / n : 0.0;
}

cv::Mat disc(cv::Size size, cv::Point2d c, double r0, double r1)
{
    cv::Mat m(size, CV_8UC1, cv::Scalar(0));
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            const double d = std::hypot(x - c.x, y - c.y);
            if (d >= r0 && d <= r1)
                m.at<uchar>(y, x) = 255;
        }
    return m;
}

double maxDiffOutside(const cv::Mat &a, const cv::Mat &b, const cv::Mat &inside)
{
    cv::Mat diff;
    cv::absdiff(a, b, diff);
    diff.setTo(cv::Scalar::all(0), inside);
    return cv::norm(diff, cv::NORM_INF);
}

// One spot-heal effect on an image, with its completions recorded.
struct Heal
{
    SpotHeal e;
    std::vector<std::pair<int, bool>> done;
    QStringList tags;
    int starts = 0, finishes = 0, ready = 0;

    explicit Heal(const ESTImage &full, const ESTImage &preview = ESTImage())
    {
        e.setFullInput(full);
        e.setInput(preview.isEmpty() ? full : preview);
        QObject::connect(&e, &Zeleffect::procedCmd, [this](int uid, ESTImage, bool ok) { done.push_back({uid, ok}); });
        QObject::connect(&e, &Zeleffect::proced, [this](QString tag, ESTImage) { tags.append(tag); });
        QObject::connect(&e, &SpotHeal::bSpotHealComputeStart, [this] { ++starts; });
        QObject::connect(&e, &SpotHeal::bSpotHealComputeFinished, [this] { ++finishes; });
        QObject::connect(&e, &SpotHeal::bReadyToSwitchToCloneEdit, [this] { ++ready; });
    }
    bool finished(int uid) const
    {
        for (auto &d : done)
            if (d.first == uid)
                return true;
        return false;
    }
    bool ok(int uid) const
    {
        for (auto &d : done)
            if (d.first == uid)
                return d.second;
        return false;
    }
    // Renders and returns the result as RGBA.
    cv::Mat render()
    {
        const int uid = e.proc();
        EXPECT_TRUE(waitUntil([&] { return finished(uid); }));
        EXPECT_TRUE(ok(uid));
        return e.output().toRGBA();
    }
    void dab(cv::Point2d a, cv::Point2d b, double size)
    {
        e.setPaintedBrushSize(size);
        e.paintStart(QPointF(a.x, a.y));
        e.paintDot(QPointF(b.x, b.y));
        e.paintEnd();
    }
};

} // namespace

TEST(SpotHeal, HealRemovesADustSpotAndLeavesEverythingElse)
{
    ASSERT_TRUE(engineRunning());
    cv::Mat photo = texturedRGBA(240, 180, 7);
    const cv::Point2d c(120, 90);
    cv::circle(photo, cv::Point(120, 90), 6, cv::Scalar(30, 28, 25, 255), cv::FILLED);
    const ESTImage in(photo, 1, QPoint());
    const cv::Mat before = in.toRGBA();
    const cv::Mat dust = disc(photo.size(), c, 0, 6);
    const cv::Mat ring = disc(photo.size(), c, 17, 23);
    ASSERT_GT(meanDeltaE(before, dust, ring), 30.0);

    Heal h(in);
    h.dab({116, 90}, {124, 90}, 28); // a short stroke, brush 28 px
    EXPECT_TRUE(h.e.bCanUndo());
    const cv::Mat after = h.render();
    EXPECT_LT(meanDeltaE(after, dust, ring), 3.0);

    // The stroke, one pixel wider than drawn: everything beyond it is untouched.
    cv::Mat stroke(photo.size(), CV_8UC1, cv::Scalar(0));
    cv::line(stroke, cv::Point(116, 90), cv::Point(124, 90), cv::Scalar(255), 30);
    cv::circle(stroke, cv::Point(116, 90), 15, cv::Scalar(255), cv::FILLED);
    cv::circle(stroke, cv::Point(124, 90), 15, cv::Scalar(255), cv::FILLED);
    EXPECT_EQ(maxDiffOutside(after, before, stroke), 0.0);
    cv::Mat narrow(photo.size(), CV_8UC1, cv::Scalar(0));
    cv::circle(narrow, cv::Point(120, 90), 9, cv::Scalar(255), cv::FILLED);
    EXPECT_GT(maxDiffOutside(after, before, ~narrow), 50.0); // and the spot did change

    // A grey photo heals the same way.
    cv::Mat grey;
    cv::cvtColor(photo, grey, cv::COLOR_RGBA2GRAY);
    Heal g(ESTImage(grey, 1, QPoint()));
    g.dab({116, 90}, {124, 90}, 28);
    const cv::Mat greyAfter = g.render();
    EXPECT_EQ(g.e.output().type(), 1);
    EXPECT_LT(meanDeltaE(greyAfter, dust, ring), 3.0);
}

TEST(SpotHeal, CloneCarriesTheSourceTextureWithoutASeam)
{
    ASSERT_TRUE(engineRunning());
    cv::Mat photo = stripedRGBA(260, 200);
    cv::rectangle(photo, cv::Rect(94, 94, 12, 12), cv::Scalar(250, 20, 20, 255), cv::FILLED);
    const ESTImage in(photo, 1, QPoint());
    const cv::Mat before = in.toRGBA();

    Heal h(in);
    h.e.setPaintedBrushSize(30);
    h.e.paintStart(QPointF(96, 100));
    h.e.paintDot(QPointF(104, 100));
    h.e.clonePaintEnd();
    EXPECT_TRUE(h.e.bComputing());
    ASSERT_TRUE(waitUntil([&] { return h.ready == 1 && !h.e.bComputing(); }));
    const QRectF dst = h.e.dstROI(), src = h.e.srcROI();
    EXPECT_NEAR(dst.center().x(), 100, 1);
    EXPECT_NEAR(dst.center().y(), 100, 1);
    EXPECT_FALSE(src.intersects(dst)) << src.x() << "," << src.y();

    // Move the source to a known place, then render the clone being edited.
    const QPointF known(60, 150);
    h.e.cloneMoveSrcStart(src.center());
    h.e.cloneMoveSrc(known);
    h.e.cloneMoveSrcEnd();
    EXPECT_NEAR(h.e.srcROI().center().x(), known.x(), 0.5);
    const cv::Mat after = h.render();

    cv::Mat inner(photo.size(), CV_8UC1, cv::Scalar(0));
    cv::line(inner, cv::Point(96, 100), cv::Point(104, 100), cv::Scalar(255), 20);
    const cv::Point2d v(known.x() - 100, known.y() - 100);
    cv::Mat a, b, ya, yb;
    cv::cvtColor(after, ya, cv::COLOR_RGBA2GRAY);
    cv::cvtColor(before, yb, cv::COLOR_RGBA2GRAY);
    cv::Mat shifted;
    const cv::Mat m = (cv::Mat_<double>(2, 3) << 1, 0, -v.x, 0, 1, -v.y);
    cv::warpAffine(yb, shifted, m, yb.size()); // shifted(p) = before(p + v)
    ya.convertTo(a, CV_32F);
    shifted.convertTo(b, CV_32F);
    cv::Mat av, bv;
    a.copyTo(av);
    std::vector<float> xs, ys;
    for (int y = 0; y < inner.rows; ++y)
        for (int x = 0; x < inner.cols; ++x)
            if (inner.at<uchar>(y, x)) {
                xs.push_back(a.at<float>(y, x));
                ys.push_back(b.at<float>(y, x));
            }
    cv::Mat X(xs), Y(ys);
    cv::Scalar mx, sx, my, sy;
    cv::meanStdDev(X, mx, sx);
    cv::meanStdDev(Y, my, sy);
    const double corr = cv::mean((X - mx[0]).mul(Y - my[0]))[0] / (sx[0] * sy[0]);
    EXPECT_GT(corr, 0.9);

    // No seam: the jump across the stroke's edge is like the texture's own.
    cv::Mat stroke(photo.size(), CV_8UC1, cv::Scalar(0));
    cv::line(stroke, cv::Point(96, 100), cv::Point(104, 100), cv::Scalar(255), 30);
    double jumpAfter = 0, jumpBefore = 0;
    int n = 0;
    for (int y = 1; y < stroke.rows; ++y)
        for (int x = 1; x < stroke.cols; ++x) {
            const bool in0 = stroke.at<uchar>(y, x) != 0;
            const cv::Point nb[] = {{x - 1, y}, {x, y - 1}};
            for (const cv::Point &q : nb)
                if (in0 != (stroke.at<uchar>(q) != 0)) {
                    jumpAfter += std::abs(int(ya.at<uchar>(y, x)) - int(ya.at<uchar>(q)));
                    jumpBefore += std::abs(int(yb.at<uchar>(y, x)) - int(yb.at<uchar>(q)));
                    ++n;
                }
        }
    ASSERT_GT(n, 0);
    EXPECT_LT(jumpAfter / n, 1.5 * jumpBefore / n + 2.0);
    cv::Mat wide;
    cv::dilate(stroke, wide, cv::Mat(), cv::Point(-1, -1), 2);
    EXPECT_EQ(maxDiffOutside(after, before, wide), 0.0);

    // Contours show on the preview only while asked for; committing keeps the clone.
    h.e.setBShowContour(true);
    const cv::Mat outlined = h.render();
    EXPECT_GT(cv::norm(outlined, after, cv::NORM_INF), 0.0);
    h.e.setBShowContour(false);
    h.e.saveCloneResult();
    EXPECT_FALSE(h.e.hasClone());
    EXPECT_TRUE(h.e.bCanUndo());
    EXPECT_EQ(cv::norm(h.render(), after, cv::NORM_INF), 0.0);

    // Dragging the destination moves the pasted region.
    Heal d(in);
    d.e.setPaintedBrushSize(30);
    d.e.paintStart(QPointF(100, 100));
    d.e.clonePaintEnd();
    ASSERT_TRUE(waitUntil([&] { return d.ready == 1 && !d.e.bComputing(); }));
    d.e.cloneMoveDstStart(QPointF(100, 100));
    d.e.cloneMoveDst(QPointF(150, 60));
    d.e.cloneMoveDstEnd();
    EXPECT_NEAR(d.e.dstROI().center().x(), 150, 1);
    EXPECT_NEAR(d.e.dstROI().center().y(), 60, 1);
    const cv::Mat moved = d.render();
    EXPECT_EQ(cv::norm(moved(cv::Rect(90, 90, 20, 20)), before(cv::Rect(90, 90, 20, 20)), cv::NORM_INF), 0.0);
    EXPECT_GT(cv::norm(moved(cv::Rect(140, 50, 20, 20)), before(cv::Rect(140, 50, 20, 20)), cv::NORM_INF), 0.0);
}

TEST(SpotHeal, UndoRedoAndResetRestoreExactPreviews)
{
    ASSERT_TRUE(engineRunning());
    const ESTImage in(texturedRGBA(200, 150, 3), 1, QPoint());
    Heal h(in);
    std::vector<cv::Mat> steps{h.render()};
    const cv::Point2d spots[] = {{40, 40}, {100, 80}, {150, 110}};
    for (const cv::Point2d &p : spots) {
        h.dab(p, p + cv::Point2d(6, 3), 16);
        steps.push_back(h.render());
    }
    auto same = [](const cv::Mat &a, const cv::Mat &b) { return cv::norm(a, b, cv::NORM_INF) == 0.0; };
    EXPECT_FALSE(same(steps[2], steps[3]));
    EXPECT_FALSE(h.e.bCanRedo());

    h.e.undo();
    EXPECT_TRUE(same(h.render(), steps[2]));
    h.e.undo();
    EXPECT_TRUE(same(h.render(), steps[1]));
    EXPECT_TRUE(h.e.bCanRedo());
    h.e.redo();
    h.e.redo();
    EXPECT_TRUE(same(h.render(), steps[3]));
    EXPECT_FALSE(h.e.bCanRedo());

    ASSERT_TRUE(h.e.bCanReset());
    h.e.reset();
    EXPECT_TRUE(same(h.render(), steps[0]));
    EXPECT_FALSE(h.e.bCanReset());
    h.e.undo(); // the reset is one step
    EXPECT_TRUE(same(h.render(), steps[3]));

    // A new edit clears what could be redone; so does a clone start.
    h.e.undo();
    h.dab({20, 120}, {24, 120}, 10);
    EXPECT_FALSE(h.e.bCanRedo());
    h.e.undo();
    EXPECT_TRUE(h.e.bCanRedo());
    h.e.paintStart(QPointF(170, 30));
    h.e.clonePaintEnd();
    EXPECT_FALSE(h.e.bCanRedo());
    EXPECT_TRUE(h.e.bCanReset());
    ASSERT_TRUE(waitUntil([&] { return !h.e.bComputing(); }));
}

TEST(SpotHeal, TheFiftyFirstStepFoldsIntoTheImage)
{
    ASSERT_TRUE(engineRunning());
    const ESTImage in(texturedRGBA(160, 120, 5), 1, QPoint());
    Heal h(in);
    for (int i = 0; i < SpotHeal::kUndoDepth + 1; ++i)
        h.dab({10.0 + (i % 10) * 14, 10.0 + (i / 10) * 20}, {12.0 + (i % 10) * 14, 10.0 + (i / 10) * 20}, 6);
    EXPECT_EQ(h.e.stepCount(), SpotHeal::kUndoDepth);
    int undos = 0;
    while (h.e.bCanUndo()) {
        h.e.undo();
        ++undos;
    }
    EXPECT_EQ(undos, SpotHeal::kUndoDepth);
    Heal first(in);
    first.dab({10, 10}, {12, 10}, 6);
    EXPECT_EQ(cv::norm(h.render(), first.render(), cv::NORM_INF), 0.0);
    // A reset still removes the folded step.
    h.e.reset();
    EXPECT_EQ(cv::norm(h.render(), in.toRGBA(), cv::NORM_INF), 0.0);
}

// Edits past the undo depth are applied to the image once; a render replays at most the
// undo depth, after new edits and after undo and redo alike.
TEST(SpotHeal, FourHundredEditsReplayAtMostTheUndoDepth)
{
    ASSERT_TRUE(engineRunning());
    const ESTImage in(texturedRGBA(160, 120, 6), 1, QPoint());
    const int edits = 400;
    auto spot = [](int i) { return cv::Point2d(8.0 + (i % 20) * 7.5, 8.0 + (i / 20) * 5.5); };
    Heal h(in);
    for (int i = 0; i < edits; ++i) {
        h.dab(spot(i), spot(i) + cv::Point2d(2, 0), 5);
        if (i % 40 == 39) {
            const long before = SpotHealProc::appliedOps();
            h.render();
            // each new edit once on the result, and once more as it folds into the image
            EXPECT_LE(SpotHealProc::appliedOps() - before, 2 * 40) << i;
        }
    }
    EXPECT_EQ(h.e.stepCount(), SpotHeal::kUndoDepth);
    const cv::Mat all = h.render();
    for (int i = 0; i < SpotHeal::kUndoDepth; ++i) {
        h.e.undo();
        const long before = SpotHealProc::appliedOps();
        h.render();
        EXPECT_LE(SpotHealProc::appliedOps() - before, SpotHeal::kUndoDepth) << i;
    }
    EXPECT_FALSE(h.e.bCanUndo());
    const cv::Mat folded = h.render();
    while (h.e.bCanRedo())
        h.e.redo();
    long before = SpotHealProc::appliedOps();
    EXPECT_EQ(cv::norm(h.render(), all, cv::NORM_INF), 0.0);
    EXPECT_LE(SpotHealProc::appliedOps() - before, SpotHeal::kUndoDepth);

    // The same edits on their own: the folded ones alone, then all of them.
    Heal ref(in);
    for (int i = 0; i < edits - SpotHeal::kUndoDepth; ++i)
        ref.dab(spot(i), spot(i) + cv::Point2d(2, 0), 5);
    EXPECT_EQ(cv::norm(ref.render(), folded, cv::NORM_INF), 0.0);
    for (int i = edits - SpotHeal::kUndoDepth; i < edits; ++i)
        ref.dab(spot(i), spot(i) + cv::Point2d(2, 0), 5);
    EXPECT_EQ(cv::norm(ref.render(), all, cv::NORM_INF), 0.0);

    // A reset drops the folded edits too; undoing it brings them back.
    h.e.reset();
    EXPECT_EQ(cv::norm(h.render(), in.toRGBA(), cv::NORM_INF), 0.0);
    h.e.undo();
    before = SpotHealProc::appliedOps();
    EXPECT_EQ(cv::norm(h.render(), all, cv::NORM_INF), 0.0);
    EXPECT_LE(SpotHealProc::appliedOps() - before, SpotHeal::kUndoDepth);
}

// A replay reuses the sources its strokes found: a preview of another part of the photo searches
// no stroke's surroundings again, nor does the full-size render, which looks for each source only
// within a preview pixel of where the preview found it.
TEST(SpotHeal, ReplaysReuseTheSourcesTheyFound)
{
    ASSERT_TRUE(engineRunning());
    cv::Mat photo = stripedRGBA(480, 360);
    const cv::Point dust[] = {{200, 150}, {260, 200}, {230, 120}};
    for (const cv::Point &d : dust)
        cv::circle(photo, d, 5, cv::Scalar(20, 20, 20, 255), cv::FILLED);
    const ESTImage full(photo, 1, QPoint());
    cv::Mat small;
    cv::resize(photo, small, cv::Size(240, 180), 0, 0, cv::INTER_AREA);
    Heal h(full, ESTImage(small, 2, QPoint()));
    const long before = SpotHealFill::searches();
    for (const cv::Point &d : dust)
        h.dab(cv::Point2d(d) / 2 - cv::Point2d(1, 0), cv::Point2d(d) / 2 + cv::Point2d(1, 0), 10);
    h.render();
    const long found = SpotHealFill::searches();
    EXPECT_EQ(found - before, 3);

    // Panned: the region from (20, 10) of the preview.
    h.e.setInput(ESTImage(small(cv::Rect(20, 10, 200, 160)).clone(), 2, QPoint(40, 20)));
    h.render();
    EXPECT_EQ(SpotHealFill::searches(), found);

    h.e.setInput(full);
    h.e.proc(QStringLiteral("full"));
    ASSERT_TRUE(waitUntil([&] { return h.tags.size() == 1; }));
    EXPECT_EQ(SpotHealFill::searches(), found);
    const cv::Mat big = h.e.output().toRGBA();
    for (const cv::Point &d : dust)
        EXPECT_GT(cv::mean(big, disc(big.size(), d, 0, 4))[0], 60.0) << d; // the dust is gone
}

// A brush wider than the renderer draws is held at the widest it does: the stroke heals, and
// every later render works.
TEST(SpotHeal, ABrushOfFortyThousandPixelsIsHeldAtTheWidestStroke)
{
    ASSERT_TRUE(engineRunning());
    const ESTImage in(texturedRGBA(160, 120, 8), 1, QPoint());
    Heal h(in);
    h.e.setPaintedBrushSize(40000);
    EXPECT_EQ(h.e.paintedBrushSize(), SpotHealOp::kMaxDiameter);
    h.e.setPaintedBrushSize(std::numeric_limits<double>::infinity());
    EXPECT_EQ(h.e.paintedBrushSize(), SpotHealOp::kMaxDiameter);
    h.dab({80, 60}, {82, 60}, 40000);
    const cv::Mat big = h.render();
    EXPECT_GT(cv::norm(big, in.toRGBA(), cv::NORM_INF), 0.0);
    h.dab({20, 20}, {24, 20}, 8);
    h.render();
    EXPECT_TRUE(h.e.renderError().isEmpty());

    // Two halves of the preview: the wide stroke is held there too.
    Heal half(in, ESTImage(texturedRGBA(80, 60, 8), 2, QPoint()));
    half.dab({40, 30}, {41, 30}, 40000);
    half.render();
    EXPECT_TRUE(half.e.renderError().isEmpty());
}

// A failed render is reported once, on the effect's error text, until a render succeeds.
TEST(SpotHeal, FailedRendersAreReportedOnceUntilOneSucceeds)
{
    ASSERT_TRUE(engineRunning());
    const ESTImage in(texturedRGBA(120, 90, 10), 1, QPoint());
    Heal h(in);
    int changes = 0;
    QObject::connect(&h.e, &SpotHeal::renderErrorChanged, [&] { ++changes; });
    h.e.injectFailures(3);
    for (int i = 0; i < 3; ++i) {
        const int uid = h.e.proc();
        ASSERT_TRUE(waitUntil([&] { return h.finished(uid); }));
        EXPECT_FALSE(h.ok(uid));
    }
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(h.e.renderError().isEmpty());
    h.render();
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(h.e.renderError().isEmpty());
}

TEST(SpotHeal, FullRenderMatchesThePreview)
{
    ASSERT_TRUE(engineRunning());
    cv::Mat photo = stripedRGBA(480, 360);
    cv::circle(photo, cv::Point(140, 120), 7, cv::Scalar(20, 20, 20, 255), cv::FILLED);
    cv::rectangle(photo, cv::Rect(300, 200, 14, 14), cv::Scalar(250, 250, 40, 255), cv::FILLED);
    const ESTImage full(photo, 1, QPoint());
    cv::Mat small;
    cv::resize(photo, small, cv::Size(240, 180), 0, 0, cv::INTER_AREA);
    const ESTImage preview(small, 2, QPoint());

    Heal h(full, preview);
    h.dab({68, 60}, {72, 60}, 16); // preview pixels: the dust at (140, 120)
    h.e.setPaintedBrushSize(16);
    h.e.paintStart(QPointF(153, 103));
    h.e.paintDot(QPointF(155, 105));
    h.e.clonePaintEnd();
    ASSERT_TRUE(waitUntil([&] { return h.ready == 1 && !h.e.bComputing(); }));
    const cv::Mat prev = h.render(); // the clone is still being edited
    ASSERT_EQ(prev.size(), cv::Size(240, 180));

    h.e.setInput(full);
    h.e.proc(QStringLiteral("full"));
    ASSERT_TRUE(waitUntil([&] { return h.tags.size() == 1; }));
    const cv::Mat big = h.e.output().toRGBA();
    ASSERT_EQ(big.size(), cv::Size(480, 360));
    EXPECT_EQ(h.e.output().dec(), 1);

    cv::Mat down, diff;
    cv::resize(big, down, prev.size(), 0, 0, cv::INTER_AREA);
    cv::absdiff(down, prev, diff);
    const cv::Scalar whole = cv::mean(diff);
    cv::Mat baseDiff;
    cv::resize(full.toRGBA(), small, prev.size(), 0, 0, cv::INTER_AREA);
    cv::absdiff(small, preview.toRGBA(), baseDiff);
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_LT(whole[ch], cv::mean(baseDiff)[ch] + 0.5) << ch;
    const cv::Rect spots[] = {{58, 50, 24, 20}, {144, 96, 22, 20}};
    for (const cv::Rect &r : spots) {
        const cv::Scalar local = cv::mean(diff(r));
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_LT(local[ch], 12.0) << r << " " << ch;
    }
    // Both edits are in the full image: the dust and the yellow square are gone.
    const cv::Mat dust = disc(big.size(), {140, 120}, 0, 6);
    EXPECT_GT(cv::mean(big, dust)[0], 60.0);
    const cv::Scalar square = cv::mean(big(cv::Rect(302, 202, 10, 10)));
    EXPECT_LT(square[0], 200.0);
}

// The full-size render of a heal on a sharp 8-bit texture: every pixel away from the stroke is the
// input image's own, at full resolution and in both planes.
TEST(SpotHeal, FullRenderLeavesPixelsAwayFromTheStrokeAsTheyWere)
{
    ASSERT_TRUE(engineRunning());
    cv::Mat photo(400, 600, CV_8UC4);
    for (int y = 0; y < photo.rows; ++y)
        for (int x = 0; x < photo.cols; ++x) {
            const double k = (x % 30) < 6 ? 0.906 : 1.0, t = double(y) / photo.rows;
            photo.at<cv::Vec4b>(y, x) = cv::Vec4b(cv::saturate_cast<uchar>((0x5d + 0x6a * t) * k),
                                                  cv::saturate_cast<uchar>((0x7f + 0x31 * t) * k),
                                                  cv::saturate_cast<uchar>((0xa4 - 0x2a * t) * k), 255);
        }
    cv::circle(photo, cv::Point(240, 160), 7, cv::Scalar(28, 28, 28, 255), cv::FILLED);
    const ESTImage full(photo, 1, QPoint());
    cv::Mat small;
    cv::resize(photo, small, cv::Size(300, 200), 0, 0, cv::INTER_AREA);
    const ESTImage preview(small, 2, QPoint());

    Heal h(full, preview);
    h.dab({118, 80}, {122, 80}, 10); // preview pixels: full (236, 160) to (244, 160), 20 px wide
    h.render();
    h.e.setInput(full);
    h.e.proc(QStringLiteral("full"));
    ASSERT_TRUE(waitUntil([&] { return h.tags.size() == 1; }));
    const ESTImage out = h.e.output();
    ASSERT_EQ(out.size(), full.size());

    cv::Mat near(photo.size(), CV_8UC1, cv::Scalar(0));
    cv::line(near, cv::Point(236, 160), cv::Point(244, 160), cv::Scalar(255), 20 + 2 * 8);
    cv::circle(near, cv::Point(236, 160), 18, cv::Scalar(255), cv::FILLED);
    cv::circle(near, cv::Point(244, 160), 18, cv::Scalar(255), cv::FILLED);
    EXPECT_EQ(maxDiffOutside(out.fullY(), full.fullY(), near), 0.0);
    cv::Mat halfNear;
    cv::resize(near, halfNear, full.halfRGBA().size(), 0, 0, cv::INTER_NEAREST);
    cv::dilate(halfNear, halfNear, cv::Mat(), cv::Point(-1, -1), 2);
    EXPECT_EQ(maxDiffOutside(out.halfRGBA(), full.halfRGBA(), halfNear), 0.0);
    cv::dilate(near, near, cv::Mat(), cv::Point(-1, -1), 4);
    EXPECT_EQ(maxDiffOutside(out.toRGBA(), full.toRGBA(), near), 0.0);
    // The spot itself did heal.
    EXPECT_GT(cv::mean(out.toRGBA(), disc(photo.size(), {240, 160}, 0, 5))[1], 90.0);
}

TEST(SpotHeal, StartAndFinishedPairAlsoAfterAFailure)
{
    ASSERT_TRUE(engineRunning());
    const ESTImage in(texturedRGBA(120, 90, 9), 1, QPoint());
    Heal h(in);
    h.dab({50, 40}, {56, 40}, 12);
    h.e.injectFailures(1);
    const int bad = h.e.proc();
    EXPECT_EQ(h.starts, 1);
    EXPECT_TRUE(h.e.bComputing());
    ASSERT_TRUE(waitUntil([&] { return h.finished(bad); }));
    EXPECT_FALSE(h.ok(bad));
    EXPECT_EQ(h.finishes, 1);
    EXPECT_FALSE(h.e.bComputing());

    h.e.injectFailures(1);
    h.e.proc(QStringLiteral("t"));
    ASSERT_TRUE(waitUntil([&] { return h.finishes == 2; }));
    EXPECT_TRUE(h.tags.isEmpty()); // a failed tagged request reports no result
    h.render();
    EXPECT_EQ(h.starts, 3);
    EXPECT_EQ(h.finishes, 3);

    // Renders while a clone region is dragged are computed but not bracketed.
    h.e.paintStart(QPointF(90, 60));
    h.e.clonePaintEnd();
    ASSERT_TRUE(waitUntil([&] { return h.ready == 1 && !h.e.bComputing(); }));
    const int starts = h.starts;
    h.e.cloneMoveDstStart(QPointF(90, 60));
    h.e.cloneMoveDst(QPointF(80, 60));
    const int drag = h.e.proc();
    EXPECT_TRUE(h.e.bComputing());
    ASSERT_TRUE(waitUntil([&] { return h.finished(drag); }));
    EXPECT_TRUE(h.ok(drag));
    EXPECT_EQ(h.starts, starts);
    h.e.cloneMoveDstEnd();
    h.render();
    EXPECT_EQ(h.starts, starts + 1);
    EXPECT_EQ(h.finishes, h.starts);

    // A disabled effect's request fails and still closes its bracket.
    h.e.setEnable(false);
    const int off = h.e.proc();
    ASSERT_TRUE(waitUntil([&] { return h.finished(off); }));
    EXPECT_FALSE(h.ok(off));
    EXPECT_EQ(h.finishes, h.starts);
}

namespace {

cv::Mat samplePhotoRGBA()
{
    const QImage im = QImage(KV_SOURCE_DIR "/resources/images/example.jpg").convertToFormat(QImage::Format_RGBA8888);
    return cv::Mat(im.height(), im.width(), CV_8UC4, const_cast<uchar *>(im.constBits()), size_t(im.bytesPerLine())).clone();
}

// A small tile of colour noise repeated: a texture with no smooth part.
cv::Mat tiledNoiseRGBA(int w, int h)
{
    cv::Mat tile(23, 29, CV_8UC4);
    cv::RNG rng(5);
    rng.fill(tile, cv::RNG::UNIFORM, 40, 220);
    cv::Mat m(h, w, CV_8UC4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            cv::Vec4b p = tile.at<cv::Vec4b>(y % tile.rows, x % tile.cols);
            p[3] = 255;
            m.at<cv::Vec4b>(y, x) = p;
        }
    return m;
}

cv::Mat slantedStripesRGBA(int w, int h)
{
    cv::Mat m(h, w, CV_8UC4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double v = 60.0 * std::sin(x * 0.7 + y * 0.35);
            m.at<cv::Vec4b>(y, x) = cv::Vec4b(cv::saturate_cast<uchar>(120 + v), cv::saturate_cast<uchar>(100 + 0.6 * v),
                                              cv::saturate_cast<uchar>(80 - 0.4 * v), 255);
        }
    return m;
}

cv::Mat strokeMask(cv::Size size, cv::Point a, cv::Point b, int width)
{
    cv::Mat m(size, CV_8UC1, cv::Scalar(0));
    cv::line(m, a, b, cv::Scalar(255), width);
    return m;
}

double meanAbsDiff(const cv::Mat &a, const cv::Mat &b, const cv::Mat &mask)
{
    cv::Mat d;
    cv::absdiff(a, b, d);
    const cv::Scalar s = cv::mean(d, mask);
    return (s[0] + s[1] + s[2]) / 3.0;
}

// An olive blemish painted along a stroke of the clean picture.
cv::Mat withBlemish(const cv::Mat &clean, cv::Point a, cv::Point b, int width)
{
    cv::Mat dirty = clean.clone();
    cv::line(dirty, a, b, cv::Scalar(100, 110, 40, 255), width);
    return dirty;
}

// Largest step between neighbours (any channel, across and along) over the pixels of where.
double largestStep(const cv::Mat &rgba, const cv::Mat &where)
{
    double worst = 0;
    for (int y = 1; y + 1 < rgba.rows; ++y)
        for (int x = 1; x + 1 < rgba.cols; ++x) {
            if (!where.at<uchar>(y, x))
                continue;
            const cv::Vec4b p = rgba.at<cv::Vec4b>(y, x), r = rgba.at<cv::Vec4b>(y, x + 1), d = rgba.at<cv::Vec4b>(y + 1, x);
            for (int c = 0; c < 3; ++c)
                worst = std::max({worst, std::abs(double(p[c]) - r[c]), std::abs(double(p[c]) - d[c])});
        }
    return worst;
}

} // namespace

// A heal stroke over a painted blemish: inside the stroke the result is nearer the clean picture
// than OpenCV's Telea inpainting of the same stroke, on the sample photo and on two textures.
TEST(SpotHeal, HealingBeatsTeleaInpaintingOnPhotoAndTextures)
{
    ASSERT_TRUE(engineRunning());
    struct Case
    {
        const char *what;
        cv::Mat clean;
        cv::Point a, b;
        int brush;
    };
    const Case cases[] = {
        {"sample photo", samplePhotoRGBA(), {300, 310}, {330, 330}, 12},
        {"sample photo, facade", samplePhotoRGBA(), {20, 330}, {20, 380}, 12},
        {"noise", tiledNoiseRGBA(400, 300), {150, 120}, {230, 170}, 16},
        {"stripes", slantedStripesRGBA(400, 300), {150, 120}, {230, 170}, 16},
    };
    for (const Case &c : cases) {
        ASSERT_FALSE(c.clean.empty()) << c.what;
        const cv::Mat clean = ESTImage(c.clean, 1, QPoint()).toRGBA(); // as the effect sees it
        const cv::Mat dirty = ESTImage(withBlemish(c.clean, c.a, c.b, c.brush - 8), 1, QPoint()).toRGBA();
        Heal h(ESTImage(dirty, 1, QPoint()));
        h.dab({double(c.a.x), double(c.a.y)}, {double(c.b.x), double(c.b.y)}, c.brush);
        const cv::Mat ours = h.render();
        const cv::Mat inside = strokeMask(clean.size(), c.a, c.b, c.brush - 2);
        cv::Mat bgr, telea;
        cv::cvtColor(dirty, bgr, cv::COLOR_RGBA2BGR);
        cv::inpaint(bgr, strokeMask(clean.size(), c.a, c.b, c.brush), telea, 5, cv::INPAINT_TELEA);
        cv::cvtColor(telea, telea, cv::COLOR_BGR2RGBA);
        const double ourError = meanAbsDiff(ours, clean, inside), teleaError = meanAbsDiff(telea, clean, inside);
        std::printf("%s: mean error inside the stroke %.2f, Telea %.2f\n", c.what, ourError, teleaError);
        EXPECT_LE(ourError, 0.7 * teleaError) << c.what;
    }
}

// Across a smooth background the healed stroke leaves no edge: no step across its border is larger
// than the steps of the untouched background, give or take two levels; and the blemish is gone all
// along the stroke, at its start and end caps as in its middle. Strokes are painted on the full
// image and on a half-size preview, as the screen paints them: over an olive streak on a colour
// gradient, and along plain orange from a dark red spot where the stroke begins. A spot covered
// tightly on the preview leaves some of its colour just outside the stroke (the preview's colour
// plane has half its resolution, and pixels outside a stroke never change), so that case is
// judged inside the stroke only.
TEST(SpotHeal, HealingLeavesNoSeamInAGradient)
{
    ASSERT_TRUE(engineRunning());
    cv::Mat gradient(300, 400, CV_8UC4), orange(300, 400, CV_8UC4);
    for (int y = 0; y < gradient.rows; ++y)
        for (int x = 0; x < gradient.cols; ++x) {
            gradient.at<cv::Vec4b>(y, x) = cv::Vec4b(cv::saturate_cast<uchar>(40 + 0.5 * x + 0.3 * y),
                                                     cv::saturate_cast<uchar>(60 + 0.3 * x + 0.4 * y),
                                                     cv::saturate_cast<uchar>(200 - 0.3 * x - 0.2 * y), 255);
            orange.at<cv::Vec4b>(y, x) = cv::Vec4b(236, cv::saturate_cast<uchar>(140 + 0.05 * y), 40, 255);
        }
    const cv::Point a(150, 120), b(230, 170), start(100, 150), end(300, 150);
    cv::Mat redSpot = orange.clone();
    cv::circle(redSpot, start, 11, cv::Scalar(120, 20, 20, 255), cv::FILLED);
    const cv::Mat streak = withBlemish(gradient, a, b, 8);
    const struct
    {
        const char *what;
        cv::Mat clean, dirty;
        cv::Point a, b;
        int brush, dec;
        bool seamJudged;
    } cases[] = {{"gradient, olive streak", gradient, streak, a, b, 16, 1, true},
                 {"gradient, olive streak, preview", gradient, streak, a, b, 20, 2, true},
                 {"orange, red spot at the start", orange, redSpot, start, end, 32, 1, true},
                 {"orange, red spot at the start, preview", orange, redSpot, start, end, 32, 2, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        cv::Mat dirty = c.dirty, want = c.clean;
        if (c.dec > 1) {
            cv::resize(c.dirty, dirty, c.dirty.size() / c.dec, 0, 0, cv::INTER_AREA);
            cv::resize(c.clean, want, c.clean.size() / c.dec, 0, 0, cv::INTER_AREA);
        }
        want = ESTImage(want, c.dec, QPoint()).toRGBA();
        Heal h(ESTImage(c.dirty, 1, QPoint()), ESTImage(dirty, c.dec, QPoint()));
        const cv::Point pa = c.a / c.dec, pb = c.b / c.dec;
        h.dab({double(pa.x), double(pa.y)}, {double(pb.x), double(pb.y)}, double(c.brush) / c.dec);
        const cv::Mat ours = h.render();
        const int w = c.brush / c.dec;
        std::printf("%s:\n", c.what);
        if (c.seamJudged) {
            const cv::Mat stroke = strokeMask(ours.size(), pa, pb, w + 2);
            cv::Mat border, within;
            cv::dilate(stroke, border, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(7, 7)));
            cv::erode(stroke, within, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(7, 7)));
            border &= ~within; // a band across the stroke's edge
            cv::Mat untouched(ours.size(), CV_8UC1, cv::Scalar(0));
            untouched(cv::Rect(20 / c.dec, 20 / c.dec, 100 / c.dec, 60 / c.dec)).setTo(255);
            const double seam = largestStep(ours, border), natural = largestStep(ours, untouched);
            std::printf("  largest step across the stroke border %.0f, in the untouched background %.0f\n", seam,
                        natural);
            EXPECT_LE(seam, natural + 2);
        }
        // And the blemish is gone: in the middle, and in the caps where the stroke began and ended.
        const int r = (w - 2) / 2;
        const struct
        {
            const char *part;
            cv::Mat where;
        } parts[] = {{"start cap", disc(ours.size(), pa, 0, r)},
                     {"middle", disc(ours.size(), (cv::Point2d(pa) + cv::Point2d(pb)) * 0.5, 0, r)},
                     {"end cap", disc(ours.size(), pb, 0, r)},
                     {"whole stroke", strokeMask(ours.size(), pa, pb, w - 2)}};
        for (const auto &p : parts) {
            const double error = meanAbsDiff(ours, want, p.where);
            std::printf("  %s: mean error %.2f\n", p.part, error);
            EXPECT_LT(error, 3.0) << p.part;
        }
    }
}
