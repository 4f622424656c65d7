// Qt Quick Test main of the QML layer: a QApplication (the dialogs are widgets), fresh per-user
// data and settings folders, the program's QML types and root context, and "testSupport".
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
    }

    // The engine ends while the test log is still open: its last messages after the log has
    // closed would abort the run.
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
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Korvane Labs");
    QCoreApplication::setApplicationName("Korvane Auralo");
    QCoreApplication::setApplicationVersion("1.0.1");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path() + "/settings");
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path() + "/settings");
    kvRegisterQmlTypes();
    Setup setup;
    return quick_test_main_with_setup(argc, argv, "kvqml", QUICK_TEST_SOURCE_DIR, &setup);
}

#include "QmlTestMain.moc"
