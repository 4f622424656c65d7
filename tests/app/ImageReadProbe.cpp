// Reads one file as the program does and reports the outcome and the process's peak resident set:
// "read <0|1> peakkb <VmHWM>".
#include "ColorManager.h"
#include "TImageSrc.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <exception>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    bool read = false;
    try {
        cv::Mat rgba;
        OIIO::ImageSpec spec;
        read = readImageFile(argv[1], rgba, spec, ColorManager::instance());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    long long peak = -1;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                peak = line.mid(6).trimmed().split(' ').first().toLongLong();
    std::printf("read %d peakkb %lld\n", read ? 1 : 0, peak);
    return 0;
}
