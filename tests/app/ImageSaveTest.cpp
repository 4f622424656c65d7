// Writing: the save-option table read back with OpenImageIO, colour spaces, kept metadata and
// orientation, and failures that never touch the file being replaced.
#include "ColorManager.h"
#include "ImageFixtures.h"
#include "TImageSave.h"
#include "TImageSrc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <atomic>
#include <cstring>
#include <thread>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

namespace {

using Options = QVariantMap;

// Gives each test a temporary folder of its own and two ways to write. save() goes through
// TImageSave and waits for its signal, while write() calls writeImageFile() on the test's own
// thread. Both start from the description of the source opened last, so a test opens its source
// first, and another openSource() changes what later saves inherit.
class ImageSaveTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    std::string path(const QString &name) const { return QDir(dir.path()).filePath(name).toStdString(); }
    QString qpath(const QString &name) const { return QDir(dir.path()).filePath(name); }

    // Makes a source file and opens it, so that its description is the one saves start from.
    void openSource(const QString &name, const cv::Mat &m, const fixtures::SpecEdit &edit = {})
    {
        // A failed ASSERT here leaves only this helper. The calling test goes on, with whatever
        // source description was current before.
        ASSERT_TRUE(fixtures::write(path(name), m, edit));
        // The TImageSrc is gone when the helper returns, yet sourceImageSpec() still answers for
        // this file: the description outlives the object that read it.
        TImageSrc src;
        ASSERT_TRUE(src.openImage(qpath(name)));
    }

    bool save(const ESTImage &image, const Options &options)
    {
        TImageSave saver;
        // The spy has to exist before save() is called. A save may report before save() returns,
        // and the signal would then be missed and the wait below would run to its end.
        QSignalSpy spy(&saver, &TImageSave::saved);
        saver.save(image, options);
        // The file is written on a thread of its own; saved() ends the save.
        if (spy.isEmpty())
            EXPECT_TRUE(spy.wait(600000));
        // One save must give exactly one signal. This check does not stop the function, so the
        // return line tests the count again before it reads the first entry.
        EXPECT_EQ(spy.count(), 1);
        return spy.count() == 1 && spy.at(0).at(0).toBool();
    }

    // The options are taken by value, so adding FILE_URL leaves the caller's map alone and a test
    // can use one map for several files.
    bool write(const QString &name, const cv::Mat &rgba, std::map<std::string, std::string> options)
    {
        options["FILE_URL"] = path(name);
        return writeImageFile(path(name), rgba, sourceImageSpec(), ColorManager::instance(), options);
    }

    // Hidden files are listed too, because a save's temporary file has a name starting with a dot
    // and would otherwise go unnoticed.
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
};

// The colour is in RGBA order. cv::Mat takes rows before columns, hence h before w.
ESTImage flat(int w, int h, cv::Scalar rgba = cv::Scalar(180, 90, 40, 255))
{
    return ESTImage(cv::Mat(h, w, CV_8UC4, rgba), 1, QPoint());
}

cv::Mat chartRgba(int w, int h)
{
    // The conversion from three channels to four fills alpha with 255, so the chart is opaque.
    cv::Mat rgba;
    cv::cvtColor(fixtures::colourChart(w, h), rgba, cv::COLOR_RGB2RGBA);
    return rgba;
}

// First entry of the first quantisation table and whether the frame is progressive.
std::pair<int, bool> jpegCoding(const QByteArray &b)
{
    // Stays -1 when no quantisation table is met, a value that no expected entry equals.
    int dc = -1;
    bool progressive = false;
    // Walks the header segments, starting after the two-byte start-of-image marker. A segment is
    // 0xff, a marker byte and a big-endian length that counts its own two bytes but not the
    // marker, so the next one begins 2 + len further on.
    for (int i = 2; i + 4 < b.size();) {
        if (uchar(b[i]) != 0xff)
            break;
        const uchar marker = uchar(b[i + 1]);
        const int len = (uchar(b[i + 2]) << 8) | uchar(b[i + 3]);
        // The table data starts at i + 4 with a byte for precision and table number, so the first
        // entry is at i + 5. The dc < 0 test keeps the first table found and ignores later ones.
        if (marker == 0xdb && dc < 0)
            dc = uchar(b[i + 5]);
        // 0xc2 is the frame header of progressive coding; baseline files use another marker.
        if (marker == 0xc2)
            progressive = true;
        // Compressed data follows the start-of-scan segment and has no length to skip by, so the
        // walk ends here.
        if (marker == 0xda)
            break;
        i += 2 + len;
    }
    return {dc, progressive};
}

} // namespace

// Saves one source at different quality and coding settings and checks the result in the file's
// own bytes, since the decoded picture does not tell which table or scan type was used. The camera
// name and date must come through from the source though no option mentions them.
TEST_F(ImageSaveTest, JpegQualityAndCodingKeepSourceMetadata)
{
    openSource("src.jpg", fixtures::colourChart(32, 16), [](OIIO::ImageSpec &s) {
        s.attribute("Make", "FixtureCam");
        s.attribute("Exif:DateTimeOriginal", "2024:05:06 07:08:09");
    });
    struct Case
    {
        const char *quality, *coding;
        int dc; // first quantiser of the luminance table
        bool progressive;
    };
    // The standard JPEG luminance table begins with 16, so 16 is that table unscaled, 32 is twice
    // as coarse, 80 is five times as coarse and 1 is the finest step possible. The last row uses a
    // quality name that no other row has and expects the same table as Maximum.
    const Case cases[] = {{"Maximum", "Optimized", 1, false}, {"High", "Optimized", 6, false},
                          {"Normal", "Progressive", 16, true}, {"Medium", "Progressive", 32, true},
                          {"Low", "None", 80, false},          {"Other", "None", 1, false}};
    for (const Case &c : cases) {
        const QString name = QString("out-%1-%2.jpg").arg(c.quality, c.coding);
        ASSERT_TRUE(save(flat(32, 16), {{"FILE_URL", qpath(name)}, {"IMAGE_FORMAT", "JPEG"},
                                        {"JPEG_QUALITY", c.quality}, {"JPEG_FORMAT", c.coding},
                                        {"COLOR_SPACE", "Default"}}))
            << c.quality;
        OIIO::ImageSpec spec;
        const cv::Mat back = fixtures::read(path(name), &spec);
        // The saved image has four channels, but JPEG holds no alpha, so three come back.
        EXPECT_EQ(back.type(), CV_8UC3);
        EXPECT_EQ(spec.get_string_attribute("Make"), "FixtureCam");
        EXPECT_EQ(spec.get_string_attribute("Exif:DateTimeOriginal"), "2024:05:06 07:08:09");
        const auto coding = jpegCoding(fixtures::fileBytes(qpath(name)));
        EXPECT_EQ(coding.first, c.dc) << c.quality;
        EXPECT_EQ(coding.second, c.progressive) << c.coding;
    }
}

TEST_F(ImageSaveTest, TiffAndPngDepthChannelsAndCompression)
{
    openSource("src.jpg", fixtures::colourChart(40, 20));
    struct Case
    {
        Options options;
        const char *file;
        int type;
        const char *compression; // TIFF only
    };
    // The rows also vary the spelling: "8 bit" must mean the same as "8 bits", and "TRUE" the same
    // as "true". The PNG rows give no SAVE_ALPHA and still expect four channels, while for TIFF
    // that option decides between three and four.
    const Case cases[] = {
        {{{"IMAGE_FORMAT", "TIFF"}, {"TIFF_COMPRESSION", "LZW"}, {"TIFF_BITDEPTH", "16 bits"}, {"SAVE_ALPHA", "true"}},
         "a.tif", CV_16UC4, "lzw"},
        {{{"IMAGE_FORMAT", "TIFF"}, {"TIFF_COMPRESSION", "NONE"}, {"TIFF_BITDEPTH", "8 bits"}, {"SAVE_ALPHA", "false"}},
         "b.tif", CV_8UC3, "none"},
        {{{"IMAGE_FORMAT", "TIFF"}, {"TIFF_COMPRESSION", "ADOBE_DEFLATE"}, {"TIFF_BITDEPTH", "8 bit"},
          {"SAVE_ALPHA", "TRUE"}},
         "c.tif", CV_8UC4, "zip"},
        {{{"IMAGE_FORMAT", "PNG"}, {"PNG_COMPRESSION", "No Compression"}, {"PNG_BITDEPTH", "8 bits"},
          {"PNG_INTERLACE", "NONE"}},
         "d.png", CV_8UC4, nullptr},
        {{{"IMAGE_FORMAT", "PNG"}, {"PNG_COMPRESSION", "Best Compression"}, {"PNG_BITDEPTH", "16 bits"},
          {"PNG_INTERLACE", "INTERLACED"}},
         "e.png", CV_16UC4, nullptr},
    };
    // The case is copied because the target path is added to its options.
    for (Case c : cases) {
        c.options["FILE_URL"] = qpath(c.file);
        ASSERT_TRUE(save(flat(40, 20), c.options)) << c.file;
        OIIO::ImageSpec spec;
        const cv::Mat back = fixtures::read(path(c.file), &spec);
        ASSERT_EQ(back.type(), c.type) << c.file;
        if (c.compression) {
            EXPECT_EQ(spec.get_string_attribute("Compression"), c.compression) << c.file;
        }
        if (back.channels() == 4) {
            std::vector<cv::Mat> planes;
            cv::split(back, planes);
            double lo, hi;
            // Checking the lowest value is enough: if it is the largest the sample type can hold,
            // the whole plane is opaque.
            cv::minMaxLoc(planes[3], &lo, &hi);
            EXPECT_EQ(lo, back.depth() == CV_16U ? 65535 : 255) << c.file;
        }
    }
    // Level 0 stores the pixels; level 9 deflates them.
    const cv::Mat noise = [] {
        // The picture is plain white and holds 64 * 64 * 4 = 16384 bytes. Stored without
        // compression, the file must be larger than that, since row filter bytes and headers are
        // added. Deflated, such uniform data shrinks to far below 1000 bytes.
        cv::Mat m(64, 64, CV_8UC4, cv::Scalar::all(255));
        return m;
    }();
    ASSERT_TRUE(write("level0.png", noise, {{"IMAGE_FORMAT", "PNG"}, {"PNG_COMPRESSION", "NO Compression"},
                                            {"PNG_BITDEPTH", "8 bits"}, {"PNG_INTERLACE", "NONE"}}));
    ASSERT_TRUE(write("level9.png", noise, {{"IMAGE_FORMAT", "PNG"}, {"PNG_COMPRESSION", "Best Compression"},
                                            {"PNG_BITDEPTH", "8 bits"}, {"PNG_INTERLACE", "NONE"}}));
    EXPECT_GT(QFileInfo(qpath("level0.png")).size(), 64 * 64 * 4);
    EXPECT_LT(QFileInfo(qpath("level9.png")).size(), 1000);
}

// Without a profile the file is in the working space: every sample is the working pixel's own
// value (times 257 at 16 bits), alpha as it was, over several bands of rows and a ragged width.
TEST_F(ImageSaveTest, FilesWithoutAProfileHoldTheWorkingPixels)
{
    openSource("src.tif", fixtures::colourChart(37, 150));
    cv::Mat rgba(150, 37, CV_8UC4);
    // The fixed seed gives the same pixels on each run. Alpha is random too, so colour that was
    // multiplied by alpha anywhere on the way would show as a difference.
    cv::RNG(7).fill(rgba, cv::RNG::UNIFORM, 0, 256);
    const struct
    {
        Options options;
        const char *file;
    } cases[] = {
        {{{"IMAGE_FORMAT", "TIFF"}, {"TIFF_COMPRESSION", "NONE"}, {"TIFF_BITDEPTH", "16 bits"}, {"SAVE_ALPHA", "false"}},
         "rgb16.tif"},
        {{{"IMAGE_FORMAT", "TIFF"}, {"TIFF_COMPRESSION", "LZW"}, {"TIFF_BITDEPTH", "16 bits"}, {"SAVE_ALPHA", "true"}},
         "rgba16.tif"},
        {{{"IMAGE_FORMAT", "TIFF"}, {"TIFF_COMPRESSION", "NONE"}, {"TIFF_BITDEPTH", "8 bits"}, {"SAVE_ALPHA", "false"}},
         "rgb8.tif"},
        {{{"IMAGE_FORMAT", "PNG"}, {"PNG_COMPRESSION", "Best Speed"}, {"PNG_BITDEPTH", "16 bits"},
          {"PNG_INTERLACE", "NONE"}},
         "rgba16.png"},
    };
    for (const auto &c : cases) {
        std::map<std::string, std::string> options;
        // writeImageFile() takes standard strings, so the Qt option map is converted entry by
        // entry.
        for (auto it = c.options.cbegin(); it != c.options.cend(); ++it)
            options[it.key().toStdString()] = it.value().toString().toStdString();
        ASSERT_TRUE(write(c.file, rgba, options)) << c.file;
        // Read as stored: unassociated alpha stays as written.
        OIIO::ImageSpec config;
        // By default the library multiplies colour by alpha when it reads such files, and the
        // exact comparison below would then fail wherever alpha is under 255.
        config.attribute("oiio:UnassociatedAlpha", 1);
        auto in = OIIO::ImageInput::open(path(c.file), &config);
        ASSERT_TRUE(in) << c.file;
        const OIIO::ImageSpec &s = in->spec();
        EXPECT_TRUE(!s.find_attribute("ICCProfile")) << c.file;
        const bool wide = s.format.size() == 2;
        cv::Mat back(s.height, s.width, CV_MAKETYPE(wide ? CV_16U : CV_8U, s.nchannels));
        ASSERT_TRUE(in->read_image(0, 0, 0, s.nchannels, wide ? OIIO::TypeDesc::UINT16 : OIIO::TypeDesc::UINT8,
                                   back.data))
            << c.file;
        // This shares the pixels of rgba at first. The conversions below change the type and
        // therefore allocate a new buffer, so rgba is intact for the next case.
        cv::Mat expected = rgba;
        if (back.channels() == 3)
            cv::cvtColor(rgba, expected, cv::COLOR_RGBA2RGB);
        // 257 is 65535 / 255, so 0 maps to 0 and 255 to 65535 without rounding, and the comparison
        // can demand a difference of 0.
        if (wide)
            expected.convertTo(expected, CV_16U, 257.0);
        ASSERT_EQ(back.type(), expected.type()) << c.file;
        EXPECT_EQ(cv::norm(back, expected, cv::NORM_INF), 0) << c.file;
    }
}

// Checks both halves of a colour space choice: the embedded profile must equal the resource byte
// for byte, and the samples must have been converted to match it.
TEST_F(ImageSaveTest, ColourSpacesEmbedTheirProfileAndConvertThePixels)
{
    openSource("src.tif", fixtures::colourChart(48, 16));
    const cv::Mat rgba = chartRgba(48, 16);
    const std::pair<const char *, const char *> spaces[] = {
        {"ProPhoto RGB", ":/iccprofiles/ProPhoto.icc"},         {"Adobe RGB(1998)", ":/iccprofiles/Adobe98.icc"},
        {"Apple RGB", ":/iccprofiles/AppleRGB.icc"},            {"Wide Gamut RGB", ":/iccprofiles/WideGamut.icc"},
        {"sRGB IEC61966-2.1", ":/iccprofiles/sRGB_IEC61966-2-1_black_scaled.icc"}};
    for (const auto &cs : spaces) {
        const QString name = QString(cs.first).replace(' ', '_') + ".tif";
        ASSERT_TRUE(write(name, rgba, {{"IMAGE_FORMAT", "TIFF"}, {"TIFF_COMPRESSION", "NONE"},
                                       {"TIFF_BITDEPTH", "16 bits"}, {"SAVE_ALPHA", "false"},
                                       {"COLOR_SPACE", cs.first}}));
        OIIO::ImageSpec spec;
        const cv::Mat stored = fixtures::read(path(name), &spec);
        const OIIO::ParamValue *icc = spec.find_attribute("ICCProfile");
        ASSERT_TRUE(icc) << cs.first;
        EXPECT_EQ(QByteArray(static_cast<const char *>(icc->data()), int(icc->datasize())),
                  fixtures::resource(cs.second))
            << cs.first;
        const QString space(cs.first);
        if (!space.startsWith("Apple")) { // Apple RGB cannot hold sRGB's greens
            // Read back into sRGB: the round trip through a 16-bit file of a wider space stays within one level.
            cv::Mat back;
            OIIO::ImageSpec backSpec;
            ASSERT_TRUE(readImageFile(path(name), back, backSpec, ColorManager::instance()));
            EXPECT_LE(fixtures::maxDiff(back, rgba), 1) << cs.first;
        }
        // For Apple RGB this is the only check of the pixels, because the round trip above is
        // skipped. Samples left unconverted under the new profile would give a difference of 0
        // here. sRGB is left out since its samples are expected to stay as they were.
        if (!space.startsWith("sRGB")) {
            cv::Mat stored8;
            stored.convertTo(stored8, CV_8U, 1.0 / 257.0);
            EXPECT_GT(fixtures::maxDiff(stored8, fixtures::colourChart(48, 16)), 10) << cs.first;
        }
    }
}

TEST_F(ImageSaveTest, DefaultColourSpaceKeepsTheSourceProfileOrNone)
{
    const QByteArray adobe = fixtures::resource(":/iccprofiles/Adobe98.icc");
    const cv::Mat chart = fixtures::colourChart(48, 16);
    const std::map<std::string, std::string> tiff = {{"IMAGE_FORMAT", "TIFF"}, {"TIFF_COMPRESSION", "LZW"},
                                                     {"TIFF_BITDEPTH", "8 bits"}, {"SAVE_ALPHA", "false"},
                                                     {"COLOR_SPACE", "DEFAULT"}};
    for (bool withProfile : {true, false}) {
        // Each pass writes src.tif anew and opens it, so the second pass starts from a description
        // that has no profile left over from the first.
        openSource("src.tif", chart, [&](OIIO::ImageSpec &s) {
            if (withProfile)
                fixtures::setProfile(s, adobe);
        });
        cv::Mat working;
        OIIO::ImageSpec spec;
        // The pixels go through the program's own reader first, as writeImageFile() expects
        // working-space pixels and not the samples stored in the source.
        ASSERT_TRUE(readImageFile(path("src.tif"), working, spec, ColorManager::instance()));
        ASSERT_TRUE(write("out.tif", working, tiff));
        OIIO::ImageSpec outSpec;
        const cv::Mat stored = fixtures::read(path("out.tif"), &outSpec);
        const OIIO::ParamValue *icc = outSpec.find_attribute("ICCProfile");
        if (withProfile) {
            ASSERT_TRUE(icc);
            EXPECT_EQ(QByteArray(static_cast<const char *>(icc->data()), int(icc->datasize())), adobe);
            // Only in-gamut colours survive sRGB exactly: the grey rows at the bottom.
            EXPECT_LE(fixtures::maxDiff(stored.rowRange(14, 16).clone(), chart.rowRange(14, 16).clone()), 1);
        } else {
            EXPECT_FALSE(icc);
            // With no profile on either side the samples pass through both conversions unchanged,
            // so the whole chart can be compared.
            EXPECT_LE(fixtures::maxDiff(stored, chart), 1);
        }
    }
}

TEST_F(ImageSaveTest, ExternalEditorRewriteKeepsTheSourceFormat)
{
    cv::Mat rgb16;
    fixtures::colourChart(24, 12).convertTo(rgb16, CV_16U, 257.0);
    openSource("photo.tif", rgb16, [](OIIO::ImageSpec &s) {
        s.attribute("Compression", "lzw");
        s.attribute("Make", "FixtureCam");
    });
    // FILE_URL is the only option. With nothing else given, format, sample size and compression
    // are taken from the source, so an 8-bit result still becomes a 16-bit LZW file.
    ASSERT_TRUE(save(flat(24, 12), {{"FILE_URL", qpath("photo.tif")}}));
    OIIO::ImageSpec spec;
    const cv::Mat back = fixtures::read(path("photo.tif"), &spec);
    EXPECT_EQ(back.type(), CV_16UC3);
    EXPECT_EQ(spec.get_string_attribute("Compression"), "lzw");
    EXPECT_EQ(spec.get_string_attribute("Make"), "FixtureCam");
    // The colour is scaled to 16 bits, for example 180 * 257 = 46260. The tolerance of 257 is one
    // 8-bit level.
    EXPECT_LE(fixtures::maxDiff(back, cv::Mat(12, 24, CV_16UC3, cv::Scalar(180, 90, 40) * 257)), 257);
}

// A file's samples as stored, colour not multiplied by alpha.
cv::Mat readStraight(const std::string &path, OIIO::ImageSpec *spec = nullptr)
{
    // Asks the reader for colour and alpha as separate values. The default would multiply them,
    // and the colour checks on files with random alpha could not hold.
    OIIO::ImageSpec config;
    config.attribute("oiio:UnassociatedAlpha", 1);
    return fixtures::read(path, spec, &config);
}

// A grey source is rewritten in its own format and sample size in colour (RGB); a source with
// alpha keeps its alpha plane, unchanged, while the result has its size; a result of another size
// (a crop) is written opaque.
TEST_F(ImageSaveTest, ExternalEditorRewriteOfGreyAndAlphaSources)
{
    struct Case
    {
        const char *name;
        int type;
        int orientation;
        int channels; // written
    };
    // The orientation 6 row combines a turned picture with a stored alpha plane: the result
    // arrives upright, but the plane must come out in the layout of the file.
    const Case cases[] = {{"g8.png", CV_8UC1, 1, 3},      {"g16.png", CV_16UC1, 1, 3},     {"rgba8.png", CV_8UC4, 1, 4},
                          {"rgba16.tif", CV_16UC4, 6, 4}, {"g8.jpg", CV_8UC1, 1, 3}};
    const cv::Scalar colour(180, 90, 40, 255);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const bool wide = CV_MAT_DEPTH(c.type) == CV_16U;
        cv::Mat stored(40, 70, c.type);
        // randu excludes the upper bound, so 256 and 65536 let the largest sample value occur.
        cv::randu(stored, 0, wide ? 65536 : 256);
        openSource(c.name, stored, [&](OIIO::ImageSpec &s) {
            s.attribute("Orientation", c.orientation);
            s.attribute("oiio:UnassociatedAlpha", 1);
        });
        // Orientations 5 to 8 swap width and height for display. The stored picture is 70 wide and
        // 40 high, so a turned one is shown 40 wide and 70 high, and the result must have that
        // shape to count as the same size.
        const ESTImage shown = sourceImageSpec().get_int_attribute("Orientation") >= 5 ? flat(40, 70, colour)
                                                                                        : flat(70, 40, colour);
        ASSERT_TRUE(save(shown, {{"FILE_URL", qpath(c.name)}}));
        OIIO::ImageSpec spec;
        const cv::Mat back = readStraight(path(c.name), &spec);
        ASSERT_EQ(back.size(), stored.size());
        EXPECT_EQ(back.channels(), c.channels);
        EXPECT_EQ(back.depth(), stored.depth());
        std::vector<cv::Mat> planes, storedPlanes;
        cv::split(back, planes);
        cv::split(stored, storedPlanes);
        const double unit = wide ? 257 : 1;
        // Three 8-bit levels are allowed because the list includes a JPEG, whose coding loses a
        // little.
        for (int k = 0; k < 3; ++k)
            EXPECT_LE(fixtures::maxDiff(planes[k], cv::Mat(back.size(), planes[k].type(), colour[k] * unit)), 3 * unit)
                << k;
        // The saved image was opaque all over, so an exact match with the random plane shows that
        // the stored alpha was used and not the image's own.
        if (c.channels == 4) {
            EXPECT_EQ(fixtures::maxDiff(planes[3], storedPlanes.back()), 0);
        }

        // Cropped: the photo's alpha no longer lines up; the result is written opaque.
        if (c.channels == 4) {
            // The save above overwrote the file, so it is written and opened again. No orientation
            // is set this time, and the 30 x 20 result is expected back with the same sides.
            openSource(c.name, stored, [&](OIIO::ImageSpec &s) { s.attribute("oiio:UnassociatedAlpha", 1); });
            ASSERT_TRUE(save(flat(30, 20, colour), {{"FILE_URL", qpath(c.name)}}));
            const cv::Mat cropped = readStraight(path(c.name));
            ASSERT_EQ(cropped.size(), cv::Size(30, 20));
            std::vector<cv::Mat> p;
            cv::split(cropped, p);
            EXPECT_EQ(cv::countNonZero(p[3] != (wide ? 65535 : 255)), 0);

            // Turned or cut at the same size: the plane is forgotten, the image's own alpha is written.
            openSource(c.name, stored, [&](OIIO::ImageSpec &s) { s.attribute("oiio:UnassociatedAlpha", 1); });
            // It is called on a new object and still affects the save below, so the remembered
            // plane is shared state and not part of one TImageSrc.
            TImageSrc().forgetStoredAlpha();
            ASSERT_TRUE(save(flat(70, 40, cv::Scalar(180, 90, 40, 128)), {{"FILE_URL", qpath(c.name)}}));
            const cv::Mat turned = readStraight(path(c.name));
            ASSERT_EQ(turned.size(), stored.size());
            cv::split(turned, p);
            // The size matches the source again, so without the call above the stored plane would
            // be expected. Alpha 128 becomes 128 * 257 = 32896 at 16 bits.
            EXPECT_EQ(cv::countNonZero(p[3] != (wide ? 128 * 257 : 128)), 0);
        }
    }
}

TEST_F(ImageSaveTest, StoredOrientationIsRestored)
{
    // A small picture of random pixels with unequal sides makes each of the eight orientations
    // distinguishable: a wrong turn or mirror changes the size or moves pixels.
    cv::Mat stored(3, 5, CV_8UC3);
    cv::randu(stored, 0, 256);
    for (int o = 1; o <= 8; ++o) {
        const QString name = QString("o%1.tif").arg(o);
        openSource(name, stored, [o](OIIO::ImageSpec &s) { s.attribute("Orientation", o); });
        cv::Mat shown;
        OIIO::ImageSpec spec;
        ASSERT_TRUE(readImageFile(path(name), shown, spec, ColorManager::instance()));
        // The upright picture is written back over its own file. The writer has to undo the turn
        // that the reader made, so that samples and Orientation tag both end up as they began.
        ASSERT_TRUE(write(name, shown, {}));
        OIIO::ImageSpec outSpec;
        EXPECT_LE(fixtures::maxDiff(fixtures::read(path(name), &outSpec), stored), 1) << o;
        EXPECT_EQ(outSpec.get_int_attribute("Orientation"), o);
    }
    // Portrait display of a landscape-stored JPEG goes back to landscape storage.
    openSource("six.jpg", fixtures::colourChart(30, 20), [](OIIO::ImageSpec &s) { s.attribute("Orientation", 6); });
    ASSERT_TRUE(save(flat(20, 30), {{"FILE_URL", qpath("six-out.jpg")}, {"IMAGE_FORMAT", "JPEG"},
                                    {"JPEG_QUALITY", "High"}, {"JPEG_FORMAT", "Optimized"}}));
    OIIO::ImageSpec spec;
    const cv::Mat back = fixtures::read(path("six-out.jpg"), &spec);
    EXPECT_EQ(back.cols, 30);
    EXPECT_EQ(back.rows, 20);
    EXPECT_EQ(spec.get_int_attribute("Orientation"), 6);

    // A result cropped after opening is written at its own size.
    ASSERT_TRUE(save(flat(7, 9), {{"FILE_URL", qpath("crop.jpg")}, {"IMAGE_FORMAT", "JPEG"},
                                  {"JPEG_QUALITY", "High"}, {"JPEG_FORMAT", "Optimized"}}));
    const cv::Mat cropped = fixtures::read(path("crop.jpg"));
    // The source is still the one with orientation 6, so a result shown 7 wide and 9 high is
    // stored 9 wide and 7 high.
    EXPECT_EQ(cropped.cols, 9);
    EXPECT_EQ(cropped.rows, 7);
}

// Failed saves report false and leave the existing file and the folder exactly as they were.
TEST_F(ImageSaveTest, FailuresNeverTouchTheExistingFile)
{
    openSource("photo.jpg", fixtures::colourChart(16, 16));
    const QByteArray original = fixtures::fileBytes(qpath("photo.jpg"));
    // The list includes hidden files, so comparing it after a failure also shows a temporary file
    // left behind.
    const QStringList before = entries();
    const QString target = qpath("photo.jpg");
    const Options jpeg = {{"FILE_URL", target}, {"IMAGE_FORMAT", "JPEG"}, {"JPEG_QUALITY", "High"},
                          {"JPEG_FORMAT", "Optimized"}};
    // A missing key is refused, unlike an unfamiliar quality name, which the JPEG test above
    // expects to be accepted.
    Options noQuality = jpeg;
    noQuality.remove("JPEG_QUALITY");
    // Leaving out IMAGE_FORMAT is accepted when FILE_URL is the only option, as for a rewrite in
    // the source's format. Here JPEG keys remain, and the save must fail.
    Options noFormat = jpeg;
    noFormat.remove("IMAGE_FORMAT");
    Options badPng = jpeg;
    badPng["IMAGE_FORMAT"] = "PNG"; // PNG keys missing

    struct Case
    {
        const char *what;
        ESTImage image;
        Options options;
    };
    const Case cases[] = {{"empty image", ESTImage(), jpeg},
                          {"no quality", flat(16, 16), noQuality},
                          {"no format", flat(16, 16), noFormat},
                          {"png keys missing", flat(16, 16), badPng}};
    for (const Case &c : cases) {
        EXPECT_FALSE(save(c.image, c.options)) << c.what;
        EXPECT_EQ(fixtures::fileBytes(target), original) << c.what;
        EXPECT_EQ(entries(), before) << c.what;
    }
    Options elsewhere = jpeg;
    elsewhere["FILE_URL"] = qpath("no-such-folder/out.jpg");
    EXPECT_FALSE(save(flat(16, 16), elsewhere));
    Options unknownType = jpeg;
    // IMAGE_FORMAT still says JPEG, so this shows that the target's extension must be a known one
    // as well.
    unknownType["FILE_URL"] = qpath("photo.unknownext");
    EXPECT_FALSE(save(flat(16, 16), unknownType));
    EXPECT_EQ(entries(), before);
}

TEST_F(ImageSaveTest, ReplacingAFileKeepsItsPermissionsAndLeavesNoTemporaryFiles)
{
    openSource("photo.jpg", fixtures::colourChart(16, 16));
    const QString target = qpath("photo.jpg");
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    // The value is read back instead of reusing the one set, because Qt also reports flags for the
    // current user, which were not in the request.
    const QFile::Permissions permissions = QFile::permissions(target);
    const QByteArray original = fixtures::fileBytes(target);
    ASSERT_TRUE(save(flat(16, 16, cv::Scalar(10, 200, 30, 255)), {{"FILE_URL", target}}));
    // Without this check a save that did nothing would pass the permission and folder checks.
    EXPECT_NE(fixtures::fileBytes(target), original);
    EXPECT_EQ(QFile::permissions(target), permissions);
    EXPECT_EQ(entries(), QStringList{"photo.jpg"});
    const cv::Mat back = fixtures::read(path("photo.jpg"));
    EXPECT_LE(fixtures::maxDiff(back, cv::Mat(16, 16, CV_8UC3, cv::Scalar(10, 200, 30))), 3);
}

TEST_F(ImageSaveTest, ShareOnlyReportsSuccess)
{
    TImageSave saver;
    QSignalSpy spy(&saver, &TImageSave::saved);
    saver.share(nullptr);
    // There is no wait here: share() must have emitted its signal by the time it returns.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy.at(0).at(0).toBool());
}

// A grey file with a grey profile opens through that profile; saved in colour, the grey profile
// (which cannot describe RGB pixels) is not carried over and the pixels stay sRGB.
TEST_F(ImageSaveTest, GreyProfileOpensAndIsDroppedFromColourFiles)
{
    cmsToneCurve *gamma = cmsBuildGamma(nullptr, 1.8);
    cmsHPROFILE grey = cmsCreateGrayProfile(cmsD50_xyY(), gamma);
    cmsFreeToneCurve(gamma);
    cmsUInt32Number size = 0;
    // The first call, without a buffer, only reports the size needed; the second one fills the
    // array.
    cmsSaveProfileToMem(grey, nullptr, &size);
    QByteArray icc(int(size), 0);
    cmsSaveProfileToMem(grey, icc.data(), &size);

    cv::Mat ramp(4, 64, CV_8UC1);
    for (int x = 0; x < 64; ++x)
        ramp.col(x).setTo(x * 4);
    openSource("grey.tif", ramp, [&](OIIO::ImageSpec &s) { fixtures::setProfile(s, icc); });

    cv::Mat rgba;
    OIIO::ImageSpec spec;
    ASSERT_TRUE(readImageFile(path("grey.tif"), rgba, spec, ColorManager::instance()));
    cv::Mat expected(ramp.size(), CV_8UC3);
    // Computes the expected colours with Little CMS directly, from the same grey profile to the
    // program's working profile, so the reader is compared with a separate calculation.
    cmsHTRANSFORM t = cmsCreateTransform(grey, TYPE_GRAY_8, ColorManager::instance().workingProfile().get(),
                                         TYPE_RGB_8, INTENT_PERCEPTUAL, cmsFLAGS_NOOPTIMIZE);
    for (int y = 0; y < ramp.rows; ++y)
        cmsDoTransform(t, ramp.ptr(y), expected.ptr(y), cmsUInt32Number(ramp.cols));
    cmsDeleteTransform(t);
    cmsCloseProfile(grey);
    cv::Mat rgb;
    cv::cvtColor(rgba, rgb, cv::COLOR_RGBA2RGB);
    EXPECT_LE(fixtures::maxDiff(rgb, expected), 1);
    // Column 32 holds 32 * 4 = 128. A reader that ignored the profile would leave it at 128, so a
    // clear distance from that value shows that the profile was applied.
    EXPECT_GT(fixtures::maxDiff(rgb.col(32).clone(), cv::Mat(4, 1, CV_8UC3, cv::Scalar::all(128))), 5);

    ASSERT_TRUE(write("grey.jpg", rgba, {{"IMAGE_FORMAT", "JPEG"}, {"JPEG_QUALITY", "Maximum"},
                                         {"JPEG_FORMAT", "Optimized"}, {"COLOR_SPACE", "Default"}}));
    OIIO::ImageSpec outSpec;
    const cv::Mat back = fixtures::read(path("grey.jpg"), &outSpec);
    // "Default" normally carries the source's profile over, as the Adobe case above checks. A grey
    // profile in an RGB file is the exception.
    EXPECT_FALSE(outSpec.find_attribute("ICCProfile"));
    EXPECT_LE(fixtures::maxDiff(back, rgb), 2);
}

namespace {

// Returns the permission bits with set-id and sticky bits. A missing file gives mode_t(-1), which
// equals no expected mode, so the comparison fails.
mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : mode_t(-1);
}

// Another process holding a POSIX record lock (fcntl) on the whole of a file, until destroyed.
class RecordLockHolder
{
public:
    // Record locks belong to a process, and a process does not conflict with its own. The lock is
    // therefore taken in a forked child, and the constructor waits until the child reports through
    // a pipe whether it got it. Callers must check held() before relying on the lock.
    explicit RecordLockHolder(const QString &path)
    {
        // The name is encoded before the fork, which leaves the child with little more than system
        // calls to make.
        const QByteArray p = QFile::encodeName(path);
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            const int fd = ::open(p.constData(), O_RDWR);
            // Start and length stay zero, and a length of zero means up to the end of the file,
            // however long it grows.
            struct flock l {};
            l.l_type = F_WRLCK;
            l.l_whence = SEEK_SET;
            // F_SETLK fails at once when the lock is taken, where the waiting form would leave the
            // parent blocked on the pipe.
            const char ok = fd >= 0 && ::fcntl(fd, F_SETLK, &l) == 0 ? '1' : '0';
            // _exit ends the child without running the destructors and exit handlers copied from
            // the test process.
            if (::write(ready[1], &ok, 1) != 1)
                ::_exit(1);
            // The child has to stay alive, since its lock disappears with it. The destructor ends
            // it.
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        // The parent has closed its write end by now, so a child that dies early gives end of file
        // here and not an endless wait.
        char ok = '0';
        m_held = m_pid > 0 && ::read(ready[0], &ok, 1) == 1 && ok == '1';
        ::close(ready[0]);
    }
    ~RecordLockHolder()
    {
        // The test for a real child matters: kill() with -1 would signal every process the user
        // may signal. Waiting afterwards reaps the child, and its lock is gone by then.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    bool held() const { return m_held; }

private:
    pid_t m_pid = -1;
    bool m_held = false;
};

} // namespace

// The hidden file of a save: a short name of its own (a long target name saves in place), the
// target's mode (or a new file's) on the result, and earlier leftovers of this program removed
// once a save in the folder succeeds, unless a save or another program still holds them locked
// (flock, or a POSIX record lock of another process).
TEST_F(ImageSaveTest, HiddenFileNamesModesAndLeftovers)
{
    openSource("photo.png", fixtures::colourChart(16, 16));
    // With this mask a new file gets 0666 & ~027 = 0640, a value the cases can rely on whatever
    // the user's own setting is.
    const mode_t mask = ::umask(027);
    // The name is 244 bytes long, close to the usual limit of 255, so a temporary name made by
    // adding a dozen bytes to it would be refused.
    const QString longName = QString(80, QChar(0x5199)) + ".png"; // 240 bytes of UTF-8 and the extension
    struct Case
    {
        QString name;
        int existingMode; // -1: a new file
        mode_t expected;
    };
    // The rows with an existing file show that its mode wins over the mask: 0664 keeps the group's
    // write bit, which 027 would remove, and 0600 is not widened to 0640.
    const Case cases[] = {{"new.png", -1, 0640}, {"private.png", 0600, 0600}, {"shared.png", 0664, 0664},
                          {longName, -1, 0640}};
    const Options png = {{"IMAGE_FORMAT", "PNG"}, {"PNG_BITDEPTH", "8 bits"}, {"PNG_COMPRESSION", "DEFAULT"},
                         {"PNG_INTERLACE", "NONINTERLACED"}, {"COLOR_SPACE", "sRGB IEC61966-2.1"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString target = qpath(c.name);
        if (c.existingMode >= 0) {
            QFile::copy(qpath("photo.png"), target);
            ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), mode_t(c.existingMode)), 0);
        }
        // Leftovers of a crashed save, and one that a running save holds.
        for (const char *name : {".kvsave-a1b2c3.png", ".kvsave-d4e5f6.tif", ".kvsave-held00.png", ".kvsave-posix0.png"}) {
            QFile f(qpath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("partial");
        }
        // A flock lock belongs to the open file and not to the process, so this descriptor blocks
        // a second one opened by the saver in this same process, just as another running save
        // would.
        const int held = ::open(QFile::encodeName(qpath(".kvsave-held00.png")).constData(), O_RDONLY);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        {
            // The block keeps the child and its lock alive until save() has returned; cleaning up
            // happens during the save.
            const RecordLockHolder other(qpath(".kvsave-posix0.png"));
            ASSERT_TRUE(other.held());
            Options o = png;
            o["FILE_URL"] = target;
            EXPECT_TRUE(save(flat(16, 16), o));
        }
        ::close(held);
        EXPECT_EQ(modeOf(target), c.expected);
        const cv::Mat back = fixtures::read(QFile::encodeName(target).toStdString());
        EXPECT_EQ(back.cols, 16);
        // Both abandoned files go, the .tif included, although a PNG was saved: the cleaning is
        // not limited to the format being written.
        EXPECT_FALSE(QFile::exists(qpath(".kvsave-a1b2c3.png")));
        EXPECT_FALSE(QFile::exists(qpath(".kvsave-d4e5f6.tif")));
        EXPECT_TRUE(QFile::exists(qpath(".kvsave-held00.png")));
        EXPECT_TRUE(QFile::exists(qpath(".kvsave-posix0.png")));
        // The two held files are removed by hand so that the next check sees only what this save
        // left, and the next case starts from an empty set.
        QFile::remove(qpath(".kvsave-held00.png"));
        QFile::remove(qpath(".kvsave-posix0.png"));
        EXPECT_EQ(QDir(dir.path()).entryList({".kvsave-*"}, QDir::Files | QDir::Hidden), QStringList());
    }
    ::umask(mask);
    // A failed save removes only its own file: the leftover stays until a save succeeds.
    QFile f(qpath(".kvsave-zzzzzz.png"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    Options bad = png;
    // Without a bit depth the PNG is refused, which gives a failing save in a folder that holds an
    // unlocked leftover.
    bad.remove("PNG_BITDEPTH");
    bad["FILE_URL"] = qpath("new.png");
    const QByteArray before = fixtures::fileBytes(qpath("new.png"));
    EXPECT_FALSE(save(flat(16, 16), bad));
    EXPECT_EQ(fixtures::fileBytes(qpath("new.png")), before);
    EXPECT_EQ(QDir(dir.path()).entryList({".kvsave-*"}, QDir::Files | QDir::Hidden), QStringList{".kvsave-zzzzzz.png"});
}

// The save path: a save through links replaces the file at the end of the chain and every link
// stays a link; afterwards only names of the saver's own shape are cleaned up.
TEST_F(ImageSaveTest, SavePathFollowsLinkChainsAndRemovesOnlyItsOwnLeftovers)
{
    // Needed only for the source description. The loop empties the folder, this file included, and
    // the saves still start from the description read here.
    openSource("photo.jpg", fixtures::colourChart(16, 16));
    struct Case
    {
        const char *what;
        QStringList chain;    // the saved name, the links it leads through, the file at the end
        const char *leftover; // made in the final file's folder beforehand
        bool removed;
    };
    // A removable name is the prefix, exactly six letters or digits, and an image extension.
    // "notes" has five characters and "abc1234" has seven, while "abc123.txt" has six but the
    // wrong extension. The last row saves a JPEG and still expects a .png leftover to go, found in
    // the folder of the final file and not in that of the first link.
    const Case cases[] = {
        {"one link", {"l1.jpg", "real/t1.jpg"}, nullptr, false},
        {"two links", {"l1.jpg", "l2.jpg", "real/t2.jpg"}, nullptr, false},
        {"look-alike", {"plain.jpg"}, ".kvsave-notes.txt", false},
        {"look-alike", {"plain.jpg"}, ".kvsave-2024-plan.md", false},
        {"look-alike of six", {"plain.jpg"}, ".kvsave-abc123.txt", false},
        {"look-alike, longer", {"plain.jpg"}, ".kvsave-abc1234.jpg", false},
        {"leftover", {"plain.jpg"}, ".kvsave-a1B2c3.jpg", true},
        {"leftover through links", {"l1.jpg", "l2.jpg", "real/t2.jpg"}, ".kvsave-Zz09xy.png", true},
    };
    const Options jpeg = {{"IMAGE_FORMAT", "JPEG"}, {"JPEG_QUALITY", "Maximum"}, {"JPEG_FORMAT", "Optimized"}};
    const cv::Scalar colour(30, 160, 220, 255);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + (c.leftover ? c.leftover : ""));
        QDir(dir.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(qpath("real")));
        const QString final = qpath(c.chain.last());
        ASSERT_TRUE(fixtures::write(final.toStdString(), fixtures::colourChart(16, 16)));
        // Links are relative and lie in the test folder. For l1.jpg, l2.jpg, real/t2.jpg this
        // makes l2.jpg point to real/t2.jpg and then l1.jpg point to l2.jpg.
        for (int i = c.chain.size() - 2; i >= 0; --i)
            ASSERT_EQ(::symlink(QFile::encodeName(c.chain[i + 1]).constData(),
                                QFile::encodeName(qpath(c.chain[i])).constData()), 0);
        const QString leftover = c.leftover ? QFileInfo(final).absolutePath() + "/" + c.leftover : QString();
        if (c.leftover) {
            QFile f(leftover);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("the user's own words");
        }
        Options o = jpeg;
        o["FILE_URL"] = qpath(c.chain.first());
        ASSERT_TRUE(save(flat(16, 16, colour), o));
        // The final file holds the result; every link is still the same link.
        const cv::Mat back = fixtures::read(final.toStdString());
        EXPECT_LE(fixtures::maxDiff(back, cv::Mat(16, 16, CV_8UC3, colour)), 3);
        // Checks each link but not the last name, which is the real file. A save that renamed its
        // result over the first name would turn that link into a plain file and leave the picture
        // at the end unchanged.
        for (int i = 0; i + 1 < c.chain.size(); ++i) {
            EXPECT_TRUE(QFileInfo(qpath(c.chain[i])).isSymLink()) << c.chain[i].toStdString();
            EXPECT_EQ(QFileInfo(qpath(c.chain[i])).symLinkTarget(), QFileInfo(qpath(c.chain[i + 1])).absoluteFilePath());
        }
        if (c.leftover) {
            EXPECT_EQ(QFile::exists(leftover), !c.removed);
            if (!c.removed) {
                // The content is compared too, so a look-alike that was emptied or written over
                // would not pass as kept.
                EXPECT_EQ(fixtures::fileBytes(leftover), QByteArray("the user's own words"));
            }
        }
        // Nothing of the save is left beside the final file.
        EXPECT_EQ(QDir(QFileInfo(final).absolutePath()).entryList({".kvsave-*"}, QDir::Files | QDir::Hidden),
                  c.leftover && !c.removed ? QStringList{c.leftover} : QStringList());
    }
}

// The hidden file is owner-only from its creation, whatever the umask, and takes the target's mode
// (or a new file's) only once written: watched from its creation through a descriptor of its own.
TEST_F(ImageSaveTest, HiddenFileIsOwnerOnlyWhileWritten)
{
    openSource("photo.png", fixtures::colourChart(16, 16));
    // With no mask, nothing narrows the mode a file is created with, so owner-only access must
    // come from the saver itself. A new file is then expected to end with the full 0666.
    const mode_t mask = ::umask(0);
    const std::pair<const char *, int> cases[] = {{"new.tif", -1}, {"shared.tif", 0644}};
    const Options tiff = {{"IMAGE_FORMAT", "TIFF"}, {"TIFF_BITDEPTH", "16 bits"}, {"TIFF_COMPRESSION", "NONE"},
                          {"SAVE_ALPHA", "false"}, {"COLOR_SPACE", "sRGB IEC61966-2.1"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        const QString target = qpath(c.first);
        if (c.second >= 0) {
            QFile::copy(qpath("photo.png"), target);
            ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), mode_t(c.second)), 0);
        }
        const int watch = ::inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        // The watch must be in place before the save starts, or the creation event would be lost.
        ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(dir.path()).constData(), IN_CREATE), 0);
        mode_t atCreation = 0;
        int hidden = -1;
        std::atomic<bool> saved{false};
        // The thread waits for the hidden file to appear, opens it and notes its mode. It writes
        // hidden and atCreation without a lock, so the test reads them only after join().
        std::thread watcher([&] {
            // The events are read in place through a struct pointer, which requires the buffer to
            // have the struct's alignment.
            alignas(struct inotify_event) char buf[4096];
            while (hidden < 0) {
                pollfd p{watch, POLLIN, 0};
                if (::poll(&p, 1, 100) <= 0) {
                    // The flag is looked at only when poll() brought nothing, so events already
                    // queued when the save ends are still handled, and a save without a hidden
                    // file cannot keep the thread running.
                    if (saved)
                        return;
                    continue;
                }
                const ssize_t n = ::read(watch, buf, sizeof buf);
                if (n <= 0)
                    return;
                for (char *at = buf; at < buf + n;) {
                    const auto *e = reinterpret_cast<const struct inotify_event *>(at);
                    if (e->len && std::strncmp(e->name, ".kvsave-", 8) == 0 && hidden < 0) {
                        // The descriptor stays with the file itself, so it still refers to it
                        // after the rename to the target's name. O_NOFOLLOW refuses a symbolic
                        // link under that name.
                        hidden = ::open(QFile::encodeName(qpath(QString::fromUtf8(e->name))).constData(),
                                        O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
                        struct stat st {};
                        if (hidden >= 0 && ::fstat(hidden, &st) == 0)
                            atCreation = st.st_mode & 07777;
                    }
                    // Events vary in length: a fixed header is followed by e->len bytes of padded
                    // name.
                    at += sizeof(struct inotify_event) + e->len;
                }
            }
        });
        Options o = tiff;
        o["FILE_URL"] = target;
        // The pixels alone take 2000 * 1500 * 3 * 2 = 18,000,000 bytes, which keeps the hidden
        // file in use long enough for the watcher to open it by name before the rename.
        EXPECT_TRUE(save(flat(2000, 1500), o));
        saved = true;
        watcher.join();
        ::close(watch);
        // Fails when the watcher never caught the file, since the checks of its mode would then
        // mean nothing.
        ASSERT_GE(hidden, 0);
        EXPECT_EQ(atCreation, mode_t(0600));
        // The same file, renamed over the target, now has the target's mode.
        struct stat st {};
        ASSERT_EQ(::fstat(hidden, &st), 0);
        ::close(hidden);
        const mode_t expected = c.second >= 0 ? mode_t(c.second) : mode_t(0666);
        EXPECT_EQ(st.st_mode & 07777, expected);
        // The descriptor showed the written file's mode; this one asks by name, so together they
        // show that the target got the expected mode too.
        EXPECT_EQ(modeOf(target), expected);
    }
    ::umask(mask);
}

// A file saved in another colour space carries only that profile's metadata, not the texts the
// reader decoded from the source's profile.
TEST_F(ImageSaveTest, SavedFilesCarryOnlyTheWrittenProfilesMetadata)
{
    // The profile comes from a system folder, so the test needs it installed there and stops at
    // the next line when the file is missing or empty.
    const QByteArray adobe = fixtures::fileBytes("/usr/share/color/icc/colord/AdobeRGB1998.icc");
    ASSERT_FALSE(adobe.isEmpty());
    openSource("wide.png", fixtures::colourChart(24, 8), [&](OIIO::ImageSpec &s) { fixtures::setProfile(s, adobe); });
    // Confirms that the reader did decode the description into the source's metadata. Otherwise
    // the checks below would pass with nothing to carry over.
    ASSERT_EQ(sourceImageSpec().get_string_attribute("ICCProfile:profile_description"), "Compatible with Adobe RGB (1998)");
    const std::pair<const char *, Options> cases[] = {
        {"out.png", {{"IMAGE_FORMAT", "PNG"}, {"PNG_BITDEPTH", "16 bits"}, {"PNG_COMPRESSION", "DEFAULT"},
                     {"PNG_INTERLACE", "NONINTERLACED"}, {"COLOR_SPACE", "sRGB IEC61966-2.1"}}},
        {"out.tif", {{"IMAGE_FORMAT", "TIFF"}, {"TIFF_BITDEPTH", "16 bits"}, {"TIFF_COMPRESSION", "NONE"},
                     {"SAVE_ALPHA", "false"}, {"COLOR_SPACE", "ProPhoto RGB"}}},
        {"out.jpg", {{"IMAGE_FORMAT", "JPEG"}, {"JPEG_QUALITY", "High"}, {"JPEG_FORMAT", "Optimized"},
                     {"COLOR_SPACE", "sRGB IEC61966-2.1"}}}};
    for (const auto &c : cases) {
        Options o = c.second;
        o["FILE_URL"] = qpath(c.first);
        ASSERT_TRUE(save(flat(24, 8), o)) << c.first;
        const QByteArray bytes = fixtures::fileBytes(qpath(c.first));
        // Searching the raw bytes finds the source's texts wherever a format may have put them,
        // not only in fields the reader knows. A compressed part hides its text from this search,
        // so the embedded profile is also compared below.
        EXPECT_FALSE(bytes.contains("Adobe RGB (1998)")) << c.first;
        EXPECT_FALSE(bytes.contains("SMPTE-240M")) << c.first;
        OIIO::ImageSpec back;
        fixtures::read(path(c.first), &back);
        const OIIO::ParamValue *icc = back.find_attribute("ICCProfile");
        ASSERT_TRUE(icc) << c.first;
        const QString expected = QString(c.second.value("COLOR_SPACE").toString()) == "ProPhoto RGB"
                                     ? ":/iccprofiles/ProPhoto.icc"
                                     : ":/iccprofiles/sRGB_IEC61966-2-1_black_scaled.icc";
        // The whole embedded profile must be that of the chosen colour space, which rules out the
        // source's profile under any description.
        EXPECT_EQ(QByteArray(static_cast<const char *>(icc->data()), int(icc->datasize())), fixtures::resource(expected))
            << c.first;
        EXPECT_NE(back.get_string_attribute("ICCProfile:profile_description"), "Compatible with Adobe RGB (1998)")
            << c.first;
    }
}
