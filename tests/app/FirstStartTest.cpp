// A new user's first start of the real kvauralo, and the start after it: the maker's presets
// copied into the fresh store once, the start screen over the sample, the guided tour by mouse
// and keys, "Show on startup" kept in the settings file.
#include "DatabaseManager.h"
#include "ProgramRunner.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace kvtest;

namespace {

const std::string kSampleTitle = "Korvane Auralo V1.0.1 - Sample image";

// Waits for a condition, polling every 100 ms.
bool waitFor(const std::function<bool()> &done, int seconds = 60)
{
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return done();
}

QImage grab(const std::string &wid)
{
    return QGuiApplication::primaryScreen()->grabWindow(WId(std::stoul(wid))).toImage().convertToFormat(QImage::Format_RGB32);
}

// The blue of the primary buttons (start screen and tour cards), left of the right-hand column
// and above the bottom bar. The photo beneath is darkened while either shows, so nothing else
// matches.
QRect blueButton(const QImage &im)
{
    QRect box;
    for (int y = 0; y < im.height() - 100; ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(im.constScanLine(y));
        for (int x = 0; x < im.width() - 300; ++x) {
            const QRgb c = row[x];
            if (qRed(c) < 24 && qGreen(c) > 138 && qGreen(c) < 162 && qBlue(c) > 230)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// The start card's white content area (620 wide, halved by a grey divider): the box of white
// runs at least 300 long; null when narrower, as a tour card (380) is.
QRect startCardCentre(const QImage &im)
{
    QRect box;
    for (int y = 0; y < im.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(im.constScanLine(y));
        int run = 0;
        for (int x = 0; x < im.width(); ++x) {
            run = (row[x] & 0xffffff) == 0xffffff ? run + 1 : 0;
            if (run >= 300)
                box |= QRect(x - run + 1, y, run, 1);
        }
    }
    return box.width() >= 600 ? box : QRect();
}

// Mean brightness of a patch of the photo left of every card.
double leftBrightness(const QImage &im)
{
    double sum = 0;
    int n = 0;
    for (int y = im.height() / 3; y < im.height() * 2 / 3; y += 2)
        for (int x = 100; x < 340 && x < im.width(); x += 2, ++n)
            sum += qGray(im.pixel(x, y));
    return n ? sum / n : 0;
}

// Distinct colours in the right-hand column below its tool bars: many once thumbnails show.
int columnColours(const QImage &im)
{
    QSet<QRgb> colours;
    for (int y = 120; y < im.height() - 120; y += 2)
        for (int x = im.width() - 290; x < im.width() - 20; x += 2)
            colours.insert(im.pixel(x, y) & 0xfcfcfc);
    return colours.size();
}

void click(const std::string &wid, const QPoint &p)
{
    runCapture("xdotool mousemove --sync --window " + wid + " " + std::to_string(p.x()) + " " + std::to_string(p.y())
               + " click 1");
}

QString sqlValue(const QString &path, const QString &statement)
{
    QString value;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(statement) && q.next())
                value = q.value(0).toString();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("peek"));
    return value;
}

class FirstStartTest : public ::testing::Test
{
protected:
    QTemporaryDir config, data;
    std::vector<std::string> env;
    QString settingsFile, store, shipped;

    void SetUp() override
    {
        ASSERT_TRUE(config.isValid() && data.isValid());
        // The program inherits these (an added entry would come after the inherited one).
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
        env = {"QT_QPA_PLATFORM=xcb"};
        // The daily update check asks a closed port on this machine.
        QDir().mkpath(config.path() + "/Korvane Labs");
        settingsFile = config.path() + "/Korvane Labs/Korvane Auralo.conf";
        QFile conf(settingsFile);
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write("[deployment]\nupdateUrl=http://127.0.0.1:9/korvaneauralo.txt\n");
        conf.close();
        store = data.path() + "/Korvane Labs/Korvane Auralo/QML/OfflineStorage/Databases/"
                + DatabaseManager::databaseFileName();
        shipped = QFileInfo(QString::fromLocal8Bit(KV_PROGRAM)).absolutePath() + "/AppData/Databases/"
                  + DatabaseManager::databaseFileName();
    }
    QString setting(const QString &key)
    {
        QSettings s(settingsFile, QSettings::IniFormat);
        return s.value(key).toString();
    }
    std::string screenshot(const std::string &wid, const char *name)
    {
        const std::string path = std::string(KV_SCREENSHOT_DIR) + "/" + name;
        grab(wid).save(QString::fromStdString(path));
        return path;
    }
    // Clicks a primary button and waits for the next one to show, fully drawn, elsewhere.
    QRect nextBlue(const std::string &wid, const QRect &now)
    {
        QRect next;
        waitFor([&] {
            const QRect a = blueButton(grab(wid));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const QRect b = blueButton(grab(wid));
            next = a == b && b.width() > 20 && b.height() < 40 && b != now ? b : QRect();
            return !next.isNull();
        }, 120);
        return next;
    }
};

TEST_F(FirstStartTest, ANewUserTakesTheTourAndTheNextStartCopiesNothing)
{
    ASSERT_TRUE(QFileInfo(shipped).isFile()) << shipped.toStdString();
    const QString makerRows = sqlValue(shipped, "SELECT count(*) FROM presets");
    ASSERT_GT(makerRows.toInt(), 12);
    {
        Program p(KV_PROGRAM, KV_PROGRAM, {}, env);
        const std::string wid = waitWindowOf(p.pid);
        ASSERT_FALSE(wid.empty());
        ASSERT_EQ(waitWindowName(wid, kSampleTitle), kSampleTitle);

        // The maker's presets are in the new store at once, and the version is kept.
        EXPECT_EQ(sqlValue(store, "SELECT count(*) FROM korvanepresets"), makerRows);
        EXPECT_EQ(setting("DB_VERSION"), DatabaseManager::presetVersion());

        // The start screen over the darkened sample; untick "Show on startup".
        QRect tourButton, centre;
        ASSERT_TRUE(waitFor([&] {
            const QImage im = grab(wid);
            tourButton = blueButton(im);
            centre = startCardCentre(im);
            return tourButton.width() > 40 && centre.height() > 250 && leftBrightness(im) > 20;
        })) << screenshot(wid, "first-start-no-start-screen.png");
        screenshot(wid, "first-start.png");
        click(wid, QPoint(centre.left() + 18, centre.top() + 317));
        ASSERT_TRUE(waitFor([&] { return setting("showWelcome") == "false"; }, 120)) << "showWelcome not stored";

        // Take the Tour: step 1 beside the right-hand column, the rest darkened.
        click(wid, tourButton.center());
        QRect next = nextBlue(wid, tourButton);
        ASSERT_FALSE(next.isNull()) << screenshot(wid, "first-start-no-step-1.png");
        EXPECT_TRUE(startCardCentre(grab(wid)).isNull());
        screenshot(wid, "first-start-tour-1.png");
        // The maker's looks in the column, as thumbnails (the engine renders them meanwhile).
        EXPECT_TRUE(waitFor([&] { return columnColours(grab(wid)) > 400; }, 120))
            << "thumbnails in the right-hand column: " << screenshot(wid, "first-start-no-thumbnails.png");

        // Ctrl+P opens the parameters: step 2; Next to step 6; Done ends the tour.
        pressKey(wid, "ctrl+p");
        next = nextBlue(wid, next);
        ASSERT_FALSE(next.isNull()) << screenshot(wid, "first-start-no-step-2.png");
        for (int step = 2; step < 6; ++step) {
            click(wid, next.center());
            next = nextBlue(wid, next);
            ASSERT_FALSE(next.isNull()) << "step " << step + 1 << " " << screenshot(wid, "first-start-stuck.png");
        }
        screenshot(wid, "first-start-tour-6.png");
        const double dimmed = leftBrightness(grab(wid));
        click(wid, next.center());
        ASSERT_TRUE(waitFor([&] { return leftBrightness(grab(wid)) > dimmed * 1.4; }, 120))
            << screenshot(wid, "first-start-tour-not-closed.png");
        EXPECT_TRUE(blueButton(grab(wid)).isNull() || blueButton(grab(wid)) != next);
        pressKey(wid, "Escape");
        ASSERT_TRUE(p.finished(120000));
    }

    // A user's change to a maker row shows whether the next start copies again.
    ASSERT_FALSE(sqlValue(store, "SELECT name FROM korvanepresets WHERE rowid = "
                                 "(SELECT min(rowid) FROM korvanepresets)").isEmpty());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mark"));
        db.setDatabaseName(store);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("UPDATE korvanepresets SET name = 'kept' WHERE rowid = (SELECT min(rowid) FROM korvanepresets)"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("mark"));
    {
        Program p(KV_PROGRAM, KV_PROGRAM, {}, env);
        const std::string wid = waitWindowOf(p.pid);
        ASSERT_FALSE(wid.empty());
        ASSERT_EQ(waitWindowName(wid, kSampleTitle), kSampleTitle);
        EXPECT_EQ(sqlValue(store, "SELECT count(*) FROM korvanepresets WHERE name = 'kept'"), "1");
        EXPECT_EQ(sqlValue(store, "SELECT count(*) FROM korvanepresets"), makerRows);
        // The sample and the thumbnails show, with no start screen over them.
        ASSERT_TRUE(waitFor([&] { return columnColours(grab(wid)) > 400; })) << screenshot(wid, "second-start.png");
        const QImage im = grab(wid);
        EXPECT_TRUE(startCardCentre(im).isNull()) << screenshot(wid, "second-start.png");
        pressKey(wid, "Escape");
        ASSERT_TRUE(p.finished(120000));
    }
}

} // namespace
