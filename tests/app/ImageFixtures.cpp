/*
 * Moves pixels between OpenCV matrices and image files through OpenImageIO and builds the
 * synthetic pictures that tests store. write() and read() carry samples as unsigned 8 or 16 bits
 * and add no colour conversion of their own. A SpecEdit runs after the spec is built and before
 * the file is opened, the last point at which metadata, orientation or a profile can reach the
 * header.
 */
#include "ImageFixtures.h"

#include <QFile>
#include <vector>

namespace fixtures {

bool write(const std::string &path, const cv::Mat &m, const SpecEdit &edit)
{
    const OIIO::TypeDesc fmt = m.depth() == CV_16U ? OIIO::TypeDesc::UINT16 : OIIO::TypeDesc::UINT8;
    OIIO::ImageSpec spec(m.cols, m.rows, m.channels(), fmt);
    if (edit)
        edit(spec);
    auto out = OIIO::ImageOutput::create(path);
    if (!out || !out->open(path, spec))
        return false;
    // Passing m.step as the row stride lets a matrix with padded rows, or a view into a larger
    // one, be written too.
    const bool ok = out->write_image(fmt, m.data, OIIO::AutoStride, m.step);
    // close() runs even after a failed write, and its own result counts because it may still have
    // data to flush.
    return out->close() && ok;
}

cv::Mat read(const std::string &path, OIIO::ImageSpec *spec, const OIIO::ImageSpec *config)
{
    auto in = OIIO::ImageInput::open(path, config);
    if (!in)
        return cv::Mat();
    const OIIO::ImageSpec &s = in->spec();
    if (spec)
        *spec = s;
    const bool wide = s.format.size() == 2;
    cv::Mat m(s.height, s.width, CV_MAKETYPE(wide ? CV_16U : CV_8U, s.nchannels));
    if (!in->read_image(0, 0, 0, s.nchannels, wide ? OIIO::TypeDesc::UINT16 : OIIO::TypeDesc::UINT8, m.data))
        return cv::Mat();
    return m;
}

QByteArray resource(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray fileBytes(const QString &path)
{
    return resource(path);
}

void setProfile(OIIO::ImageSpec &spec, const QByteArray &icc)
{
    spec.attribute("ICCProfile", OIIO::TypeDesc(OIIO::TypeDesc::UINT8, icc.size()), icc.constData());
}

double maxDiff(const cv::Mat &a, const cv::Mat &b)
{
    // cv::norm would throw on a mismatch; 1e9 instead fails any tolerance used by the tests.
    if (a.size() != b.size() || a.type() != b.type())
        return 1e9;
    return cv::norm(a, b, cv::NORM_INF);
}

cv::Mat colourChart(int w, int h)
{
    static const uchar colours[][3] = {{255, 0, 0},     {0, 255, 0},     {0, 0, 255},   {255, 255, 0},
                                       {0, 255, 255},   {255, 0, 255},   {255, 255, 255}, {0, 0, 0},
                                       {128, 128, 128}, {200, 120, 60},  {30, 160, 220}, {90, 40, 140}};
    const int n = int(sizeof colours / sizeof colours[0]);
    cv::Mat m(h, w, CV_8UC3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // At w = 48 a column is 4 pixels wide, and x = 47 gives 47 * 12 / 48 = 11, the last
            // colour.
            const uchar *c = colours[(x * n) / w];
            // Rows fade towards mid-grey so that every tone range appears.
            const int t = (y * 255) / std::max(1, h - 1);
            // With h = 16, row 0 has t = 0 and keeps the full colour, while row 15 has t = 255 and
            // is 128 throughout. A 255 in row 8 (t = 136) becomes 187.
            for (int k = 0; k < 3; ++k)
                m.at<cv::Vec3b>(y, x)[k] = uchar((c[k] * (255 - t) + 128 * t) / 255);
        }
    return m;
}

bool writeLargePhoto(const std::string &path, int w, int h)
{
    auto out = OIIO::ImageOutput::create(path);
    OIIO::ImageSpec spec(w, h, 3, OIIO::TypeDesc::UINT8);
    spec.attribute("png:compressionLevel", 1);
    if (!out || !out->open(path, spec))
        return false;
    std::vector<uint8_t> row(size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Values above 255 wrap in the cast, so wide pictures get repeating ramps.
            row[size_t(x) * 3] = uint8_t((x * 7 + y) / 64);
            row[size_t(x) * 3 + 1] = uint8_t((x ^ y) >> 5);
            row[size_t(x) * 3 + 2] = uint8_t(y / 24);
        }
        if (!out->write_scanline(y, 0, OIIO::TypeDesc::UINT8, row.data()))
            return false;
    }
    return out->close();
}

} // namespace fixtures
