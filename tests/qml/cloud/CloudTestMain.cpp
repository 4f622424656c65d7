// Qt Quick Test main of the cloud client's QML: the web engine first, fresh data and settings
// folders, the program's QML types and root context, "testSupport", and the fake cloud server
// on 127.0.0.1 as "cloudFake".
#include "CloudFake.h"
#include "KvAppDelegate.h"
#include "QmlTestSupport.h"
#include "QmlTypes.h"
#include "TImprocServer.h"

#include <QApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSettings>
#include <QTemporaryDir>
#include <QtQuickTest>
#include <QtWebEngine/qtwebengineglobal.h>

#include <cstdio>
#include <unistd.h>

namespace {
CloudFake *g_fake = nullptr;
}

class Setup : public QObject
{
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        QmlTestSupport::installMessageHandler();
        auto *delegate = new KvAppDelegate(engine);
        kvSetupRootContext(*engine, delegate);
        engine->rootContext()->setContextProperty("testSupport", new QmlTestSupport(engine));
        engine->rootContext()->setContextProperty("cloudFake", g_fake);
        engine->rootContext()->setContextProperty("kvTestTempDir", qEnvironmentVariable("KV_CLOUD_TEST_TMP"));
    }

    // The engine of a window test ends while the test log is still open.
    void cleanupTestCase()
    {
        if (TImprocServer *server = TImprocServer::instanceIfExists()) {
            server->requestExit();
            server->cleanup();
        }
    }
};

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    qputenv("KV_CLOUD_TEST_TMP", home.path().toLocal8Bit());
    // The web engine's sandbox refuses to start as root.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QtWebEngine::initialize();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Korvane Labs");
    QCoreApplication::setApplicationName("Korvane Auralo");
    QCoreApplication::setApplicationVersion("1.0.1");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path() + "/settings");
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path() + "/settings");
    kvRegisterQmlTypes();
    CloudFake fake;
    if (!fake.start(QStringLiteral(KV_PYTHON), QStringLiteral(KV_FAKE_CLOUD))) {
        std::fprintf(stderr, "the fake cloud server did not start\n");
        return 1;
    }
    g_fake = &fake;
    Setup setup;
    return quick_test_main_with_setup(argc, argv, "kvcloudqml", QUICK_TEST_SOURCE_DIR, &setup);
}

#include "CloudTestMain.moc"
