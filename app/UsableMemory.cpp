#include "UsableMemory.h"

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Limits at or past this mean "none" (cgroup v1 writes a page-rounded INT64_MAX).
constexpr qint64 kNoLimit = qint64(1) << 62;

// A limit file's number; -1 for "max", a missing file or anything else that is not a number.
qint64 limitIn(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const qint64 v = f.read(64).trimmed().toLongLong(&ok);
    return ok && v > 0 && v < kNoLimit ? v : -1;
}

// The least limit of file at group's level of the hierarchy mounted at base and every level above.
qint64 leastUpwards(const QString &base, QString group, const char *file)
{
    qint64 least = -1;
    for (;;) {
        while (group.endsWith('/'))
            group.chop(1);
        const qint64 v = limitIn(base + group + "/" + file);
        if (v > 0)
            least = least < 0 ? v : std::min(least, v);
        if (group.isEmpty())
            return least;
        group.truncate(std::max(0, int(group.lastIndexOf('/'))));
    }
}

qint64 least(qint64 a, qint64 b)
{
    return a <= 0 ? b : b <= 0 ? a : std::min(a, b);
}

} // namespace

UsableMemory::Sources UsableMemory::ofThisProcess()
{
    Sources s;
    const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && pageSize > 0)
        s.physicalBytes = qint64(pages) * pageSize;
    s.selfCgroup = QStringLiteral("/proc/self/cgroup");
    s.cgroupRoot = QStringLiteral("/sys/fs/cgroup");
    struct rlimit as {};
    if (::getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY && as.rlim_cur < rlim_t(kNoLimit))
        s.addressSpaceBytes = qint64(as.rlim_cur);
    return s;
}

UsableMemory::UsableMemory(const Sources &sources) : m_sources(sources) {}

qint64 UsableMemory::cgroupLimit() const
{
    QFile f(m_sources.selfCgroup);
    if (m_sources.selfCgroup.isEmpty() || !f.open(QIODevice::ReadOnly))
        return -1;
    const QString root = m_sources.cgroupRoot;
    qint64 limit = -1;
    // "id:controllers:path", one line a hierarchy; v2's has id 0 and no controllers.
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(':');
        if (parts.size() < 3 || !parts[2].startsWith('/'))
            continue;
        const QString group = QString::fromUtf8(line.mid(parts[0].size() + parts[1].size() + 2));
        if (parts[0] == "0" && parts[1].isEmpty()) {
            limit = least(limit, leastUpwards(root, group, "memory.max"));
            limit = least(limit, leastUpwards(root + "/unified", group, "memory.max"));
        } else if (parts[1].split(',').contains("memory")) {
            limit = least(limit, leastUpwards(root + "/memory", group, "memory.limit_in_bytes"));
        }
    }
    return limit;
}

qint64 UsableMemory::bytes() const
{
    qint64 usable = m_sources.physicalBytes > 0 ? m_sources.physicalBytes : -1;
    usable = least(usable, cgroupLimit());
    if (m_sources.addressSpaceBytes > 0)
        usable = least(usable, m_sources.addressSpaceBytes);
    return std::max<qint64>(0, usable);
}
