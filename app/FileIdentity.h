#pragma once

#include <QString>
#include <QtGlobal>

// What tells one state of a file on disk from another: device, inode, size and modification
// time (links followed). A file that is not there has the identity "absent".
class FileIdentity
{
public:
    FileIdentity() = default;

    static FileIdentity of(const QString &path);

    bool exists() const { return m_exists; }
    bool operator==(const FileIdentity &o) const;
    bool operator!=(const FileIdentity &o) const { return !(*this == o); }

    // The file the picture being edited was read from, last written to, or that the user agreed
    // to replace, with its identity at that moment.
    static void expect(const QString &path, const FileIdentity &identity);
    static void expect(const QString &path) { expect(path, of(path)); }
    // True when a save to path would replace a file other than the one expected there: another
    // program changed or replaced it since, or it is not the expected file at all. False when
    // nothing is there to replace.
    static bool replacesUnexpected(const QString &path);

private:
    bool m_exists = false;
    quint64 m_device = 0;
    quint64 m_inode = 0;
    qint64 m_size = 0;
    qint64 m_mtimeNs = 0;
};
