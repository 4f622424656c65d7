// The memory the process may use, from faked sources: physical memory, control-group files of
// both hierarchies at several levels, and the address-space limit.
#include "UsableMemory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {

// The LL suffix makes the product 64-bit, so a multiple such as 16 * GiB does not overflow a
// 32-bit int.
constexpr qint64 GiB = 1024LL * 1024 * 1024;

// One row of the table: it describes a faked machine, which the loop in the test builds afresh in
// a temporary directory.
struct Case
{
    const char *what;
    const char *selfCgroup;                   // nullptr: no such file
    // Each key starts with a slash because it is appended to the root as it stands.
    std::map<QString, QByteArray> files;      // under the cgroup root
    qint64 addressSpace;                      // -1: unlimited
    qint64 expected;
};

} // namespace

TEST(UsableMemoryTest, LeastOfPhysicalCgroupAndAddressSpace)
{
    // Rows that expect this figure have a limit that is absent, unusable or no smaller:
    // 34359738368 bytes are 32 GiB, above the 16 here, so the result stays at 16.
    const qint64 physical = 16 * GiB;
    const Case cases[] = {
        {"no cgroup file", nullptr, {}, -1, physical},
        {"v2 without a limit", "0::/user.slice/app\n", {{"/user.slice/app/memory.max", "max\n"}}, -1, physical},
        {"v2 number", "0::/user.slice/app\n", {{"/user.slice/app/memory.max", "8589934592\n"}}, -1, 8 * GiB},
        {"v2 number on a parent level", "0::/user.slice/app\n",
         {{"/user.slice/app/memory.max", "max\n"}, {"/user.slice/memory.max", "4294967296\n"}}, -1, 4 * GiB},
        {"v2 in the unified mount of a mixed layout", "0::/svc\n", {{"/unified/svc/memory.max", "3221225472"}}, -1,
         3 * GiB},
        {"v2 root of a container's own mount", "0::/\n", {{"/memory.max", "2147483648\n"}}, -1, 2 * GiB},
        {"v1 number", "4:memory:/docker/abc\n0::/\n", {{"/memory/docker/abc/memory.limit_in_bytes", "6442450944\n"}},
         -1, 6 * GiB},
        {"v1 with other controllers in the list", "7:cpu,memory:/job\n",
         {{"/memory/job/memory.limit_in_bytes", "5368709120\n"}}, -1, 5 * GiB},
        {"v1 huge number is no limit", "4:memory:/\n", {{"/memory/memory.limit_in_bytes", "9223372036854771712\n"}},
         -1, physical},
        {"v1 larger than the machine", "4:memory:/a\n", {{"/memory/a/memory.limit_in_bytes", "34359738368\n"}}, -1,
         physical},
        {"address space smaller", "0::/app\n", {{"/app/memory.max", "8589934592\n"}}, 3 * GiB, 3 * GiB},
        {"address space larger", "0::/app\n", {{"/app/memory.max", "8589934592\n"}}, 64 * GiB, 8 * GiB},
        {"garbage in the files", "0::/app\n4:memory:/app\nnonsense\n::\n",
         {{"/app/memory.max", "lots\n"}, {"/memory/app/memory.limit_in_bytes", "-5\n"}}, -1, physical},
        {"garbage in the cgroup file", "\x01\x02 memory /x\n", {{"/x/memory.max", "1024\n"}}, -1, physical},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // Nothing creates this directory for a row without files, so such a row also covers a
        // missing root.
        const QString root = dir.path() + "/cgroup";
        for (const auto &f : c.files) {
            const QString path = root + f.first;
            // Dropping the last section leaves the directory: root/user.slice/app/memory.max needs
            // root/user.slice/app. Files that share a directory are fine, as mkpath accepts an
            // existing one.
            ASSERT_TRUE(QDir().mkpath(path.section('/', 0, -2)));
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(f.second);
        }
        UsableMemory::Sources s;
        s.physicalBytes = physical;
        // Set for a row with nullptr too, so the path then names a file that does not exist.
        s.selfCgroup = dir.path() + "/self-cgroup";
        s.cgroupRoot = root;
        s.addressSpaceBytes = c.addressSpace;
        if (c.selfCgroup) {
            // The QFile's life ends with this block, which closes and flushes it before bytes() is
            // asked for below.
            QFile self(s.selfCgroup);
            ASSERT_TRUE(self.open(QIODevice::WriteOnly));
            self.write(c.selfCgroup);
        }
        EXPECT_EQ(UsableMemory(s).bytes(), c.expected);
    }
    // Nothing known at all.
    EXPECT_EQ(UsableMemory(UsableMemory::Sources{}).bytes(), 0);
}

// This process's own figure stays within its physical memory.
TEST(UsableMemoryTest, ThisProcess)
{
    const UsableMemory::Sources s = UsableMemory::ofThisProcess();
    // Checked first and fatally, as an upper bound of 0 would make the comparison below
    // meaningless.
    ASSERT_GT(s.physicalBytes, 0);
    const qint64 usable = UsableMemory().bytes();
    EXPECT_GT(usable, 0);
    EXPECT_LE(usable, s.physicalBytes);
}
