// Working and display profiles, the conversions and their alpha rules, and the generated
// profile resources checked against independently made profiles of the same colour spaces.
#include "ColorManager.h"
#include "ImageFixtures.h"

#include <QImage>
#include <QWindow>
#include <opencv2/imgproc.hpp>
#include <gtest/gtest.h>

namespace {

// An empty array leaves the spec without a profile, which is how the tests describe an untagged
// image. The 4 x 4 size is only nominal: the specs are passed along with matrices of other sizes.
OIIO::ImageSpec specWithProfile(const QByteArray &icc)
{
    OIIO::ImageSpec spec(4, 4, 3, OIIO::TypeDesc::UINT8);
    if (!icc.isEmpty())
        fixtures::setProfile(spec, icc);
    return spec;
}

} // namespace

// Must run before anything sets a display profile in this process.
TEST(ColorManager, DisplayTransformsLeavePixelsWhileNoDisplayProfileWasRead)
{
    ColorManager &cm = ColorManager::instance();
    EXPECT_FALSE(cm.displayProfile());
    EXPECT_TRUE(cm.workingProfile());

    cv::Mat m(2, 3, CV_8UC4, cv::Scalar(0, 255, 0, 200));
    // A deep copy is needed because displayTransformMat works in place and plain cv::Mat copies
    // share their pixels.
    const cv::Mat before = m.clone();
    cm.displayTransformMat(m);
    EXPECT_EQ(fixtures::maxDiff(m, before), 0);

    QImage img(3, 2, QImage::Format_ARGB32);
    img.fill(qRgba(0, 255, 0, 200));
    const QImage imgBefore = img.copy();
    cm.displayTransformImage(img);
    EXPECT_EQ(img, imgBefore);
}

// Calls fillAlpha alone on small constant matrices, so the result depends on the alpha rule and
// not on a colour conversion.
TEST(ColorManager, AlphaRulesForEveryLayoutPair)
{
    struct Case
    {
        cmsUInt32Number src, dst;
        int srcAlpha; // -1: the source has none
        int expected; // -1: destination alpha untouched
    };
    // Widening multiplies by 257, so 200 becomes 51400 and 255 would become 65535. Narrowing drops
    // the fraction: 1000 / 257 is about 3.89, yet 3 is expected. A source without alpha gives the
    // full value of the destination depth.
    const Case cases[] = {
        {TYPE_RGB_8, TYPE_RGBA_16, -1, 65535},   {TYPE_RGB_16, TYPE_RGBA_8, -1, 255},
        {TYPE_GRAY_8, TYPE_RGBA_16, -1, 65535},  {TYPE_GRAY_16, TYPE_RGBA_8, -1, 255},
        {TYPE_RGBA_8, TYPE_RGBA_16, 200, 200 * 257}, {TYPE_RGBA_8, TYPE_RGBA_8, 77, 77},
        {TYPE_RGBA_16, TYPE_RGBA_16, 4000, 4000}, {TYPE_RGBA_16, TYPE_RGBA_8, 65535, 255},
        {TYPE_RGBA_16, TYPE_RGBA_8, 1000, 3},    {TYPE_RGBA_8, TYPE_RGB_8, 77, -1},
    };
    for (const Case &c : cases) {
        const int srcDepth = T_BYTES(c.src) == 2 ? CV_16U : CV_8U;
        const int dstDepth = T_BYTES(c.dst) == 2 ? CV_16U : CV_8U;
        // Little CMS counts alpha as an extra channel, so RGBA is 3 + 1 and grey is 1 + 0. Both
        // counts are needed to get the OpenCV channel number.
        const int srcCh = T_CHANNELS(c.src) + T_EXTRA(c.src);
        const int dstCh = T_CHANNELS(c.dst) + T_EXTRA(c.dst);
        // The fillers 9 and 11 differ from every expected alpha in the table, so a colour value
        // copied into alpha, or an alpha left unwritten, shows up as a wrong number.
        cv::Mat src(2, 2, CV_MAKETYPE(srcDepth, srcCh), cv::Scalar::all(c.srcAlpha < 0 ? 9 : c.srcAlpha));
        cv::Mat dst(2, 2, CV_MAKETYPE(dstDepth, dstCh), cv::Scalar::all(11));
        ColorManager::fillAlpha(src, dst, c.src, c.dst);
        std::vector<cv::Mat> planes;
        cv::split(dst, planes);
        // The values are unsigned, so the infinity norm is the largest value in the last plane.
        // For the RGB destination that plane is blue, which must still hold 11.
        const double a = cv::norm(planes.back(), cv::NORM_INF);
        EXPECT_EQ(a, c.expected < 0 ? 11 : c.expected) << "layout pair " << c.src << " -> " << c.dst;
    }
}

TEST(ColorManager, ImageWithoutProfileIsSrgbBothWaysAndRgbBecomesOpaque)
{
    ColorManager &cm = ColorManager::instance();
    const cv::Mat rgb = fixtures::colourChart(48, 16);
    const OIIO::ImageSpec spec = specWithProfile(QByteArray());

    // Alpha starts at 0, so the 255 checked below can only have been written by the conversion.
    cv::Mat rgba(rgb.size(), CV_8UC4, cv::Scalar::all(0));
    ASSERT_TRUE(cm.convertImageProfile(rgb, rgba, spec, TYPE_RGB_8, TYPE_RGBA_8, EmbeddedToWorking, true));
    cv::Mat back(rgb.size(), CV_8UC3);
    ASSERT_TRUE(cm.convertImageProfile(rgba, back, spec, TYPE_RGBA_8, TYPE_RGB_8, WorkingToEmbedded, false));
    // One 8-bit step is allowed for rounding over the two conversions.
    EXPECT_LE(fixtures::maxDiff(back, rgb), 1);
    std::vector<cv::Mat> planes;
    cv::split(rgba, planes);
    // The comparison gives a mask that is non-zero where alpha differs from 255, so a count of 0
    // means that all pixels are opaque.
    EXPECT_EQ(cv::countNonZero(planes[3] != 255), 0);

    cv::Mat rgba16(rgb.size(), CV_16UC4);
    ASSERT_TRUE(cm.convertImageProfile(rgba, rgba16, spec, TYPE_RGBA_8, TYPE_RGBA_16, WorkingToEmbedded, true));
    cv::split(rgba16, planes);
    EXPECT_EQ(cv::countNonZero(planes[3] != 65535), 0);
}

TEST(ColorManager, ConversionErrors)
{
    ColorManager &cm = ColorManager::instance();
    cv::Mat src(2, 2, CV_8UC3, cv::Scalar::all(50)), dst(2, 2, CV_8UC4);
    const OIIO::ImageSpec plain = specWithProfile(QByteArray());
    // The embedded directions are the ones used with convertImageProfile elsewhere in these tests;
    // the host directions go with convertWithProfileData. The profile and layouts are valid here,
    // so only the direction can cause the error.
    for (int direction : {int(HostToWorking), int(WorkingToHost), 7}) {
        try {
            cm.convertImageProfile(src, dst, plain, TYPE_RGB_8, TYPE_RGBA_8, direction, true);
            ADD_FAILURE() << "direction " << direction << " accepted";
        } catch (const std::exception &e) {
            EXPECT_STREQ(e.what(), "wrong direction");
        }
    }

    // An ICC header is 128 bytes long and carries the signature "acsp" at byte 36. These 300 bytes
    // have the length and the signature, but the rest is filler, so they resemble a profile and
    // still cannot be used as one.
    QByteArray broken(300, '\x55');
    broken.replace(36, 4, "acsp");
    try {
        cm.convertImageProfile(src, dst, specWithProfile(broken), TYPE_RGB_8, TYPE_RGBA_8, EmbeddedToWorking, true);
        ADD_FAILURE() << "an unreadable profile converted";
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "empty transform");
    }
    // HostToWorking is a valid direction for this call, so the exception has to come from the
    // profile bytes.
    EXPECT_THROW(cm.convertWithProfileData(src, dst, TYPE_RGB_8, TYPE_RGBA_8, broken.constData(), broken.size(),
                                           HostToWorking, true),
                 std::runtime_error);
}

TEST(ColorManager, HostPlanesRoundTripThroughTheHostProfile)
{
    ColorManager &cm = ColorManager::instance();
    const QByteArray adobe = fixtures::resource(":/iccprofiles/Adobe98.icc");
    ASSERT_FALSE(adobe.isEmpty());
    cv::Mat rgb8 = fixtures::colourChart(36, 12), rgb16;
    // The factor 257 maps the whole 8-bit range onto the 16-bit one: 0 stays 0 and 255 becomes
    // 65535.
    rgb8.convertTo(rgb16, CV_16U, 257.0);

    cv::Mat working(rgb16.size(), CV_16UC4);
    ASSERT_TRUE(cm.convertWithProfileData(rgb16, working, TYPE_RGB_16, TYPE_RGBA_16, adobe.constData(), adobe.size(),
                                          HostToWorking, true));
    cv::Mat host(rgb16.size(), CV_16UC3);
    ASSERT_TRUE(cm.convertWithProfileData(working, host, TYPE_RGBA_16, TYPE_RGB_16, adobe.constData(), adobe.size(),
                                          WorkingToHost, false));
    // Saturated host colours move into sRGB; the greys at the bottom survive the round trip.
    cv::Mat workingRgb;
    cv::cvtColor(working, workingRgb, cv::COLOR_RGBA2RGB);
    // The limits are 8-bit steps in 16-bit units. The top row must move by more than 2570, which
    // proves that the host profile was applied, while the bottom row must come back within 514.
    EXPECT_GT(fixtures::maxDiff(workingRgb.rowRange(0, 1).clone(), rgb16.rowRange(0, 1).clone()), 10 * 257);
    EXPECT_LE(fixtures::maxDiff(host.rowRange(11, 12).clone(), rgb16.rowRange(11, 12).clone()), 2 * 257);
}

// Our generated profiles describe the same colours as independently made profiles of those spaces.
TEST(ColorManager, GeneratedProfilesMatchReferenceProfiles)
{
    // The test needs the reference profiles installed in this system folder; the size check on
    // theirs stops it before any comparison when one yields no usable data.
    const std::string ref = "/usr/share/color/icc/colord/";
    struct Pair
    {
        const char *ours, *reference;
    };
    const Pair pairs[] = {{":/iccprofiles/Adobe98.icc", "AdobeRGB1998.icc"},
                          {":/iccprofiles/ProPhoto.icc", "ProPhotoRGB.icc"},
                          {":/iccprofiles/AppleRGB.icc", "AppleRGB.icc"},
                          {":/iccprofiles/WideGamut.icc", "WideGamutRGB.icc"},
                          {":/iccprofiles/sRGB_IEC61966-2-1_black_scaled.icc", "sRGB.icc"}};
    ColorManager &cm = ColorManager::instance();
    const cv::Mat chart = fixtures::colourChart(96, 32);
    for (const Pair &p : pairs) {
        const QByteArray ours = fixtures::resource(p.ours);
        const QByteArray theirs = fixtures::fileBytes(QString::fromStdString(ref + p.reference));
        // 128 bytes is the length of the ICC header, so anything usable must be longer. The header
        // fields checked below are the device class at byte 12, the colour space at byte 16,
        // padded to four characters, and the major version at byte 8.
        ASSERT_GT(ours.size(), 128) << p.ours;
        ASSERT_GT(theirs.size(), 128) << p.reference;
        EXPECT_EQ(ours.mid(12, 4), QByteArray("mntr")) << p.ours;
        EXPECT_EQ(ours.mid(16, 4), QByteArray("RGB ")) << p.ours;
        EXPECT_EQ(ours.at(8), 2) << p.ours;

        cv::Mat a(chart.size(), CV_8UC4), b(chart.size(), CV_8UC4);
        // The profiles are compared by their effect on the same chart, not byte by byte, since two
        // files can describe one colour space with different contents.
        cm.convertImageProfile(chart, a, specWithProfile(ours), TYPE_RGB_8, TYPE_RGBA_8, EmbeddedToWorking, true);
        cm.convertImageProfile(chart, b, specWithProfile(theirs), TYPE_RGB_8, TYPE_RGBA_8, EmbeddedToWorking, true);
        EXPECT_LE(fixtures::maxDiff(a, b), 1) << p.ours;
    }
}

// Every layout the callers use agrees with Little CMS evaluated at full precision.
TEST(ColorManager, ConversionsAgreeWithFullPrecisionLittleCms)
{
    const QByteArray adobe = fixtures::resource(":/iccprofiles/Adobe98.icc");
    const ProfileHandle embedded = ColorManager::openProfileOrSRGB(adobe.constData(), adobe.size(), nullptr);
    const ProfileHandle working = ColorManager::instance().workingProfile();
    struct Case
    {
        cmsUInt32Number src, dst;
        int srcType, dstType;
        bool toWorking;
        // Counted in steps of the destination depth, so 2 means 2 of 65535 for the 16-bit layouts.
        double tolerance;
    };
    const Case cases[] = {{TYPE_RGB_16, TYPE_RGBA_8, CV_16UC3, CV_8UC4, true, 1},
                          {TYPE_RGB_8, TYPE_RGBA_8, CV_8UC3, CV_8UC4, true, 1},
                          {TYPE_RGBA_8, TYPE_RGB_16, CV_8UC4, CV_16UC3, false, 2},
                          {TYPE_RGBA_8, TYPE_RGBA_16, CV_8UC4, CV_16UC4, false, 2},
                          {TYPE_RGBA_8, TYPE_RGB_8, CV_8UC4, CV_8UC3, false, 1}};
    // The fixed seed gives the same pixels on each run, so a failure can be repeated.
    cv::RNG rng(7);
    for (const Case &c : cases) {
        cv::Mat src(64, 64, c.srcType);
        // The upper bound of a uniform fill is exclusive, so 65536 and 256 are needed to include
        // the largest channel value.
        rng.fill(src, cv::RNG::UNIFORM, 0, CV_MAT_DEPTH(c.srcType) == CV_16U ? 65536 : 256);
        // Both start at zero because Little CMS does not write the extra alpha channel with the
        // flags used below; uninitialised memory there could make the two results differ.
        cv::Mat ours(src.size(), c.dstType, cv::Scalar::all(0)), ref(src.size(), c.dstType, cv::Scalar::all(0));
        OIIO::ImageSpec spec = specWithProfile(adobe);
        ColorManager::instance().convertImageProfile(src, ours, spec, c.src, c.dst,
                                                     c.toWorking ? EmbeddedToWorking : WorkingToEmbedded, false);
        // The flags switch off the precalculated shortcuts and the pixel cache, so the reference
        // is evaluated through the full profile pipeline.
        cmsHTRANSFORM t = cmsCreateTransform(c.toWorking ? embedded.get() : working.get(), c.src,
                                             c.toWorking ? working.get() : embedded.get(), c.dst, INTENT_PERCEPTUAL,
                                             cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
        ASSERT_TRUE(t);
        // cmsDoTransform takes a pixel count and knows nothing of row strides, so each row is
        // converted on its own.
        for (int y = 0; y < src.rows; ++y)
            cmsDoTransform(t, src.ptr(y), ref.ptr(y), cmsUInt32Number(src.cols));
        cmsDeleteTransform(t);
        EXPECT_LE(fixtures::maxDiff(ours, ref), c.tolerance) << "layouts " << c.src << " -> " << c.dst;
    }
}

// Without an X display (this binary runs on the offscreen platform) the display profile is sRGB.
TEST(ColorManager, NoDisplayMeansSrgbDisplayProfile)
{
    QWindow window;
    ColorManager &cm = ColorManager::instance();
    // The shared manager keeps this profile after the test ends, which is why the test that
    // expects no display profile has to run earlier.
    EXPECT_TRUE(cm.setDisplayProfileForWindow(&window));
    ASSERT_TRUE(cm.displayProfile());
    cv::Mat m(1, 4, CV_8UC4, cv::Scalar(0, 255, 0, 9));
    const cv::Mat before = m.clone();
    cm.displayTransformMat(m);
    // A transform is now in place, so one step of rounding is allowed, where the test without a
    // display profile demands identical pixels.
    EXPECT_LE(fixtures::maxDiff(m, before), 1);
}
