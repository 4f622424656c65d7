// The identity a save expects to find, against real files changed in the ways other programs
// change them.
#include "FileIdentity.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>
#include <sys/time.h>

namespace {

void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

} // namespace

TEST(FileIdentity, ASaveAsksOnlyWhenTheFileIsNotTheOneExpected)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("photo.jpg"), other = dir.filePath("other.jpg");
    const QString link = dir.filePath("link.jpg");
    struct Case
    {
        const char *what;
        std::function<void()> change; // after the file was expected
        QString target;               // the file the save writes
        bool asks;
    };
    const Case cases[] = {
        {"unchanged", [] {}, file, false},
        {"the same file as a file URL", [] {}, QUrl::fromLocalFile(file).toString(), false},
        {"the same file through a link", [] {}, link, false},
        {"written over", [&] { put(file, "a longer picture"); }, file, true},
        {"renamed over", [&] { put(other, "photo"); QFile::remove(file); QFile::rename(other, file); }, file, true},
        {"only its time changed",
         [&] {
             const struct timeval t[2] = {{1000000000, 0}, {1000000000, 0}};
             ::utimes(QFile::encodeName(file).constData(), t);
         },
         file, true},
        {"removed: nothing to replace", [&] { QFile::remove(file); }, file, false},
        {"another existing file", [&] { put(other, "other"); }, other, true},
        {"a new name", [] {}, dir.filePath("new.jpg"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(file);
        QFile::remove(other);
        QFile::remove(link);
        put(file, "photo");
        ASSERT_TRUE(QFile::link(file, link));
        // Read through the link, as a link named on the command line is.
        FileIdentity::expect(link);
        c.change();
        EXPECT_EQ(FileIdentity::replacesUnexpected(c.target), c.asks);
    }
}

TEST(FileIdentity, AFileThatAppearsWhereNoneWasExpectedAsks)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("out.png");
    FileIdentity::expect(file);
    EXPECT_FALSE(FileIdentity::replacesUnexpected(file));
    put(file, "made by another program");
    EXPECT_TRUE(FileIdentity::replacesUnexpected(file));
    // What this program writes is expected from then on.
    FileIdentity::expect(file);
    EXPECT_FALSE(FileIdentity::replacesUnexpected(file));
}
