// Reading files into working-space RGBA: orientation, sample layouts, embedded profiles checked
// against Little CMS's own tificc, and failures that must leave the edited image alone.
#include "ColorManager.h"
#include "ImageFixtures.h"
#include "TImageSrc.h"
#include "UsableMemory.h"
#include "ZelImage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <QSettings>
#include <cstdio>
#include <sys/stat.h>
#include <zlib.h>

namespace {

class ImageSrcTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    std::string path(const char *name) const { return QDir(dir.path()).filePath(name).toStdString(); }

    static cv::Mat rgbOf(const cv::Mat &rgba)
    {
        cv::Mat rgb;
        cv::cvtColor(rgba, rgb, cv::COLOR_RGBA2RGB);
        return rgb;
    }
};

// Stored pixel (x, y) of a w x h image has a value that names its position.
cv::Mat positionImage(int w, int h)
{
    cv::Mat m(h, w, CV_8UC3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            m.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(20 + 30 * x), uchar(20 + 30 * y), 90);
    return m;
}

// Where displayed pixel (x, y) comes from in the stored image, by the Exif definitions.
cv::Point storedPoint(int orientation, int x, int y, int w, int h)
{
    switch (orientation) {
    case 2: return {w - 1 - x, y};
    case 3: return {w - 1 - x, h - 1 - y};
    case 4: return {x, h - 1 - y};
    case 5: return {y, x};
    case 6: return {y, h - 1 - x};
    case 7: return {w - 1 - y, h - 1 - x};
    case 8: return {w - 1 - y, x};
    default: return {x, y};
    }
}

// A PNG whose header claims side x side pixels of the colour type, depth and interlacing given, in a
// file of a few dozen bytes.
QByteArray bombPng(quint32 side = 60000, int depth = 8, int colourType = 2, int interlace = 0)
{
    auto chunk = [](const char *type, const QByteArray &data) {
        QByteArray c;
        const quint32 n = quint32(data.size());
        c.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
        QByteArray body = QByteArray(type) + data;
        const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()));
        c.append(body);
        c.append(char(crc >> 24)).append(char(crc >> 16)).append(char(crc >> 8)).append(char(crc));
        return c;
    };
    QByteArray ihdr;
    for (int i = 0; i < 2; ++i)
        ihdr.append(char(side >> 24)).append(char(side >> 16)).append(char(side >> 8)).append(char(side));
    ihdr.append(char(depth)).append(char(colourType)).append(char(0)).append(char(0)).append(char(interlace));
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    return png + chunk("IHDR", ihdr) + chunk("IDAT", QByteArray::fromHex("789c030000000001")) + chunk("IEND", {});
}

void writeBytes(const std::string &path, const QByteArray &bytes)
{
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST_F(ImageSrcTest, EveryOrientationIsAppliedForDisplay)
{
    const int w = 5, h = 3;
    const cv::Mat stored = positionImage(w, h);
    for (int o = 1; o <= 8; ++o) {
        const std::string p = path(("o" + std::to_string(o) + ".tif").c_str());
        ASSERT_TRUE(fixtures::write(p, stored, [o](OIIO::ImageSpec &s) { s.attribute("Orientation", o); }));
        cv::Mat rgba;
        OIIO::ImageSpec spec;
        ASSERT_TRUE(readImageFile(p, rgba, spec, ColorManager::instance())) << o;
        const bool swapped = o >= 5;
        ASSERT_EQ(rgba.cols, swapped ? h : w) << o;
        ASSERT_EQ(rgba.rows, swapped ? w : h) << o;
        EXPECT_EQ(spec.get_int_attribute("Orientation"), o);
        int wrong = 0;
        for (int y = 0; y < rgba.rows; ++y)
            for (int x = 0; x < rgba.cols; ++x) {
                const cv::Point s = storedPoint(o, x, y, w, h);
                const cv::Vec4b d = rgba.at<cv::Vec4b>(y, x);
                const cv::Vec3b e = stored.at<cv::Vec3b>(s);
                wrong += std::abs(d[0] - e[0]) > 1 || std::abs(d[1] - e[1]) > 1 || d[3] != 255;
            }
        EXPECT_EQ(wrong, 0) << "orientation " << o;
    }
}

TEST_F(ImageSrcTest, SampleLayoutsBecomeOpaqueEightBitRgba)
{
    // 16-bit RGB TIFF.
    cv::Mat rgb16(4, 6, CV_16UC3);
    cv::randu(rgb16, 0, 65536);
    ASSERT_TRUE(fixtures::write(path("rgb16.tif"), rgb16));
    cv::Mat rgba;
    OIIO::ImageSpec spec;
    ASSERT_TRUE(readImageFile(path("rgb16.tif"), rgba, spec, ColorManager::instance()));
    ASSERT_EQ(rgba.type(), CV_8UC4);
    cv::Mat expected;
    rgb16.convertTo(expected, CV_8U, 1.0 / 257.0);
    EXPECT_LE(fixtures::maxDiff(rgbOf(rgba), expected), 1);
    std::vector<cv::Mat> planes;
    cv::split(rgba, planes);
    EXPECT_EQ(cv::countNonZero(planes[3] != 255), 0);
    EXPECT_EQ(spec.format, OIIO::TypeDesc::UINT16);

    // Grey PNG without a profile: three equal channels.
    cv::Mat grey(5, 7, CV_8UC1);
    cv::randu(grey, 0, 256);
    ASSERT_TRUE(fixtures::write(path("grey.png"), grey));
    ASSERT_TRUE(readImageFile(path("grey.png"), rgba, spec, ColorManager::instance()));
    cv::split(rgba, planes);
    EXPECT_LE(fixtures::maxDiff(planes[0], grey), 1);
    EXPECT_EQ(fixtures::maxDiff(planes[0], planes[1]), 0);
    EXPECT_EQ(fixtures::maxDiff(planes[0], planes[2]), 0);

    // RGBA PNG with partial alpha keeps its straight colour and its alpha.
    cv::Mat withAlpha(2, 2, CV_8UC4, cv::Scalar(200, 100, 50, 128));
    ASSERT_TRUE(fixtures::write(path("alpha.png"), withAlpha,
                                [](OIIO::ImageSpec &s) { s.attribute("oiio:UnassociatedAlpha", 1); }));
    ASSERT_TRUE(readImageFile(path("alpha.png"), rgba, spec, ColorManager::instance()));
    EXPECT_LE(fixtures::maxDiff(rgba, withAlpha), 1);
}

// 16-bit files without a profile over more rows than one read band: every colour sample rounds
// to the nearest 8-bit level, alpha keeps its truncated level.
TEST_F(ImageSrcTest, SixteenBitFilesWithoutAProfileConvertEverySample)
{
    const struct
    {
        int channels;
        const char *compression;
        const char *name;
    } cases[] = {{3, "none", "rgb16.tif"}, {4, "lzw", "rgba16.tif"}};
    for (const auto &c : cases) {
        cv::Mat src(300, 37, CV_16UC(c.channels));
        cv::randu(src, 0, 65536);
        ASSERT_TRUE(fixtures::write(path(c.name), src, [&](OIIO::ImageSpec &s) {
            s.attribute("Compression", c.compression);
            if (c.channels == 4)
                s.attribute("oiio:UnassociatedAlpha", 1);
        }));
        cv::Mat rgba;
        OIIO::ImageSpec spec;
        ASSERT_TRUE(readImageFile(path(c.name), rgba, spec, ColorManager::instance())) << c.name;
        ASSERT_EQ(rgba.type(), CV_8UC4);
        ASSERT_EQ(rgba.size(), src.size());
        int wrong = 0;
        for (int y = 0; y < src.rows; ++y)
            for (int x = 0; x < src.cols; ++x) {
                const ushort *v = src.ptr<ushort>(y) + x * c.channels;
                const uchar *p = rgba.ptr<uchar>(y) + 4 * x;
                for (int k = 0; k < 3; ++k)
                    wrong += p[k] != std::lround(v[k] * 255.0 / 65535.0);
                wrong += p[3] != (c.channels == 4 ? v[3] / 257 : 255);
            }
        EXPECT_EQ(wrong, 0) << c.name;
    }
}

TEST_F(ImageSrcTest, UnsupportedLayoutsThrowTheirErrorText)
{
    cv::Mat greyAlpha(4, 4, CV_8UC2, cv::Scalar(10, 255));
    ASSERT_TRUE(fixtures::write(path("ga.png"), greyAlpha));
    ASSERT_TRUE(fixtures::write(path("ga16.tif"), cv::Mat(4, 4, CV_16UC2, cv::Scalar(1000, 65535))));
    ASSERT_TRUE(fixtures::write(path("five.tif"), cv::Mat::zeros(4, 4, CV_8UC(5))));
    ASSERT_TRUE(fixtures::write(path("tiled.tif"), positionImage(32, 32), [](OIIO::ImageSpec &s) {
        s.tile_width = s.tile_height = 16;
    }));
    const std::pair<const char *, const char *> cases[] = {{"ga.png", "wrong channels"},
                                                           {"ga16.tif", "wrong channels"},
                                                           {"five.tif", "wrong channels"},
                                                           {"tiled.tif", "Currently we don't handle tiles data!"}};
    for (const auto &c : cases) {
        cv::Mat rgba;
        OIIO::ImageSpec spec;
        try {
            readImageFile(path(c.first), rgba, spec, ColorManager::instance());
            ADD_FAILURE() << c.first << " was read";
        } catch (const std::exception &e) {
            EXPECT_STREQ(e.what(), c.second);
        }
        TImageSrc src;
        EXPECT_FALSE(src.openImage(QString::fromStdString(path(c.first))));
    }
}

// Files with alpha give their alpha plane as stored (layout and sample size) beside the working
// image; files without alpha give none.
TEST_F(ImageSrcTest, AlphaFilesGiveTheirStoredAlphaPlane)
{
    struct Case
    {
        const char *name;
        int type;
        int orientation;
    };
    const Case cases[] = {{"g8.png", CV_8UC1, 1}, {"rgb8.png", CV_8UC3, 1},   {"rgba8.png", CV_8UC4, 1},
                          {"rgba16.tif", CV_16UC4, 6}, {"rgba8.tif", CV_8UC4, 8}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cv::Mat stored(37, 300, c.type);
        cv::randu(stored, 0, CV_MAT_DEPTH(c.type) == CV_16U ? 65536 : 256);
        ASSERT_TRUE(fixtures::write(path(c.name), stored, [&](OIIO::ImageSpec &s) {
            s.attribute("Orientation", c.orientation);
            s.attribute("oiio:UnassociatedAlpha", 1);
        }));
        cv::Mat rgba, alpha(2, 2, CV_8UC1);
        OIIO::ImageSpec spec;
        ASSERT_TRUE(readImageFile(path(c.name), rgba, spec, ColorManager::instance(), nullptr, &alpha));
        if (stored.channels() != 4) {
            EXPECT_TRUE(alpha.empty());
            continue;
        }
        std::vector<cv::Mat> planes;
        cv::split(stored, planes);
        EXPECT_EQ(fixtures::maxDiff(alpha, planes.back()), 0);
    }
}

// Pixels converted from an embedded Adobe RGB profile agree with Little CMS's own tool.
TEST_F(ImageSrcTest, EmbeddedProfileConversionAgreesWithTificc)
{
    const QByteArray adobe = fixtures::fileBytes("/usr/share/color/icc/colord/AdobeRGB1998.icc");
    ASSERT_FALSE(adobe.isEmpty());
    // Taller than two read bands.
    const cv::Mat chart = fixtures::colourChart(120, 150);
    const std::string in = path("adobe.tif"), ref = path("adobe-srgb.tif");
    ASSERT_TRUE(fixtures::write(in, chart, [&](OIIO::ImageSpec &s) { fixtures::setProfile(s, adobe); }));
    QFile::remove(QString::fromStdString(ref));
    ASSERT_EQ(QProcess::execute("tificc", {QString::fromStdString(in), QString::fromStdString(ref)}), 0);
    const cv::Mat expected = fixtures::read(ref);
    ASSERT_EQ(expected.type(), CV_8UC3);

    cv::Mat rgba;
    OIIO::ImageSpec spec;
    ASSERT_TRUE(readImageFile(in, rgba, spec, ColorManager::instance()));
    EXPECT_LE(fixtures::maxDiff(rgbOf(rgba), expected), 1);
    EXPECT_GT(fixtures::maxDiff(rgbOf(rgba), chart), 10); // the profile really changed the colours
    std::vector<cv::Mat> planes;
    cv::split(rgba, planes);
    EXPECT_EQ(cv::countNonZero(planes[3] != 255), 0);
}

TEST_F(ImageSrcTest, OpenImageFeedsTheOutputAndAnnouncesIt)
{
    ASSERT_TRUE(fixtures::write(path("six.tif"), positionImage(6, 4), [](OIIO::ImageSpec &s) {
        s.attribute("Orientation", 6);
    }));
    ZelImage out;
    TImageSrc src;
    QSignalSpy ready(&src, &TImageSrc::imageReady);

    EXPECT_FALSE(src.openImage(""));
    EXPECT_TRUE(src.openImage(QString::fromStdString(path("six.tif")))); // no output: read, nothing emitted
    EXPECT_EQ(ready.count(), 0);

    src.setOutputTo(&out);
    const QString url = QUrl::fromLocalFile(QString::fromStdString(path("six.tif"))).toString();
    ASSERT_TRUE(src.openImage(url));
    ASSERT_EQ(ready.count(), 1);
    const ESTImage image = ready.at(0).at(0).value<ESTImage>();
    EXPECT_TRUE(image.sharesWith(out.output()));
    EXPECT_EQ(image.size(), QSize(4, 6));
    EXPECT_EQ(image.dec(), 1);
    EXPECT_EQ(sourceImageSpec().get_int_attribute("Orientation"), 6);

    // The host's image is taken as it is and leaves the file description alone.
    const ESTImage host(cv::Mat(3, 3, CV_8UC4, cv::Scalar::all(7)), 1, QPoint());
    TImageSrc unbound;
    EXPECT_FALSE(unbound.openPSImage(host));
    EXPECT_TRUE(src.openPSImage(host));
    EXPECT_TRUE(out.output().sharesWith(host));
    EXPECT_EQ(sourceImageSpec().width, 6);
    // Unconvertible host planes (an empty image) are refused and change nothing.
    EXPECT_FALSE(src.openPSImage(ESTImage()));
    EXPECT_EQ(ready.count(), 2);
    EXPECT_TRUE(out.output().sharesWith(host));
}

// No failed read may replace the image being edited or the description the next save starts from.
TEST_F(ImageSrcTest, FailedReadsChangeNothing)
{
    ASSERT_TRUE(fixtures::write(path("good.tif"), positionImage(6, 4), [](OIIO::ImageSpec &s) {
        s.attribute("Orientation", 8);
        s.attribute("Make", "Fixture");
    }));
    cv::Mat big(64, 64, CV_8UC3);
    cv::randu(big, 0, 256);
    ASSERT_TRUE(fixtures::write(path("full.png"), big));
    ASSERT_TRUE(fixtures::write(path("full.jpg"), big));
    const QByteArray png = fixtures::fileBytes(QString::fromStdString(path("full.png")));
    const QByteArray jpg = fixtures::fileBytes(QString::fromStdString(path("full.jpg")));
    writeBytes(path("truncated.png"), png.left(png.size() / 2));
    writeBytes(path("truncated.jpg"), jpg.left(jpg.size() / 2));
    QByteArray corrupt = jpg;
    for (int i = 200; i < corrupt.size() - 2; i += 7)
        corrupt[i] = char(0xff);
    writeBytes(path("corrupt.jpg"), corrupt);
    writeBytes(path("zero.jpg"), QByteArray());
    writeBytes(path("noise.jpg"), QByteArray(4096, '\x42'));
    writeBytes(path("bomb.png"), bombPng());
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.jpg"));
    ASSERT_EQ(mkfifo(path("fifo.jpg").c_str(), 0600), 0);

    ZelImage out;
    TImageSrc src;
    src.setOutputTo(&out);
    ASSERT_TRUE(src.openImage(QString::fromStdString(path("good.tif"))));
    const ESTImage current = out.output();
    QSignalSpy ready(&src, &TImageSrc::imageReady);

    for (const char *name : {"missing.jpg", "zero.jpg", "folder.jpg", "fifo.jpg", "/dev/null", "noise.jpg",
                             "truncated.png", "truncated.jpg", "corrupt.jpg", "bomb.png"}) {
        const std::string file = name[0] == '/' ? std::string(name) : path(name);
        EXPECT_FALSE(src.openImage(QString::fromStdString(file))) << name;
        EXPECT_TRUE(out.output().sharesWith(current)) << name;
        EXPECT_EQ(sourceImageSpec().width, 6) << name;
        EXPECT_EQ(sourceImageSpec().get_int_attribute("Orientation"), 8) << name;
        EXPECT_EQ(sourceImageSpec().get_string_attribute("Make"), "Fixture") << name;
    }
    EXPECT_EQ(ready.count(), 0);
}

namespace {

QStringList g_log;
void keepLog(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_log << text;
}

QByteArray profileBytes(cmsHPROFILE p)
{
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(p, nullptr, &size);
    QByteArray icc(int(size), 0);
    cmsSaveProfileToMem(p, icc.data(), &size);
    cmsCloseProfile(p);
    return icc;
}

} // namespace

// The pixel limit is a setting: past it a file is refused before its pixels are read.
TEST_F(ImageSrcTest, PixelLimitIsASetting)
{
    QSettings settings(QStringLiteral("Korvane Labs"), QStringLiteral("Korvane Auralo"));
    const QVariant before = settings.value("maxImagePixels");
    settings.remove("maxImagePixels");
    settings.sync();
    // By default the memory the process may use over twice the peak bytes a pixel of a full-size
    // apply: at the limit an apply takes about half of it.
    qint64 memKb = 0;
    QFile meminfo("/proc/meminfo");
    ASSERT_TRUE(meminfo.open(QIODevice::ReadOnly));
    for (const QByteArray &line : meminfo.readAll().split('\n'))
        if (line.startsWith("MemTotal:"))
            memKb = line.mid(9).trimmed().split(' ').first().toLongLong();
    ASSERT_GT(memKb, 0);
    EXPECT_EQ(maxImagePixels(), UsableMemory().bytes() / (2 * kApplyBytesPerPixel));
    EXPECT_LE(maxImagePixels() * 2 * kApplyBytesPerPixel, memKb * 1024);
    EXPECT_EQ(maxImagePixels(), defaultMaxImagePixels());
    ASSERT_TRUE(fixtures::write(path("64.png"), positionImage(64, 64)));
    TImageSrc src;
    for (const auto &c : std::vector<std::pair<QVariant, bool>>{{4095, false}, {4096, true}, {"junk", true}}) {
        settings.setValue("maxImagePixels", c.first);
        settings.sync();
        EXPECT_EQ(src.openImage(QString::fromStdString(path("64.png"))), c.second) << c.first.toString().toStdString();
    }
    if (before.isValid())
        settings.setValue("maxImagePixels", before);
    else
        settings.remove("maxImagePixels");
}

namespace {

// A 1,134-byte RGB TIFF of one strip whose header claims side x side pixels: stored plainly with the
// full size as the strip's byte count (most of it past the end), or deflated into a few bytes.
QByteArray shortTiff(quint32 side, bool deflated)
{
    QByteArray t("II*\0", 4);
    auto u16 = [&](quint32 v) { t.append(char(v & 0xff)).append(char(v >> 8)); };
    auto u32 = [&](quint32 v) { u16(v & 0xffff); u16(v >> 16); };
    const int entries = 11, bitsAt = 8 + 2 + entries * 12 + 4, dataAt = bitsAt + 6;
    const QByteArray zeros(4000, '\0');
    const QByteArray data = deflated ? qCompress(zeros).mid(4) : QByteArray(1134 - dataAt, '\x55');
    const quint32 count = deflated ? quint32(data.size()) : quint32(std::min<quint64>(quint64(side) * side * 3, 0xffffffffu));
    u32(8);
    u16(entries);
    auto entry = [&](quint32 tag, quint32 type, quint32 n, quint32 value) {
        u16(tag);
        u16(type);
        u32(n);
        if (type == 3 && n == 1) {
            u16(value);
            u16(0);
        } else {
            u32(value);
        }
    };
    entry(256, 4, 1, side);                 // width
    entry(257, 4, 1, side);                 // height
    entry(258, 3, 3, bitsAt);               // 8, 8, 8 bits
    entry(259, 3, 1, deflated ? 8 : 1);     // compression
    entry(262, 3, 1, 2);                    // RGB
    entry(273, 4, 1, dataAt);               // strip offset
    entry(277, 3, 1, 3);                    // samples a pixel
    entry(278, 4, 1, side);                 // rows a strip
    entry(279, 4, 1, count);                // strip byte count
    entry(284, 3, 1, 1);                    // interleaved
    entry(339, 3, 1, 1);                    // unsigned samples
    u32(0);
    u16(8);
    u16(8);
    u16(8);
    t.append(data);
    return t.leftJustified(1134, '\0');
}

} // namespace

// A real JPEG of a few hundred bytes whose frame header is made to claim side x side pixels.
QByteArray bombJpeg(const std::string &small, quint32 side)
{
    QByteArray b = fixtures::fileBytes(QString::fromStdString(small));
    for (int i = 2; i + 9 < b.size(); ++i)
        if (uchar(b[i]) == 0xff && (uchar(b[i + 1]) == 0xc0 || uchar(b[i + 1]) == 0xc2)) {
            b[i + 5] = char(side >> 8);
            b[i + 6] = char(side);
            b[i + 7] = char(side >> 8);
            b[i + 8] = char(side);
            break;
        }
    return b;
}

QByteArray le(quint32 v, int n)
{
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b.append(char(v >> (8 * i)));
    return b;
}

// Headers of other formats the reader takes, claiming side x side pixels, and a few bytes of data.
QByteArray bombPnm(quint32 side)
{
    return QByteArray("P6\n") + QByteArray::number(side) + " " + QByteArray::number(side) + "\n255\n" +
           QByteArray(64, '\x40');
}

QByteArray bombBmp(quint32 side)
{
    const QByteArray info = le(40, 4) + le(side, 4) + le(side, 4) + le(1, 2) + le(24, 2) + le(0, 4) + le(0, 4) +
                            le(2835, 4) + le(2835, 4) + le(0, 4) + le(0, 4);
    return "BM" + le(54 + 64, 4) + le(0, 4) + le(54, 4) + info + QByteArray(64, '\x40');
}

QByteArray bombTarga(quint32 side)
{
    // Run-length true colour, 24 bits, top-left origin; one run of 128 pixels.
    const QByteArray header = le(0, 1) + le(0, 1) + le(10, 1) + QByteArray(5, '\0') + le(0, 2) + le(0, 2) +
                              le(side, 2) + le(side, 2) + le(24, 1) + le(0x20, 1);
    return header + le(0xff, 1) + QByteArray(3, '\x40');
}

// Headers that claim far more pixels than the file holds, or than the memory takes: refused before
// the pixels are allocated, the reading process staying small, for every format with a bound.
// Genuine flat files of a plausible size, coded as tightly as the library codes them, still read.
TEST_F(ImageSrcTest, ShortAndOversizedHeadersAreRefusedBeforeAllocating)
{
    struct Case
    {
        quint32 side;
        bool deflated;
    };
    const Case cases[] = {{31000, false}, {31000, true}, {19999, false}, {19999, true}, {40000, false}, {40000, true}};
    cv::Mat flat(3000, 3000, CV_8UC3, cv::Scalar(40, 40, 40));
    ASSERT_TRUE(fixtures::write(path("flat.tif"), flat, [](OIIO::ImageSpec &s) { s.attribute("Compression", "zip"); }));
    std::vector<std::pair<std::string, bool>> files{{path("flat.tif"), true}};
    for (const Case &c : cases) {
        const std::string name = path(QString("short-%1-%2.tif").arg(c.side).arg(c.deflated ? "zip" : "none").toUtf8().constData());
        writeBytes(name, shortTiff(c.side, c.deflated));
        ASSERT_EQ(QFileInfo(QString::fromStdString(name)).size(), 1134);
        files.push_back({name, false});
    }
    // Each claiming 26000 x 26000, or a square just inside the pixel limit, so that only what the
    // file holds can refuse it.
    const quint32 side = quint32(std::sqrt(double(std::min<qint64>(maxImagePixels(), 26000LL * 26000)))) - 8;
    const cv::Mat small(16, 16, CV_8UC3, cv::Scalar(90, 120, 200));
    ASSERT_TRUE(fixtures::write(path("small.jpg"), small));
    ASSERT_TRUE(fixtures::write(path("small-progressive.jpg"), small,
                                [](OIIO::ImageSpec &s) { s.attribute("jpeg:progressive", 1); }));
    const std::pair<const char *, QByteArray> shortFiles[] = {
        {"interlaced-rgba16.png", bombPng(side, 16, 6, 1)},
        {"interlaced-rgb8.png", bombPng(side, 8, 2, 1)},
        {"grey1.png", bombPng(side, 1, 0, 0)},
        {"palette.png", bombPng(side, 8, 3, 0)},
        {"baseline.jpg", bombJpeg(path("small.jpg"), side)},
        {"progressive.jpg", bombJpeg(path("small-progressive.jpg"), side)},
        {"pixmap.ppm", bombPnm(side)},
        {"bitmap.bmp", bombBmp(side)},
        {"runs.tga", bombTarga(side)},
    };
    for (const auto &f : shortFiles) {
        writeBytes(path(f.first), f.second);
        files.push_back({path(f.first), false});
    }
    // Flat 8000 x 6000 photos: PNG at the strongest deflate, JPEG baseline and progressive,
    // colour and grey.
    const cv::Mat flatColour(6000, 8000, CV_8UC3, cv::Scalar(77, 128, 179));
    const cv::Mat flatGrey(6000, 8000, CV_8UC1, cv::Scalar(77));
    const auto strongest = [](OIIO::ImageSpec &s) { s.attribute("png:compressionLevel", 9); };
    const auto progressive = [](OIIO::ImageSpec &s) { s.attribute("jpeg:progressive", 1); };
    ASSERT_TRUE(fixtures::write(path("flat.png"), flatColour, strongest));
    ASSERT_TRUE(fixtures::write(path("flat-grey.png"), flatGrey, strongest));
    ASSERT_TRUE(fixtures::write(path("flat.jpg"), flatColour));
    ASSERT_TRUE(fixtures::write(path("flat-grey.jpg"), flatGrey));
    ASSERT_TRUE(fixtures::write(path("flat-progressive.jpg"), flatColour, progressive));
    ASSERT_TRUE(fixtures::write(path("flat-grey-progressive.jpg"), flatGrey, progressive));
    for (const char *name : {"flat.png", "flat-grey.png", "flat.jpg", "flat-grey.jpg", "flat-progressive.jpg",
                             "flat-grey-progressive.jpg"})
        files.push_back({path(name), true});
    for (const auto &f : files) {
        SCOPED_TRACE(f.first);
        QProcess probe;
        probe.start(KV_READ_PROBE, {QString::fromStdString(f.first)});
        ASSERT_TRUE(probe.waitForFinished(120000));
        const QList<QByteArray> words = probe.readAllStandardOutput().trimmed().split(' ');
        ASSERT_EQ(words.size(), 4);
        EXPECT_EQ(words[1], f.second ? "1" : "0");
        const qint64 peakKb = words[3].toLongLong();
        std::printf("read probe %s (%lld bytes): read %s, peak %lld kB\n",
                    QFileInfo(QString::fromStdString(f.first)).fileName().toUtf8().constData(),
                    QFileInfo(QString::fromStdString(f.first)).size(), words[1].constData(), peakKb);
        if (!f.second) {
            EXPECT_LT(peakKb, 500 * 1024);
        }
    }
}

// A damaged or unusable embedded profile: the file opens with its stored values taken as sRGB,
// the profile is dropped from the description saves start from, and the log says so.
TEST_F(ImageSrcTest, DamagedProfilesOpenAsSrgb)
{
    const QByteArray adobe = fixtures::fileBytes("/usr/share/color/icc/colord/AdobeRGB1998.icc");
    ASSERT_GT(adobe.size(), 1000);
    QByteArray tags = adobe;
    for (int i = 132; i < 132 + 120; ++i) // the tag table: offsets and sizes far past the end
        tags[i] = char(0x7f);
    cmsToneCurve *gamma = cmsBuildGamma(nullptr, 2.2);
    const QByteArray grey = profileBytes(cmsCreateGrayProfile(cmsD50_xyY(), gamma));
    cmsFreeToneCurve(gamma);
    const std::pair<const char *, QByteArray> cases[] = {{"truncated", adobe.left(300)},
                                                         {"tag table", tags},
                                                         {"header only", adobe.left(128)},
                                                         {"grey profile on colour", grey},
                                                         {"lab profile", profileBytes(cmsCreateLab4Profile(nullptr))}};
    const cv::Mat stored = positionImage(8, 6);
    for (const auto &c : cases) {
        for (const char *name : {"damaged.tif", "damaged.jpg"}) {
            SCOPED_TRACE(std::string(c.first) + " " + name);
            ASSERT_TRUE(fixtures::write(path(name), stored, [&](OIIO::ImageSpec &s) { fixtures::setProfile(s, c.second); }));
            cv::Mat expected = fixtures::read(path(name)); // the values as stored (JPEG: as decoded)
            g_log.clear();
            const QtMessageHandler old = qInstallMessageHandler(keepLog);
            TImageSrc src;
            const bool opened = src.openImage(QString::fromStdString(path(name)));
            cv::Mat rgba;
            OIIO::ImageSpec spec;
            const bool read = readImageFile(path(name), rgba, spec, ColorManager::instance());
            qInstallMessageHandler(old);
            ASSERT_TRUE(opened && read);
            EXPECT_EQ(fixtures::maxDiff(rgbOf(rgba), expected), 0);
            EXPECT_FALSE(sourceImageSpec().find_attribute("ICCProfile"));
            EXPECT_FALSE(sourceImageSpec().find_attribute("ICCProfile:profile_description"));
            EXPECT_TRUE(g_log.filter("damaged or unusable; the image is read as sRGB").size() == 2)
                << g_log.join('\n').toStdString();
        }
    }
}

// A read that is given up stops and changes nothing, on each reading path.
TEST_F(ImageSrcTest, GivenUpReadsReturnNothing)
{
    cv::Mat wide(300, 40, CV_16UC3, cv::Scalar(1000, 20000, 40000));
    ASSERT_TRUE(fixtures::write(path("wide.png"), wide));
    ASSERT_TRUE(fixtures::write(path("eight.jpg"), positionImage(40, 300)));
    ASSERT_TRUE(fixtures::write(path("grey.tif"), cv::Mat(300, 40, CV_8UC1, cv::Scalar(77))));
    for (const char *name : {"wide.png", "eight.jpg", "grey.tif"}) {
        const std::atomic<bool> given{true}, kept{false};
        cv::Mat rgba;
        OIIO::ImageSpec spec;
        EXPECT_FALSE(readImageFile(path(name), rgba, spec, ColorManager::instance(), &given)) << name;
        EXPECT_TRUE(rgba.empty()) << name;
        EXPECT_TRUE(readImageFile(path(name), rgba, spec, ColorManager::instance(), &kept)) << name;
        EXPECT_EQ(rgba.rows, 300) << name;
    }
}
