// Peak resident set of one full-size (24 MP) apply of the flow effect and of the local-contrast
// effect, each in its own process: the peak is reset once the input is built, then read with
// getrusage after the result has arrived. The reference is the size of one 24 MP RGBA image.
#include "ESTImage.h"
#include "Lucidel.h"
#include "RoraVuv.h"
#include "TImprocServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QThread>
#include <cstdio>
#include <functional>
#include <memory>
#include <opencv2/imgproc.hpp>
#include <sys/resource.h>

namespace {

// The program has two roles. Without arguments it is the parent: it starts itself with --child for
// flow and then for lucidel, parses one "rss" line from each child and prints the peak as a ratio
// to the image size. The child waits for the server, builds the input, resets the peak, calls proc
// and runs events until proced arrives. Separate processes keep the memory of one effect out of
// the other's peak. A failed child sets the exit status but does not stop the next measurement.
const int W = 6000, H = 4000;

// Linux gives ru_maxrss in units of 1024 bytes, and the result is in decimal megabytes: 500000
// becomes 512.0.
double peakMB()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return double(r.ru_maxrss) * 1024.0 / 1e6;
}

// Forgets the peak so far: the next peak is that of what follows.
void resetPeak()
{
    // On Linux, writing 5 here sets the peak resident set back to the current one.
    QFile f("/proc/self/clear_refs");
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// The condition is tested first, so one that already holds returns at once. Between tests pending
// events run, so that work queued to this thread can arrive.
bool waitFor(const std::function<bool()> &pred, int timeoutMs = 600000)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(200);
    }
    return true;
}

ESTImage photo()
{
    QImage img(QStringLiteral(KV_SAMPLE_IMAGE));
    img = img.convertToFormat(QImage::Format_RGBA8888);
    // src borrows the pixels of img and is valid only while img lives; resize writes into full,
    // which owns its memory. The sample is stretched to W x H whatever its own size.
    const cv::Mat src(img.height(), img.width(), CV_8UC4, img.bits(), size_t(img.bytesPerLine()));
    cv::Mat full;
    cv::resize(src, full, cv::Size(W, H), 0, 0, cv::INTER_CUBIC);
    return ESTImage(full, 1, QPoint());
}

// Starts from defaultTable and overwrites fourteen entries, so parameters not listed keep their
// defaults.
QVariantMap flowLook()
{
    QVariantMap p = RoraVuv::defaultTable();
    const std::pair<const char *, double> look[] = {
        {"sharpness", 0.6}, {"linewidth", 0.1},  {"threshold", 0.2},  {"colorization", 0.4}, {"saturation", 0.2},
        {"contrast", 0.1},  {"basesharpness", 0.3}, {"radius", 0.5}, {"diffusion", 0.15},   {"scarify", 0.5},
        {"sharpness1", 0.3}, {"radius1", 0.2},   {"postsharpness", 0.3}, {"smudgesize", 0.2}};
    for (const auto &kv : look)
        p[kv.first] = kv.second;
    return p;
}

// One full-size apply in this process; prints "rss <MB before> <peak MB>".
int child(const QString &which)
{
    TImprocServer *server = TImprocServer::instance();
    if (!waitFor([server] { return server->isRunning(); }, 20000))
        return 1;
    std::unique_ptr<Zeleffect> effect;
    {
        // The block ends the life of the local image before the peak is reset, so this handle does
        // not last through the measured part.
        const ESTImage full = photo();
        if (which == "flow") {
            auto *flow = new RoraVuv;
            flow->setFullInput(full);
            flow->setInput(full);
            flow->setParams(flowLook());
            effect.reset(flow);
        } else {
            auto *lucidel = new Lucidel;
            lucidel->setInput(full);
            lucidel->setParams({{"lucidel.low", 0.4}, {"lucidel.medium", 0.3}, {"lucidel.high", 0.2},
                                {"lucidel.sharpness", 0.3}, {"exposure.brightness", 0.2}});
            effect.reset(lucidel);
        }
    }
    QThread::msleep(200);
    resetPeak();
    const double before = peakMB(); // right after the reset: the resident set now
    bool done = false;
    // Connected before proc is called, so a result that comes back at once is not missed.
    QObject::connect(effect.get(), &Zeleffect::proced, [&](const QString &, const ESTImage &) { done = true; });
    effect->proc(QStringLiteral("rss"));
    if (!waitFor([&] { return done; }))
        return 1;
    // The peak is read while the effect still exists, so teardown stays out of it. The parent's
    // sscanf relies on this exact format.
    std::printf("rss %.1f %.1f\n", before, peakMB());
    std::fflush(stdout);
    effect.reset();
    server->requestExit();
    waitFor([server] { return server->state() == TImprocServer::Finished; }, 20000);
    server->cleanup();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // Qt needs the type registered to carry an ESTImage through a queued signal between threads.
    qRegisterMetaType<ESTImage>();
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &msg) {
        if (type != QtDebugMsg)
            std::fprintf(stderr, "%s\n", qPrintable(msg));
    });
    if (argc == 3 && QByteArray(argv[1]) == "--child")
        return child(QString::fromLocal8Bit(argv[2]));

    // 6000 x 4000 x 4 bytes gives 96.0 MB, so a peak of 288 MB would print a ratio of 3.000.
    const double imageMB = W * double(H) * 4.0 / 1e6;
    int status = 0;
    for (const char *which : {"flow", "lucidel"}) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(), {"--child", which});
        double before = 0, peak = 0;
        // The 900 s limit is above the sum of the child's own waits (20 + 600 + 20 s), so a stuck
        // apply normally ends through the child's own timeout.
        if (!p.waitForFinished(900000) || p.exitCode() != 0 ||
            std::sscanf(p.readAllStandardOutput().constData(), "rss %lf %lf", &before, &peak) != 2) {
            std::fprintf(stderr, "%s-full-rss: the apply did not finish\n", which);
            status = 1;
            continue;
        }
        std::printf("%s-full-rss: %.1f MB resident before the apply (input built, engine running)\n", which, before);
        std::printf("compare %s-full-rss: ours %.1f MB, image %.1f MB, ratio %.3f\n", which, peak, imageMB,
                    peak / imageMB);
        std::fflush(stdout);
    }
    return status;
}
