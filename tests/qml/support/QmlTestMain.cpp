// Qt Quick Test main of the QML layer: a QApplication (the dialogs are widgets), fresh per-user
// data and settings folders, the program's QML types and root context, and "testSupport".
#include "EngineStop.h"
#include "HangWatchdog.h"
#include "KvAppDelegate.h"
#include "ModalDialogGuard.h"
#include "ProgramHome.h"
#include "QmlTestSupport.h"
#include "QmlTypes.h"

#include <QApplication>
#include <QQmlContext>
#include <QQmlEngine>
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
    void cleanupTestCase() { EngineStop::now(); }
};

int main(int argc, char **argv)
{
    const ProgramHome home;
    QApplication app(argc, argv);
    ModalDialogGuard::install();
    // Well inside the run's timeout.
    HangWatchdog::start(150);
    home.useForSettings();
    kvRegisterQmlTypes();
    Setup setup;
    return quick_test_main_with_setup(argc, argv, "kvqml", QUICK_TEST_SOURCE_DIR, &setup);
}

#include "QmlTestMain.moc"
