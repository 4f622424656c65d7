#include "TImageSave.h"
#include "KvLog.h"
#include "ColorManager.h"
#include "ExifOrientation.h"
#include "FileIdentity.h"
#include "TImageSrc.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>
#include <cstdio>
#include <exception>
#include <future>
#include <memory>
#include <fcntl.h>
#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct NamedProfile
{
    const char *colorSpace;
    const char *resource;
    const char *oiioName; // null: not set
};

const NamedProfile kProfiles[] = {
    {"ProPhoto RGB", ":/iccprofiles/ProPhoto.icc", "ProPhoto"},
    {"Adobe RGB(1998)", ":/iccprofiles/Adobe98.icc", "Adobe98"},
    {"Apple RGB", ":/iccprofiles/AppleRGB.icc", "AppleRGB"},
    {"Wide Gamut RGB", ":/iccprofiles/WideGamut.icc", "WideGamutRGB"},
    {"sRGB IEC61966-2.1", ":/iccprofiles/sRGB_IEC61966-2-1_black_scaled.icc", nullptr},
};

void logLine(const std::string &text)
{
    qCWarning(lcApp).noquote() << QString::fromStdString(text);
}

const std::string &option(const std::map<std::string, std::string> &options, const char *key)
{
    auto it = options.find(key);
    if (it == options.end())
        throw std::runtime_error(std::string("missing option ") + key);
    return it->second;
}

OIIO::TypeDesc bitDepth(const std::string &v)
{
    return (v == "8 bits" || v == "8 bit") ? OIIO::TypeDesc::UINT8 : OIIO::TypeDesc::UINT16;
}

void setSamples(OIIO::ImageSpec &s, OIIO::TypeDesc format)
{
    s.set_format(format);
    s.erase_attribute("oiio:BitsPerSample", OIIO::TypeUnknown, false);
}

void setChannels(OIIO::ImageSpec &s, int n)
{
    s.nchannels = n;
    s.channelnames.clear();
    s.alpha_channel = -1;
    s.default_channel_names();
}

const char kHiddenPrefix[] = ".kvsave-";

// A new hidden file of this program in the target's folder, owner-only, with the target's extension
// (the library picks the writer by it); locked while this save holds it open. -1 when none can be made.
int createHiddenFile(const QFileInfo &target, QString &path)
{
    const QByteArray suffix = target.suffix().isEmpty() ? QByteArray() : "." + QFile::encodeName(target.suffix());
    QByteArray name = QFile::encodeName(target.absolutePath()) + "/" + kHiddenPrefix + "XXXXXX" + suffix;
    const int fd = ::mkstemps(name.data(), suffix.size());
    if (fd < 0)
        return -1;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::flock(fd, LOCK_EX);
    path = QFile::decodeName(name);
    return fd;
}

// The mode a new file of this process gets: 0666 less the umask.
mode_t newFileMode()
{
    QFile status(QStringLiteral("/proc/self/status"));
    mode_t mask = 022;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:"))
                mask = mode_t(line.mid(6).trimmed().toUInt(nullptr, 8));
        }
    }
    return 0666 & ~mask;
}

// The extensions of the formats the image library writes, lower case.
const QSet<QString> &writtenExtensions()
{
    static const QSet<QString> extensions = [] {
        QSet<QString> all;
        const QStringList writers =
            QString::fromStdString(OIIO::get_string_attribute("output_format_list")).split(',', Qt::SkipEmptyParts);
        // "format:ext,ext;format:ext,..."
        for (const QString &entry : QString::fromStdString(OIIO::get_string_attribute("extension_list")).split(';')) {
            if (!writers.contains(entry.section(':', 0, 0)))
                continue;
            for (const QString &ext : entry.section(':', 1).split(',', Qt::SkipEmptyParts))
                all.insert(ext.toLower());
        }
        return all;
    }();
    return extensions;
}

// A name createHiddenFile makes: the prefix, the six characters mkstemps puts in (letters and
// digits), then nothing or the extension of a format the library writes.
bool isHiddenFileName(const QString &name)
{
    const int prefix = int(sizeof kHiddenPrefix) - 1;
    if (!name.startsWith(QLatin1String(kHiddenPrefix)) || name.size() < prefix + 6)
        return false;
    for (int i = prefix; i < prefix + 6; ++i) {
        const QChar c = name.at(i);
        if (c.unicode() > 127 || !c.isLetterOrNumber())
            return false;
    }
    const QString rest = name.mid(prefix + 6);
    return rest.isEmpty() || (rest.startsWith('.') && writtenExtensions().contains(rest.mid(1).toLower()));
}

// Whether a process holds the open file locked: by flock, or by a POSIX record lock on any part
// (of any process, this one's too). A lock that cannot be asked about counts as held.
bool heldByAnyone(int fd)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return true;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 0;
    if (::fcntl(fd, F_OFD_GETLK, &probe) != 0)
        return true;
    return probe.l_type != F_UNLCK;
}

// Hidden files that an earlier save of this program left in the folder: the ones of this user
// that no running save, nor any other process, holds locked.
void removeLeftovers(const QString &folder, const QString &keep)
{
    const QStringList names = QDir(folder).entryList({QString::fromLatin1(kHiddenPrefix) + "??????*"},
                                                     QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QString path = folder + "/" + name;
        if (path == keep || !isHiddenFileName(name))
            continue;
        const QByteArray p = QFile::encodeName(path);
        const int fd = ::open(p.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && !heldByAnyone(fd))
            ::unlink(p.constData());
        ::close(fd);
    }
}

// The file a save to path replaces: at the end of a chain of links, every link staying a link.
QFileInfo finalTarget(const QString &path)
{
    QFileInfo target(path);
    const QString canonical = target.canonicalFilePath();
    if (!canonical.isEmpty())
        return QFileInfo(canonical);
    // A chain that ends in a name not made yet: followed link by link.
    for (int hops = 0; hops < 40 && target.isSymLink(); ++hops)
        target = QFileInfo(target.symLinkTarget());
    return target;
}

// 8-bit RGBA working pixels into a file of the working space: the same values, only the layout
// changes (16-bit samples are v * 257, as the colour transform of a space into itself gives).
void copyWorkingRows(const cv::Mat &rgba, cv::Mat &dst)
{
    const int n = rgba.cols;
    if (dst.type() == CV_8UC4) {
        rgba.copyTo(dst);
    } else if (dst.type() == CV_8UC3) {
        cv::cvtColor(rgba, dst, cv::COLOR_RGBA2RGB);
    } else if (dst.type() == CV_16UC4) {
        rgba.convertTo(dst, CV_16U, 257.0);
    } else {
        CV_Assert(dst.type() == CV_16UC3);
        cv::parallel_for_(cv::Range(0, rgba.rows), [&](const cv::Range &r) {
            for (int y = r.start; y < r.end; ++y) {
                const uchar *s = rgba.ptr<uchar>(y);
                ushort *d = dst.ptr<ushort>(y);
                int x = 0;
#if CV_SIMD128
                for (; x <= n - 16; x += 16) {
                    cv::v_uint8x16 r8, g8, b8, a8;
                    cv::v_load_deinterleave(s + 4 * x, r8, g8, b8, a8);
                    cv::v_uint16x8 r0, r1, g0, g1, b0, b1;
                    cv::v_expand(r8, r0, r1);
                    cv::v_expand(g8, g0, g1);
                    cv::v_expand(b8, b0, b1);
                    cv::v_store_interleave(d + 3 * x, r0 | (r0 << 8), g0 | (g0 << 8), b0 | (b0 << 8));
                    cv::v_store_interleave(d + 3 * x + 24, r1 | (r1 << 8), g1 | (g1 << 8), b1 | (b1 << 8));
                }
#endif
                for (; x < n; ++x)
                    for (int c = 0; c < 3; ++c)
                        d[3 * x + c] = ushort(s[4 * x + c] * 257);
            }
        }, std::max(1.0, rgba.rows / 16.0));
    }
}

// Encodes rows in bands into an open file: the next band is converted on another thread while
// this one is encoded, and the bytes written so far go to the disk as the encoder goes, so the
// final flush only waits for the tail. convert(y0, y1, band) fills band with rows [y0, y1).
template <typename Convert>
bool writeBands(OIIO::ImageOutput &out, int fd, const OIIO::ImageSpec &s, int cvType, Convert convert)
{
    // Small bands: the first one is ready at once and a band stays in the cache until it is encoded.
    const int bandRows = 64;
    cv::Mat bands[2] = {cv::Mat(std::min(bandRows, s.height), s.width, cvType),
                        cv::Mat(std::min(bandRows, s.height), s.width, cvType)};
    auto rowsOf = [&](int y0) { return std::min(bandRows, s.height - y0); };
    std::future<void> next = std::async(std::launch::async, [&] { convert(0, rowsOf(0), bands[0]); });
    for (int y0 = 0, k = 0; y0 < s.height; y0 += bandRows, k ^= 1) {
        next.get();
        const int y1 = y0 + rowsOf(y0);
        if (y1 < s.height)
            next = std::async(std::launch::async, [&, y1, k] { convert(y1, y1 + rowsOf(y1), bands[k ^ 1]); });
        const cv::Mat &b = bands[k];
        const bool ok = out.write_scanlines(y0, y1, 0, s.format, b.data, OIIO::AutoStride, OIIO::stride_t(b.step));
        if (!ok) {
            if (next.valid())
                next.wait();
            return false;
        }
        if (fd >= 0)
            ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    return true;
}

// Writes buffer (or, without one, the rows convert makes) to path and flushes it to the disk once.
template <typename Convert>
bool writeDurably(const std::string &path, const OIIO::ImageSpec &s, const cv::Mat &buffer,
                  int cvType, Convert convert, std::string &error,
                  std::exception_ptr &failure)
{
    std::unique_ptr<OIIO::ImageOutput> out = OIIO::ImageOutput::create(path);
    if (!out) {
        error = OIIO::geterror();
        return false;
    }
    if (!out->open(path, s)) {
        error = out->geterror();
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    bool ok = false;
    try {
        if (!buffer.empty())
            ok = out->write_image(s.format, buffer.data, OIIO::AutoStride, OIIO::stride_t(buffer.step));
        else
            ok = writeBands(*out, fd, s, cvType, convert);
        if (!ok)
            error = out->geterror();
    } catch (...) {
        // A failed conversion: the file is closed and the caller removes it before it reports.
        failure = std::current_exception();
    }
    if (!out->close() && ok) {
        error = out->geterror();
        ok = false;
    }
    if (ok && (fd < 0 || ::fsync(fd) != 0)) {
        error = "Could not flush " + path;
        ok = false;
    }
    if (fd >= 0)
        ::close(fd);
    return ok;
}

// The profile the options name goes into the file; otherwise a source profile that cannot
// describe RGB pixels (a grey one) is not carried over. False when the named profile is unreadable.
bool settleProfile(OIIO::ImageSpec &s, const std::map<std::string, std::string> &options)
{
    auto cs = options.find("COLOR_SPACE");
    const NamedProfile *chosen = nullptr;
    if (cs != options.end()) {
        for (const NamedProfile &p : kProfiles)
            if (cs->second == p.colorSpace)
                chosen = &p;
    }
    if (!chosen) {
        if (const OIIO::ParamValue *icc = s.find_attribute("ICCProfile", OIIO::TypeUnknown, false)) {
            const ProfileHandle p = ColorManager::openProfileOrSRGB(icc->data(), qint64(icc->datasize()), nullptr);
            if (p && cmsGetColorSpace(p.get()) != cmsSigRgbData)
                ColorManager::eraseProfile(s);
        }
        return true;
    }
    QFile f(chosen->resource);
    if (!f.open(QIODevice::ReadOnly)) {
        logLine(std::string("Could not open profile ") + chosen->resource);
        return false;
    }
    const QByteArray icc = f.readAll();
    if (icc.isEmpty())
        return false;
    // Only the metadata of the profile written goes into the file.
    ColorManager::eraseProfile(s);
    s.erase_attribute("oiio:ColorSpace", OIIO::TypeUnknown, false);
    s.attribute("ICCProfile", OIIO::TypeDesc(OIIO::TypeDesc::UINT8, icc.size()), icc.constData());
    if (chosen->oiioName)
        s.attribute("oiio:ColorSpace", chosen->oiioName);
    return true;
}

void applyJpegOptions(OIIO::ImageSpec &s, const std::map<std::string, std::string> &options)
{
    const std::string &quality = option(options, "JPEG_QUALITY");
    const std::string &coding = option(options, "JPEG_FORMAT");
    setSamples(s, OIIO::TypeDesc::UINT8);
    setChannels(s, 3);
    int q = 100;
    if (quality == "High")
        q = 80;
    else if (quality == "Normal")
        q = 50;
    else if (quality == "Medium")
        q = 25;
    else if (quality == "Low")
        q = 10;
    s.attribute("CompressionQuality", q);
    if (coding == "Optimized") {
        s.attribute("OptimizeCoding", 1);
    } else if (coding == "Progressive") {
        s.attribute("JpegProgressive", 1);
        s.attribute("jpeg:progressive", 1); // the name this library reads
    }
}

void applyTiffOptions(OIIO::ImageSpec &s, const std::map<std::string, std::string> &options)
{
    const std::string &compression = option(options, "TIFF_COMPRESSION");
    setSamples(s, bitDepth(option(options, "TIFF_BITDEPTH")));
    const std::string &alpha = option(options, "SAVE_ALPHA");
    setChannels(s, (alpha == "true" || alpha == "TRUE") ? 4 : 3);
    const char *c = compression == "ADOBE_DEFLATE" ? "deflate"
                    : compression == "DEFAULT"     ? "tiff_deflate"
                    : compression == "NONE"        ? "none"
                    : compression == "LZW"         ? "lzw"
                                                   : nullptr;
    if (c)
        s.attribute("Compression", c);
}

void applyPngOptions(OIIO::ImageSpec &s, const std::map<std::string, std::string> &options)
{
    const std::string &compression = option(options, "PNG_COMPRESSION");
    option(options, "PNG_INTERLACE");
    setSamples(s, bitDepth(option(options, "PNG_BITDEPTH")));
    setChannels(s, 4);
    const char *level = compression == "DEFAULT" || compression == "Default Compression" ? "6"
                        : compression == "Best Speed"                                   ? "1"
                        : compression == "Best Compression"                             ? "9"
                        : compression == "No Compression" || compression == "NO Compression" ? "0"
                                                                                              : nullptr;
    if (level)
        s.attribute("png:compressionLevel", level);
}

// The format's options (a single option is the profile alone).
void applyFormatOptions(OIIO::ImageSpec &s, const std::map<std::string, std::string> &options)
{
    if (options.size() == 1)
        return;
    const std::string &format = option(options, "IMAGE_FORMAT");
    if (format == "JPEG")
        applyJpegOptions(s, options);
    else if (format == "TIFF")
        applyTiffOptions(s, options);
    else if (format == "PNG")
        applyPngOptions(s, options);
}

// 3 or 4 channels of 8 or 16 bits; returns the colour-conversion layout of the file's samples.
// A grey file's layout takes the colour of the result: RGB.
cmsUInt32Number settleSamples(OIIO::ImageSpec &s)
{
    if (s.nchannels == 1)
        setChannels(s, 3);
    const int nch = s.nchannels;
    if (nch != 3 && nch != 4)
        throw std::runtime_error("wrong channels");
    // Float or half samples (rewritten in their own format) are written as 16-bit.
    if (!s.channelformats.empty() || (s.format.size() != 1 && s.format.size() != 2) ||
        (s.format != OIIO::TypeDesc::UINT8 && s.format != OIIO::TypeDesc::UINT16))
        setSamples(s, s.format.size() == 1 ? OIIO::TypeDesc::UINT8 : OIIO::TypeDesc::UINT16);
    const bool wide = s.format.size() == 2;
    if (nch == 4)
        s.attribute("oiio:UnassociatedAlpha", 1);
    return nch == 3 ? (wide ? TYPE_RGB_16 : TYPE_RGB_8) : (wide ? TYPE_RGBA_16 : TYPE_RGBA_8);
}

// Writes beside the file being replaced, flushed to the disk, then renames over it, so the old file is
// never destroyed.
template <typename Convert>
bool replaceDurably(const std::string &path, const OIIO::ImageSpec &s, const cv::Mat &buffer, int cvType,
                    Convert convert)
{
    const QFileInfo target = finalTarget(QFile::decodeName(path.c_str()));
    QString tmp;
    const int lockFd = createHiddenFile(target, tmp);
    if (lockFd < 0) {
        logLine("Could not create a file beside " + path);
        return false;
    }
    const std::string tmpPath = QFile::encodeName(tmp).toStdString();
    const auto discard = [&]() {
        ::unlink(tmpPath.c_str());
        ::close(lockFd);
    };

    std::string error;
    std::exception_ptr failure;
    if (!writeDurably(tmpPath, s, buffer, cvType, convert, error, failure)) {
        discard();
        if (failure)
            std::rethrow_exception(failure);
        logLine("Error closing" + path + ",error = " + error);
        return false;
    }
    // The new file takes the mode of the one it replaces, or that of a file made here.
    struct stat targetStat {};
    const bool replacing = ::stat(QFile::encodeName(target.absoluteFilePath()).constData(), &targetStat) == 0;
    ::fchmod(lockFd, replacing ? (targetStat.st_mode & 07777) : newFileMode());
    if (std::rename(tmpPath.c_str(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        logLine("Could not replace " + path);
        discard();
        return false;
    }
    ::close(lockFd);
    removeLeftovers(target.absolutePath(), tmp);
    return true;
}

// The source's alpha plane (stored layout) into the alpha channel of rows [y0, y0 + rows.rows) of the
// file's samples; 8-bit alpha becomes 16-bit as v * 257, 16-bit becomes 8-bit rounded.
void putSourceAlpha(const cv::Mat &sourceAlpha, cv::Mat &rows, int y0)
{
    cv::Mat a = sourceAlpha.rowRange(y0, y0 + rows.rows);
    const int depth = rows.depth();
    if (a.depth() != depth)
        a.convertTo(a, depth, depth == CV_16U ? 257.0 : 1.0 / 257.0);
    const int put[] = {0, 3};
    cv::mixChannels(&a, 1, &rows, 1, put, 1);
}

} // namespace

bool writeImageFile(const std::string &path, const cv::Mat &rgba, const OIIO::ImageSpec &spec,
                    ColorManager &colorManager, const std::map<std::string, std::string> &options,
                    const cv::Mat &sourceAlpha)
{
    OIIO::ImageSpec s = spec;
    if (!settleProfile(s, options))
        return false;
    applyFormatOptions(s, options);
    const cmsUInt32Number layout = settleSamples(s);
    const int nch = s.nchannels;
    const bool wide = s.format.size() == 2;

    const OIIO::ParamValue *o = spec.find_attribute("Orientation", OIIO::TypeUnknown, false);
    const int orientation = o ? o->get_int(1) : 1;
    const bool turned = orientation >= 2 && orientation <= 8;
    const int cvType = CV_MAKETYPE(wide ? CV_16U : CV_8U, nch);
    // The photo's own alpha goes back beside the edited colour while the result has its size.
    const bool across = orientation >= 5 && orientation <= 8;
    const cv::Size shownSize = across ? cv::Size(sourceAlpha.rows, sourceAlpha.cols) : sourceAlpha.size();
    const bool keepAlpha = nch == 4 && !sourceAlpha.empty() && sourceAlpha.channels() == 1 &&
                           (sourceAlpha.depth() == CV_8U || sourceAlpha.depth() == CV_16U) &&
                           shownSize == rgba.size();
    cv::Mat buffer;
    if (!wide && nch == 4 && rgba.type() == CV_8UC4 && !turned && !keepAlpha &&
        !s.find_attribute("ICCProfile", OIIO::TypeUnknown, false)) {
        // The file's space is the working space and the layout is stored as shown: write the pixels as they are.
        buffer = rgba;
    } else if (turned) {
        // The stored layout differs from the shown one: the whole image is converted and turned first.
        buffer.create(rgba.size(), cvType);
        colorManager.convertImageProfile(rgba, buffer, s, TYPE_RGBA_8, layout, WorkingToEmbedded, nch == 4);
        ExifOrientation::undo(buffer, orientation);
        if (keepAlpha)
            putSourceAlpha(sourceAlpha, buffer, 0);
    }
    // Otherwise the rows are converted band by band while the previous band is encoded.
    const bool workingSpace = !s.find_attribute("ICCProfile", OIIO::TypeUnknown, false);
    auto convert = [&](int y0, int y1, cv::Mat &band) {
        cv::Mat dst = band.rowRange(0, y1 - y0);
        if (workingSpace && rgba.type() == CV_8UC4)
            copyWorkingRows(rgba.rowRange(y0, y1), dst);
        else
            colorManager.convertImageProfile(rgba.rowRange(y0, y1), dst, s, TYPE_RGBA_8, layout, WorkingToEmbedded,
                                             nch == 4);
        if (keepAlpha)
            putSourceAlpha(sourceAlpha, dst, y0);
    };

    s.width = s.full_width = buffer.empty() ? rgba.cols : buffer.cols;
    s.height = s.full_height = buffer.empty() ? rgba.rows : buffer.rows;
    s.x = s.y = s.full_x = s.full_y = 0;
    s.tile_width = s.tile_height = 0;
    s.tile_depth = 1;
    return replaceDurably(path, s, buffer, cvType, convert);
}

TImageSave::TImageSave(QQuickItem *parent) : QQuickItem(parent) {}

TImageSave::~TImageSave()
{
    // A file being written is finished before the writer goes.
    if (m_writer) {
        m_writer->wait();
        delete m_writer;
    }
}

bool TImageSave::saving() const
{
    return m_writer != nullptr;
}

void TImageSave::save(ESTImage esIm, QVariantMap paramsMa)
{
    if (esIm.size().width() == 0 || esIm.size().height() == 0 || m_writer) {
        emit saved(false);
        return;
    }
    const QString path = paramsMa.value("FILE_URL").toString();
    const OIIO::ImageSpec spec = sourceImageSpec();
    const cv::Mat alpha = sourceAlphaPlane();
    std::map<std::string, std::string> options;
    for (auto it = paramsMa.cbegin(); it != paramsMa.cend(); ++it)
        options[it.key().toStdString()] = it.value().toString().toStdString();

    // The pixels are encoded and written on a thread of their own: the window keeps painting.
    auto ok = std::make_shared<bool>(false);
    m_writer = QThread::create([esIm, path, spec, alpha, options, ok] {
        try {
            *ok = writeImageFile(path.toUtf8().toStdString(), esIm.toRGBA(), spec, ColorManager::instance(),
                                 options, alpha);
        } catch (const std::exception &e) {
            qCWarning(lcApp).noquote() << "TImageSave::save() -" << e.what() << path;
            *ok = false;
        }
    });
    connect(m_writer, &QThread::finished, this, [this, path, ok] {
        m_writer->deleteLater();
        m_writer = nullptr;
        // The file just written is the one the next save over it expects.
        if (*ok)
            FileIdentity::expect(path);
        emit savingChanged();
        emit saved(*ok);
    });
    m_writer->start();
    emit savingChanged();
}

bool TImageSave::replacesChangedFile(QString path) const
{
    return FileIdentity::replacesUnexpected(path);
}

void TImageSave::share(QObject *)
{
    emit saved(true);
}
