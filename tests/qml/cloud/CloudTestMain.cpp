// Qt Quick Test main of the cloud client's QML: the web engine first, fresh data and settings
// folders, the program's QML types and root context, "testSupport", and the fake cloud server
// on 127.0.0.1 as "cloudFake".
#include "CloudFake.h"
#include "KvAppDelegate.h"
#include "QmlTestSupport.h"
#include "QmlTypes.h"
#include "EngineStop.h"
#include "ProgramHome.h"

#include <QApplication>
#include <QQmlContext>
#include <QQmlEngine>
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
    void cleanupTestCase() { EngineStop::now(); }
};

int main(int argc, char **argv)
{
    const ProgramHome home;
    qputenv("KV_CLOUD_TEST_TMP", home.path().toLocal8Bit());
    // The web engine's sandbox refuses to start as root.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QtWebEngine::initialize();
    QApplication app(argc, argv);
    home.useForSettings();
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
