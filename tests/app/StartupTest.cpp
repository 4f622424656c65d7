// Start-up decisions as tables: launch mode, font scale, window placement, adapter vendors,
// and the delegate's and utilities' plain answers.
#include "KvAppDelegate.h"
#include "KvMain.h"
#include "QmlTypes.h"
#include "SingleApplication.h"
#include "TImageSrc.h"
#include "TUtils.h"
#include "ZelImage.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <vector>

TEST(Startup, LaunchMode)
{
    struct Case
    {
        std::vector<const char *> argv;
        KvAppDelegate::EditorMode mode;
    };
    // The plug-in name must match exactly: a different case or a trailing blank gives Standalone.
    // Once it matches, further arguments change nothing. With any other name, a file argument
    // selects ExternalEditor, and an empty argument list is accepted as Standalone.
    const Case cases[] = {
        {{"Korvane_Auralo"}, KvAppDelegate::PhotoshopPlugin},
        {{"Korvane_Auralo", "/tmp/a.jpg", "x"}, KvAppDelegate::PhotoshopPlugin},
        {{"korvane_auralo"}, KvAppDelegate::Standalone},
        {{"Korvane_Auralo "}, KvAppDelegate::Standalone},
        {{"Korvane_Auralo", ""}, KvAppDelegate::PhotoshopPlugin},
        {{"/opt/kv/kvauralo"}, KvAppDelegate::Standalone},
        {{"kvauralo", "/tmp/a.jpg"}, KvAppDelegate::ExternalEditor},
        {{"kvauralo", "/tmp/a.jpg", "b", "c"}, KvAppDelegate::ExternalEditor},
        {{}, KvAppDelegate::Standalone},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kvLaunchMode(static_cast<int>(c.argv.size()), c.argv.data()), c.mode)
            << (c.argv.empty() ? "(none)" : c.argv[0]);
}

TEST(Startup, FontScale)
{
    // 0, 10 and 23 all give 1 and both 48 and 100 give 0.5, so the scale is bounded at both ends;
    // 30 lies between, at 25/32.
    const std::pair<int, float> cases[] = {{23, 1.0f}, {48, 0.5f}, {10, 1.0f}, {100, 0.5f}, {30, 0.78125f}, {0, 1.0f}};
    for (const auto &c : cases)
        EXPECT_FLOAT_EQ(kvFontScale(c.first), c.second) << c.first;
}

// A window that cannot be kept gets 70 percent of the available size, centred. For 1001 x 701 that
// is 700 x 490 after dropping fractions, and the remainders 301 and 211 halve to 150 and 105.
TEST(Startup, WindowPlacement)
{
    const QRect desktop(0, 0, 1920, 1040);
    struct Case
    {
        QRect window, expected;
    };
    // The replacement is 1344 x 728 at 288, 156, which is 70 percent of the desktop with 15
    // percent on each side. x = 1920 is the first column outside and is replaced, while 1919, 1039
    // still shows one pixel and is kept. The position -1, -1 is replaced although that window
    // would overlap the desktop.
    const Case cases[] = {
        {QRect(-1, -1, 1200, 800), QRect(288, 156, 1344, 728)},
        {QRect(0, 0, 1200, 800), QRect(0, 0, 1200, 800)},
        {QRect(100, 50, 1000, 700), QRect(100, 50, 1000, 700)},
        {QRect(1920, 10, 640, 480), QRect(288, 156, 1344, 728)},
        {QRect(1919, 1039, 640, 480), QRect(1919, 1039, 640, 480)},
        {QRect(-50, -50, 20, 10), QRect(288, 156, 1344, 728)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kvPlaceWindow(c.window, desktop, desktop.size()), c.expected)
            << c.window.x() << "," << c.window.y();
    // a second screen left of the primary one keeps a window placed on it
    EXPECT_EQ(kvPlaceWindow(QRect(-800, 10, 640, 480), QRect(-1280, 0, 3200, 1040), desktop.size()),
              QRect(-800, 10, 640, 480));
    // the odd available size halves toward zero
    EXPECT_EQ(kvPlaceWindow(QRect(-1, -1, 10, 10), QRect(0, 0, 1001, 701), QSize(1001, 701)),
              QRect(150, 105, 700, 490));
}

TEST(Startup, AdapterVendor)
{
    // Matching depends on case, and NVIDIA wins when Intel occurs in the same name. An unknown
    // adapter gives an empty text.
    const std::pair<const char *, const char *> cases[] = {
        {"Intel(R) HD Graphics 4000", "Intel"},
        {"NVIDIA GeForce GTX 970", "NVIDIA"},
        {"AMD Radeon R9 200", "AMD/ATI"},
        {"ATI Radeon HD 5450", "AMD/ATI"},
        {"NVIDIA with Intel Optimus", "NVIDIA"},
        {"nvidia quadro", ""},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KvAppDelegate::gpuVendor(QString::fromLatin1(c.first)), QString::fromLatin1(c.second)) << c.first;
    // three entries per adapter, also when the vendor is unknown, so usage fields never shift
    EXPECT_EQ(KvAppDelegate::gpuEntries("llvmpipe", "4.5 Mesa"), QStringList({"", "llvmpipe", "4.5 Mesa"}));
    EXPECT_EQ(KvAppDelegate::gpuEntries("Intel X", "1.2"), QStringList({"Intel", "Intel X", "1.2"}));
}

TEST(Startup, DelegateAnswers)
{
    KvAppDelegate delegate;
    EXPECT_EQ(delegate.getVersion(), "1.0.1");
    EXPECT_EQ(delegate.getVersionBuild(), "Fri Dec  5 11:33:56 2014");
    EXPECT_TRUE(delegate.getSysInfo().startsWith("Linux "));
    EXPECT_EQ(delegate.getUserID(), delegate.getHardwareAddress());
    const QString mac = delegate.getHardwareAddress();
    // An empty address is accepted for machines without a usable adapter; otherwise it must be six
    // pairs of upper-case hex digits.
    EXPECT_TRUE(mac.isEmpty() || QRegularExpression("^([0-9A-F]{2}:){5}[0-9A-F]{2}$").match(mac).hasMatch())
        << mac.toStdString();
    const QStringList gpu = delegate.getGPUInfo();
    ASSERT_EQ(gpu.size(), 3);
    // Only the name and the version must be present; the vendor may be empty, as for llvmpipe.
    EXPECT_FALSE(gpu[1].isEmpty());
    EXPECT_FALSE(gpu[2].isEmpty());
    EXPECT_EQ(delegate.getGPUInfo(), gpu);
    EXPECT_EQ(delegate.editorMode(), KvAppDelegate::Standalone);
    EXPECT_EQ(delegate.errorCode(), KvAppDelegate::ERR_NONE);
    EXPECT_FALSE(delegate.silentMode());
}

TEST(Startup, InstanceKey)
{
    const QString key = SingleApplication::instanceKey("kvauralo");
    // md5("kvauralo"), then the user id
    EXPECT_TRUE(key.startsWith(QString::fromLatin1(
        QCryptographicHash::hash("kvauralo", QCryptographicHash::Md5).toHex() + "-")));
    // The text is hashed as typed, so two spellings of the same program give two keys.
    EXPECT_NE(SingleApplication::instanceKey("./kvauralo"), key);
    EXPECT_EQ(SingleApplication::instanceKey("kvauralo"), key);
    // Another display or runtime folder of the same user is another session.
    const QByteArray display = qgetenv("DISPLAY"), runtime = qgetenv("XDG_RUNTIME_DIR");
    // One variable is changed at a time and put back before the next, so each difference has a
    // single cause. The last check shows that the original key returns.
    qputenv("DISPLAY", display + "1");
    EXPECT_NE(SingleApplication::instanceKey("kvauralo"), key);
    qputenv("DISPLAY", display);
    qputenv("XDG_RUNTIME_DIR", runtime + "/other");
    EXPECT_NE(SingleApplication::instanceKey("kvauralo"), key);
    qputenv("XDG_RUNTIME_DIR", runtime);
    EXPECT_EQ(SingleApplication::instanceKey("kvauralo"), key);
}

namespace {
// Qt's message handler is a plain function without a context pointer, so what it captures has to
// go to globals.
QStringList g_messages;
QList<QtMsgType> g_types;
void capture(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    g_types << type;
    g_messages << text;
}
} // namespace

TEST(Startup, UtilsLogging)
{
    TUtils utils;
    g_messages.clear();
    g_types.clear();
    const QtMessageHandler old = qInstallMessageHandler(capture);
    // Debug and warning texts must leave no entry, while critical ones arrive unchanged. The
    // percent signs show that the text is never used as a format string.
    utils.debug("d %s");
    utils.warning("w %n");
    utils.critical("%s%n");
    utils.critical("100% sure");
    qInstallMessageHandler(old);
    EXPECT_EQ(g_messages, QStringList({"%s%n", "100% sure"}));
    EXPECT_EQ(g_types, QList<QtMsgType>({QtCriticalMsg, QtCriticalMsg}));
    EXPECT_EQ(utils.fromNativeSeparators("a/b/c"), "a/b/c");
    EXPECT_TRUE(utils.isDesktop());
}

TEST(StartupDeathTest, FatalEndsTheProcessWithTheText)
{
    // In this style the child runs the test binary afresh instead of continuing from a fork, which
    // matters when the process may already have threads.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    TUtils utils;
    // The expected text is a regular expression, but it holds no special characters and so matches
    // literally.
    EXPECT_DEATH(utils.fatal("%s%n fatal"), "%s%n fatal");
}

TEST(Startup, HostImageIsOpenedOnlyWhenThereIsOne)
{
    TImageSrc reader;
    ZelImage input;
    // No output has been set yet, so even a valid image is refused.
    EXPECT_FALSE(reader.openPSImage(ESTImage(cv::Mat(3, 4, CV_8UC4, cv::Scalar(1, 2, 3, 255)), 1, QPoint())));
    reader.setOutputTo(&input);
    EXPECT_FALSE(reader.openPSImage(ESTImage()));
    // The empty image was refused without touching the output, whose uid is still 0.
    EXPECT_EQ(input.output().uid(), 0);
    EXPECT_TRUE(reader.openPSImage(ESTImage(cv::Mat(3, 4, CV_8UC4, cv::Scalar(1, 2, 3, 255)), 1, QPoint())));
    EXPECT_EQ(input.output().size(), QSize(4, 3));
}
