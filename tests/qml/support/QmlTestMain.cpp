// Qt Quick Test main: a QApplication (the dialogs are widgets), a fresh per-user data folder,
// the program's QML types and the "testSupport" helper.
#include "CredentialStore.h"
#include "QmlTestSupport.h"

#include <QApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest>

#include <cstdlib>

#ifdef KV_QML_TEST_REGISTER
void KV_QML_TEST_REGISTER();
#endif

class Setup : public QObject
{
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        QmlTestSupport::installMessageHandler();
        engine->addImportPath(QStringLiteral("qrc:/"));
        engine->rootContext()->setContextProperty("testSupport", new QmlTestSupport(engine));
    }
};

int main(int argc, char **argv)
{
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Korvane Labs");
    QCoreApplication::setApplicationName("Korvane Auralo");
    qmlRegisterType<CredentialStore>("CredentialStore", 1, 0, "CredentialStore");
#ifdef KV_QML_TEST_REGISTER
    KV_QML_TEST_REGISTER();
#endif
    Setup setup;
    return quick_test_main_with_setup(argc, argv, "kvqml", QUICK_TEST_SOURCE_DIR, &setup);
}

#include "QmlTestMain.moc"
