#include "KvMain.h"
#include "KvLog.h"

#include "KvUpdateManager.h"
#include "MessageBoxStacking.h"

#include "PSImageData.h"
#include "PluginModeExchange.h"
#include "QmlTypes.h"
#include "SingleApplication.h"
#include "StartupRead.h"
#include "TImpServer.h"
#include "TImprocServer.h"

#include <QIcon>
#include <QMessageBox>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QScreen>
#include <QtWebEngine/qtwebengineglobal.h>

#include <cstring>
#include <exception>
#include <memory>
#include <unistd.h>

#ifndef KV_ORGANIZATION_DOMAIN
#define KV_ORGANIZATION_DOMAIN "com.korvanelabs"
#endif

namespace {

const char kPluginMarker[] = "Korvane_Auralo";

// Waits for the engine's worker; a worker still running, or still starting, is asked to exit first.
void cleanupEngine()
{
    if (TImprocServer *server = TImprocServer::instanceIfExists()) {
        const int state = server->state();
        if (state == TImprocServer::Running || state == TImprocServer::Idle) {
            qCWarning(lcApp) << "kvMain: the engine has not finished; asking it to exit";
            server->requestExit();
        }
    }
    TImpServer::cleanup();
}

QQuickWindow *rootWindow(QQmlApplicationEngine &engine)
{
    const QList<QObject *> roots = engine.rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
}

void placeWindow(QQuickWindow *window, MessageBoxStacking &boxes)
{
    if (window->visibility() == QWindow::Minimized)
        window->setVisibility(QWindow::Windowed);
    QScreen *primary = QGuiApplication::primaryScreen();
    if (primary) {
        const QRect placed = kvPlaceWindow(window->geometry(), primary->availableVirtualGeometry(),
                                           primary->availableGeometry().size());
        if (placed != window->geometry()) {
            window->setScreen(primary);
            window->setGeometry(placed);
        }
    }
    window->raise();
    // A message that came while the window was being built stays above it.
    boxes.raiseBoxes();
    window->requestActivate();
}

// The second instance: refused in its own way per mode. Returns the exit code.
int refuseSecondInstance(KvAppDelegate::EditorMode mode)
{
    if (mode == KvAppDelegate::PhotoshopPlugin) {
        // The program is busy with another run: this run is refused through its own segments,
        // and the plug-in shows the refusal.
        PluginModeExchange refused;
        if (refused.open() == PluginModeExchange::Opened)
            refused.refuse(KvIpc::kMemoryInUseText);
        return 0;
    }
    const QString name = QStringLiteral("Korvane Auralo");
    QMessageBox box(QMessageBox::Critical, QString(),
                    name + QLatin1Char(' ') + QObject::tr("is already running !") + QLatin1Char('\n')
                        + QObject::tr("Can't start more than one instance of") + QLatin1Char(' ') + name,
                    QMessageBox::Ok);
    box.exec();
    return 0;
}

void setApplicationIdentity()
{
    QCoreApplication::setOrganizationDomain(QStringLiteral(KV_ORGANIZATION_DOMAIN));
    QCoreApplication::setOrganizationName(QStringLiteral("Korvane Labs"));
    QCoreApplication::setApplicationName(QStringLiteral("Korvane Auralo"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.1"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/resources/icon/kmapp_icon.png")));
}

// The QML side of a run and what it ends with: the engine, the delegate and, in plug-in mode, the
// exchange with the host and its image bridge. Torn down in order by tearDown().
struct Session
{
    std::unique_ptr<QQmlApplicationEngine> engine;
    std::unique_ptr<KvAppDelegate> delegate;
    std::unique_ptr<PluginModeExchange> exchange;
    std::unique_ptr<PSImageData> psImageData;

    void tearDown()
    {
        cleanupEngine();
        psImageData.reset();
        if (exchange)
            exchange->close();
        exchange.reset();
        // The documents go before the delegate they read.
        engine.reset();
        delegate.reset();
    }
};

void createQmlSide(Session &session, QCoreApplication &app)
{
    session.engine = std::make_unique<QQmlApplicationEngine>();
    kvRegisterQmlTypes();
    session.delegate = std::make_unique<KvAppDelegate>();
    kvSetupRootContext(*session.engine, session.delegate.get());
    app.installEventFilter(session.delegate.get());
}

// Stand-alone and external-editor runs: the window placed on the screen, then the event loop.
int runWindowed(Session &session, QGuiApplication &app, MessageBoxStacking &boxes, KvAppDelegate::EditorMode mode,
                char **argv, const QString &mainUrl)
{
    session.delegate->setEditorMode(mode);
    session.delegate->setSilentMode(false);
    if (mode == KvAppDelegate::ExternalEditor)
        session.delegate->setFileName(QString::fromLocal8Bit(argv[1]));
    session.engine->load(QUrl(mainUrl));
    QQuickWindow *window = rootWindow(*session.engine);
    if (!window) {
        session.tearDown();
        return -1;
    }
    placeWindow(window, boxes);
    const int result = app.exec();
    session.tearDown();
    return result;
}

// Plug-in runs: the host's segments opened first, the outcome written back after the event loop.
int runForHost(Session &session, QGuiApplication &app, KvUpdateManager &updates, const QString &mainUrl)
{
    session.delegate->setEditorMode(KvAppDelegate::PhotoshopPlugin);
    session.exchange = std::make_unique<PluginModeExchange>();
    PluginModeExchange &exchange = *session.exchange;
    if (exchange.open() != PluginModeExchange::Opened) {
        // The block (when it opened) holds status 2 and its text; the segments are closed.
        session.tearDown();
        return -1;
    }
    session.delegate->setSilentMode(exchange.silentMode());
    updates.setSilent(exchange.silentMode());
    session.psImageData = std::make_unique<PSImageData>(exchange.verifiedBlock(), exchange.planeIo(0),
                                                        exchange.planeIo(1), exchange.planeIo(2), exchange.profile(),
                                                        exchange.strings());
    session.engine->rootContext()->setContextProperty(QStringLiteral("tPSImageData"), session.psImageData.get());
    session.engine->load(QUrl(mainUrl));
    if (!rootWindow(*session.engine)) {
        exchange.finish(KvAppDelegate::ERR_UNKNOWN);
        session.tearDown();
        return -1;
    }
    const int result = app.exec();
    exchange.finish(session.delegate->errorCode());
    session.tearDown();
    return result;
}

int runMain(int argc, char **argv, const QString &mainUrl)
{
    // The file of an external-editor run is read while the program starts; a read nobody took
    // is given up when the run ends.
    const KvAppDelegate::EditorMode mode = kvLaunchMode(argc, argv);
    if (mode == KvAppDelegate::ExternalEditor)
        StartupRead::start(QString::fromLocal8Bit(argv[1]));
    struct ReadEnd
    {
        ~ReadEnd() { StartupRead::finish(); }
    } readEnd;

    const QString key = SingleApplication::instanceKey(argc > 0 ? argv[0] : "");
    // The web panel's engine: set up before the application object. Its sandbox refuses to
    // start as root (tests, CI), and only there is it switched off.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QtWebEngine::initialize();
    SingleApplication app(argc, argv, key);
    if (app.isRunning())
        return refuseSecondInstance(mode);
    setApplicationIdentity();

    // Message boxes stay above the main window.
    MessageBoxStacking boxes;
    app.installEventFilter(&boxes);

    // The daily update notice; its reply is handled in the event loop.
    KvUpdateManager updates;
    if (isUpdateCheckDue())
        updates.start(QStringLiteral("Korvane Auralo"));

    Session session;
    createQmlSide(session, app);
    if (mode != KvAppDelegate::PhotoshopPlugin)
        return runWindowed(session, app, boxes, mode, argv, mainUrl);
    return runForHost(session, app, updates, mainUrl);
}

} // namespace

KvAppDelegate::EditorMode kvLaunchMode(int argc, const char *const *argv)
{
    if (argc > 0 && argv[0] && std::strcmp(argv[0], kPluginMarker) == 0)
        return KvAppDelegate::PhotoshopPlugin;
    if (argc > 1)
        return KvAppDelegate::ExternalEditor;
    return KvAppDelegate::Standalone;
}

QRect kvPlaceWindow(const QRect &window, const QRect &availableVirtual, const QSize &primaryAvailable)
{
    if (availableVirtual.contains(window.topLeft()))
        return window;
    const int width = static_cast<int>(primaryAvailable.width() * 0.7);
    const int height = static_cast<int>(primaryAvailable.height() * 0.7);
    return QRect((primaryAvailable.width() - width) / 2, (primaryAvailable.height() - height) / 2, width, height);
}

int kvMain(int argc, char **argv, const QString &mainUrl)
{
    try {
        return runMain(argc, argv, mainUrl);
    } catch (const std::exception &e) {
        qCCritical(lcApp).noquote() << "kvMain:" << e.what();
    } catch (...) {
        qCCritical(lcApp) << "kvMain: unknown exception";
    }
    return -1;
}
