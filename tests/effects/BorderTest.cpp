// The textured border (KVBorderDev) and the preset border (KVBorder) on the engine thread,
// with the generated texture sets and without any. This binary also runs under AddressSanitizer.
#include "BorderProcBase.h"
#include "EngineTask.h"
#include "KVBorder.h"
#include "KVBorderDev.h"
#include "KVBorderProc.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>
#include <QVector3D>
#include <cmath>
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

// Stands outside the unnamed namespace because the Qt resource macros declare a global function
// and do not work inside a namespace. The same holds for restorePresetTextures().
static void dropPresetTextures()
{
    Q_CLEANUP_RESOURCE(bordertex);
}

static void restorePresetTextures()
{
    Q_INIT_RESOURCE(bordertex);
}

namespace {

// Three different colour values, so swapped channels cannot go unnoticed.
const cv::Vec4b kGrey(120, 160, 200, 255);

ESTImage greyImage(int w, int h, int dec = 1, QPoint offset = QPoint())
{
    return ESTImage(cv::Mat(h, w, CV_8UC4, cv::Scalar(kGrey[0], kGrey[1], kGrey[2], 255)), dec, offset);
}

// A default-built QSettings takes its location from the application names and the path set in
// SetUpTestSuite(), so those must be in place first.
void setTextureRoot(const QString &root)
{
    QSettings().setValue("borderTextureRoot", root);
}

// One effect with its processor on the engine thread.
template <class Effect>
struct BorderRun
{
    Effect effect;
    TImProc *proc = nullptr;
    // The uid of the last input that procInputs() accepted. A failed call leaves it as it was, so
    // the next update tries again.
    int lastUid = 0;

    BorderRun()
    {
        qRegisterMetaType<ESTImage>();
        EXPECT_TRUE(runOnEngine([this] { proc = effect.createProc(); }));
    }
    // The processor is deleted on the thread that made it, and before the effect member, which is
    // destroyed after this body.
    ~BorderRun()
    {
        runOnEngine([this] { delete proc; });
    }
    ESTImage update(const ESTImage &in, const QVariantMap &changes)
    {
        // Each call starts from the effect's defaults, not from the parameters of the call before,
        // so a key left out of the changes falls back to its default.
        QVariantMap params = effect.defaultParams();
        for (auto it = changes.begin(); it != changes.end(); ++it)
            params.insert(it.key(), it.value());
        ESTImage out;
        // The lambda holds locals by reference and the result is read straight after, so this
        // relies on runOnEngine() returning once the work is done.
        EXPECT_TRUE(runOnEngine([&] {
            if (in.uid() != lastUid && proc->procInputs(in, ESTImage()))
                lastUid = in.uid();
            out = proc->updateOutput(ESTImage(), in, ESTImage(), params);
        }));
        return out;
    }
};

using DevRun = BorderRun<KVBorderDev>;
using PresetRun = BorderRun<KVBorder>;

// Symmetric cubic ease from 0 to 1: 0.25 gives 0.0625, 0.5 gives 0.5 and 0.75 gives 0.9375. The
// argument must already lie in 0..1.
double sCurve(double x)
{
    return x <= 0.5 ? 4 * x * x * x : 1 - 4 * std::pow(1 - x, 3);
}

// Distance-to-edge field of the mask shader at the centre of half-plane pixel (i, j).
double edgeDistance(int i, int j, int W, int H)
{
    // The four distances to the sides are measured in units of the shorter side, so the border is
    // equally wide on both axes. Pixel centres are used, hence the added 0.5.
    const double u = (j + 0.5) / W, v = (i + 0.5) / H, c = std::min(W, H), e = 250;
    const double d[4] = {std::clamp(H * v / c, 0.0, 1.0), std::clamp(H * (1 - v) / c, 0.0, 1.0),
                         std::clamp(W * u / c, 0.0, 1.0), std::clamp(W * (1 - u) / c, 0.0, 1.0)};
    double D = 0;
    for (double x : d)
        D += std::pow(1 - x, e);
    // The 250-norm is close to a maximum, so the bracket is nearly the distance to the nearest
    // side, slightly less in the corners. Dividing by 0.06 makes 1.0 mean 6 percent of the shorter
    // side: in an 80 x 50 plane, column 2 at mid-height is 2.5 / 50 = 0.05 away and gives 0.83.
    return (1 - std::pow(D, 1 / e)) / 0.06;
}

// The tolerance applies to each channel by itself, alpha included.
bool near(const cv::Vec4b &a, const cv::Vec4b &b, int tol = 1)
{
    for (int k = 0; k < 4; ++k)
        if (std::abs(a[k] - b[k]) > tol)
            return false;
    return true;
}

// Takes row before column, the reverse of QImage::pixel(), and wraps both so that the tile
// repeats.
cv::Vec4b tilePixel(const QString &folder, int row, int col)
{
    const QImage tile(folder + "/border_texture.png");
    const QRgb p = tile.pixel(col % tile.width(), row % tile.height());
    return cv::Vec4b(qRed(p), qGreen(p), qBlue(p), 255);
}

// The conversion to int cuts the fraction off: pure red is 76.2 and gives 76.
int lumaOf(const cv::Vec4b &c)
{
    return int(255.0f * (0.299f * c[0] / 255.0f + 0.587f * c[1] / 255.0f + 0.114f * c[2] / 255.0f));
}

// Runs the suite on a settings folder of its own. The names and the path are set once, ahead of
// the first test.
class BorderTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        QCoreApplication::setOrganizationName("kvauralo-tests");
        QCoreApplication::setApplicationName("border");
        settingsDir = new QTemporaryDir;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir->path());
    }
    static void TearDownTestSuite()
    {
        delete settingsDir;
    }
    void SetUp() override
    {
        // Set again for each test, because some tests point the root at a temporary folder that is
        // gone when they end.
        setTextureRoot(KV_BORDER_TEX_ROOT);
    }
    static QTemporaryDir *settingsDir;
};

QTemporaryDir *BorderTest::settingsDir = nullptr;

} // namespace

TEST_F(BorderTest, DevDefaultsAndTypeZero)
{
    KVBorderDev effect;
    const QVariantMap d = effect.defaultParams();
    EXPECT_EQ(d.size(), 19);
    EXPECT_EQ(d.value("borderType").userType(), QMetaType::Int);
    EXPECT_EQ(d.value("border10").userType(), QMetaType::Int);
    EXPECT_EQ(d.value("borderColor"), QVariant(QString()));
    EXPECT_EQ(d.value("grunge_texture_selector"), QVariant(QVector3D(0, 0, 0)));
    EXPECT_FALSE(d.contains("spreadColor"));
    EXPECT_TRUE(effect.preset().contains("\"grunge_texture_selector\":{}"));
    EXPECT_EQ(KVBorder().defaultParams().size(), 18);

    DevRun dev;
    PresetRun preset;
    // The dec of 2 and the offset are there to be carried over; defaults would hide their loss.
    const ESTImage in = greyImage(40, 30, 2, QPoint(4, 6));
    for (const ESTImage &out : {dev.update(in, {}), preset.update(in, {})}) {
        EXPECT_NE(out.uid(), in.uid());
        // Compares addresses, not pixels: the default type gives a new image with a new uid that
        // still shares both planes with the input.
        EXPECT_EQ(out.halfRGBA().data, in.halfRGBA().data);
        EXPECT_EQ(out.fullY().data, in.fullY().data);
        EXPECT_EQ(out.dec(), 2);
        EXPECT_EQ(out.offset(), QPoint(4, 6));
    }
}

// All defaults but the type: the masks are plain soft steps of the distance to the edge.
TEST_F(BorderTest, DevTypeOneFollowsTheEdgeDistance)
{
    DevRun run;
    const ESTImage in = greyImage(160, 100);
    const ESTImage out = run.update(in, {{"borderType", 1}});
    const cv::Mat half = out.halfRGBA();
    ASSERT_EQ(half.size(), in.halfRGBA().size());
    int worst = 0;
    for (int i = 0; i < half.rows; i += 3) {
        for (int j = 0; j < half.cols; j += 3) {
            const double dist = edgeDistance(i, j, half.cols, half.rows);
            // The inner step starts at distance 0.5 and is full at 0.5 + 1 / 1.15 = 1.37; the
            // outer one starts at the edge and is full at 0.87. Their product darkens the picture
            // towards black, and beyond 1.37, about 4 pixels of this 50-pixel-high plane, the
            // picture is unchanged.
            const double inner = sCurve(std::clamp(1.15 * (dist - 0.5), 0.0, 1.0));
            const double outer = sCurve(std::clamp(1.15 * dist, 0.0, 1.0));
            for (int k = 0; k < 3; ++k)
                worst = std::max(worst, std::abs(half.at<cv::Vec4b>(i, j)[k] - int(kGrey[k] * inner * outer)));
            EXPECT_EQ(half.at<cv::Vec4b>(i, j)[3], 255);
        }
    }
    // Leaves a few levels for the shader's 8-bit rounding against the double arithmetic here.
    EXPECT_LE(worst, 3);
    EXPECT_EQ(out.fullY().at<uchar>(0, 0), 0);
    EXPECT_EQ(out.fullY().at<uchar>(50, 80), in.fullY().at<uchar>(50, 80));
}

// Plain frames: 1 + 0.06 x 0.5 x 60 = 2.8 half-resolution pixels, so three pixels on each side.
TEST_F(BorderTest, PlainFramesAndTheirColours)
{
    struct Case { bool preset; int type; QString colour; cv::Vec4b frame; };
    // With no colour text, preset type 13 is black and type 14 white; a given colour replaces
    // either.
    const Case cases[] = {{false, 30, "#ff0000", {255, 0, 0, 255}}, {true, 13, "", {0, 0, 0, 255}},
                          {true, 14, "", {255, 255, 255, 255}},     {true, 13, "#ff0000", {255, 0, 0, 255}},
                          {true, 14, "#ff0000", {255, 0, 0, 255}},  {true, 20, "#00ff00", {0, 255, 0, 255}}};
    DevRun dev;
    PresetRun preset;
    const ESTImage in = greyImage(200, 120);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        const QVariantMap params{{"borderType", c.type}, {"borderColor", c.colour}, {"dualTone", 1}};
        const ESTImage out = c.preset ? preset.update(in, params) : dev.update(in, params);
        const cv::Mat half = out.halfRGBA();
        // The innermost frame pixels of the 100 x 60 plane, one per side: columns 2 and 97, rows 2
        // and 57. The next list steps one pixel inwards, where the picture must already be
        // untouched, so the frame width is pinned from both directions.
        for (const cv::Point p : {cv::Point(2, 30), cv::Point(97, 30), cv::Point(50, 2), cv::Point(50, 57)})
            EXPECT_TRUE(near(half.at<cv::Vec4b>(p), c.frame)) << p;
        for (const cv::Point p : {cv::Point(3, 30), cv::Point(96, 30), cv::Point(50, 3), cv::Point(50, 56)})
            EXPECT_TRUE(near(half.at<cv::Vec4b>(p), kGrey)) << p;
        EXPECT_EQ(out.fullY().at<uchar>(0, 0), lumaOf(c.frame));
        EXPECT_EQ(out.fullY().at<uchar>(60, 100), in.fullY().at<uchar>(60, 100));
    }
}

TEST_F(BorderTest, DevSpreadColourOnlyWithDualTone)
{
    DevRun run;
    // The picture is black and the border red, so green in the result can come from the spread
    // colour alone.
    const ESTImage black(cv::Mat(100, 160, CV_8UC4, cv::Scalar(0, 0, 0, 255)), 1, QPoint());
    const QVariantMap base{{"borderType", 1}, {"borderColor", "#ff0000"}, {"spreadColor", "#00ff00"}};
    for (int dual : {0, 1}) {
        QVariantMap p = base;
        p.insert("dualTone", dual);
        const cv::Mat half = run.update(black, p).halfRGBA();
        std::vector<cv::Mat> ch;
        cv::split(half, ch);
        double greenMax = 0;
        cv::minMaxLoc(ch[1], nullptr, &greenMax);
        EXPECT_GE(half.at<cv::Vec4b>(0, 0)[0], 250) << dual;
        if (dual)
            EXPECT_GT(greenMax, 100);
        else
            EXPECT_EQ(greenMax, 0);
    }
}

// The colour tile, anchored at the first pixel, at the plain frame where only the border colour shows.
TEST_F(BorderTest, ColourTileLookups)
{
    const QString set30 = QString(KV_BORDER_TEX_ROOT) + "/borderTex30";
    DevRun dev;
    for (int dec : {1, 2}) {
        const ESTImage in = greyImage(200, 120, dec);
        const cv::Mat half = dev.update(in, {{"borderType", 30}, {"borderTexture", 1}}).halfRGBA();
        // Row 1 lies inside the three-pixel frame, so no picture mixes in. One step in the half
        // plane covers 2 * dec tile pixels: at dec 2, column 50 reads tile row 4 and column 200,
        // wrapped to the tile size.
        for (int j : {0, 1, 2, 50})
            EXPECT_TRUE(near(half.at<cv::Vec4b>(1, j), tilePixel(set30, 2 * dec, 2 * dec * j))) << dec << " " << j;
        // With borderTexture at 2 the tile shapes the luma plane, while the colour plane keeps the
        // plain border colour. Luma has twice the resolution, so one step there covers dec tile
        // pixels.
        const ESTImage lumaOnly = dev.update(in, {{"borderType", 30}, {"borderTexture", 2}, {"borderColor", "#0000ff"}});
        EXPECT_TRUE(near(lumaOnly.halfRGBA().at<cv::Vec4b>(1, 7), cv::Vec4b(0, 0, 255, 255)));
        for (int j : {0, 1, 2, 77})
            EXPECT_NEAR(lumaOnly.fullY().at<uchar>(1, j), lumaOf(tilePixel(set30, dec, dec * j)), 1) << j;
    }

    // The preset border: one tile pixel per dec image pixels in the colour plane and 2 dec in luma.
    PresetRun preset;
    const QString builtIn = ":/resources/borderTex";
    const ESTImage in = greyImage(200, 120, 2);
    const ESTImage out = preset.update(in, {{"borderType", 13}, {"borderTexture", 0.5}});
    // Both planes must meet at the same tile pixel: colour pixel (1, 40) covers the spot of luma
    // pixel (2, 80), and both formulas lead to tile row 2, column 80.
    for (int j : {0, 1, 40})
        EXPECT_TRUE(near(out.halfRGBA().at<cv::Vec4b>(1, j), tilePixel(builtIn, 2, 2 * j))) << j;
    for (int j : {0, 2, 81})
        EXPECT_NEAR(out.fullY().at<uchar>(2, j), lumaOf(tilePixel(builtIn, 2, j)), 1) << j;
}

// Sets read once per type: the folder may go away after its first use.
TEST_F(BorderTest, DevTextureSetsAreCached)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir().mkpath(root.path() + "/borderTex30"));
    for (const char *name : {"border_texture.png", "cloudy_texture.png"})
        QFile::copy(QString(KV_BORDER_TEX_ROOT) + "/borderTex30/" + name, root.path() + "/borderTex30/" + name);
    // Set before the first update, which is when the type's set is read.
    setTextureRoot(root.path());
    DevRun run;
    const ESTImage in = greyImage(200, 120);
    const cv::Vec4b first = run.update(in, {{"borderType", 30}, {"borderTexture", 1}}).halfRGBA().at<cv::Vec4b>(1, 1);
    ASSERT_TRUE(QDir(root.path() + "/borderTex30").removeRecursively());
    // The changed borderRandom makes this a new set of parameters, so the equal pixel shows that
    // the tile is still in use although its files are gone.
    const ESTImage again = run.update(in, {{"borderType", 30}, {"borderTexture", 1}, {"borderRandom", 0.3}});
    EXPECT_EQ(again.halfRGBA().at<cv::Vec4b>(1, 1), first);
}

// Tiles of any size or none: lookups stay inside the tile; without a tile the frame is plain.
TEST_F(BorderTest, DevOddTilesAndMissingTextures)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir().mkpath(root.path() + "/borderTex30"));
    // An odd size that no step divides, with a colour of its own for each pixel, so a wrong wrap
    // shows. At dec 3, column 40 reads tile column 240 % 37 = 18 in row 6, which is (108, 60, 90).
    QImage small(37, 23, QImage::Format_RGB32);
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x)
            small.setPixel(x, y, qRgb(x * 6, y * 10, 90));
    ASSERT_TRUE(small.save(root.path() + "/borderTex30/border_texture.png"));
    setTextureRoot(root.path());

    DevRun run;
    const ESTImage in = greyImage(200, 120, 3);
    ESTImage out = run.update(in, {{"borderType", 30}, {"borderTexture", 1}});
    for (int j : {0, 5, 40})
        EXPECT_TRUE(near(out.halfRGBA().at<cv::Vec4b>(1, j), tilePixel(root.path() + "/borderTex30", 6, 6 * j)));

    // The root holds a folder for type 30 alone, so these types have no tile, and the corner must
    // show the plain border colour.
    for (int type : {1, 7, 31, -2}) {
        out = run.update(in, {{"borderType", type}, {"borderTexture", 1}, {"borderColor", "#0000ff"},
                              {"border1", 1}, {"border5", 1}, {"border7", 1}, {"border10", 1}});
        ASSERT_FALSE(out.isEmpty()) << type;
        EXPECT_TRUE(near(out.halfRGBA().at<cv::Vec4b>(0, 0), cv::Vec4b(0, 0, 255, 255), 2)) << type;
    }
}

TEST_F(BorderTest, PresetWithoutTextures)
{
    dropPresetTextures();
    {
        // Built after the resource is dropped, so this processor looks for its textures while they
        // are absent. The inner scope ends it before they return.
        PresetRun run;
        const ESTImage in = greyImage(120, 80);
        for (int type : {1, 8, 13, -1}) {
            const ESTImage out = run.update(in, {{"borderType", type}, {"borderTexture", 1}, {"borderColor", "#0000ff"}});
            ASSERT_FALSE(out.isEmpty()) << type;
            EXPECT_TRUE(near(out.halfRGBA().at<cv::Vec4b>(0, 0), cv::Vec4b(0, 0, 255, 255), 2)) << type;
        }
    }
    restorePresetTextures();
}

// Regions away from the image origin: the mask is used whole, with a warning.
TEST_F(BorderTest, RegionsWithAnOffset)
{
    DevRun dev;
    PresetRun preset;
    const ESTImage in = greyImage(100, 60, 1, QPoint(40, 20));
    const ESTImage a = dev.update(in, {{"borderType", 30}});
    const ESTImage b = preset.update(in, {{"borderType", 13}});
    for (const ESTImage &out : {a, b}) {
        ASSERT_EQ(out.size(), QSize(100, 60));
        EXPECT_EQ(out.offset(), QPoint(40, 20));
        // In the 50 x 30 plane the frame is 1 + 0.06 * 0.5 * 30 = 1.9 pixels wide, so row 25 is
        // well inside the picture.
        EXPECT_TRUE(near(out.halfRGBA().at<cv::Vec4b>(25, 25), kGrey));
    }
}

TEST_F(BorderTest, PresetColourTextAndTypes)
{
    struct Case { const char *text; QVector3D rgb; };
    // The first character is skipped whatever it is, then pairs are read as hex, with 0 for a bad
    // or absent pair. So "00ff00" is read as 0f, f0 and 0, giving 15, 240 and 0, and "#12" sets
    // red to 18.
    const Case cases[] = {{"#ff0000", {1, 0, 0}}, {"", {0, 0, 0}},     {"#zz00ff", {0, 0, 1}},
                          {"#12", {18 / 255.0f, 0, 0}}, {"00ff00", {15 / 255.0f, 240 / 255.0f, 0}}};
    for (const Case &c : cases)
        EXPECT_EQ(KVBorderProc::parseColour(c.text), c.rgb) << c.text;

    PresetRun run;
    const ESTImage in = greyImage(120, 80);
    const ESTImage two = run.update(in, {{"borderType", 2}, {"borderColor", "#204060"}});
    // A fractional type is cut, not rounded: 2.7 must match type 2, where rounding would choose 3.
    const ESTImage twoSeven = run.update(in, {{"borderType", 2.7}, {"borderColor", "#204060"}});
    EXPECT_EQ(cv::norm(two.halfRGBA(), twoSeven.halfRGBA(), cv::NORM_INF), 0);
    EXPECT_EQ(cv::norm(two.fullY(), twoSeven.fullY(), cv::NORM_INF), 0);

    // The selectors of a type from 1 to 12 stay for later types outside the table.
    run.update(in, {{"borderType", 8}});
    // Type -1 brings no selectors of its own, so this run still uses those of type 8, while the
    // fresh processor below uses its initial ones. The results must therefore differ.
    const ESTImage carried = run.update(in, {{"borderType", -1}});
    PresetRun fresh;
    const ESTImage initial = fresh.update(in, {{"borderType", -1}});
    EXPECT_GT(cv::norm(carried.halfRGBA(), initial.halfRGBA(), cv::NORM_INF), 0);
}

// On white with a red border, red stays full everywhere unless the spread zone turns black.
TEST_F(BorderTest, PresetDualToneBlackensTheSpreadZone)
{
    PresetRun run;
    const ESTImage white(cv::Mat(100, 160, CV_8UC4, cv::Scalar(255, 255, 255, 255)), 1, QPoint());
    for (int dual : {0, 1}) {
        const cv::Mat half = run.update(white, {{"borderType", 1}, {"borderColor", "#ff0000"}, {"dualTone", dual}}).halfRGBA();
        std::vector<cv::Mat> ch;
        cv::split(half, ch);
        double redMin = 0;
        cv::minMaxLoc(ch[0], &redMin);
        if (dual)
            EXPECT_LT(redMin, 128);
        else
            EXPECT_GE(redMin, 253);
    }
}

// One key changed alone: a key only the composite reads reuses the mask, any other renders it again,
// and the result is the one a fresh processor makes.
TEST_F(BorderTest, MaskReuseMatchesAFreshRun)
{
    // One row per changed key: which border runs, the key and its new value, and whether the mask
    // of the update before is expected to be kept.
    struct Case
    {
        bool dev;
        const char *key;
        QVariant value;
        bool reused;
    };
    const Case cases[] = {
        {true, "borderColor", "#ff0000", true},   {true, "spreadColor", "#00ff00", true},
        {true, "dualTone", 0, true},              {true, "borderTexture", 1, true},
        {true, "borderSize", 0.5, false},         {true, "border3", 0.4, false},
        {true, "borderType", 1, false},           {false, "borderColor", "#ff0000", true},
        {false, "dualTone", 1, true},             {false, "borderTexture", 0.5, true},
        {false, "borderSize", 0.4, false},        {false, "borderType", 5, false},
    };
    const QVariantMap devBefore{{"borderType", 30}, {"dualTone", 1}, {"spreadColor", "#2040c0"}};
    const QVariantMap presetBefore{{"borderType", 13}, {"borderColor", "#20c040"}};
    cv::Mat rgb(100, 160, CV_8UC3), picture;
    // Random pixels, so that a mask that is slightly off changes the result somewhere instead of
    // vanishing in a flat colour.
    cv::randu(rgb, cv::Scalar::all(0), cv::Scalar::all(256));
    cv::cvtColor(rgb, picture, cv::COLOR_RGB2RGBA);
    const ESTImage in(picture, 1, QPoint());
    auto same = [](const ESTImage &a, const ESTImage &b) {
        // The sizes are compared first because cv::norm throws on images of different sizes.
        return !a.isEmpty() && a.size() == b.size() && cv::norm(a.halfRGBA(), b.halfRGBA(), cv::NORM_INF) == 0 &&
               cv::norm(a.fullY(), b.fullY(), cv::NORM_INF) == 0;
    };
    for (const Case &c : cases) {
        QVariantMap after = c.dev ? devBefore : presetBefore;
        after.insert(c.key, c.value);
        ESTImage reused, fresh;
        bool maskReused = false;
        if (c.dev) {
            // Run a sees the old parameters and then the new ones, run b the new ones alone, so b
            // has no earlier mask to fall back on. Both get the same input image, so the second
            // update of a does not call procInputs() again.
            DevRun a, b;
            a.update(in, devBefore);
            reused = a.update(in, after);
            // Read before the block ends, since the destructor of the run deletes the processor.
            maskReused = static_cast<BorderProcBase *>(a.proc)->maskReused();
            fresh = b.update(in, after);
        } else {
            PresetRun a, b;
            a.update(in, presetBefore);
            reused = a.update(in, after);
            maskReused = static_cast<BorderProcBase *>(a.proc)->maskReused();
            fresh = b.update(in, after);
        }
        EXPECT_EQ(maskReused, c.reused) << c.dev << " " << c.key;
        EXPECT_TRUE(same(reused, fresh)) << c.dev << " " << c.key;
    }
}
