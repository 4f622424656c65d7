// The painterly effect on the real engine: defaults, determinism, keys, working size, brushes.
#include "EngineTask.h"
#include "Expressive.h"
#include "ExpressiveProc.h"
#include "ESFbo.h"
#include "GLStrokes.h"
#include "GLTurns.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace {

// The sample photo, reduced so that a render stays quick.
cv::Mat samplePhoto(int longSide = 512)
{
    const QImage im = QImage(KV_SOURCE_DIR "/resources/images/example.jpg").convertToFormat(QImage::Format_RGBA8888);
    EXPECT_FALSE(im.isNull());
    // Wraps the image's own memory without copying, with its row stride because rows may be
    // padded. It is valid only while im lives; the resize below writes into separate memory, so
    // the returned Mat does not depend on im.
    const cv::Mat wrapped(im.height(), im.width(), CV_8UC4, const_cast<uchar *>(im.constBits()), size_t(im.bytesPerLine()));
    // Brings the long side to longSide, so a smaller photo is enlarged; area averaging suits
    // shrinking, cubic suits enlarging.
    const double s = double(longSide) / std::max(im.width(), im.height());
    cv::Mat rgba;
    cv::resize(wrapped, rgba, cv::Size(), s, s, s < 1 ? cv::INTER_AREA : cv::INTER_CUBIC);
    return rgba;
}

// One effect set up with a photo as both the full image and the preview, at decimation 1. done
// collects the uid and success flag of each finished run, and render() waits on it.
struct PaintRun
{
    Expressive e;
    std::vector<std::pair<int, bool>> done;

    explicit PaintRun(const cv::Mat &photo, const QString &path = QString())
    {
        EXPECT_TRUE(engineRunning());
        if (!path.isEmpty())
            e.setPath(path);
        e.setFullInput(ESTImage(photo, 1, QPoint()));
        e.setInput(ESTImage(photo, 1, QPoint()));
        QObject::connect(&e, &Zeleffect::procedCmd, [this](int uid, ESTImage, bool ok) { done.push_back({uid, ok}); });
    }
    cv::Mat render()
    {
        // proc() only starts the work and returns its uid. The result arrives later through
        // procedCmd, so the wait below looks for that uid in done for up to 60 seconds.
        const int uid = e.proc();
        EXPECT_GT(uid, 0);
        EXPECT_TRUE(waitUntil([&] {
            for (auto &d : done)
                if (d.first == uid)
                    return true;
            return false;
        }, 60000));
        EXPECT_TRUE(!done.empty() && done.back().second);
        return e.output().toRGBA();
    }
};

// Averages the absolute difference over the three colour channels on the 0 to 255 scale and leaves
// alpha out. Mats of unlike size or type give 1e9, so an upper-bound check fails on them.
double meanDiff(const cv::Mat &a, const cv::Mat &b)
{
    if (a.size() != b.size() || a.type() != b.type())
        return 1e9;
    cv::Mat d;
    cv::absdiff(a, b, d);
    const cv::Scalar m = cv::mean(d);
    return (m[0] + m[1] + m[2]) / 3.0;
}

} // namespace

// Every key the screen binds has a default (read from the screen's file).
TEST(Expressive, DefaultsCoverTheScreen)
{
    QFile f(KV_SOURCE_DIR "/qml/screens/KmExpressiveGUI.qml");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // Picks the quoted value of properties called name, xName or yName, or with a lower-case name
    // ending in h, s or l; the second group is the key.
    QRegularExpression re(QStringLiteral("\\b(name|xName|yName|[a-z]+[hsl]):\\s*\"([^\"]+)\""));
    QStringList keys;
    // The count is checked after this loop so that a pattern matching nothing cannot pass: 27 + 14
    // + 10 + 2 is 53, a little above the bound of 50.
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        keys << m.captured(2);
    }
    // 27 colour keys, 14 stroke and coverage sliders and pickers, 10 lighting and texture, 2 choosers.
    EXPECT_GE(keys.size(), 50);
    Expressive e;
    const QVariantMap d = e.defaultParams();
    for (const QString &k : keys)
        EXPECT_TRUE(d.contains(k)) << qPrintable(k);
    for (const char *k : {"stroke.sets", "bg.canvas.texture", "backgroundTypeTB", "bg.canvas.texture.color",
                          "runningMode"})
        EXPECT_TRUE(d.contains(QLatin1String(k))) << k;
    EXPECT_EQ(d.value("runningMode"), QVariant(false));
    EXPECT_EQ(e.params(), d);
}

TEST(Expressive, SetPathCopiesTheDrawnTexturesOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + "/";
    const int first = Expressive::installTextures(path);
    // The return value counts copied files: 5 * 3 + 5 = 20, three for each brush and one for each
    // canvas.
    EXPECT_EQ(first, 5 * 3 + 5);
    EXPECT_EQ(Expressive::filesOf(path + "texture/brushes", "brushes").size(), 5);
    EXPECT_EQ(Expressive::filesOf(path + "texture/canvas", "canvas").size(), 5);
    // Previews where the tile chooser looks for them.
    for (const QString &b : Expressive::filesOf(path + "texture/brushes", "brushes"))
        EXPECT_TRUE(QFile::exists(path + "texture/brushes/" + b.section('.', 0, 0) + "normal_thumb.png")) << qPrintable(b);
    // A user's own file stays; nothing is copied twice.
    QFile own(path + "texture/canvas/canvas_fine.jpg");
    ASSERT_TRUE(own.remove());
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("mine");
    own.close();
    EXPECT_EQ(Expressive::installTextures(path), 0);
    QFile back(path + "texture/canvas/canvas_fine.jpg");
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), QByteArray("mine"));
}

TEST(Expressive, MissingFilesFallBackToTheFirstOfTheFolder)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/";
    Expressive::installTextures(path);
    EXPECT_TRUE(Expressive::resolveFile(path, "brushes", "filbert.json").endsWith("/brushes/filbert.json"));
    // The cases are a missing file, a name that climbs out of its folder, and an empty name; they
    // all resolve to the first file of the folder asked for.
    struct Case { const char *sub, *name, *expect; };
    for (const Case c : {Case{"brushes", "gone.json", "/brushes/bristle_flat.json"},
                         Case{"brushes", "../canvas/paper_cold.png", "/brushes/bristle_flat.json"},
                         Case{"canvas", "", "/canvas/canvas_fine.jpg"},
                         Case{"canvas", "gone.png", "/canvas/canvas_fine.jpg"}}) {
        const QString got = Expressive::resolveFile(path, c.sub, c.name);
        EXPECT_TRUE(got.startsWith(path)) << qPrintable(got);
        EXPECT_TRUE(got.endsWith(c.expect)) << c.name << " -> " << qPrintable(got);
    }
    // An emptied folder still paints with the drawn copy.
    QDir(path + "texture/brushes").removeRecursively();
    // With no folder left to search, the answer switches to the built-in resource under ":/".
    EXPECT_EQ(Expressive::resolveFile(path, "brushes", "gone.json"), ":/resources/texture/brushes/bristle_flat.json");
}

TEST(Expressive, WorkingSize)
{
    // The long side is capped at 2048, or 4096 in running mode, and also by maxTex unless that is
    // 0; smaller photos are not enlarged. For 6000x4000 the short side is 4000 * 2048 / 6000 =
    // 1365.3, so 1365; in running mode 2730.7 rounds to 2731.
    struct Case { QSize full; bool running; int maxTex; QSize expect; };
    for (const Case c : {Case{{6000, 4000}, false, 0, {2048, 1365}}, Case{{6000, 4000}, true, 0, {4096, 2731}},
                         Case{{3000, 2000}, true, 0, {3000, 2000}}, Case{{1000, 3000}, false, 0, {683, 2048}},
                         Case{{800, 600}, false, 0, {800, 600}}, Case{{6000, 4000}, true, 2048, {2048, 1365}}})
        EXPECT_EQ(ExpressiveProc::workingSize(c.full, c.running, c.maxTex), c.expect) << c.full.width();
}

// Every drawn brush loads with a stamp that has both paint and gaps.
TEST(Expressive, DrawnBrushesLoad)
{
    const QStringList brushes = Expressive::filesOf(":/resources/texture/brushes", "brushes");
    ASSERT_EQ(brushes.size(), 5);
    for (const QString &b : brushes) {
        const ExpressiveProc::Brush br = ExpressiveProc::loadBrush(":/resources/texture/brushes/" + b);
        ASSERT_FALSE(br.stamp.empty()) << qPrintable(b);
        std::vector<cv::Mat> ch;
        cv::split(br.stamp, ch);
        // Channel 3 is the stamp's alpha. Over a fifth of it must be nearly opaque, and at least
        // one pixel fully clear.
        EXPECT_GT(cv::countNonZero(ch[3] > 200), br.stamp.total() / 5) << qPrintable(b);
        EXPECT_GT(cv::countNonZero(ch[3] == 0), 0) << qPrintable(b);
        EXPECT_GT(br.aspect, 1.0f);
    }
    EXPECT_TRUE(ExpressiveProc::loadBrush("/nonexistent/x.json").stamp.empty());
}

// Strokes lie along the edges: on concentric rings every stroke is tangent to its ring. The
// tangent field is the reference's own: OpenCV's Sobel structure tensor.
TEST(Expressive, StrokesFollowTheEdges)
{
    const int n = 256;
    cv::Mat img(n, n, CV_8UC4);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Bands 16 pixels wide alternate between 230 and 30: r = 20 gives 1, light, and r = 40
            // gives 2, dark.
            const double r = std::hypot(x - n / 2.0, y - n / 2.0);
            const uchar v = (int(r / 16) % 2) ? 230 : 30;
            img.at<cv::Vec4b>(y, x) = cv::Vec4b(v, v, v, 255);
        }
    cv::Mat grey, gx, gy;
    cv::cvtColor(img, grey, cv::COLOR_RGBA2GRAY);
    grey.convertTo(grey, CV_32F, 1.0 / 255);
    cv::Sobel(grey, gx, CV_32F, 1, 0);
    cv::Sobel(grey, gy, CV_32F, 0, 1);
    cv::Mat exx = gx.mul(gx), eyy = gy.mul(gy), exy = gx.mul(gy);
    // The products are blurred rather than the gradients, because opposite gradients on the two
    // sides of a line would cancel out.
    for (cv::Mat *m : {&exx, &eyy, &exy})
        cv::GaussianBlur(*m, *m, cv::Size(), 3);
    cv::Mat field(n, n, CV_32FC4);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float E = exx.at<float>(y, x), G = eyy.at<float>(y, x), F = exy.at<float>(y, x);
            // l is the larger eigenvalue of [[E, F], [F, G]], and (E - l, F) is the eigenvector of
            // the smaller one, which points along the edge. For a horizontal edge with E = 0, G =
            // 1, F = 0, l is 1 and t is (-1, 0).
            const float l = 0.5f * (E + G + std::sqrt((E - G) * (E - G) + 4 * F * F));
            cv::Vec2f t(E - l, F);
            const float len = std::hypot(t[0], t[1]);
            // A vertical edge, E = 1 and G = F = 0, gives a zero vector, as flat areas do. The
            // fallback (0, 1) is the right direction for that edge and avoids a division by zero.
            t = len > 0 ? t / len : cv::Vec2f(0, 1);
            field.at<cv::Vec4f>(y, x) = cv::Vec4f(t[0], t[1], std::sqrt(l), 1);
        }
    QVariantMap p = Expressive::defaultTable();
    p["stroke.rotation.jitter"] = 0.0;
    p["stroke.abstraction"] = 1.0;
    const ExpressiveProc::Brush brush = ExpressiveProc::loadBrush(":/resources/texture/brushes/bristle_flat.json");
    const auto strokes = ExpressiveProc::placeStrokes(img, field, p, brush, 0.5f);
    ASSERT_GT(strokes.size(), 200u);
    int counted = 0, along = 0;
    for (const auto &s : strokes) {
        const double rx = s.x - n / 2.0, ry = s.y - n / 2.0, r = std::hypot(rx, ry);
        // Ring edges lie at multiples of 16, so a remainder up to 3 or from 13 is near one: r = 33
        // leaves 1 and counts, r = 40 leaves 8 and is skipped. The centre and the rim are left out
        // too.
        const double ring = std::fmod(r, 16.0);
        if (r < 20 || r > n / 2.0 - 10 || (ring > 3 && ring < 13))
            continue; // only strokes near a ring's edge have a defined direction
        ++counted;
        // The dot product of stroke direction and outward radius is 0 for a tangent stroke. abs()
        // treats opposite directions alike, and cos(75 degrees) = 0.259 sets the limit.
        const double c = std::abs(std::cos(s.angle) * rx / r + std::sin(s.angle) * ry / r);
        if (c < 0.26) // within 15 degrees of the tangent
            ++along;
    }
    ASSERT_GT(counted, 50);
    EXPECT_GT(double(along) / counted, 0.85) << along << " of " << counted;
}

// Same parameters, same painting, also from a fresh processor; the defaults paint (not the photo).
TEST(Expressive, Deterministic)
{
    const cv::Mat photo = samplePhoto();
    PaintRun a(photo), b(photo);
    // Two processors render the same photo, then the first renders again, so neither a fresh start
    // nor kept state may alter a pixel.
    const cv::Mat ra = a.render(), rb = b.render();
    ASSERT_EQ(ra.size(), photo.size());
    EXPECT_EQ(cv::norm(ra, rb, cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(a.render(), ra, cv::NORM_INF), 0.0);
    EXPECT_GT(meanDiff(ra, photo), 3.0);
    EXPECT_GT(ExpressiveProc::lastStrokeCount(), 1000);
    // Setting this variable to a file name saves the painting for viewing. Red and blue are
    // swapped because Format_ARGB32 lies in memory as B, G, R, A on little-endian machines.
    if (qEnvironmentVariableIsSet("KV_EXPRESSIVE_DUMP")) {
        cv::Mat bgr;
        cv::cvtColor(ra, bgr, cv::COLOR_RGBA2BGRA);
        QImage(bgr.data, bgr.cols, bgr.rows, int(bgr.step), QImage::Format_ARGB32).save(qgetenv("KV_EXPRESSIVE_DUMP"));
    }
}

// Each key changes the painting.
TEST(Expressive, EveryKeyChangesTheOutput)
{
    const cv::Mat photo = samplePhoto();
    PaintRun run(photo);
    const cv::Mat base = run.render();
    struct Case { const char *key; QVariant value; };
    const Case cases[] = {
        {"stroke.sets", "palette_knife.json"}, {"stroke.size", 0.9}, {"stroke.norm", 1.0},
        {"stroke.transparent", 0.3}, {"stroke.rotation", 0.5}, {"stroke.rotation.jitter", 1.0},
        {"stroke.color.jitter", 1.0}, {"stroke.widthscale", 1.0}, {"stroke.lengthscale", 1.0},
        {"stroke.abstraction", 1.0}, {"stroke.smugesize", 1.0}, {"reveal.size", 0.8},
        {"hsl.hue.all", 0.5}, {"hsl.sat.all", -1.0}, {"hsl.lum.red", 0.8}, {"stroke.lightness", 0.5},
        {"adjust.contrast", 0.6}, {"vignette.size", 0.8}, {"bg.canvas.texture.xdir", 1.0},
        {"bg.canvas.texture.strength", 1.0}, {"bg.canvas.texture", "weave_burlap.jpg"},
        {"backgroundTypeTB", 1}, {"bg.canvas.texture.color", QVariant(QColor("#203040"))},
    };
    for (const Case &c : cases) {
        // This table is put back at the end of the pass, so cases do not add up and base stays the
        // right reference.
        const QVariantMap before = run.e.params();
        QVariantMap p = before;
        p.insert(QLatin1String(c.key), c.value);
        // Coverage and background keys show only where the canvas is bare.
        if (QByteArray(c.key).startsWith("bg.canvas.texture.color") || QByteArray(c.key) == "backgroundTypeTB")
            p.insert("reveal.size", 0.8);
        run.e.setParams(p);
        const cv::Mat out = run.render();
        EXPECT_GT(meanDiff(out, base), 0.05) << c.key;
        run.e.setParams(before);
    }
}

// Running mode paints at a larger working size, with the same output size.
TEST(Expressive, RunningModeRaisesTheWorkingSize)
{
    // 2200 lies between the two limits: normal mode shrinks the work to 2048, while running mode,
    // limited to 4096, works at the photo's own 2200.
    const cv::Mat photo = samplePhoto(2200);
    PaintRun run(photo);
    const cv::Mat normal = run.render();
    EXPECT_EQ(ExpressiveProc::lastWorkingSize().width(), 2048);
    run.e.setRunningMode(true);
    EXPECT_EQ(run.e.params().value("runningMode"), QVariant(true));
    const cv::Mat high = run.render();
    EXPECT_EQ(ExpressiveProc::lastWorkingSize().width(), 2200);
    EXPECT_EQ(normal.size(), high.size());
    EXPECT_GT(meanDiff(normal, high), 0.5);
}

// Every drawn brush renders, each differently.
TEST(Expressive, EveryBrushRenders)
{
    // Declared before run so that the folder is removed only after the effect that uses it is
    // destroyed.
    QTemporaryDir dir;
    const cv::Mat photo = samplePhoto(384);
    PaintRun run(photo, dir.path() + "/");
    std::vector<cv::Mat> outs;
    for (const QString &b : Expressive::filesOf(dir.path() + "/texture/brushes", "brushes")) {
        run.e.setValue("stroke.sets", b);
        outs.push_back(run.render());
        EXPECT_GT(meanDiff(outs.back(), photo), 3.0) << qPrintable(b);
    }
    ASSERT_EQ(outs.size(), 5u);
    for (size_t i = 0; i < outs.size(); ++i)
        for (size_t j = i + 1; j < outs.size(); ++j)
            EXPECT_GT(meanDiff(outs[i], outs[j]), 0.5) << i << " " << j;
    // A brush file that is gone paints as the first brush of the folder.
    run.e.setValue("stroke.sets", "bristle_flat.json");
    const cv::Mat first = run.render();
    run.e.setValue("stroke.sets", "gone.json");
    EXPECT_EQ(cv::norm(run.render(), first, cv::NORM_INF), 0.0);
}

// A preview region is the same painting as the whole, cut and scaled.
TEST(Expressive, PreviewRegionMatchesTheFullPainting)
{
    const cv::Mat photo = samplePhoto(800);
    PaintRun run(photo);
    const cv::Mat whole = run.render();
    // The offset is in full-photo pixels: the 400x300 area at (200, 100) becomes a 200x150 preview
    // at decimation 2.
    const QPoint off(200, 100);
    const int dec = 2;
    cv::Mat region;
    cv::resize(photo(cv::Rect(off.x(), off.y(), 400, 300)), region, cv::Size(200, 150), 0, 0, cv::INTER_AREA);
    // Only the preview changes; the full input set by PaintRun stays, so the painting can still be
    // made from the whole photo.
    run.e.setInput(ESTImage(region, dec, off));
    const cv::Mat part = run.render();
    ASSERT_EQ(part.size(), cv::Size(200, 150));
    cv::Mat ref;
    cv::resize(whole(cv::Rect(off.x(), off.y(), 400, 300)), ref, cv::Size(200, 150), 0, 0, cv::INTER_AREA);
    EXPECT_LT(meanDiff(part, ref), 2.0);
}

// One key changed alone: the steps before the first one that reads it keep their outputs, and the
// painting is the one a fresh effect paints; going back to the first keys gives the first painting.
TEST(Expressive, StageReuseMatchesAFreshRun)
{
    const cv::Mat photo = samplePhoto(320);
    QVariantMap before = Expressive().defaultParams();
    before["stroke.smugesize"] = 0.4;
    before["reveal.size"] = 0.3;
    before["vignette.size"] = 0.3;
    before["hsl.sat.red"] = -0.4;
    struct Case
    {
        const char *key;
        QVariant value;
        // The first painting step expected to run again; StepCount means that none does.
        int firstStep;
    };
    // An unknown key restarts from the strokes. runningMode reruns nothing here because a
    // 320-pixel photo is below both size limits, so the working size stays the same.
    const Case cases[] = {
        {"stroke.size", 0.8, ExpressiveProc::Strokes},
        {"reveal.size", 0.6, ExpressiveProc::Strokes},
        {"stroke.sets", "palette_knife.json", ExpressiveProc::Strokes},
        {"not.a.key", 1, ExpressiveProc::Strokes},
        {"stroke.norm", 0.9, ExpressiveProc::Composite},
        {"bg.canvas.texture", "weave_burlap.jpg", ExpressiveProc::Composite},
        {"bg.canvas.texture.xdir", 0.8, ExpressiveProc::Composite},
        {"backgroundTypeTB", 1, ExpressiveProc::Composite},
        {"bg.canvas.texture.color", QVariant(QColor("#203040")), ExpressiveProc::Composite},
        {"stroke.smugesize", 0.0, ExpressiveProc::Smudge},
        {"stroke.smugesize", 0.8, ExpressiveProc::Smudge},
        {"hsl.sat.all", -0.6, ExpressiveProc::Colour},
        {"hsl.hue.red", 0.4, ExpressiveProc::Colour},
        {"stroke.lightness", 0.4, ExpressiveProc::Finish},
        {"adjust.contrast", -0.3, ExpressiveProc::Finish},
        {"vignette.size", 0.7, ExpressiveProc::Finish},
        {"vignette.center.x", 0.3, ExpressiveProc::Finish},
        {"runningMode", true, ExpressiveProc::StepCount},
    };
    PaintRun run(photo);
    run.e.setParams(before);
    const cv::Mat first = run.render();
    EXPECT_EQ(ExpressiveProc::lastFirstStep(), ExpressiveProc::Strokes);
    for (const Case &c : cases) {
        QVariantMap after = before;
        after.insert(QLatin1String(c.key), c.value);
        run.e.setParams(after);
        const cv::Mat reused = run.render();
        // Read before the fresh run below, which would overwrite this value: it is kept for the
        // class, not for one effect.
        EXPECT_EQ(ExpressiveProc::lastFirstStep(), c.firstStep) << c.key;
        PaintRun fresh(photo);
        fresh.e.setParams(after);
        const cv::Mat expected = fresh.render();
        EXPECT_EQ(cv::norm(reused, expected, cv::NORM_INF), 0.0) << c.key;
        // Going back changes the same key, so it starts at the same step: kept outputs belong to
        // the latest parameters, not to earlier ones.
        run.e.setParams(before);
        EXPECT_EQ(cv::norm(run.render(), first, cv::NORM_INF), 0.0) << c.key;
        EXPECT_EQ(ExpressiveProc::lastFirstStep(), c.firstStep) << c.key;
    }

    // Another region of the same photo is cut from the kept painting.
    const QPoint off(64, 32);
    cv::Mat region;
    cv::resize(photo(cv::Rect(off.x(), off.y(), 160, 120)), region, cv::Size(80, 60), 0, 0, cv::INTER_AREA);
    run.e.setInput(ESTImage(region, 2, off));
    const cv::Mat part = run.render();
    EXPECT_EQ(ExpressiveProc::lastFirstStep(), ExpressiveProc::StepCount);
    // This effect has the region as its preview from its first render, yet must match the one that
    // painted the whole photo first.
    PaintRun fresh(photo);
    fresh.e.setParams(before);
    fresh.e.setInput(ESTImage(region, 2, off));
    EXPECT_EQ(cv::norm(part, fresh.render(), cv::NORM_INF), 0.0);
}

// Many strokes are drawn a run of triangles per turn at the software driver, in their order: the
// painting is the one drawn in a single turn.
TEST(Expressive, StrokesInRunsPaintAsInOneGo)
{
    ASSERT_TRUE(runOnEngine([] {
        ASSERT_TRUE(GLTurns::active()) << "the tests run on Mesa's software driver";
        const int size = 512;
        cv::RNG rng(7);
        std::vector<float> v;
        // Each corner is eight floats: position, stamp coordinate, then a colour ending in 0.6.
        // With three corners, 30000 triangles make 720000 floats, enough to be split into runs.
        for (int i = 0; i < 30000; ++i) {
            const float x = rng.uniform(0.f, float(size)), y = rng.uniform(0.f, float(size));
            const float r = rng.uniform(0.f, 1.f), g = rng.uniform(0.f, 1.f), b = rng.uniform(0.f, 1.f);
            const float corners[3][4] = { { x, y, 0, 0 }, { x + 24, y + 3, 1, 0 }, { x + 5, y + 20, 0, 1 } };
            for (const auto &c : corners)
                v.insert(v.end(), { c[0], c[1], c[2], c[3], r, g, b, 0.6f });
        }
        ESFbo stamp(8, 8, 1), inRuns(size, size, 1), inOneGo(size, size, 1);
        // A stamp of 255 in all channels cuts nothing away, so whole triangles are painted.
        stamp.upload(cv::Mat(8, 8, CV_8UC4, cv::Scalar::all(255)));
        GLStrokes strokes;
        strokes.setGeometry(v);
        // The counter keeps running across draws, so the difference is what this draw added; fewer
        // than 2 would mean it was not split.
        const long long bands = GLTurns::bandsDrawn();
        ASSERT_TRUE(strokes.draw(stamp, inRuns, false));
        EXPECT_GE(GLTurns::bandsDrawn() - bands, 2);
        {
            // While this Turn lives the draw counts as one turn; the braces end it before the
            // downloads.
            GLTurns::Turn one;
            ASSERT_TRUE(strokes.draw(stamp, inOneGo, false));
        }
        cv::Mat a, b;
        inRuns.download(a);
        inOneGo.download(b);
        // Rules out two blank images passing as equal; reshape(1) is needed because countNonZero
        // takes a single channel.
        EXPECT_GT(cv::countNonZero(a.reshape(1)), 0);
        EXPECT_EQ(cv::norm(a, b, cv::NORM_INF), 0.0);
    }));
}
