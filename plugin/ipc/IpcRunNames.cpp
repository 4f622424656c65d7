/*
 * Makes, checks and cleans up the shared-memory names of filter runs. Ids from outside, whether
 * from the environment or from a directory listing, pass through parseRunId() before they are
 * used. removeDeadRuns() builds on existingNames() and asks the system whether each creating
 * process is still there.
 */
#include "IpcRunNames.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

const char kShmFolder[] = "/dev/shm";
constexpr int kNonceDigits = 16;

bool digitsOnly(const std::string &s)
{
    // Twenty digits are the length of the largest 64-bit number.
    if (s.empty() || s.size() > 20)
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Splits a run id into user id, pid and nonce; false when it is not well formed.
bool parseRunId(const std::string &id, std::string fields[3])
{
    size_t from = 0;
    for (int i = 0; i < 3; ++i) {
        // The third field takes all that is left, so a surplus "_" ends up in the nonce and fails
        // the hex check.
        const size_t end = i < 2 ? id.find('_', from) : id.size();
        if (end == std::string::npos)
            return false;
        fields[i] = id.substr(from, end - from);
        from = end + 1;
    }
    if (!digitsOnly(fields[0]) || !digitsOnly(fields[1]) || fields[2].size() != kNonceDigits)
        return false;
    for (char c : fields[2])
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

bool processLives(long pid)
{
    // Signal 0 delivers nothing and only tests for the process. A refusal for lack of permission
    // still proves that it exists, so only ESRCH counts as ended. A pid reused by a new process
    // also counts as living, and the old run's names then stay.
    return pid > 0 && !(kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
}

uint64_t nonce()
{
    uint64_t v = 0;
    if (getrandom(&v, sizeof v, 0) == static_cast<ssize_t>(sizeof v))
        return v;
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec)) ^
           (static_cast<uint64_t>(getpid()) << 40);
}

} // namespace

IpcRunNames IpcRunNames::newRun()
{
    char id[96];
    // The zero padding keeps the nonce at the 16 digits parseRunId() demands: 255 becomes
    // 00000000000000ff.
    std::snprintf(id, sizeof id, "%lu_%ld_%016llx", static_cast<unsigned long>(geteuid()), static_cast<long>(getpid()),
                  static_cast<unsigned long long>(nonce()));
    return IpcRunNames(id);
}

IpcRunNames IpcRunNames::fromRunId(const std::string &runId)
{
    std::string f[3];
    // The user id is compared as text, so one with leading zeros is refused.
    if (!parseRunId(runId, f) || f[0] != std::to_string(static_cast<unsigned long>(geteuid())))
        return IpcRunNames();
    return IpcRunNames(runId);
}

IpcRunNames IpcRunNames::fromEnvironment()
{
    const char *v = std::getenv(kEnvVar);
    return v ? fromRunId(v) : IpcRunNames();
}

std::string IpcRunNames::environmentEntry() const
{
    return std::string(kEnvVar) + "=" + m_runId;
}

std::vector<IpcRunNames::Existing> IpcRunNames::existingNames()
{
    // The closing "_" keeps user 100 from matching the names of user 1000.
    const std::string mine = kPrefix + std::to_string(static_cast<unsigned long>(geteuid())) + "_";
    const size_t prefixLength = std::strlen(kPrefix);
    std::vector<Existing> found;
    DIR *dir = opendir(kShmFolder);
    if (!dir)
        return found;
    while (const dirent *e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name.compare(0, mine.size(), mine) != 0)
            continue;
        // prefix, run id, "_", part
        const size_t partAt = name.rfind('_');
        // The parts contain no "_", so the last one ends the run id. A companion name such as one
        // ending in "_paramInfo" is therefore found as well.
        std::string f[3];
        if (partAt == std::string::npos || partAt <= prefixLength ||
            !parseRunId(name.substr(prefixLength, partAt - prefixLength), f))
            continue;
        struct stat st;
        // A symbolic link is examined itself, not its target, and is dropped because it is not a
        // regular file.
        if (fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        found.push_back({name, std::strtol(f[1].c_str(), nullptr, 10), st.st_uid == geteuid()});
    }
    closedir(dir);
    return found;
}

int IpcRunNames::removeDeadRuns()
{
    int removed = 0;
    // The list is complete before the first removal, so the folder does not change under
    // readdir(). Unlinking takes away only the name; existing mappings stay usable.
    for (const Existing &e : existingNames()) {
        // Only names this user made: a run never removes another's.
        if (e.ownedByUser && !processLives(e.creator) && shm_unlink(("/" + e.name).c_str()) == 0)
            ++removed;
    }
    return removed;
}
