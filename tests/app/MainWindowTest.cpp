// The main document loaded as the program loads it: its closing rule, the ways a run ends
// (Exit, Esc, the engine's finished, quit) and the plug-in outcomes the window decides.
#include "IpcParamBlock.h"
#include "KvAppDelegate.h"
#include "PSImageData.h"
#include "QmlTypes.h"
#include "RoraVuv.h"
#include "TImprocServer.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Filled by the message handler and emptied in SetUp, so counts taken from it cover the current
// test alone.
QStringList g_log;
void collect(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_log << text;
}

// Matches the start of a line only, so the prefix must be exact down to its spaces: the quit lines
// differ after the dash.
int countLog(const QString &prefix)
{
    int n = 0;
    for (const QString &line : g_log)
        n += line.startsWith(prefix) ? 1 : 0;
    return n;
}

// Show and Expose events that reach any window.
struct MapWatch : QObject
{
    int shows = 0;
    int exposes = 0;
    // Installed on the application, the filter sees events for every kind of object, so the cast
    // keeps windows only. Returning false lets the event go on to its receiver, which leaves the
    // run undisturbed.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (qobject_cast<QWindow *>(o)) {
            shows += e->type() == QEvent::Show;
            exposes += e->type() == QEvent::Expose;
        }
        return false;
    }
};

// Host image and strings in ordinary memory, for a bridge without segments.
struct HostData
{
    // The bridge is given the addresses of block, copy and planes. Members are destroyed in
    // reverse order, so these three must stay declared before it.
    IpcParamBlock block{};
    ParamStrings copy{};
    std::vector<uint8_t> planes[3];
    std::unique_ptr<PSImageData> bridge;
    QStringList strings;
    explicit HostData(int w = 8, int h = 5, int bytesPerSample = 2)
    {
        block.mode = 1;
        block.width = w;
        block.height = h;
        block.rowBytes = IpcParamBlock::rowBytesFor(w);
        block.bytesPerSample = bytesPerSample;
        for (auto &p : planes)
            p.assign(IpcParamBlock::planeBytesFor(block.rowBytes, h), 0x10);
        // The strings the host keeps are those the main effect gave it on an earlier run.
        copy.reset();
        // A separate effect produces the strings, one of them from a value set by hand. The list
        // is kept beside the slots as the expected value for expectHostStringsKept.
        RoraVuv effect;
        effect.setParams(RoraVuv::defaultTable());
        effect.setValue(QStringLiteral("sharpness"), 0.75);
        strings = effect.paramArray();
        for (int i = 0; i < strings.size(); ++i)
            copy.setSlot(i, strings[i].toStdString());
        // The count is stored apart from the slots and has to agree with the number filled above.
        copy.count = int(strings.size());
        bridge = std::make_unique<PSImageData>(&block, planes[0].data(), planes[1].data(), planes[2].data(), nullptr,
                                               &copy);
    }
};

class MainWindow : public ::testing::Test
{
protected:
    // Declared first and so removed last: settings written while the engine goes down still find
    // their directory.
    QTemporaryDir settingsDir;
    KvAppDelegate delegate;
    std::unique_ptr<QQmlApplicationEngine> engine;
    // -100 stands for "no exit seen yet", which keeps it apart from a real exit with 0.
    int exitCode = -100;
    int exits = 0;
    QtMessageHandler oldHandler = nullptr;

    void SetUp() override
    {
        // The path has to be set before any QSettings object is made, because existing ones are
        // not moved. A fresh directory per test means that each starts with no stored window
        // state.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        g_log.clear();
        // The tests read the program's debug lines.
        QLoggingCategory::setFilterRules(QStringLiteral("kv.*.debug=true"));
        oldHandler = qInstallMessageHandler(collect);
    }
    void TearDown() override
    {
        // The engine goes while the collector is still installed, so messages from its destruction
        // are logged too. The delegate, which the root context points to, outlives it.
        engine.reset();
        qInstallMessageHandler(oldHandler);
        if (HasFailure())
            for (const QString &line : g_log)
                std::fprintf(stderr, "log: %s\n", qPrintable(line));
    }

    // A null bridge gives the stand-alone run. The exit handler is connected before the load, so
    // an exit raised while the document loads is counted. Returns null when the document fails to
    // load or its root is no window.
    QQuickWindow *load(PSImageData *bridge = nullptr)
    {
        engine = std::make_unique<QQmlApplicationEngine>();
        kvSetupRootContext(*engine, &delegate, bridge);
        QObject::connect(engine.get(), &QQmlEngine::exit, [this](int code) {
            exitCode = code;
            ++exits;
        });
        engine->load(QUrl("qrc:/main.qml"));
        return engine->rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine->rootObjects()[0]);
    }
    // Runs the event loop until an exit has been counted, and returns at once if that happened
    // earlier. False means the time ran out.
    bool waitExit(int ms = 60000)
    {
        return QTest::qWaitFor([this] { return exits > 0; }, ms);
    }
    // The count is asserted first: on a mismatch the function returns before it compares slots
    // that may not be filled.
    static void expectHostStringsKept(const HostData &host)
    {
        ASSERT_EQ(host.copy.count, host.strings.size());
        for (int i = 0; i < host.strings.size(); ++i)
            EXPECT_EQ(host.copy.slot(i), host.strings[i].toStdString()) << i;
    }
    // "Error" is matched with its capital, so a line that mentions errorCode passes, while
    // "warning" counts in any case.
    void expectNoScriptErrors()
    {
        for (const QString &line : g_log)
            EXPECT_FALSE(line.contains("Error") || line.contains("warning", Qt::CaseInsensitive)) << line.toStdString();
    }
};

TEST_F(MainWindow, RefusesACloseAndEndsThroughExitAndTheEngine)
{
    QQuickWindow *window = load();
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->title(), "Korvane Auralo V1.0.1 - Sample image");
    EXPECT_EQ(window->property("isImageLoaded").toBool(), true);
    // The close is turned down, so the window stays visible, yet the request still starts the quit
    // that waitExit then sees.
    window->close();
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(waitExit());
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(window->isVisible());
    // quit() asks the engine once, then ends the loop on its finished()
    EXPECT_EQ(countLog("tActions.quit() - entered"), 2);
    EXPECT_EQ(countLog("tImpServer - finished"), 1);
    EXPECT_EQ(countLog("tActions.quit() -  Qt.exit()"), 1);
    EXPECT_EQ(delegate.errorCode(), KvAppDelegate::ERR_NONE);
    expectNoScriptErrors();
}

TEST_F(MainWindow, EscapeEndsAStandAloneRun)
{
    QQuickWindow *window = load();
    ASSERT_TRUE(window);
    // Keyboard focus belongs to the active window, so the key is sent only after activation.
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitExit());
    EXPECT_EQ(exitCode, 0);
    // one key, taken by the window's key handler or by the focused screen that forwards it
    EXPECT_EQ(countLog("Key Pressed event") + countLog("handleKeyPressedEvent"), 1);
    expectNoScriptErrors();
}

TEST_F(MainWindow, FirstStartMovesTheWindowOutOfTheScreensOnce)
{
    QQuickWindow *window = load();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->position(), QPoint(-1, -1));
    // The flag is read once the engine is gone. The default of true makes a key that was never
    // written fail the check as well.
    engine.reset();
    EXPECT_FALSE(QSettings().value("kvMainWindow_1stOpen", true).toBool());
}

TEST_F(MainWindow, PluginRunCancelledByEscapeLeavesErrorCodeOne)
{
    HostData host;
    delegate.setEditorMode(KvAppDelegate::PhotoshopPlugin);
    delegate.setSilentMode(false);
    // Starting from ERR_NONE shows that the cancel code checked below was set by this run.
    delegate.setErrorCode(KvAppDelegate::ERR_NONE);
    QQuickWindow *window = load(host.bridge.get());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->title(), "Korvane Auralo V1.0.1 - Photoshop Plugin");
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitExit());
    EXPECT_EQ(delegate.errorCode(), KvAppDelegate::ERR_USERCANCELLED);
    expectHostStringsKept(host);
    expectNoScriptErrors();
}

// The parameter says whether the bridge gets an image of the host's size (true) or an empty one
// (false).
class HostSave : public MainWindow, public ::testing::WithParamInterface<bool>
{
};

TEST_P(HostSave, SetsTheOutcomeAndQuits)
{
    const bool good = GetParam();
    HostData host;
    delegate.setEditorMode(KvAppDelegate::PhotoshopPlugin);
    delegate.setSilentMode(false);
    // The starting code is neither of the two expected outcomes, so both cases need the window to
    // change it.
    delegate.setErrorCode(KvAppDelegate::ERR_USERCANCELLED);
    QQuickWindow *window = load(host.bridge.get());
    ASSERT_TRUE(window);
    const ESTImage result = good ? host.bridge->getPSImage() : ESTImage();
    EXPECT_EQ(host.bridge->savePSImage(result), good);
    ASSERT_TRUE(waitExit());
    EXPECT_EQ(delegate.errorCode(), good ? KvAppDelegate::ERR_NONE : KvAppDelegate::ERR_UNKNOWN);
    // no module gave parameters: the host's strings stay
    expectHostStringsKept(host);
    expectNoScriptErrors();
}

INSTANTIATE_TEST_SUITE_P(MainWindow, HostSave, ::testing::Values(true, false));

TEST_F(MainWindow, SilentRunWithoutAnImageEndsUnseen)
{
    HostData host(8, 5, 3); // a sample size the bridge cannot convert: no image
    delegate.setEditorMode(KvAppDelegate::PhotoshopPlugin);
    delegate.setSilentMode(true);
    delegate.setErrorCode(KvAppDelegate::ERR_NONE);
    // A stored position of an earlier start. The end of the test checks that 100 and 50 survive,
    // although the silent window itself sits at -50, -50.
    QSettings().setValue("kvMainWindow_1stOpen", false);
    QSettings().setValue("kvMainWindow_x", 100);
    QSettings().setValue("kvMainWindow_y", 50);
    QSettings().sync();
    MapWatch watch;
    // Installed before the load, so a window that appears for a moment during creation is counted.
    qApp->installEventFilter(&watch);
    QQuickWindow *window = load(host.bridge.get());
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitExit());
    // Another 100 ms of event handling gives a late show or expose the chance to be counted.
    QTest::qWait(100);
    qApp->removeEventFilter(&watch);
    EXPECT_EQ(delegate.errorCode(), KvAppDelegate::ERR_UNKNOWN);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(watch.shows, 0);
    EXPECT_EQ(watch.exposes, 0);
    EXPECT_EQ(window->geometry(), QRect(-50, -50, 20, 10));
    EXPECT_EQ(window->minimumSize(), QSize(10, 20));
    engine.reset();
    EXPECT_EQ(QSettings().value("kvMainWindow_x").toInt(), 100);
    EXPECT_EQ(QSettings().value("kvMainWindow_y").toInt(), 50);
    expectNoScriptErrors();
}

} // namespace

// The application object and the names QSettings builds its file path from must exist before a
// test runs, and the QML types before main.qml is loaded.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Korvane Labs");
    QCoreApplication::setApplicationName("Korvane Auralo");
    kvRegisterQmlTypes();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // The server is stopped while the application object still exists, and only if a test brought
    // it into being. The exit request comes before the cleanup.
    if (TImprocServer *server = TImprocServer::instanceIfExists()) {
        server->requestExit();
        server->cleanup();
    }
    return result;
}
