/*
 * Reads one image on a worker thread and keeps the outcome until it is asked for. start launches
 * the thread, which fills the single Pending object; take waits for it, joins and hands the
 * outcome over, and finish discards what was not taken. A joinable worker marks a pending read,
 * even after its function has returned. Results pass between the threads under the mutex, but path
 * and worker are used without it, so calls to these methods must not overlap.
 */
#include "StartupRead.h"

#include "ColorManager.h"
#include "TImageSrc.h"

#include <QUrl>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace {

struct Pending
{
    QString path;
    std::thread worker;
    std::mutex mutex;
    std::condition_variable doneChanged;
    bool done = false;
    std::atomic<bool> cancel{false};
    // Held only while the read's result waits to be taken: nothing of it outlives the run.
    std::unique_ptr<ESTImage> image;
    OIIO::ImageSpec spec;
    cv::Mat alpha;
    FileIdentity identity;
    bool read = false;
    std::exception_ptr failure;

    void stop()
    {
        // Set before the join, so that a worker still held back leaves its wait loop.
        cancel = true;
        if (worker.joinable())
            worker.join();
        path.clear();
        image.reset();
        alpha.release();
    }
};

Pending &pending()
{
    // Destroying a joinable std::thread terminates the program, so a started read must be taken or
    // finished before static objects are destroyed.
    static Pending p;
    return p;
}

std::atomic<const std::atomic<bool> *> g_hold{nullptr};

} // namespace

QString StartupRead::localPath(const QString &fileName)
{
    const QUrl url(fileName);
    return url.isLocalFile() ? url.toLocalFile() : fileName;
}

void StartupRead::start(const QString &path)
{
    Pending &p = pending();
    if (path.isEmpty() || p.worker.joinable())
        return;
    p.path = localPath(path);
    p.done = false;
    p.cancel = false;
    ColorManager &colours = ColorManager::instance();
    // The path is copied in and the hold pointer loaded once, so the worker does not touch p.path
    // and a later holdUntil does not affect it.
    p.worker = std::thread([&p, &colours, hold = g_hold.load(), file = p.path.toUtf8().toStdString()]() {
        while (hold && !hold->load() && !p.cancel)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        bool read = false;
        std::exception_ptr failure;
        ESTImage image;
        OIIO::ImageSpec spec;
        cv::Mat alpha;
        // Before the read: a file changed while it is read no longer matches.
        const FileIdentity identity = FileIdentity::of(QString::fromStdString(file));
        try {
            cv::Mat rgba;
            read = readImageFile(file, rgba, spec, colours, &p.cancel, &alpha);
            if (read)
                image = ESTImage(rgba, 1, QPoint(0, 0));
        } catch (...) {
            // An exception leaving a thread function would end the program; take rethrows it to
            // its caller instead.
            failure = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(p.mutex);
        p.read = read;
        p.failure = failure;
        if (read)
            p.image = std::make_unique<ESTImage>(image);
        p.spec = spec;
        p.alpha = alpha;
        p.identity = identity;
        p.done = true;
        p.doneChanged.notify_all();
    });
}

bool StartupRead::take(const QString &path, ESTImage &image, OIIO::ImageSpec &spec, cv::Mat &alpha,
                       const std::atomic<bool> &cancel, bool &read, FileIdentity *identity)
{
    Pending &p = pending();
    if (!p.worker.joinable() || p.path != localPath(path))
        return false;
    {
        std::unique_lock<std::mutex> lock(p.mutex);
        while (!p.done) {
            if (cancel)
                p.cancel = true;
            // The caller's cancel flag comes with no notification, hence the wake-up every 10 ms
            // to pass it on. The wait releases the mutex, which the worker needs to publish its
            // result.
            p.doneChanged.wait_for(lock, std::chrono::milliseconds(10));
        }
    }
    // From here the worker is not joinable, so a second take returns false.
    p.worker.join();
    p.path.clear();
    read = p.read;
    if (p.image)
        image = *p.image;
    p.image.reset();
    spec = p.spec;
    alpha = p.alpha;
    p.alpha.release();
    if (identity)
        *identity = p.identity;
    // Comes last, once the stored image and alpha are released; the exchange also clears the
    // stored exception before it is thrown.
    if (p.failure)
        std::rethrow_exception(std::exchange(p.failure, nullptr));
    return true;
}

bool StartupRead::readDone(const QString &path)
{
    Pending &p = pending();
    if (!p.worker.joinable() || p.path != localPath(path))
        return false;
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.done && p.read && !p.failure;
}

void StartupRead::holdUntil(const std::atomic<bool> *release)
{
    g_hold = release;
}

void StartupRead::finish()
{
    pending().stop();
}
