// Files dropped on the image area of the real window: the first one opens and its local path
// becomes the current file; an unreadable one gives the warning; outside stand-alone mode the
// area takes no drop.
#include "ImageFixtures.h"
#include "KvAppDelegate.h"
#include "QmlTypes.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Depth-first search that tests an object before its children and returns the first one with the
// property, declared in QML or inherited, or null if none has it. The name serves as a marker for
// the object, so it must not occur earlier in the tree. root itself must not be null.
QObject *findByProperty(QObject *root, const char *property)
{
    if (root->metaObject()->indexOfProperty(property) >= 0)
        return root;
    for (QObject *c : root->children())
        if (QObject *found = findByProperty(c, property))
            return found;
    return nullptr;
}

// delegate is handed to the engine's root context and is declared before engine, so it is
// destroyed after it. window and host belong to the loaded QML and are valid only while engine
// lives.
class ViewDrop : public ::testing::Test
{
protected:
    QTemporaryDir settingsDir;
    QTemporaryDir files;
    KvAppDelegate delegate;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;
    QQuickItem *host = nullptr;

    void SetUp() override
    {
        // The path must be set before the first QSettings object that should use it; otherwise the
        // test would touch the user's own settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        QSettings().setValue("showWelcome", false);
    }
    // Called by each test rather than by SetUp, so that a test can change settings or the editor
    // mode before the QML is built. A failed ASSERT only leaves this function, so callers must
    // check HasFatalFailure().
    void load()
    {
        engine = std::make_unique<QQmlApplicationEngine>();
        kvSetupRootContext(*engine, &delegate, nullptr);
        engine->load(QUrl("qrc:/main.qml"));
        ASSERT_FALSE(engine->rootObjects().isEmpty());
        window = qobject_cast<QQuickWindow *>(engine->rootObjects()[0]);
        ASSERT_TRUE(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        host = qobject_cast<QQuickItem *>(findByProperty(window, "orignalChecked"));
        ASSERT_TRUE(host);
    }
    // Enter and drop at a point of the image area (its middle by default); returns whether the
    // drop was taken.
    bool drop(const QList<QUrl> &urls, QPointF onHost = QPointF(-1, -1))
    {
        // The events keep only a pointer to mime. sendEvent delivers them before it returns, so a
        // local object lives long enough.
        QMimeData mime;
        mime.setUrls(urls);
        // A negative x alone selects the middle; y is not looked at.
        if (onHost.x() < 0)
            onHost = QPointF(host->width() / 2, host->height() / 2);
        const QPoint at = host->mapToScene(onHost).toPoint();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // The enter has to go first: Qt Quick passes a drop on to the items that accepted the drag
        // when it entered.
        QCoreApplication::sendEvent(window, &enter);
        QDropEvent dropEvent(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &dropEvent);
        return enter.isAccepted() && dropEvent.isAccepted();
    }
    QString writeJpeg(const QString &name, int w, int h)
    {
        const QString path = files.filePath(name);
        // EXPECT because this function returns a value, which the ASSERT macros do not allow.
        EXPECT_TRUE(fixtures::write(path.toStdString(), fixtures::colourChart(w, h)));
        return path;
    }
};

} // namespace

TEST_F(ViewDrop, FirstFileOpensWithItsLocalPath)
{
    load();
    if (HasFatalFailure())
        return;
    // The space in the name would show up as %20 if URL text were kept instead of the local path.
    const QString first = writeJpeg("dropped one.jpg", 640, 400);
    const QString second = writeJpeg("second.jpg", 320, 200);
    EXPECT_TRUE(drop({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)}));
    // Nothing waits between the drop and these checks, so path, title and busy flag must be
    // settled by the time the drop event has been handled.
    EXPECT_EQ(window->property("saveFileUrl").toString(), first);
    EXPECT_TRUE(window->title().endsWith(" - " + first)) << window->title().toStdString();
    EXPECT_FALSE(window->property("isBusy").toBool());
    QObject *workspace = findByProperty(window, "filePath");
    ASSERT_TRUE(workspace);
    EXPECT_EQ(workspace->property("filePath").toString(), first);
    // It is the current file, so Save writes it.
    QObject *actions = findByProperty(window, "isDefaultImage");
    ASSERT_TRUE(actions);
    EXPECT_FALSE(actions->property("isDefaultImage").toBool());
    EXPECT_EQ(actions->property("_currFile").toString(), first);
    // The opened image reaches the views.
    EXPECT_TRUE(QTest::qWaitFor([&] { return host->property("procImg").isValid(); }, 60000));
}

TEST_F(ViewDrop, StartScreenTakesADropAnywhereAndCloses)
{
    // Overrides the value from SetUp, and must do so before load() builds the window.
    QSettings().setValue("showWelcome", true);
    load();
    if (HasFatalFailure())
        return;
    QObject *card = window->findChild<QObject *>("startupCard");
    ASSERT_TRUE(card);
    QObject *startScreen = card->parent();
    ASSERT_TRUE(startScreen->property("visible").toBool());
    const QString path = writeJpeg("on the start screen.jpg", 320, 200);
    // beside the start screen's card, over the image area
    EXPECT_TRUE(drop({QUrl::fromLocalFile(path)}, QPointF(30, host->height() / 2)));
    EXPECT_FALSE(startScreen->property("visible").toBool());
    EXPECT_EQ(window->property("saveFileUrl").toString(), path);
    EXPECT_TRUE(window->title().endsWith(" - " + path)) << window->title().toStdString();
    EXPECT_FALSE(window->property("isBusy").toBool());
    // The image may reach the view later than the path is set, so this runs the event loop for up
    // to 60 seconds until the property holds a value.
    EXPECT_TRUE(QTest::qWaitFor([&] { return host->property("procImg").isValid(); }, 60000));
}

TEST_F(ViewDrop, UnreadableFileWarnsAndClearsBusy)
{
    load();
    if (HasFatalFailure())
        return;
    const QString bad = files.filePath("broken.jpg");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not an image at all");
    // Closing flushes the text to disk before the drop makes the program read the file.
    f.close();
    const QString titleBefore = window->title();
    // The drop is still accepted: that says the area took the files, not that the image could be
    // opened.
    EXPECT_TRUE(drop({QUrl::fromLocalFile(bad)}));
    EXPECT_FALSE(window->property("isBusy").toBool());
    QObject *dialog = findByProperty(window, "_which");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->property("text").toString(), "Cannot open the image you selected");
    EXPECT_EQ(window->title(), titleBefore);
    QMetaObject::invokeMethod(dialog, "close");
}

TEST_F(ViewDrop, RefusedOutsideStandAloneMode)
{
    // Set before load(), so the mode is already in place when the window's QML is built.
    delegate.setEditorMode(KvAppDelegate::ExternalEditor);
    load();
    if (HasFatalFailure())
        return;
    const QString path = writeJpeg("other.jpg", 64, 48);
    // Compared with its own earlier value, so the test does not depend on what the property starts
    // with.
    const QString before = window->property("saveFileUrl").toString();
    EXPECT_FALSE(drop({QUrl::fromLocalFile(path)}));
    EXPECT_EQ(window->property("saveFileUrl").toString(), before);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The window's settings, as the program names them (read from the test's own folder).
    QCoreApplication::setOrganizationName("Korvane Labs");
    // The default QSettings() constructor in the fixture finds its file through these application
    // names, so they are set before any test runs.
    QCoreApplication::setOrganizationDomain("com.korvanelabs");
    QCoreApplication::setApplicationName("Korvane Auralo");
    // Registered once here, before any fixture loads main.qml.
    kvRegisterQmlTypes();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
