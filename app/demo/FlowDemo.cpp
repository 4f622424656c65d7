// Applies the flow effect to a photo through the engine and saves the result:
//   kvauralo-demo INPUT OUTPUT.jpg [PRESET]
// PRESET is the effect's typed JSON preset text; without it a flow-line look is used.
#include "ColorManager.h"
#include "RoraVuv.h"
#include "TImageSave.h"
#include "TImageSrc.h"
#include "TImprocServer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <cstdio>
#include <exception>
#include <stdexcept>

namespace {

// The adjacent raw strings join into one JSON object, so the comma at the end of a piece separates
// it from the next one.
const char *kLook = R"({"basesharpness":{"double":0.3},"colorization":{"double":0.4},)"
                    R"("contrast":{"double":0.1},"diffusion":{"double":0.15},"linewidth":{"double":0.1},)"
                    R"("postsharpness":{"double":0.3},"radius":{"double":0.5},"radius1":{"double":0.2},)"
                    R"("saturation":{"double":0.2},"scarify":{"double":0.5},"sharpness":{"double":0.6},)"
                    R"("sharpness1":{"double":0.3},"smudgesize":{"double":0.2},"threshold":{"double":0.2},)"
                    R"("vignette.size":{"double":0.2},"vignette.strength":{"double":0.1}})";

// Shuts the engine down and hands the exit code back, so main can leave with a single return.
// Asking for the instance only if it exists avoids starting an engine just to stop it.
int stopEngine(int code)
{
    if (TImprocServer *server = TImprocServer::instanceIfExists()) {
        server->requestExit();
        server->cleanup();
    }
    return code;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s INPUT OUTPUT.jpg [PRESET]\n", argv[0]);
        return 2;
    }
    cv::Mat rgba;
    OIIO::ImageSpec spec;
    // A false result and an exception end in the same message. The engine has not been started
    // yet, so this path returns without stopEngine.
    try {
        if (!readImageFile(argv[1], rgba, spec, ColorManager::instance()))
            throw std::runtime_error("unreadable");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Cannot open the image you selected: %s (%s)\n", argv[1], e.what());
        return 1;
    }

    // The engine takes requests once its worker runs.
    TImprocServer *server = TImprocServer::instance();
    // Declared outside both event loops because their error handlers write to it by reference and
    // the checks below read it.
    QString engineError;
    {
        QEventLoop wait;
        QObject::connect(server, &TImprocServer::runningChanged, &wait, &QEventLoop::quit);
        // With the loop as context object, the connection ends when the block does, so the handler
        // cannot outlive the loop it quits.
        QObject::connect(server, &TImprocServer::error, &wait, [&](const QString &text) {
            engineError = text;
            wait.quit();
        });
        // Tested after connecting: an engine that is already running would send no further signal,
        // and the wait would not end.
        if (!server->isRunning() && engineError.isEmpty())
            wait.exec();
    }

    RoraVuv effect;
    const ESTImage full(rgba, 1, QPoint());
    // The same image serves as full input and as preview input, so the effect works on the photo
    // at its full size.
    effect.setFullInput(full);
    effect.setInput(full);
    effect.setPreset(QString::fromUtf8(argc > 3 ? argv[3] : kLook));

    QEventLoop loop;
    // Connected before proc(), so the completion signal has a receiver however soon it comes.
    QObject::connect(&effect, &Zeleffect::proced, &loop, &QEventLoop::quit);
    QObject::connect(server, &TImprocServer::error, &loop, [&](const QString &text) {
        engineError = text;
        loop.quit();
    });
    QElapsedTimer timer;
    timer.start();
    // After a failed start no request is made, since its completion could not be counted on to end
    // the loop.
    if (engineError.isEmpty()) {
        effect.proc(QStringLiteral("==fullPreviewTag=="));
        loop.exec();
    }
    if (!engineError.isEmpty()) {
        std::fprintf(stderr, "Program will close due to system requirements not met: %s\n", qPrintable(engineError));
        return stopEngine(1);
    }
    const qint64 ms = timer.elapsed();

    const ESTImage out = effect.output();
    bool ok = false;
    try {
        // The empty check comes first, so an effect without a result is reported as a failed save
        // and not passed to the writer. The spec is the one filled when the input was read.
        ok = !out.isEmpty() && writeImageFile(argv[2], out.toRGBA(), spec, ColorManager::instance(),
                                              {{"IMAGE_FORMAT", "JPEG"},
                                               {"JPEG_QUALITY", "High"},
                                               {"JPEG_FORMAT", "Progressive"},
                                               {"COLOR_SPACE", "sRGB IEC61966-2.1"}});
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        ok = false;
    }
    if (!ok) {
        std::fprintf(stderr, "Cannot save the image you selected: %s\n", argv[2]);
        return stopEngine(1);
    }
    std::printf("%s: %dx%d, flow effect in %lld ms, wrote %s\n", argv[1], full.size().width(),
                full.size().height(), static_cast<long long>(ms), argv[2]);
    return stopEngine(0);
}
