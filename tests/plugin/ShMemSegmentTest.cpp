/*
 * Checks the shared memory segments and run names through which processes exchange data, using
 * real objects in /dev/shm and forked children as the other side. A segment is a pair of names,
 * the payload and a companion ending in Info that holds the count and the lock. A nonzero count
 * creates the pair and 0 opens an existing one; failures arrive as thrown int codes. The later
 * tests cover how run names carry user, process and nonce, and how names of ended runs are told
 * from the rest. Tests make unique names so that leftovers cannot disturb them.
 */
#include "IpcParamBlock.h"
#include "IpcRunNames.h"
#include "ShMemSegment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The process id separates test processes and the counter separates calls within one, so a name is
// not met twice in a run.
std::string uniqueName(const char *what)
{
    static int n = 0;
    return "__kvtest_" + std::to_string(getpid()) + "_" + what + std::to_string(++n);
}

bool shmExists(const std::string &name)
{
    // Linux shows POSIX shared memory objects as files here, so a plain stat can look without
    // opening or mapping.
    struct stat st;
    return stat(("/dev/shm/" + name).c_str(), &st) == 0;
}

// Runs fn in a child process and returns its exit code.
template <typename Fn>
int inChild(Fn fn)
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(fn());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Tries the lock from a separate process: 0 means taken and released, 1 means held elsewhere, and
// 99 that the segment could not be opened.
int lockResultFromChild(const std::string &name)
{
    return inChild([&] {
        try {
            // kept open: closing would remove the names
            ByteSegment *seg = new ByteSegment(name.c_str(), 0);
            const int r = seg->lock();
            if (r == 0)
                seg->unlock();
            return r;
        } catch (...) {
            return 99;
        }
    });
}

TEST(SegmentLayout, FixedOffsetsInThisBuild)
{
    // Each process that maps a segment reads these bytes by its own compiled layout, so a moved
    // field or changed size would make the sides misread each other.
    EXPECT_EQ(sizeof(SegmentInfo), 24u);
    EXPECT_EQ(offsetof(SegmentInfo, owner), 16u);
    EXPECT_EQ(sizeof(IpcParamBlock), 10292u);
    EXPECT_EQ(offsetof(IpcParamBlock, strings), 288u);
    EXPECT_EQ(sizeof(ParamStrings), 10004u);
    // The expected rows are two bytes per sample, taken to the next multiple of 16 above. An exact
    // multiple still gains a full 16: width 8 is 16 bytes and gives 32, width 7 is 14 bytes and
    // gives 16.
    const int32_t widths[][2] = {{8, 32}, {7, 16}, {1, 16}, {16, 48}, {4000, 8016}};
    for (const auto &w : widths)
        EXPECT_EQ(IpcParamBlock::rowBytesFor(w[0]), w[1]) << w[0];
    // 40000 x 60000 plus 64 is more than a signed 32-bit number can hold.
    EXPECT_EQ(IpcParamBlock::planeBytesFor(40000, 60000), 2400000064ull); // no 32-bit wrap
}

TEST(ShMemSegment, CreateWritesGuardAndInfoWithOwnerOnlyAccess)
{
    const std::string name = uniqueName("create");
    ByteSegment seg(name.c_str(), 1000);
    EXPECT_EQ(seg.count(), 1000u);
    // Sixteen guard bytes follow the payload directly, so a write just past the end changes them
    // and guardIntact can tell.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(seg.data()[1000 + i], 0x08);
    EXPECT_TRUE(seg.guardIntact());
    const SegmentInfo *info = seg.info();
    EXPECT_EQ(info->count, 1000u);
    EXPECT_EQ(info->lockWord, 0u);
    EXPECT_EQ(info->recursion, 0u);
    // All bits set in owner means that nobody holds the lock; a release puts the same value back.
    EXPECT_EQ(info->owner, 0xFFFFFFFFu);
    for (const std::string &n : {name, name + "Info"}) {
        struct stat st;
        ASSERT_EQ(stat(("/dev/shm/" + n).c_str(), &st), 0) << n;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << n;
    }
    struct stat st;
    stat(("/dev/shm/" + name + "Info").c_str(), &st);
    // The companion is exactly one SegmentInfo long.
    EXPECT_EQ(st.st_size, 24);
}

// A name that exists belongs to someone else: creating over it fails and leaves it as it is;
// a segment that was made removes its names on destruction.
TEST(ShMemSegment, ExistingNamesAreNotTakenOverAndOwnNamesAreRemovedOnDestruction)
{
    const std::string name = uniqueName("taken");
    // Each name of the pair is occupied in turn, since the clash may come at the first or at the
    // second object.
    for (const std::string &existing : {name, name + "Info"}) {
        // Size 7 and mode 0644 differ from what a segment would set, so a touched object would
        // show in the checks below.
        const int fd = shm_open(("/" + existing).c_str(), O_CREAT | O_RDWR, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, 7), 0);
        close(fd);
        try {
            ShMemSegment<IpcParamBlock> seg(name, 1);
            ADD_FAILURE() << "created over " << existing;
        } catch (int code) {
            EXPECT_EQ(code, ShMemError::CreateFailed);
        }
        struct stat st;
        ASSERT_EQ(stat(("/dev/shm/" + existing).c_str(), &st), 0) << existing;
        EXPECT_EQ(st.st_size, 7);
        EXPECT_EQ(st.st_mode & 0777, 0644u);
        shm_unlink(("/" + existing).c_str());
        // the other name of the pair, made by the failed attempt, is gone again
        EXPECT_FALSE(shmExists(existing == name ? name + "Info" : name));
    }
    {
        ShMemSegment<IpcParamBlock> seg(name, 1);
        EXPECT_EQ(seg.info()->count, 1u);
        EXPECT_TRUE(seg.guardIntact());
    }
    EXPECT_FALSE(shmExists(name));
    EXPECT_FALSE(shmExists(name + "Info"));
}

TEST(ShMemSegment, SizeBeyondTheSharedMemoryIsOutOfMemoryAndLeavesNoNames)
{
    struct statvfs fs;
    ASSERT_EQ(statvfs("/dev/shm", &fs), 0);
    // A block count of 0 means the mount has no size limit, so no size could be certain to fail.
    if (fs.f_blocks == 0)
        GTEST_SKIP() << "shared memory without a size limit";
    // The whole capacity plus 1 GiB, so the request cannot fit however much is free. Both factors
    // are taken in 64 bits.
    const uint64_t tooBig = static_cast<uint64_t>(fs.f_blocks) * fs.f_frsize + (1ull << 30);
    const std::string name = uniqueName("big");
    int code = 0;
    try {
        ByteSegment seg(name.c_str(), tooBig);
    } catch (int c) {
        code = c;
    }
    // On tmpfs a file can be given more length than there is memory, with the failure coming at
    // the first write. The shortage has to surface in the constructor, while it can still be
    // reported.
    EXPECT_EQ(code, ShMemError::OutOfMemory);
    EXPECT_FALSE(shmExists(name));
    EXPECT_FALSE(shmExists(name + "Info"));
}

TEST(ShMemSegment, OpenFailures)
{
    const std::string name = uniqueName("open");
    // Turns the outcome into a number: the thrown code, or 0 if the segment opened.
    auto openCode = [&] {
        try {
            ByteSegment seg(name.c_str(), 0);
        } catch (int code) {
            return code;
        }
        return 0;
    };
    EXPECT_EQ(openCode(), ShMemError::OpenFailed); // never created
    const int fd = shm_open(("/" + name + "Info").c_str(), O_CREAT | O_RDWR, 0600);
    ASSERT_EQ(ftruncate(fd, 24), 0);
    close(fd);
    EXPECT_EQ(openCode(), ShMemError::OpenFailed); // only the companion exists
    shm_unlink(("/" + name + "Info").c_str());

    // A count that does not fit the payload object is refused.
    ByteSegment created(name.c_str(), 64);
    // The count lies in shared memory where another process can change it. An opener that believed
    // 1048576 elements over a 64-byte payload would reach past its mapping, so the count is
    // checked against the object's size.
    created.info()->count = 1 << 20;
    EXPECT_EQ(openCode(), ShMemError::OpenFailed);
}

TEST(ShMemSegment, OpeningSideReadsCountAndKeepsItsViewAfterTheCreatorIsGone)
{
    const std::string name = uniqueName("view");
    auto *creator = new ShMemSegment<IpcParamBlock>(name.c_str(), 1);
    creator->data()->width = 4242;
    // Two pipes fix the order: the child opens and reports, the parent deletes the creator, and
    // just then may the child read the payload.
    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        int code = 0;
        try {
            ShMemSegment<IpcParamBlock> opened(name.c_str(), 0);
            // The child passed 0, so the 1 must come from the companion object.
            code = opened.count() == 1 ? 0 : 10;
            char c = 'r';
            if (write(toParent[1], &c, 1) != 1 || read(toChild[0], &c, 1) != 1)
                code = 11;
            if (opened.data()->width != 4242)
                code = 12;
        } catch (...) {
            code = 13;
        }
        _exit(code);
    }
    char c;
    ASSERT_EQ(read(toParent[0], &c, 1), 1);
    delete creator; // names gone, the child's mapping stays valid
    EXPECT_FALSE(shmExists(name));
    ASSERT_EQ(write(toChild[1], &c, 1), 1);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]})
        close(fd);
}

TEST(ShMemSegment, ALateOpenerLeavesTheNamesOfANewerSegmentAlone)
{
    const std::string name = uniqueName("late");
    auto *first = new ByteSegment(name.c_str(), 8);
    auto *opener = new ByteSegment(name.c_str(), 0);
    delete first; // the run is over: names removed
    ByteSegment second(name.c_str(), 8); // the next run
    // An opener also removes the names when it closes, provided they still stand for its own
    // segment. Here they belong to the second one, so comparing names alone would delete a live
    // segment.
    delete opener; // the abandoned side ends afterwards
    EXPECT_TRUE(shmExists(name));
    EXPECT_TRUE(shmExists(name + "Info"));
    // Opening once more shows that the pair still works together, not merely that the names exist.
    ByteSegment reopened(name.c_str(), 0);
    EXPECT_EQ(reopened.count(), 8u);
}

TEST(ShMemSegment, LockIsRecursiveForTheHolderAndRefusedForOthers)
{
    const std::string name = uniqueName("lock");
    ByteSegment seg(name.c_str(), 16);
    EXPECT_EQ(lockResultFromChild(name), 0);
    EXPECT_EQ(seg.lock(), 0);
    EXPECT_EQ(seg.lock(), 0);
    // The second lock by the same thread raises the depth to 2, so two unlocks are needed before
    // others get in.
    EXPECT_EQ(seg.info()->recursion, 2u);
    EXPECT_EQ(lockResultFromChild(name), 1);
    int otherThread = -5;
    // A thread of the same process is refused too: the holder is a thread, not a process.
    std::thread([&] { otherThread = seg.lock(); }).join();
    EXPECT_EQ(otherThread, 1);
    int strayUnlock = 0;
    // An unlock by a thread that is not the holder fails and must leave the depth alone; the two
    // unlocks below still succeed.
    std::thread([&] { strayUnlock = seg.unlock(); }).join();
    EXPECT_EQ(strayUnlock, ShMemError::UnlockFailed);
    EXPECT_EQ(seg.unlock(), 0);
    // One unlock brings the depth from 2 to 1, so the lock is still held against the child.
    EXPECT_EQ(lockResultFromChild(name), 1);
    EXPECT_EQ(seg.unlock(), 0);
    EXPECT_EQ(seg.info()->owner, 0xFFFFFFFFu);
    EXPECT_EQ(lockResultFromChild(name), 0);
    EXPECT_EQ(seg.unlock(), ShMemError::UnlockFailed); // not held
}

TEST(ShMemSegment, WaitingForALockEndsAtItsBound)
{
    const std::string name = uniqueName("wait");
    ByteSegment seg(name.c_str(), 16);
    ASSERT_EQ(seg.lock(), 0);
    // another process waits for the held lock: it gives up after the bound
    const int held = inChild([&] {
        ByteSegment *other = new ByteSegment(name.c_str(), 0);
        const auto t0 = std::chrono::steady_clock::now();
        // The wait must last at least its 300 ms and then return 1 like a refused lock. The 30 s
        // ceiling is wide so that a slow machine does not fail the test.
        const int r = other->lockWait(300);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        return r == 1 && ms >= 300 && ms < 30000 ? 0 : 1;
    });
    EXPECT_EQ(held, 0);
    // The default bound has to be long enough to outlast a brief hold and short enough not to look
    // like a hang.
    EXPECT_GE(ByteSegment::kLockWaitMs, 1000u);
    EXPECT_LE(ByteSegment::kLockWaitMs, 10000u);
    // once released, the waiter takes it
    EXPECT_EQ(seg.unlock(), 0);
    EXPECT_EQ(inChild([&] {
                  ByteSegment *other = new ByteSegment(name.c_str(), 0);
                  return other->lockWait(300);
              }),
              0);
}

} // namespace

namespace {

// Makes an empty object under a run name. O_EXCL makes it fail if the name is already there, so a
// leftover is not mistaken for a planted one.
void plant(const std::string &name, uid_t owner)
{
    const int fd = shm_open(("/" + name).c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
    ASSERT_GE(fd, 0) << name;
    // Giving an object to another user needs root. The result is kept until after close, so a
    // failure does not leak the descriptor.
    const int chowned = owner != geteuid() ? fchown(fd, owner, owner) : 0;
    close(fd);
    ASSERT_EQ(chowned, 0) << name;
}

} // namespace

TEST(IpcRunNames, EveryRunHasItsOwnNamesOfThisUser)
{
    const IpcRunNames a = IpcRunNames::newRun(), b = IpcRunNames::newRun();
    ASSERT_TRUE(a.valid());
    EXPECT_NE(a.runId(), b.runId());
    // A run id is user id, process id and a nonce joined by underscores; the user and creator can
    // therefore be read from the name alone.
    const std::string me = std::to_string(geteuid()) + "_" + std::to_string(getpid()) + "_";
    EXPECT_EQ(a.runId().compare(0, me.size(), me), 0) << a.runId();
    EXPECT_EQ(a.param(), "__korvaneEffects_" + a.runId() + "_param");
    EXPECT_EQ(a.icc(), "__korvaneEffects_" + a.runId() + "_srcIcc");
    EXPECT_EQ(a.plane(2), "__korvaneEffects_" + a.runId() + "_plane2");
    EXPECT_EQ(IpcRunNames::fromRunId(a.runId()).param(), a.param());
    // Well formed but for another user id, so it is refused for its owner alone. The list adds
    // uppercase digits, a nonce one digit short, trailing text and a path in front: an id from
    // outside becomes part of an object name and must match exactly.
    const std::string other = std::to_string(geteuid() + 1) + "_12_0123456789abcdef";
    for (const std::string &bad : {std::string(), std::string("1_2"), other, me + "0123456789ABCDEF",
                                   me + "0123456789abcde", me + "0123456789abcdef_x", std::string("../") + a.runId()})
        EXPECT_FALSE(IpcRunNames::fromRunId(bad).valid()) << bad;
    // The environment is how a run id passes to another process, which rebuilds the same names
    // from it.
    ASSERT_EQ(setenv(IpcRunNames::kEnvVar, b.runId().c_str(), 1), 0);
    EXPECT_EQ(IpcRunNames::fromEnvironment().runId(), b.runId());
    EXPECT_EQ(b.environmentEntry(), std::string("KV_EXCHANGE_RUN=") + b.runId());
    unsetenv(IpcRunNames::kEnvVar);
    EXPECT_FALSE(IpcRunNames::fromEnvironment().valid());
}

// Names of this user's runs whose creator has ended go; live runs, names of other users and
// names that are not a run's stay.
TEST(IpcRunNames, OnlyDeadRunsOfThisUserAreRemoved)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    ASSERT_GT(child, 0);
    // Collecting the child frees its process id; as a zombie it would still answer as an existing
    // process.
    waitpid(child, nullptr, 0);
    const std::string uid = std::to_string(geteuid());
    const std::string dead = "__korvaneEffects_" + uid + "_" + std::to_string(child) + "_";
    // Skips the user id, the process id and their underscores to keep the nonce: for 1000_4321_
    // that is 4 + 1 + 4 + 1 = 10 characters.
    const std::string nonce = IpcRunNames::newRun().runId().substr(uid.size() + 1 + std::to_string(getpid()).size() + 1);
    const std::string deadRun = dead + nonce;
    const std::string liveRun = "__korvaneEffects_" + IpcRunNames::newRun().runId();
    const std::vector<std::string> gone{deadRun + "_param", deadRun + "_paramInfo", deadRun + "_plane1"};
    // A live creator keeps its names. The other two carry the dead process id, but with a
    // malformed nonce or none they are not run names and must stay.
    std::vector<std::string> kept{liveRun + "_param", dead + "notanonce_param", dead + "param"};
    for (const std::string &n : gone)
        plant(n, geteuid());
    for (const std::string &n : kept)
        plant(n, geteuid());
    // Root alone can plant an object owned by someone else, so other users skip this case. The
    // name is a valid dead run of this user, so the object's real owner has to decide.
    if (geteuid() == 0) {
        // another user's object under a dead run's name
        const std::string planted = dead + "fedcba9876543210_param";
        plant(planted, 65534);
        kept.push_back(planted);
    }
    // At least, not exactly: dead runs from elsewhere may be removed in the same sweep.
    EXPECT_GE(IpcRunNames::removeDeadRuns(), static_cast<int>(gone.size()));
    for (const std::string &n : gone)
        EXPECT_FALSE(shmExists(n)) << n;
    for (const std::string &n : kept) {
        EXPECT_TRUE(shmExists(n)) << n;
        shm_unlink(("/" + n).c_str());
    }
}
