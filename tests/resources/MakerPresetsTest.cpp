// The maker's presets database made by the build: its table, its rows through the real effects,
// a reproducible file, and every look rendered on the sample photo.
#include "ColorManager.h"
#include "EngineTask.h"
#include "MakerLooks.h"
#include "TImageSrc.h"
#include "Zeleffect.h"

#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace {

// The columns the tests look at. readRows() fills the members by position, so their order has to
// follow its SELECT.
struct DbRow {
    QString guid, params, module, name, tags;
    int priority;
};

// Reads the presets table through a connection of its own and, if asked, lists the table's columns
// as "name type".
QVector<DbRow> readRows(const QString &file, QStringList *columns = nullptr)
{
    QVector<DbRow> out;
    {
        // The name is the same on each call, so the connection has to be removed before the next
        // one. The block ends the handle and the query first, as removeDatabase() requires.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
        db.setDatabaseName(file);
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        if (columns) {
            EXPECT_TRUE(q.exec("PRAGMA table_info(presets)"));
            // Fields 1 and 2 of a table_info row are the column's name and declared type, which
            // gives for example "guid TEXT".
            while (q.next())
                *columns << q.value(1).toString() + ' ' + q.value(2).toString();
        }
        EXPECT_TRUE(q.exec("SELECT guid, params, module, name, tags, priority FROM presets")) << qPrintable(q.lastError().text());
        while (q.next())
            out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                        q.value(4).toString(), q.value(5).toInt()});
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    return out;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

double meanAbsDiff(const cv::Mat &a, const cv::Mat &b)
{
    // Pictures that cannot be compared count as entirely different.
    if (a.size() != b.size() || a.type() != b.type())
        return 255.0;
    cv::Mat d;
    cv::absdiff(a, b, d);
    const cv::Scalar m = cv::mean(d);
    // The fourth channel is left out: channel means of 3, 0 and 3 give 2, whatever alpha does.
    return (m[0] + m[1] + m[2]) / 3.0;
}

// A preset text less the members that have no typed form ({}), which never read back.
std::string readable(const QString &preset)
{
    QJsonObject o = QJsonDocument::fromJson(preset.toUtf8()).object();
    for (const QString &key : o.keys()) {
        // toObject() is empty also for a value that is no object, so such members are dropped as
        // well. Removing while looping works because keys() returned a separate list.
        if (o.value(key).toObject().isEmpty())
            o.remove(key);
    }
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

} // namespace

TEST(MakerPresets, TableRowsAndIds)
{
    QStringList columns;
    const QVector<DbRow> rows = readRows(KV_PRESET_DB, &columns);
    // Pins names, declared types and order of the columns, letter for letter.
    EXPECT_EQ(columns, QStringList({"guid TEXT", "params TEXT", "resources TEXT", "module TEXT", "version INTEGER",
                                    "name TEXT", "desc TEXT", "preview TEXT", "iomode INTEGER", "share INTEGER",
                                    "createdat TEXT", "createdby TEXT", "tags TEXT", "inpack TEXT",
                                    "priority INTERGER"}));
    QSet<QString> guids;
    QHash<QString, int> looksPerModule;
    const QStringList tagWords = {"Featured", "Neon", "Graphic", "Liquid Designs", "Fur and Feathers", "Fantasy",
                                  "Afterauralo"};
    for (const DbRow &r : rows) {
        SCOPED_TRACE(qPrintable(r.module + '/' + r.name));
        EXPECT_FALSE(guids.contains(r.guid));
        guids.insert(r.guid);
        EXPECT_EQ(r.guid.size(), 24);
        // The params load back through the module's own effect unchanged.
        std::unique_ptr<Zeleffect> e = MakerLooks::createEffect(r.module);
        ASSERT_TRUE(e);
        e->setPreset(r.params);
        // Only the effect's text is filtered; the stored one is compared as it is. It must
        // therefore already be compact JSON with sorted keys and hold no empty members.
        EXPECT_EQ(readable(e->preset()), r.params.toStdString());
        if (r.name == "Default") {
            // The module's own defaults, whole.
            std::unique_ptr<Zeleffect> fresh = MakerLooks::createEffect(r.module);
            EXPECT_EQ(e->params(), fresh->params());
            EXPECT_EQ(r.priority, 0);
        } else {
            ++looksPerModule[r.module];
            // A look that equals the defaults would show the user nothing new.
            EXPECT_NE(r.params, MakerLooks::createEffect(r.module)->preset());
        }
        // Takes out each known word with its quotes, and nothing may remain. 'Neon''Fantasy'
        // passes, while an unknown word or a comma between the two fails.
        QString rest = r.tags;
        for (const QString &w : tagWords)
            rest.remove('\'' + w + '\'');
        EXPECT_TRUE(rest.isEmpty()) << qPrintable(r.tags);
    }
    for (const QString &m : MakerLooks::modules())
        EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [&](const DbRow &r) { return r.module == m && r.name == "Default"; }), 1) << qPrintable(m);
    EXPECT_GE(looksPerModule.value("roravuv"), 12);
}

TEST(MakerPresets, GeneratorIsReproducibleAndRefusesBadLooks)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.sqlite"), b = dir.filePath("b.sqlite");
    EXPECT_EQ(QProcess::execute(KV_PRESET_TOOL, {KV_LOOKS_FILE, a}), 0);
    EXPECT_EQ(QProcess::execute(KV_PRESET_TOOL, {KV_LOOKS_FILE, b}), 0);
    // Compares bytes, not rows, so anything that varies between runs, such as a time or a random
    // id, would show. The next line holds the build's own database to the same standard.
    EXPECT_EQ(fileBytes(a), fileBytes(b));
    EXPECT_EQ(fileBytes(a), fileBytes(KV_PRESET_DB));

    // In turn: an unknown key, an unknown module, a value before any heading, text where a number
    // belongs, and the same look twice.
    const char *bad[] = {"[roravuv] X\nnosuchkey = 1\n", "[nomodule] X\n", "radius = 1\n",
                         "[roravuv] X\nradius = \"text\"\n", "[roravuv] X\nradius = 0.5\n[roravuv] X\nradius = 0.6\n"};
    for (const char *text : bad) {
        const QString looks = dir.filePath("bad.txt");
        QFile f(looks);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        const QString out = dir.filePath("bad.sqlite");
        EXPECT_NE(QProcess::execute(KV_PRESET_TOOL, {looks, out}), 0) << text;
        // A refused file must leave no output behind. The cases share this path, so a leftover
        // from one would also fail those after it.
        EXPECT_FALSE(QFile::exists(out)) << text;
    }
}

// Every look is its own picture: it differs from its module's defaults and from the module's other
// looks. The contact sheet is written beside the build for a person to look at.
TEST(MakerPresets, EveryLookRendersItsOwnPicture)
{
    cv::Mat photo;
    OIIO::ImageSpec spec;
    ASSERT_TRUE(readImageFile(KV_SAMPLE_IMAGE, photo, spec, ColorManager::instance()));
    // Small enough to render every look quickly. The height follows in whole numbers: a photo of
    // 6000 x 4000 becomes 320 x 213.
    cv::resize(photo, photo, cv::Size(320, 320 * photo.rows / photo.cols), 0, 0, cv::INTER_AREA);
    const ESTImage in(photo, 1, QPoint());
    ASSERT_TRUE(engineRunning());

    const QVector<DbRow> rows = readRows(KV_PRESET_DB);
    QHash<QString, QVector<QPair<QString, cv::Mat>>> rendered;
    QVector<QPair<QString, QImage>> sheet;
    for (const DbRow &r : rows) {
        std::unique_ptr<Zeleffect> e = MakerLooks::createEffect(r.module);
        e->setPreset(r.params);
        e->setFullInput(in);
        e->setInput(in);
        // Set up before proc(), so that the signal cannot come unnoticed; wait() then turns the
        // event loop until it arrives or a minute has passed.
        QSignalSpy proced(e.get(), &Zeleffect::proced);
        e->proc(QStringLiteral("look"));
        ASSERT_TRUE(proced.wait(60000)) << qPrintable(r.name);
        const ESTImage out = proced.first().at(1).value<ESTImage>();
        ASSERT_FALSE(out.isEmpty()) << qPrintable(r.name);
        cv::Mat rgba = out.toRGBA();
        // An effect may return another size. Without the resize meanAbsDiff() would answer 255 for
        // such a pair, and the check below would pass without comparing pixels.
        if (rgba.size() != photo.size())
            cv::resize(rgba, rgba, photo.size(), 0, 0, cv::INTER_AREA);
        rendered[r.module].append({r.name, rgba});
        sheet.append({r.module + " / " + r.name, out.toQImage().copy()});
    }
    // Compares each pair within a module once. The Default rows are in the list too, so this also
    // holds each look against its module's defaults.
    for (auto it = rendered.cbegin(); it != rendered.cend(); ++it) {
        const auto &list = it.value();
        for (int i = 0; i < list.size(); ++i)
            for (int j = i + 1; j < list.size(); ++j)
                EXPECT_GT(meanAbsDiff(list[i].second, list[j].second), 1.5)
                    << qPrintable(it.key() + ": " + list[i].first + " vs " + list[j].first);
    }

    const int cols = 6, cw = 330, ch = 260;
    // Rounds the number of rows up: 13 pictures in 6 columns need (13 + 5) / 6 = 3.
    QImage page(cols * cw, ((sheet.size() + cols - 1) / cols) * ch, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    for (int i = 0; i < sheet.size(); ++i) {
        const QPoint at((i % cols) * cw + 5, (i / cols) * ch + 5);
        p.drawImage(QRect(at, sheet[i].second.size().scaled(320, 230, Qt::KeepAspectRatio)), sheet[i].second);
        // Pictures are at most 230 high, so a baseline at 245 puts the name below them and still
        // inside the cell of 260.
        p.drawText(at + QPoint(0, 245), sheet[i].first);
    }
    // Painting has to be finished before the page is saved.
    p.end();
    page.save(KV_SHEET_FILE);
}
