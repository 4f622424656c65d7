#include "TImageSrc.h"
#include "KvLog.h"
#include "ColorManager.h"
#include "CvUtils.h"
#include "ExifOrientation.h"
#include "FileIdentity.h"
#include "ImageDataBound.h"
#include "StartupRead.h"
#include "UsableMemory.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QKeyEvent>
#include <QThread>
#include <QQuickWindow>
#include <QDir>
#include <QSettings>
#include <QUrl>
#include <opencv2/imgproc.hpp>
#include <cmath>
#include <stdexcept>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

OIIO::ImageSpec &sourceImageSpec()
{
    static OIIO::ImageSpec spec;
    return spec;
}

cv::Mat &sourceAlphaPlane()
{
    static cv::Mat alpha;
    return alpha;
}

namespace {

// Created with the program's other static data.
OIIO::ImageSpec &g_sourceImageSpec = sourceImageSpec();

bool isGreyProfile(const OIIO::ImageSpec &spec)
{
    const OIIO::ParamValue *icc = spec.find_attribute("ICCProfile", OIIO::TypeUnknown, false);
    if (!icc)
        return false;
    const ProfileHandle p = ColorManager::openProfileOrSRGB(icc->data(), qint64(icc->datasize()), nullptr);
    return p && cmsGetColorSpace(p.get()) == cmsSigGrayData;
}

void logLine(const std::string &text)
{
    qCWarning(lcApp).noquote() << QString::fromStdString(text);
}

// 16-bit RGB(A) rows of a file in the working space into 8-bit RGBA: colour rounded to the
// nearest level ((v + 128) / 257 is v * 255 / 65535 rounded), alpha truncated (v / 257), as the
// colour transform of a space into itself and its alpha copy give.
void workingRowsFrom16(const cv::Mat &src, cv::Mat &dst)
{
    const int n = src.cols, nch = src.channels();
    cv::parallel_for_(cv::Range(0, src.rows), [&](const cv::Range &r) {
        for (int y = r.start; y < r.end; ++y) {
            const ushort *s = src.ptr<ushort>(y);
            uchar *d = dst.ptr<uchar>(y);
            for (int x = 0; x < n; ++x, s += nch, d += 4) {
                d[0] = uchar((unsigned(s[0]) + 128) / 257);
                d[1] = uchar((unsigned(s[1]) + 128) / 257);
                d[2] = uchar((unsigned(s[2]) + 128) / 257);
                d[3] = nch == 4 ? uchar(s[3] / 257) : uchar(255);
            }
        }
    }, std::max(1.0, src.rows / 16.0));
}

// While a file is read: the input of the Qt Quick windows waits, except Esc, which gives the read up.
class InputHold : public QObject
{
public:
    explicit InputHold(std::atomic<bool> &cancel) : m_cancel(cancel) {}

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        // Only the window's own input waits; a dialog that is already up stays answerable.
        if (!qobject_cast<QQuickWindow *>(receiver) && !qobject_cast<QQuickItem *>(receiver))
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
                m_cancel = true;
            return true;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::Close:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            return false;
        }
    }

private:
    std::atomic<bool> &m_cancel;
};

} // namespace

qint64 defaultMaxImagePixels()
{
    const qint64 usable = UsableMemory().bytes();
    if (usable <= 0)
        return 1000LL * 1000 * 1000;
    return usable / (2 * kApplyBytesPerPixel);
}

qint64 maxImagePixels()
{
    const QSettings settings(QStringLiteral("Korvane Labs"), QStringLiteral("Korvane Auralo"));
    bool ok = false;
    const qint64 limit = settings.value(QStringLiteral("maxImagePixels")).toLongLong(&ok);
    return ok && limit > 0 ? limit : defaultMaxImagePixels();
}

namespace {

bool givenUp(const std::atomic<bool> *cancel)
{
    return cancel && cancel->load();
}

// Opens a regular file whose size and layout the program reads; null (logged) when refused.
std::unique_ptr<OIIO::ImageInput> openImageInput(const std::string &path, OIIO::ImageSpec &spec)
{
    // A FIFO, a device or a folder would block or mislead the reader.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        logLine("Could not open" + path + ", error = not a regular file");
        return nullptr;
    }
    if (refusedBeforeOpening(path, qint64(st.st_size), maxImagePixels())) {
        logLine("Could not read pixels from" + path + ",error=" + std::to_string(st.st_size) +
                " bytes cannot hold the frame the header claims, or it is too large");
        return nullptr;
    }
    // Straight (unassociated) colour for files with alpha, so colours stay as stored.
    OIIO::ImageSpec config;
    config.attribute("oiio:UnassociatedAlpha", 1);
    auto in = OIIO::ImageInput::open(path, &config);
    if (!in) {
        logLine("Could not create an Image Input for" + path + ", error = " + OIIO::geterror());
        return nullptr;
    }
    spec = in->spec();
    if (spec.tile_width != 0)
        throw std::runtime_error("Currently we don't handle tiles data!");
    const int nch = spec.nchannels;
    if (nch != 1 && nch != 3 && nch != 4)
        throw std::runtime_error("wrong channels");
    if (spec.width <= 0 || spec.height <= 0 || qint64(spec.width) * spec.height > maxImagePixels() ||
        spec.depth > 1) {
        logLine("Could not read pixels from" + path + ",error=image size " + std::to_string(spec.width) + "x" +
                std::to_string(spec.height) + " refused");
        return nullptr;
    }
    if (claimsMoreThanFileHolds(in->format_name(), spec, path, qint64(st.st_size))) {
        logLine("Could not read pixels from" + path + ",error=" + std::to_string(st.st_size) +
                " bytes cannot hold the " + std::to_string(spec.width) + "x" + std::to_string(spec.height) +
                " pixels the header claims");
        return nullptr;
    }
    return in;
}

// A damaged or unusable embedded profile is dropped: the pixels are taken as sRGB.
void dropUnusableProfile(const std::string &path, OIIO::ImageSpec &spec, ColorManager &colorManager)
{
    const OIIO::ParamValue *icc = spec.find_attribute("ICCProfile", OIIO::TypeUnknown, false);
    if (!icc)
        return;
    const bool wide = spec.format.size() == 2;
    const cmsUInt32Number probe = spec.nchannels == 1 && isGreyProfile(spec) ? (wide ? TYPE_GRAY_16 : TYPE_GRAY_8)
                                                                             : (wide ? TYPE_RGB_16 : TYPE_RGB_8);
    if (!colorManager.canConvertToWorking(icc->data(), qint64(icc->datasize()), probe)) {
        logLine("The embedded colour profile of " + path + " is damaged or unusable; the image is read as sRGB");
        ColorManager::eraseProfile(spec);
    }
}

cmsUInt32Number sampleLayout(int nch, bool wide)
{
    switch (nch) {
    case 1:
        return wide ? TYPE_GRAY_16 : TYPE_GRAY_8;
    case 3:
        return wide ? TYPE_RGB_16 : TYPE_RGB_8;
    default:
        return wide ? TYPE_RGBA_16 : TYPE_RGBA_8;
    }
}

// The last channel of RGBA rows into the same rows of alpha.
void copyAlphaPlane(const cv::Mat &rows, cv::Mat *alpha, int y0)
{
    if (!alpha || alpha->empty())
        return;
    cv::Mat dst = alpha->rowRange(y0, y0 + rows.rows);
    const int take[] = {rows.channels() - 1, 0};
    cv::mixChannels(&rows, 1, &dst, 1, take, 1);
}

// 16-bit colour in bands, each made working RGBA at once.
bool readBanded16(OIIO::ImageInput &in, const OIIO::ImageSpec &spec, cv::Mat &out, const std::atomic<bool> *cancel,
                  cv::Mat *alpha)
{
    const int nch = spec.nchannels;
    out.create(spec.height, spec.width, CV_8UC4);
    const int bandRows = 256;
    cv::Mat band(std::min(bandRows, spec.height), spec.width, CV_16UC(nch));
    bool read = true;
    for (int y0 = 0; read && y0 < spec.height; y0 += bandRows) {
        const int y1 = std::min(spec.height, y0 + bandRows);
        read = !givenUp(cancel) && in.read_scanlines(0, 0, y0, y1, 0, 0, nch, OIIO::TypeDesc::UINT16, band.data);
        if (read) {
            cv::Mat rows = out.rowRange(y0, y1);
            workingRowsFrom16(band.rowRange(0, y1 - y0), rows);
            copyAlphaPlane(band.rowRange(0, y1 - y0), alpha, y0);
        }
    }
    return read;
}

// 8-bit colour in bands straight into the RGBA result, three channels widened with opaque alpha.
bool readInPlace8(OIIO::ImageInput &in, const OIIO::ImageSpec &spec, cv::Mat &out, const std::atomic<bool> *cancel)
{
    const int nch = spec.nchannels;
    out = CvUtils::largeMat(spec.height, spec.width, CV_8UC4);
    const int bandRows = 64;
    cv::Mat band;
    if (nch == 3)
        band.create(std::min(bandRows, spec.height), spec.width, CV_8UC3);
    bool read = true;
    for (int y0 = 0; read && !givenUp(cancel) && y0 < spec.height; y0 += bandRows) {
        const int y1 = std::min(spec.height, y0 + bandRows);
        cv::Mat rows = out.rowRange(y0, y1);
        if (nch == 4) {
            read = in.read_scanlines(0, 0, y0, y1, 0, 0, 4, OIIO::TypeDesc::UINT8, rows.data, OIIO::AutoStride,
                                     OIIO::stride_t(out.step));
        } else {
            cv::Mat part = band.rowRange(0, y1 - y0);
            read = in.read_scanlines(0, 0, y0, y1, 0, 0, 3, OIIO::TypeDesc::UINT8, part.data, OIIO::AutoStride,
                                     OIIO::stride_t(part.step));
            if (read)
                cv::cvtColor(part, rows, cv::COLOR_RGB2RGBA);
        }
    }
    return read;
}

// Any other layout: the whole file into a buffer of its own.
bool readWhole(OIIO::ImageInput &in, const OIIO::ImageSpec &spec, cv::Mat &pixels, const std::atomic<bool> *cancel)
{
    const bool wide = spec.format.size() == 2;
    pixels.create(spec.height, spec.width, CV_MAKETYPE(wide ? CV_16U : CV_8U, spec.nchannels));
    // The library asks between its chunks whether to stop.
    const OIIO::ProgressCallback progress = [](void *c, float) {
        return c && static_cast<const std::atomic<bool> *>(c)->load();
    };
    return in.read_image(0, 0, 0, spec.nchannels, wide ? OIIO::TypeDesc::UINT16 : OIIO::TypeDesc::UINT8, pixels.data,
                         OIIO::AutoStride, OIIO::AutoStride, OIIO::AutoStride, progress,
                         const_cast<std::atomic<bool> *>(cancel));
}

// The buffered pixels, turned as shown and converted into the working RGBA result.
void convertWhole(cv::Mat &pixels, cv::Mat &out, const OIIO::ImageSpec &spec, ColorManager &colorManager,
                  int orientation)
{
    const bool wide = spec.format.size() == 2;
    cmsUInt32Number layout = sampleLayout(spec.nchannels, wide);
    ExifOrientation::apply(pixels, orientation);
    out.create(pixels.rows, pixels.cols, CV_8UC4);
    // Grey data with a grey profile converts straight; otherwise as equal RGB channels.
    if (pixels.channels() == 1 && !isGreyProfile(spec)) {
        cv::Mat planes[3] = {pixels, pixels, pixels};
        cv::merge(planes, 3, pixels);
        layout = wide ? TYPE_RGB_16 : TYPE_RGB_8;
    }
    colorManager.convertImageProfile(pixels, out, spec, layout, TYPE_RGBA_8, EmbeddedToWorking, true);
}

} // namespace

bool readImageFile(const std::string &path, cv::Mat &out, OIIO::ImageSpec &spec, ColorManager &colorManager,
                   const std::atomic<bool> *cancel, cv::Mat *alpha)
{
    if (alpha)
        alpha->release();
    auto in = openImageInput(path, spec);
    if (!in)
        return false;
    const OIIO::ParamValue *o = spec.find_attribute("Orientation", OIIO::TypeUnknown, false);
    const int orientation = o ? o->get_int(1) : 1;
    dropUnusableProfile(path, spec, colorManager);

    const bool wide = spec.format.size() == 2;
    const int nch = spec.nchannels;
    // 8-bit colour is read in bands straight into the RGBA result and converted there; other
    // layouts go through a buffer of their own.
    const bool colour = nch == 3 || nch == 4;
    const bool inPlace = !wide && colour;
    // 16-bit colour without a profile, stored as shown: read in bands, each made RGBA at once,
    // without a buffer of the whole file.
    const bool banded = wide && colour && !spec.find_attribute("ICCProfile", OIIO::TypeUnknown, false) &&
                        (orientation < 2 || orientation > 8);
    // The alpha plane as stored, for the writer.
    if (alpha && nch == 4)
        alpha->create(spec.height, spec.width, wide ? CV_16UC1 : CV_8UC1);
    cv::Mat pixels;
    const bool read = banded    ? readBanded16(*in, spec, out, cancel, alpha)
                      : inPlace ? readInPlace8(*in, spec, out, cancel)
                                : readWhole(*in, spec, pixels, cancel);
    const auto fail = [&] {
        out.release();
        if (alpha)
            alpha->release();
        return false;
    };
    if (givenUp(cancel)) {
        logLine("Reading " + path + " was given up");
        return fail();
    }
    // A truncated or corrupt file may decode partly and report its error afterwards.
    if (!read || in->has_error()) {
        logLine("Could not read pixels from" + path + ",error=" + in->geterror());
        return fail();
    }
    if (inPlace)
        copyAlphaPlane(out, alpha, 0);
    else if (!banded)
        copyAlphaPlane(pixels, alpha, 0);

    try {
        if (inPlace) {
            colorManager.convertImageProfile(out, out, spec, TYPE_RGBA_8, TYPE_RGBA_8, EmbeddedToWorking, false);
            ExifOrientation::apply(out, orientation);
        } else if (!banded) {
            convertWhole(pixels, out, spec, colorManager, orientation);
        }
    } catch (const cv::Exception &e) {
        logLine(std::string("Could not do color conversion because of ") + e.what());
        return fail();
    }

    if (!in->close()) {
        logLine("Error closing" + path + ", error = " + in->geterror());
        return fail();
    }
    return true;
}

TImageSrc::TImageSrc(QQuickItem *parent) : QQuickItem(parent)
{
    (void)g_sourceImageSpec;
}

TImageSrc::~TImageSrc() = default;

bool TImageSrc::openImage(QString filePath)
{
    if (filePath.isEmpty())
        return false;
    const QUrl url(filePath);
    const QString path = url.isLocalFile() ? url.toLocalFile() : filePath;

    if (m_reading)
        return false;
    if (m_cancelled) {
        m_cancelled = false;
        emit cancelledChanged();
    }

    // Once the event loop runs, the read runs on a worker thread; this thread keeps the window
    // painting meanwhile, holds back the window's input and takes Esc as giving up.
    // The file named at the start may be read already, or be being read.
    ESTImage image;
    OIIO::ImageSpec spec;
    cv::Mat alpha;
    FileIdentity identity;
    std::atomic<bool> cancel{false};
    bool read = false;
    std::exception_ptr failure;
    const auto readFile = [&]() {
        try {
            if (StartupRead::take(path, image, spec, alpha, cancel, read, &identity))
                return;
            // Taken before the read: a file changed while it is read no longer matches.
            identity = FileIdentity::of(path);
            cv::Mat rgba;
            read = readImageFile(path.toUtf8().toStdString(), rgba, spec, ColorManager::instance(), &cancel,
                                 &alpha);
            if (read)
                image = ESTImage(rgba, 1, QPoint(0, 0));
        } catch (...) {
            failure = std::current_exception();
        }
    };
    m_reading = true;
    if (QThread::currentThread()->loopLevel() == 0 || !qApp) {
        // Before the event loop runs (the window's start) the document is still completing: read here.
        readFile();
    } else {
        QEventLoop loop;
        InputHold hold(cancel);
        std::thread worker([&]() {
            readFile();
            QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
        });
        qApp->installEventFilter(&hold);
        loop.exec();
        worker.join();
        qApp->removeEventFilter(&hold);
    }
    m_reading = false;
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &e) {
            qCWarning(lcApp).noquote() << "TImageSrc::openImage() -" << e.what() << path;
        }
        return false;
    }
    if (cancel) {
        m_cancelled = true;
        emit cancelledChanged();
        return false;
    }
    if (!read)
        return false;

    // Only a complete read replaces the description of the image being edited, and the file a
    // save over it expects to find.
    sourceImageSpec() = spec;
    sourceAlphaPlane() = alpha;
    FileIdentity::expect(path, identity);
    if (m_outputTo) {
        m_outputTo->setOutput(image);
        emit imageReady(image);
    }
    return true;
}

bool TImageSrc::isStartFileRead(QString filePath) const
{
    return StartupRead::readDone(filePath);
}

void TImageSrc::forgetStoredAlpha()
{
    sourceAlphaPlane().release();
}

bool TImageSrc::openPSImage(ESTImage psImage)
{
    // Host planes that could not be converted arrive as an empty image.
    if (!m_outputTo || psImage.isEmpty())
        return false;
    m_outputTo->setOutput(psImage);
    emit imageReady(psImage);
    return true;
}

void TImageSrc::open()
{
    if (!m_outputTo)
        return;
    const QImage picture(QDir::currentPath() + "/../kmapp/test/" + "6--267.jpg");
    const cv::Mat rgba = CvUtils::qImageToMat(picture.convertToFormat(QImage::Format_ARGB32));
    m_outputTo->setOutput(ESTImage(rgba, 1, QPoint(0, 0)));
    emit imageReady(m_outputTo->output());
}

void TImageSrc::setOutputTo(ZelImage *arg)
{
    if (m_outputTo == arg)
        return;
    m_outputTo = arg;
    emit outputToChanged(arg);
}

void TImageSrc::setCamera(bool arg)
{
    if (m_camera == arg)
        return;
    m_camera = arg;
    emit cameraChanged(arg);
}
