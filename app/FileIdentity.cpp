/*
 * Takes a snapshot of a file's stat data and keeps one expected path and snapshot for the process.
 * Before a save, replacesUnexpected takes a new snapshot and compares both the path and the data
 * with those recorded by expect.
 */
#include "FileIdentity.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <sys/stat.h>

namespace {

struct Expected
{
    QString path; // canonical where the file existed
    FileIdentity identity;
};

// There is a single slot: each expect() replaces the one before.
Expected &expected()
{
    static Expected e;
    return e;
}

// The path a save writes, links resolved, for comparing names.
QString comparable(const QString &path)
{
    const QUrl url(path);
    const QFileInfo info(url.isLocalFile() ? url.toLocalFile() : path);
    // Empty for a file that does not exist; the absolute path then serves, with links unresolved.
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

} // namespace

FileIdentity FileIdentity::of(const QString &path)
{
    const QUrl url(path);
    const QByteArray local = QFile::encodeName(url.isLocalFile() ? url.toLocalFile() : path);
    FileIdentity id;
    struct stat st {};
    // Any failure of stat, not only a missing file, gives the absent identity.
    if (local.isEmpty() || ::stat(local.constData(), &st) != 0)
        return id;
    id.m_exists = true;
    id.m_device = quint64(st.st_dev);
    id.m_inode = quint64(st.st_ino);
    id.m_size = qint64(st.st_size);
    id.m_mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return id;
}

bool FileIdentity::operator==(const FileIdentity &o) const
{
    if (m_exists != o.m_exists)
        return false;
    // Two absent files are equal whatever their other fields hold.
    return !m_exists || (m_device == o.m_device && m_inode == o.m_inode && m_size == o.m_size &&
                         m_mtimeNs == o.m_mtimeNs);
}

void FileIdentity::expect(const QString &path, const FileIdentity &identity)
{
    expected() = {comparable(path), identity};
}

bool FileIdentity::replacesUnexpected(const QString &path)
{
    const FileIdentity now = of(path);
    if (!now.exists())
        return false;
    const Expected &e = expected();
    // Until expect() has recorded a path, every existing file counts as unexpected.
    return e.path.isEmpty() || comparable(path) != e.path || now != e.identity;
}
