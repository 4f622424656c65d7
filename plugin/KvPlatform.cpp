/*
 * Starts child processes and tracks their end, runs the modal wait dialog, shows messages, and
 * reads folder and system facts through POSIX calls. launch and openWebAddress both hand their
 * child to remember, which first clears out earlier children that have ended, while
 * isProcessRunning polls one child and reaps it. runDialog keeps a Dialog on its stack and passes
 * its address to the procedure, which steers the loop through setTimer, killTimer and endDialog.
 */
#include "KvPlatform.h"

#include "HostInterface.h"
#include "KvPluginWindows.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <strings.h>
#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

namespace {

// The state behind the opaque dialog pointer. It lives on the stack of runDialog, so the pointer
// must not be used once that call has returned.
struct Dialog
{
    bool ended = false;
    intptr_t result = 0;
    bool timerOn = false;
    uintptr_t timerId = 0;
    unsigned timerMs = 150;
    intptr_t owner = 0;
    KvDialogWindow *window = nullptr; // the real window on X11
};

int (*g_keyHook)(void *) = nullptr;
void *g_keyCtx = nullptr;
void (*g_boxHook)(const char *, const char *, void *) = nullptr;
void *g_boxCtx = nullptr;

// Children already reaped by isProcessRunning.
constexpr int kReapedSlots = 16;
// A ring: the seventeenth entry overwrites the first. A pid found here is answered without another
// waitpid.
pid_t g_reaped[kReapedSlots] = {};
int g_reapedNext = 0;

// Children of earlier runs whose wait was abandoned; reaped at the next launch.
constexpr int kChildSlots = 16;
pid_t g_children[kChildSlots] = {};

void remember(pid_t child)
{
    // WNOHANG gives 0 for a child that still runs. The pid itself, or an error because the child
    // was reaped elsewhere, frees the slot.
    for (pid_t &p : g_children)
        if (p != 0 && waitpid(p, nullptr, WNOHANG) != 0)
            p = 0;
    for (pid_t &p : g_children)
        if (p == 0) {
            p = child;
            return;
        }
}

void sleepMs(unsigned ms)
{
    // 1500 ms becomes 1 s and 500000000 ns. When a signal interrupts the sleep, nanosleep stores
    // the time left in ts, so the loop sleeps just the rest.
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
    }
}

int64_t nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Waits one tick: on the window, Enter and Esc (and its close box) reach the procedure at once.
void waitTick(Dialog &dlg, KvPlatform::DialogProc proc, unsigned ms)
{
    if (!dlg.window) {
        sleepMs(ms);
        return;
    }
    // The deadline is fixed once and the time left is worked out after each event, so key presses
    // cannot lengthen the tick: an event 40 ms into a 150 ms tick leaves 110 ms.
    const int64_t end = nowMs() + ms;
    for (int64_t left = ms; left > 0 && !dlg.ended; left = end - nowMs()) {
        const KvDialogWindow::Event e = dlg.window->next(static_cast<int>(left));
        if (e == KvDialogWindow::Event::Enter)
            proc(&dlg, WM_COMMAND, IDOK, 0);
        else if (e == KvDialogWindow::Event::Escape || e == KvDialogWindow::Event::Close)
            proc(&dlg, WM_COMMAND, IDCANCEL, 0);
    }
}

} // namespace

bool KvPlatform::launch(const std::string &path, const std::string &cwd, const char *argv0, uint32_t &pid,
                        char *const *env)
{
    if (access(path.c_str(), X_OK) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    // An empty cwd adds no action and the child keeps the caller's folder. From here on each
    // return must destroy actions first.
    if (!cwd.empty() && posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str()) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    char *argv[] = {const_cast<char *>(argv0), nullptr};
    pid_t child = 0;
    const int err = posix_spawn(&child, path.c_str(), &actions, nullptr, argv, env ? env : environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0)
        return false;
    remember(child);
    pid = static_cast<uint32_t>(child);
    return true;
}

bool KvPlatform::isProcessRunning(uint32_t pid)
{
    if (pid == 0)
        return false;
    for (pid_t p : g_reaped)
        if (p == static_cast<pid_t>(pid))
            return false;
    int status = 0;
    // 0 means still running. An error, as for a pid that is no child of this process, falls
    // through to false.
    const pid_t r = waitpid(static_cast<pid_t>(pid), &status, WNOHANG);
    if (r == 0)
        return true;
    if (r == static_cast<pid_t>(pid)) {
        // The system may reuse the number once the child is reaped, so the launch list must forget
        // it too.
        for (pid_t &p : g_children)
            if (p == r)
                p = 0;
        g_reaped[g_reapedNext] = r;
        g_reapedNext = (g_reapedNext + 1) % kReapedSlots;
    }
    return false;
}

intptr_t KvPlatform::runDialog(DialogProc proc, intptr_t owner)
{
    Dialog dlg;
    dlg.owner = owner;
    std::unique_ptr<KvDialogWindow> window = KvPluginWindows::waitDialog(owner);
    dlg.window = window.get();
    // The procedure may end the dialog already here; the window is then not shown and the loop
    // does not run.
    proc(&dlg, WM_INITDIALOG, 0, 0);
    if (window && !dlg.ended)
        window->show();
    while (!dlg.ended) {
        // The timer interval is also the tick, so with a 500 ms timer the key hook is polled every
        // 500 ms.
        waitTick(dlg, proc, dlg.timerOn ? dlg.timerMs : 150);
        if (dlg.ended)
            break;
        if (g_keyHook) {
            const int key = g_keyHook(g_keyCtx);
            if (key == IDOK || key == IDCANCEL)
                proc(&dlg, WM_COMMAND, static_cast<uintptr_t>(key), 0);
        }
        // The key command above may have ended the dialog or stopped its timer, so both are tested
        // again.
        if (!dlg.ended && dlg.timerOn)
            proc(&dlg, WM_TIMER, dlg.timerId, 0);
    }
    return dlg.result;
}

void KvPlatform::placeDialog(void *dialog)
{
    auto *dlg = static_cast<Dialog *>(dialog);
    if (dlg->window)
        dlg->window->place(true);
}

void KvPlatform::endDialog(void *dialog, intptr_t result)
{
    auto *dlg = static_cast<Dialog *>(dialog);
    dlg->result = result;
    dlg->ended = true;
}

// A dialog has one timer: a second call replaces the id and interval of the first.
void KvPlatform::setTimer(void *dialog, uintptr_t id, unsigned ms)
{
    auto *dlg = static_cast<Dialog *>(dialog);
    dlg->timerOn = true;
    dlg->timerId = id;
    dlg->timerMs = ms;
}

void KvPlatform::killTimer(void *dialog, uintptr_t id)
{
    auto *dlg = static_cast<Dialog *>(dialog);
    if (dlg->timerId == id)
        dlg->timerOn = false;
}

void KvPlatform::messageBox(const char *text, const char *caption, intptr_t owner)
{
    if (g_boxHook) {
        g_boxHook(text, caption, g_boxCtx);
        return;
    }
    if (KvPluginWindows::messageBox(text, caption, owner))
        return;
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
}

void KvPlatform::aboutBox(const char *text, const char *caption, const char *webAddress, intptr_t owner,
                          void (*openWeb)(void *), void *ctx)
{
    // With a hook set the window is skipped, and the hook gets the text through messageBox without
    // the web address.
    if (!g_boxHook && KvPluginWindows::aboutBox(text, webAddress, owner, openWeb, ctx))
        return;
    messageBox(text, caption, owner);
}

bool KvPlatform::isWebAddress(const char *url)
{
    if (!url)
        return false;
    const std::string u = url;
    std::size_t hostStart = 0;
    for (const char *scheme : {"http://", "https://"})
        if (u.size() > std::strlen(scheme) && strncasecmp(u.c_str(), scheme, std::strlen(scheme)) == 0)
            hostStart = std::strlen(scheme);
    if (hostStart == 0 || u[hostStart] == '/' || u[hostStart] == '?' || u[hostStart] == '#')
        return false;
    // As unsigned char, bytes above 0x7F stay positive and pass.
    for (unsigned char c : u)
        if (c <= 0x20 || c == 0x7F)
            return false;
    return true;
}

bool KvPlatform::openWebAddress(const char *url)
{
    if (!isWebAddress(url))
        return false;
    // No shell lies between, so the address stays one argument whatever characters it holds. A
    // true result means that the opener started, not that a page was shown.
    char *argv[] = {const_cast<char *>("xdg-open"), const_cast<char *>(url), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, "xdg-open", nullptr, nullptr, argv, environ) != 0)
        return false;
    remember(child); // reaped at the next start
    return true;
}

void KvPlatform::setDialogKeyHook(int (*hook)(void *), void *ctx)
{
    g_keyHook = hook;
    g_keyCtx = ctx;
}

void KvPlatform::setMessageBoxHook(void (*hook)(const char *, const char *, void *), void *ctx)
{
    g_boxHook = hook;
    g_boxCtx = ctx;
}

std::string KvPlatform::documentsFolder()
{
    const char *homeEnv = std::getenv("HOME");
    const std::string home = homeEnv ? homeEnv : "";
    const char *cfg = std::getenv("XDG_CONFIG_HOME");
    const std::string cfgDir = (cfg && *cfg) ? std::string(cfg) : (home.empty() ? "" : home + "/.config");
    if (!cfgDir.empty()) {
        std::ifstream in(cfgDir + "/user-dirs.dirs");
        std::string line;
        while (std::getline(in, line)) {
            const std::string key = "XDG_DOCUMENTS_DIR=";
            if (line.compare(0, key.size(), key) != 0)
                continue;
            std::string v = line.substr(key.size());
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
                v = v.substr(1, v.size() - 2);
            // With HOME at /home/u, "$HOME/Papers" becomes /home/u/Papers. A value that is still
            // not absolute ends the search, and the default below applies.
            if (v.compare(0, 5, "$HOME") == 0) {
                if (home.empty())
                    break;
                v = home + v.substr(5);
            }
            if (!v.empty() && v[0] == '/')
                return v;
            break;
        }
    }
    return home.empty() ? std::string() : home + "/Documents";
}

KvPlatform::SystemInfo KvPlatform::systemInfo()
{
    SystemInfo s;
    utsname u{};
    uname(&u);
    const bool is64 = sizeof(void *) == 8;
    s.architecture = is64 ? 9 : 0; // AMD64, x86
    s.level = 6;
    const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    s.cpuCount = cpus > 0 ? static_cast<unsigned>(cpus) : 1;
    const long page = sysconf(_SC_PAGESIZE);
    s.pageSize = page > 0 ? static_cast<unsigned>(page) : 4096;
    s.minAddress = s.pageSize * 16ul;
    s.maxAddress = is64 ? static_cast<unsigned long>(0x7FFFFFFEFFFFull) : 0xBFFEFFFFul;
    // A release of "5.15.0" gives 5 and 15. If uname fails, release is empty and both keep their
    // 0.
    std::sscanf(u.release, "%d.%d", &s.majorVersion, &s.minorVersion);
    return s;
}
