#pragma once
// The real program on the test's X server: a spawned process with its own environment, its
// window found and driven with xdotool.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace kvtest {

using Clock = std::chrono::steady_clock;

inline std::string runCapture(const std::string &cmd)
{
    std::string out;
    if (FILE *p = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, p))
            out += buf;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// Visible windows of a process, by pid ("" when none within the wait).
inline std::string waitWindowOf(pid_t pid, int seconds = 60)
{
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        const std::string ids =
            runCapture("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null | head -1");
        if (!ids.empty())
            return ids;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
}

inline std::string windowName(const std::string &wid)
{
    return runCapture("xdotool getwindowname " + wid + " 2>/dev/null");
}

// The title is set once the window's document has completed: waits for the expected one.
inline std::string waitWindowName(const std::string &wid, const std::string &want)
{
    std::string title = windowName(wid);
    for (int i = 0; i < 1200 && title != want; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        title = windowName(wid);
    }
    return title;
}

inline void pressKey(const std::string &wid, const std::string &key)
{
    runCapture("xdotool windowfocus --sync " + wid + " 2>/dev/null; xdotool key --clearmodifiers " + key);
}

struct Program
{
    pid_t pid = -1;
    int exitCode = -1000;

    // Starts the program (or the probe) with argv0 and args in a private settings home.
    Program(const std::string &exe, const std::string &argv0, const std::vector<std::string> &args,
            const std::vector<std::string> &extraEnv = {})
    {
        std::vector<std::string> env;
        // A variable given here replaces the inherited one (the first of two equal names would win).
        for (char **e = environ; *e; ++e) {
            const std::string entry(*e);
            const std::string name = entry.substr(0, entry.find('=') + 1);
            bool replaced = false;
            for (const auto &x : extraEnv)
                replaced |= x.compare(0, name.size(), name) == 0;
            if (!replaced)
                env.push_back(entry);
        }
        for (const auto &e : extraEnv)
            env.push_back(e);
        std::vector<char *> envp;
        for (auto &s : env)
            envp.push_back(&s[0]);
        envp.push_back(nullptr);
        std::vector<std::string> all{argv0};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (auto &s : all)
            argv.push_back(&s[0]);
        argv.push_back(nullptr);
        if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
    }
    ~Program()
    {
        if (pid > 0 && !finished(0)) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // True when the process has ended within ms; its exit code is then known.
    bool finished(int ms)
    {
        if (pid <= 0 || exitCode != -1000)
            return true;
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        do {
            int status = 0;
            const pid_t r = waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                exitCode = WIFEXITED(status) ? static_cast<signed char>(WEXITSTATUS(status)) : -200 - WTERMSIG(status);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (Clock::now() < end);
        return false;
    }
    void killHard()
    {
        kill(pid, SIGKILL);
        finished(10000);
    }
};

} // namespace kvtest
