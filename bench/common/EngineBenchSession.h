#pragma once

#include "ESTImage.h"
#include "EngineStop.h"
#include "TImprocServer.h"
#include "Zeleffect.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QThread>
#include <cstdio>
#include <functional>
#include <opencv2/imgproc.hpp>
#include <vector>

// Runs the GUI event loop until pred() holds.
inline void benchWaitFor(const std::function<bool()> &pred)
{
    while (!pred()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(200);
    }
}

// Queues one request on the effect and waits for its result.
inline ESTImage benchProc(Zeleffect &effect, const QString &tag = QStringLiteral("bench"))
{
    ESTImage result;
    bool done = false;
    const QMetaObject::Connection c =
        QObject::connect(&effect, &Zeleffect::proced, [&](const QString &, const ESTImage &im) {
            result = im;
            done = true;
        });
    effect.proc(tag);
    benchWaitFor([&] { return done; });
    QObject::disconnect(c);
    return result;
}

// The sample photo as RGBA, scaled (bicubic) to the given size.
inline cv::Mat benchPhoto(cv::Size size)
{
    QImage img(QStringLiteral(KV_SOURCE_DIR "/resources/images/example.jpg"));
    img = img.convertToFormat(QImage::Format_RGBA8888);
    const cv::Mat src(img.height(), img.width(), CV_8UC4, img.bits(), size_t(img.bytesPerLine()));
    cv::Mat scaled;
    cv::resize(src, scaled, size, 0, 0, cv::INTER_CUBIC);
    return scaled;
}

// A benchmark process on the engine: the application, "--out FILE" taken out of the arguments
// (the rest is for the benchmark library), warnings printed, the engine started and, on every
// way out, stopped before the application ends.
class EngineBenchSession
{
public:
    EngineBenchSession(int &argc, char **argv) : m_app(argc, argv)
    {
        qRegisterMetaType<ESTImage>();
        for (int i = 0; i < argc; ++i) {
            if (QByteArray(argv[i]) == "--out" && i + 1 < argc)
                m_out = QString::fromLocal8Bit(argv[++i]);
            else
                m_args.push_back(argv[i]);
        }
        m_argc = int(m_args.size());
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &msg) {
            if (type != QtDebugMsg)
                std::fprintf(stderr, "%s\n", qPrintable(msg));
        });
        TImprocServer *server = TImprocServer::instance();
        benchWaitFor([&] { return server->isRunning() || server->state() == TImprocServer::Finished; });
        m_started = server->isRunning();
    }

    bool started() const { return m_started; }
    const QString &out() const { return m_out; }
    int &benchArgc() { return m_argc; }
    char **benchArgv() { return m_args.data(); }

private:
    QGuiApplication m_app;
    QString m_out;
    std::vector<char *> m_args;
    int m_argc = 0;
    bool m_started = false;
    EngineStop m_stop;
};
