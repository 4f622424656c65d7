#pragma once

#include "ESTImage.h"
#include "FileIdentity.h"

#include <OpenImageIO/imageio.h>
#include <QString>
#include <atomic>

// The file named on the command line, read on a thread of its own from the start of the run, while
// the window is still being built. TImageSrc::openImage of that file takes this read's result.
class StartupRead
{
public:
    // Starts reading path (a local path or file URL); one read per run.
    static void start(const QString &path);

    // False when no read of path is pending. Otherwise waits for it, giving it up once cancel
    // becomes true, and gives its outcome as readImageFile would (alpha: the stored alpha plane),
    // with the image made editable (rethrowing what the read threw), and the file's identity taken
    // before it was read.
    static bool take(const QString &path, ESTImage &image, OIIO::ImageSpec &spec, cv::Mat &alpha,
                     const std::atomic<bool> &cancel, bool &read, FileIdentity *identity = nullptr);

    // True once a read of path has ended with the image, not yet taken.
    static bool readDone(const QString &path);

    // Gives up a read that nobody took and waits for its thread.
    static void finish();

    // Tests: a read started from now on waits, before it reads anything, until release becomes true
    // or the read is given up (null: reads at once).
    static void holdUntil(const std::atomic<bool> *release);

    // The local path of a file name or file URL, as openImage reads it.
    static QString localPath(const QString &fileName);
};
