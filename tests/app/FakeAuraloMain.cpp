// Plays the program's side of a plug-in run through the real exchange code, as told by
// KVTEST_ACTION: invert, identity, cancel, error, errornotext, badstatus, wrongsize, exit (no answer), crash,
// applycrash (killed after answering), badstrings (answers with unchecked strings), hang,
// holdlock (answers "applied" and keeps the parameter lock until killed).
// KVTEST_PROGRAM_LOG names a file that receives argv[0], the working folder, the process id
// and the mode; KVTEST_DELAY_MS holds the opened exchange that long before the action.

#include "PSImageData.h"
#include "PluginModeExchange.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 1 || std::strcmp(argv[0], "Korvane_Auralo") != 0)
        return 3;
    const char *actionEnv = std::getenv("KVTEST_ACTION");
    const std::string action = actionEnv ? actionEnv : "invert";

    if (action == "badstrings") {
        // answers with strings no plug-in should trust: a huge count, an unterminated slot
        auto *params = new ShMemSegment<IpcParamBlock>(IpcRunNames::fromEnvironment().param(), 0);
        params->lockWait();
        IpcParamBlock *b = params->data();
        b->strings.count = 5000;
        std::memset(b->strings.texts[0], 'z', sizeof b->strings.texts[0]);
        b->setStatus(KvIpc::kStatusApplied);
        params->unlock();
        return 0;
    }

    PluginModeExchange exchange;
    const PluginModeExchange::OpenResult opened = exchange.open();
    if (const char *log = std::getenv("KVTEST_PROGRAM_LOG")) {
        char cwd[4096] = {};
        const std::string tmp = std::string(log) + ".tmp";
        std::ofstream out(tmp);
        out << "argv0=" << argv[0] << "\nargc=" << argc << "\ncwd=" << (getcwd(cwd, sizeof cwd) ? cwd : "")
            << "\npid=" << getpid()
            << "\nopened=" << opened << "\nsilent=" << (opened == PluginModeExchange::Opened && exchange.silentMode())
            << "\n";
        if (opened == PluginModeExchange::Opened) {
            unsigned sum = 0;
            for (int i = 0; i < exchange.verifiedBlock()->profileLength; ++i)
                sum = sum * 31u + exchange.profile()[i];
            out << "profile=" << exchange.verifiedBlock()->profileLength << ":" << sum << "\n";
        }
        out.close();
        std::rename(tmp.c_str(), log); // complete when it appears
    }
    if (opened != PluginModeExchange::Opened)
        return -1;
    if (const char *delay = std::getenv("KVTEST_DELAY_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(delay))); // holding the locks

    IpcParamBlock *block = exchange.verifiedBlock();
    PSImageData bridge(block, exchange.plane(0), exchange.plane(1), exchange.plane(2), exchange.profile(),
                       exchange.strings());
    if (bridge.getPSImage().isEmpty())
        return 4;

    int errorCode = PluginModeExchange::ERR_NONE;
    if (action == "invert" || action == "identity" || action == "applycrash" || action == "holdlock") {
        cv::Mat rgba;
        planesToRgba8(block->width, block->height, exchange.plane(0), exchange.plane(1), exchange.plane(2),
                      block->rowBytes, block->bytesPerSample, exchange.profile(), block->profileLength, rgba);
        if (action != "identity")
            for (int y = 0; y < rgba.rows; ++y)
                for (int x = 0; x < rgba.cols; ++x)
                    for (int c = 0; c < 3; ++c)
                        rgba.at<cv::Vec4b>(y, x)[c] = static_cast<uchar>(255 - rgba.at<cv::Vec4b>(y, x)[c]);
        rgba8ToPlanes(block->width, block->height, exchange.plane(0), exchange.plane(1), exchange.plane(2),
                      block->rowBytes, block->bytesPerSample, exchange.profile(), block->profileLength, rgba);
        if (action == "applycrash") {
            // answers "applied" and dies before the strings are written and the lock released
            exchange.block()->setStatus(KvIpc::kStatusApplied);
            std::raise(SIGKILL);
        }
        if (action == "holdlock") {
            // answers "applied" with the planes written, and never releases the parameter lock
            exchange.block()->setStatus(KvIpc::kStatusApplied);
            std::this_thread::sleep_for(std::chrono::seconds(60));
            return 0;
        }
        QStringList params = bridge.getParamsFromPS();
        params << QStringLiteral("{\"kvtest.mode\":{\"i\":%1}}").arg(block->mode);
        bridge.saveParamsToPS(params);
    } else if (action == "cancel") {
        bridge.saveParamsToPS({QStringLiteral("not returned")});
        errorCode = PluginModeExchange::ERR_USERCANCELLED;
    } else if (action == "error") {
        errorCode = PluginModeExchange::ERR_UNKNOWN;
    } else if (action == "wrongsize") {
        cv::Mat small(block->height, block->width - 1, CV_8UC4, cv::Scalar(0, 0, 0, 255));
        if (!bridge.savePSImage(ESTImage(small, 1, QPoint(0, 0))))
            errorCode = PluginModeExchange::ERR_UNKNOWN;
    } else if (action == "errornotext" || action == "badstatus") {
        // an error without its text, a status no program writes
        exchange.block()->setErrorText("");
        exchange.block()->setStatus(action == "badstatus" ? 9 : KvIpc::kStatusError);
        return 0;
    } else if (action == "exit") {
        return 0;
    } else if (action == "crash") {
        std::raise(SIGKILL);
    } else if (action == "hang") {
        // Until the test releases it (or a while), then it closes on its own.
        const char *release = std::getenv("KVTEST_RELEASE_FILE");
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(release ? 300 : 0);
        do
            std::this_thread::sleep_for(std::chrono::milliseconds(release ? 20 : 1500));
        while (release && !std::ifstream(release).good() && std::chrono::steady_clock::now() < end);
        exchange.close();
        if (const char *log = std::getenv("KVTEST_PROGRAM_LOG"))
            std::ofstream(log, std::ios::app) << "closed=1\n";
        return 0;
    }
    exchange.finish(errorCode);
    return 0;
}
