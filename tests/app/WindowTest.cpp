// The real program's window per launch mode, driven by keys and the mouse. Each
// case runs the program (kvMain) in a child process of this binary with its own
// XDG folders and settings; the scenario runs inside the program and reports to
// stderr, the parent checks the outcome.
#include "KvMain.h"
#include "WindowHarness.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDate>
#include <QWindow>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <map>

using namespace harness;

namespace {

// ---------------------------------------------------------------- inside the
// program

QString g_photo; // a readable photo (KV_PHOTO)
QString g_startDialogTitle;
QString g_workDir; // the case's folder (KV_WORK)

bool isFileDialog(QObject* o)
{
    return qobject_cast<QFileDialog*>(o) != nullptr;
}
bool isMessageBox(QObject* o)
{
    return qobject_cast<QMessageBox*>(o) != nullptr;
}

// Types a path into the file dialog and presses Return.
void acceptFile(QObject* o, const QString& path, const QString& filter = QString())
{
    auto* dlg = qobject_cast<QFileDialog*>(o);
    // The dialog reads its folder after it is shown; keys go in once it is up.
    waitFor([&] { return dlg->windowHandle() && dlg->windowHandle()->isExposed(); }, 5000);
    QTest::qWait(50);
    if (!filter.isEmpty()) {
        auto* combo = dlg->findChild<QComboBox*>("fileTypeCombo");
        const int target = combo->findText(filter);
        while (combo->currentIndex() != target && target >= 0)
            QTest::keyClick(combo, combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    }
    auto* edit = dlg->findChild<QLineEdit*>("fileNameEdit");
    for (int attempt = 0; attempt < 3 && edit->text() != path; ++attempt) {
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, path);
        QTest::qWait(20);
    }
    // The completion list would take the Return.
    if (edit->completer() && edit->completer()->popup())
        edit->completer()->popup()->hide();
    QTest::keyClick(edit, Qt::Key_Return);
}

void cancelDialog(QObject* o)
{
    QTest::keyClick(qobject_cast<QWidget*>(o), Qt::Key_Escape);
}

QString boxText(QObject* o)
{
    return qobject_cast<QMessageBox*>(o)->text();
}

void press(QMessageBox::StandardButton b, QObject* o)
{
    QTest::mouseClick(qobject_cast<QMessageBox*>(o)->button(b), Qt::LeftButton);
}

void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QTest::keyClick(window(), static_cast<Qt::Key>(k), m);
}

bool exposed()
{
    return window() && window()->isExposed();
}

QString title()
{
    return eval("kvMainWindow.title").toString();
}

// Opens the photo through Ctrl+O and the open dialog.
void openPhoto(const QString& path)
{
    QString seen;
    whileModal(
        isFileDialog,
        [&](QObject* o) {
            seen = qobject_cast<QFileDialog*>(o)->windowTitle();
            acceptFile(o, path);
        },
        [] { key(Qt::Key_O, Qt::ControlModifier); });
    HCOMPARE(seen, QString("Open Image File"));
}

const QString kTitle = "Korvane Auralo V1.0.1";

std::map<std::string, std::function<void()>> scenarios()
{
    std::map<std::string, std::function<void()>> s;

    s["standalone_sample"] = [] {
        HCHECK(waitFor(exposed));
        HCOMPARE(title(), kTitle + " - Sample image");
        HCHECK(eval("isImageLoaded").toBool());
        HCHECK(eval("tStartup.visible").toBool());
        HCHECK(eval("tMainMenu.fileMenu.visible").toBool());
        HCOMPARE(eval("tMainMenu.fileMenu.items[0].text").toString(), QString("&Open"));
        HCHECK(!eval("tMainMenu.fileMenu.items[2].visible").toBool()); // no Save for the sample
        HCOMPARE(eval("tMainMenu.fileMenu.items[4].text").toString(), QString("Exit"));
        // The start screen's Close button, by the mouse.
        click(findObjectNamed(window(), "startupClose"));
        HCHECK(waitFor([] { return !eval("tStartup.visible").toBool(); }));
        // Save does nothing for the sample image.
        key(Qt::Key_S, Qt::ControlModifier);
        QTest::qWait(200);
        HCHECK(!QApplication::activeModalWidget());
        HCHECK(!eval("tSaveJPegDialog.visible").toBool());
        key(Qt::Key_Escape);
    };

    s["open_at_start"] = [] {
        // The start showed the open dialog before the window was up (see
        // startDialogs).
        HCOMPARE(g_startDialogTitle, QString("Open Image File"));
        HCHECK(waitFor(exposed));
        HCHECK(!eval("tStartup.visible").toBool());
        HCOMPARE(title(), kTitle + " - " + g_photo);
        // Choosing the same file again reads nothing.
        eval("kvMainWindow.title = 'marker'");
        openPhoto(g_photo);
        HCOMPARE(title(), QString("marker"));
        HCOMPARE(eval("tWorkspace.filePath").toString(), g_photo);
        HCHECK(!eval("tActions.isDefaultImage").toBool());
        HCHECK(eval("tMainMenu.fileMenu.items[2].visible").toBool());
        // Save over the file: its format's options; Cancel by the mouse.
        key(Qt::Key_S, Qt::ControlModifier);
        HCHECK(waitFor([] { return eval("tSaveJPegDialog.visible").toBool(); }));
        QWindow* options = nullptr;
        HCHECK(waitFor([&] { return (options = topLevel("JPEG Options")) && options->isExposed(); }));
        click(findText(options, "Cancel"));
        HCHECK(waitFor([] { return !eval("tSaveJPegDialog.visible").toBool(); }));
        HCHECK(!eval("bOpenAfterSave").toBool());
        // A close request becomes Exit, which quits without changes.
        window()->close();
    };

    s["open_unreadable"] = [] {
        HCHECK(waitFor(exposed));
        eval("tStartup.visible = false");
        const QString bad = g_workDir + "/bad.jpg";
        QString text;
        whileModal(
            isMessageBox,
            [&](QObject* o) {
                text = boxText(o);
                press(QMessageBox::Close, o);
            },
            [&] { openPhoto(bad); });
        HCOMPARE(text, QString("Cannot open the image you selected"));
        HCOMPARE(title(), kTitle + " - Sample image");
        HCHECK(!eval("isBusy").toBool());
        key(Qt::Key_Escape);
    };

    s["exit_warning_no"] = [] {
        HCHECK(waitFor(exposed));
        eval("tStartup.visible = false");
        openPhoto(g_photo);
        eval("isProcViewChanged = true"); // a preview result
        QString text;
        whileModal(
            isMessageBox,
            [&](QObject* o) {
                text = boxText(o);
                press(QMessageBox::No, o);
            },
            [] { key(Qt::Key_Escape); });
        HCOMPARE(text, QString("Image Changed. Do you want to save the change before exit?"));
    };

    s["exit_warning_yes_cancel"] = [] {
        HCHECK(waitFor(exposed));
        eval("tStartup.visible = false");
        openPhoto(g_photo);
        eval("isProcViewChanged = true");
        // Yes asks for the file; its dialog is cancelled.
        QString question;
        HCHECK(whileModal(isFileDialog, cancelDialog, [&] {
            HCHECK(whileModal(
                isMessageBox,
                [&](QObject* o) {
                    question = boxText(o);
                    press(QMessageBox::Yes, o);
                },
                [] { key(Qt::Key_Escape); }));
        }));
        HCOMPARE(question, QString("Image Changed. Do you want to save the change before exit?"));
        HCHECK(waitFor([] { return !QApplication::activeModalWidget(); }));
        HCHECK(!eval("tMessageDialog._exitAfterSave").toBool());
        HCHECK(eval("isProcViewChanged").toBool());
        // Save as PNG: the options by the keys and the mouse, the map the save
        // takes.
        const QString target = g_workDir + "/out";
        whileModal(
            isFileDialog, [&](QObject* o) { acceptFile(o, target, "PNG (*.png)"); },
            [] { key(Qt::Key_Return, Qt::ControlModifier); });
        QWindow* options = nullptr;
        HCHECK(waitFor([&] { return (options = topLevel("PNG Options")) && options->isExposed(); }));
        if (options) {
            QQuickItem* depth = findObjectNamed(options, "bitDepthCombo");
            depth->forceActiveFocus();
            QTest::keyClick(options, Qt::Key_Up); // 16 bits -> 8 bits
            click(findObjectNamed(options, "interlacedChkBox"));
            click(findText(options, "Save"));
        }
        HCHECK(waitFor([] { return !eval("tSavePngDialog.visible").toBool(); }));
        HCOMPARE(eval("saveFileUrl").toString(), target + ".png");
        const QVariantMap params = eval("saveFileParams").toMap();
        HCOMPARE(params.value("IMAGE_FORMAT").toString(), QString("PNG"));
        HCOMPARE(params.value("FILE_URL").toString(), target + ".png");
        HCOMPARE(params.value("PNG_BITDEPTH").toString(), QString("8 bits"));
        HCOMPARE(params.value("PNG_INTERLACE").toString(), QString("INTERLACED"));
        HCOMPARE(params.value("PNG_COMPRESSION").toString(), QString("DEFAULT"));
        HCOMPARE(params.value("COLOR_SPACE").toString(), QString("sRGB IEC61966-2.1"));
        const QStringList keys
            = { "COLOR_SPACE", "FILE_URL", "IMAGE_FORMAT", "PNG_BITDEPTH", "PNG_COMPRESSION", "PNG_INTERLACE" };
        HCOMPARE(params.keys(), keys);
        // Nothing ends the program until the user exits.
        QTest::qWait(300);
        HCHECK(window()->isVisible());
        eval("isProcViewChanged = false");
        key(Qt::Key_Escape);
    };

    s["about_blocks"] = [] {
        HCHECK(waitFor(exposed));
        eval("tStartup.visible = false");
        // Help, then About, by the mouse.
        click(findText(window(), "Help"));
        QWindow* popup = nullptr;
        HCHECK(waitFor([&] {
            for (QWindow* w : QGuiApplication::topLevelWindows())
                if (w != window() && w->isVisible() && findText(w, "About"))
                    popup = w;
            return popup != nullptr;
        }));
        if (popup)
            click(findText(popup, "About"));
        QWindow* about = nullptr;
        HCHECK(waitFor([&] { return (about = topLevel("About Korvane Auralo")) && about->isExposed(); }));
        if (!about)
            return key(Qt::Key_Escape);
        HCOMPARE(about->modality(), Qt::ApplicationModal);
        HCHECK(findText(about, "Korvane Auralo v1.0.1"));
        // The main window takes no input meanwhile.
        key(Qt::Key_O, Qt::ControlModifier);
        QTest::qWait(300);
        HCHECK(!QApplication::activeModalWidget());
        click(findText(about, "OK"));
        HCHECK(waitFor([&] { return !about->isVisible(); }));
        key(Qt::Key_Escape);
    };

    s["help_urls"] = [] {
        HCHECK(waitFor(exposed));
        eval("tStartup.visible = false");
        QObject* help = object("tMainMenu.menus[tMainMenu.menus.length - 1]");
        HCOMPARE(help->property("title").toString(), QString("Help"));
        const QStringList items = { "User's Manual", "Tutorials", "Gallery", "Forum", "Get Support" };
        for (const QString& name : items)
            eval(QString("(function(){ var m = "
                         "tMainMenu.menus[tMainMenu.menus.length - 1];"
                         " for (var i = 0; i < m.items.length; ++i) if "
                         "(m.items[i].text === \"%1\") m.items[i].trigger(); })()")
                     .arg(name));
        key(Qt::Key_Escape);
    };

    s["preferences"] = [] {
        HCHECK(waitFor(exposed));
        eval("tStartup.visible = false");
        eval("tPrefDialog.visible = true");
        QWindow* pref = nullptr;
        HCHECK(waitFor([&] { return (pref = topLevel("Preferences")) && pref->isExposed(); }));
        if (!pref)
            return key(Qt::Key_Escape);
        click(findObjectNamed(pref, "useExampleBox"));
        click(findObjectNamed(pref, "highResBox"));
        click(findText(pref, "Cancel"));
        HCHECK(waitFor([&] { return !pref->isVisible(); }));
        HCHECK(eval("tSettings.useExampleImage").toBool());
        HCHECK(!eval("tSettings.highResolution").toBool());
        eval("tPrefDialog.visible = true");
        HCHECK(waitFor([&] { return pref->isExposed(); }));
        HCHECK(findObjectNamed(pref, "useExampleBox")->property("checked").toBool());
        click(findObjectNamed(pref, "useExampleBox"));
        click(findText(pref, "OK"));
        HCHECK(waitFor([&] { return !pref->isVisible(); }));
        HCHECK(!eval("tSettings.useExampleImage").toBool());
        key(Qt::Key_Escape);
    };

    s["drops"] = [] {
        HCHECK(waitFor(exposed));
        HCHECK(eval("tStartup.visible").toBool());
        const auto drop = [](const QList<QUrl>& urls, const QString& text = QString()) {
            QQuickItem* area = findObjectNamed(window(), "imDropArea");
            HCHECK(area);
            if (!area)
                return;
            const QPoint at = area->mapToScene(QPointF(area->width() / 2, area->height() / 2)).toPoint();
            QMimeData mime;
            if (!urls.isEmpty())
                mime.setUrls(urls);
            if (!text.isEmpty())
                mime.setText(text);
            QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(window(), &enter);
            QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(window(), &move);
            QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(window(), &dropped);
        };
        const QString sampleTitle = kTitle + " - Sample image";

        // Text without URLs: nothing happens.
        drop({}, "just text");
        QTest::qWait(100);
        HCHECK(eval("tStartup.visible").toBool());
        HCOMPARE(title(), sampleTitle);

        // An unreadable file: the warning, title and path unchanged, the screen
        // hidden.
        QString text;
        HCHECK(whileModal(
            isMessageBox,
            [&](QObject* o) {
                text = boxText(o);
                press(QMessageBox::Close, o);
            },
            [&] { drop({ QUrl::fromLocalFile(g_workDir + "/bad.jpg") }); }));
        HCOMPARE(text, QString("Cannot open the image you selected"));
        HCOMPARE(title(), sampleTitle);
        HCHECK(!eval("tStartup.visible").toBool());
        HCHECK(!eval("isBusy").toBool());

        // A file on another host is not read.
        eval("tStartup.visible = true");
        HCHECK(whileModal(
            isMessageBox, [&](QObject* o) { press(QMessageBox::Close, o); },
            [&] { drop({ QUrl("http://127.0.0.1:9/photo.jpg") }); }));
        HCOMPARE(title(), sampleTitle);

        // Open A, then drop several files, B first (its name percent-encoded): B is
        // opened.
        openPhoto(g_photo);
        const QString b = g_workDir + "/my photo #2.jpg";
        HCHECK(QFile::copy(g_photo, b));
        eval("tStartup.visible = true");
        drop({ QUrl::fromLocalFile(b), QUrl::fromLocalFile(g_workDir + "/bad.jpg") });
        HCHECK(QUrl::fromLocalFile(b).toString(QUrl::FullyEncoded).contains("%20"));
        HCOMPARE(title(), kTitle + " - " + b);
        HCOMPARE(eval("tWorkspace.filePath").toString(), b);
        HCOMPARE(eval("saveFileUrl").toString(), b);
        HCHECK(!eval("tStartup.visible").toBool());
        // Open of the earlier file opens it again.
        openPhoto(g_photo);
        HCOMPARE(title(), kTitle + " - " + g_photo);
        key(Qt::Key_Escape);
    };

    s["start_screen_mouse"] = [] {
        HCHECK(waitFor(exposed));
        HCHECK(eval("tStartup.visible").toBool());
        // A click on the dimmed background does nothing; the check box writes the
        // setting.
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, QPoint(5, window()->height() - 5));
        HCHECK(eval("tStartup.visible").toBool());
        click(findObjectNamed(window(), "startupShowCheck"));
        HCHECK(!eval("tSettings.showWelcome").toBool());
        // Browse: the open dialog, then the screen is gone.
        HCHECK(whileModal(
            isFileDialog, [](QObject* o) { acceptFile(o, g_photo); },
            [] { click(findObjectNamed(window(), "startupBrowse")); }));
        HCHECK(waitFor([] { return !eval("tStartup.visible").toBool(); }));
        HCOMPARE(title(), kTitle + " - " + g_photo);
        key(Qt::Key_Escape);
    };

    s["no_engine"] = [] {
        // The engine cannot start: its error closes the program, which waits for no
        // finish.
        QString boxTitle;
        HCHECK(whileModal(
            isMessageBox,
            [&](QObject* o) {
                boxTitle = qobject_cast<QMessageBox*>(o)->windowTitle();
                press(QMessageBox::Close, o);
            },
            [] {}, 20000));
        HCOMPARE(boxTitle, QString("Program will close due to system requirements not met:"));
        HCHECK(!eval("tImpServer.running").toBool());
    };

    s["screenshots"] = [] {
        HCHECK(waitFor(exposed));
        const QString dir = g_workDir + "/shots";
        QDir().mkpath(dir);
        QTest::qWait(300);
        // The start screen's card with its shadow.
        QQuickItem* card = findObjectNamed(window(), "startupCard");
        HCHECK(card);
        if (card) {
            const QRectF r = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
            HCHECK(window()->grabWindow().copy(r.toAlignedRect()).save(dir + "/startup.png"));
        }
        const std::pair<const char*, const char*> dialogs[] = { { "tSaveJPegDialog", "JPEG Options" },
            { "tSavePngDialog", "PNG Options" }, { "tSaveTiffDialog", "TIFF Options" } };
        for (const auto& d : dialogs) {
            eval(QString("%1.visible = true").arg(d.first));
            QWindow* w = nullptr;
            HCHECK(waitFor([&] { return (w = topLevel(d.second)) && w->isExposed(); }));
            QTest::qWait(300);
            if (auto* q = qobject_cast<QQuickWindow*>(w))
                HCHECK(
                    q->grabWindow().save(dir + "/" + QString(d.second).section(' ', 0, 0).toLower() + "-options.png"));
            eval(QString("%1.visible = false").arg(d.first));
        }
        key(Qt::Key_Escape);
    };

    s["external_editor"] = [] {
        HCHECK(waitFor(exposed));
        HCOMPARE(title(), kTitle);
        HCHECK(!eval("tMainMenu.fileMenu.visible").toBool());
        HCOMPARE(eval("tActions.saveas.text").toString(), QString("OK"));
        HCOMPARE(eval("tActions.exit.text").toString(), QString("&Cancel"));
        HCHECK(eval("tStartup.visible").toBool());
        HCHECK(!findObjectNamed(window(), "imDropArea") || !findObjectNamed(window(), "imDropArea")->isEnabled());
        HCHECK(!findObjectNamed(window(), "startupBrowse"));
        key(Qt::Key_Escape);
    };

    return s;
}

QString g_scenario;

// Dialogs that a scenario answers while the window is still loading.
void startDialogs(QObject* dialog)
{
    if (g_scenario == "open_at_start") {
        g_startDialogTitle = qobject_cast<QWidget*>(dialog)->windowTitle();
        acceptFile(dialog, g_photo);
    }
}

void runScenario()
{
    const auto all = scenarios();
    const auto it = all.find(g_scenario.toStdString());
    if (it == all.end()) {
        fail(__FILE__, __LINE__, "no scenario " + g_scenario);
        QCoreApplication::exit(98);
        return;
    }
    it->second();
    // A scenario ends the program; one that does not is stopped here.
    QTimer::singleShot(15000, [] {
        fail(__FILE__, __LINE__, "the program did not end");
        QCoreApplication::exit(99);
    });
}

class UrlRecorder : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl& url)
    {
        std::fprintf(stderr, "KVURL %s\n", qPrintable(url.toString()));
        std::fflush(stderr);
    }
};

void startScenario()
{
    static UrlRecorder recorder;
    for (const char* scheme : { "http", "https", "file" })
        QDesktopServices::setUrlHandler(scheme, &recorder, "open");
    // The scenario starts in the program's own event loop, once the window is up
    // and no dialog of the start is open; a dialog of the start is answered from
    // its own loop.
    QTimer::singleShot(0, [] {
        auto* poll = new QTimer(qApp);
        poll->setInterval(50);
        QObject::connect(poll, &QTimer::timeout, [poll] {
            static bool answered = false;
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && !answered && qobject_cast<QFileDialog*>(modal)) {
                answered = true;
                startDialogs(modal);
                return;
            }
            if (modal || !window() || !window()->isExposed())
                return;
            poll->stop();
            QTimer::singleShot(0, runScenario);
        });
        poll->start();
    });
}

int runChild(int argc, char** argv)
{
    g_scenario = QString::fromLocal8Bit(argv[1] + std::strlen("--kv-scenario="));
    g_photo = qEnvironmentVariable("KV_PHOTO");
    g_workDir = qEnvironmentVariable("KV_WORK");
    std::vector<char*> args;
    static QByteArray argv0 = qgetenv("KV_ARGV0");
    args.push_back(argv0.data());
    for (int i = 2; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    qAddPreRoutine(startScenario);
    const int code = kvMain(static_cast<int>(args.size()) - 1, args.data(), QStringLiteral("qrc:/main.qml"));
    std::fprintf(stderr, "KVDONE failures=%d code=%d\n", failures(), code);
    return code;
}

// ---------------------------------------------------------------- the parent

struct Outcome {
    int exitCode = -100;
    QString log;
    QStringList urls;
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        photo = home.path() + "/work/photo.jpg";
        QDir().mkpath(home.path() + "/work");
        ASSERT_TRUE(QFile::copy(QString(KV_SAMPLE_IMAGE), photo));
        QFile bad(home.path() + "/work/bad.jpg");
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("not a photo");
        bad.close();
        setting("LAST_AUTOUPD", QDate::currentDate().toString("yyyyMMdd"));
        setting("deployment/updateUrl", "http://127.0.0.1:9/updates/korvaneauralo_win.txt");
    }

    void setting(const QString& key, const QVariant& value)
    {
        QSettings s(home.path() + "/config/Korvane Labs/Korvane Auralo.conf", QSettings::IniFormat);
        s.setValue(key, value);
    }
    QVariant stored(const QString& key)
    {
        QSettings s(home.path() + "/config/Korvane Labs/Korvane Auralo.conf", QSettings::IniFormat);
        return s.value(key);
    }

    Outcome run(const QString& scenario, const QStringList& args = {}, const QByteArray& argv0 = QByteArray(),
        const QStringList& extraEnv = {})
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QT_QPA_PLATFORMTHEME");
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("LIBGL_ALWAYS_SOFTWARE", "1");
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.path() + "/config");
        env.insert("XDG_DATA_HOME", home.path() + "/data");
        env.insert("XDG_CACHE_HOME", home.path() + "/cache");
        env.insert("KV_PHOTO", photo);
        env.insert("KV_WORK", home.path() + "/work");
        // A name of its own, so no other running program counts as this one's first
        // instance.
        env.insert("KV_ARGV0",
            argv0.isEmpty() ? QByteArray(QCoreApplication::applicationFilePath().toLocal8Bit() + "-"
                + QByteArray::number(QCoreApplication::applicationPid()) + "-" + scenario.toLocal8Bit())
                            : argv0);
        for (const QString& e : extraEnv)
            env.insert(e.section('=', 0, 0), e.section('=', 1));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start(QCoreApplication::applicationFilePath(), QStringList { "--kv-scenario=" + scenario } + args);
        Outcome o;
        if (!p.waitForFinished(90000)) {
            p.kill();
            p.waitForFinished();
            o.log = "timed out\n";
        }
        o.log += QString::fromLocal8Bit(p.readAllStandardError());
        o.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -200;
        for (const QString& line : o.log.split('\n'))
            if (line.startsWith("KVURL "))
                o.urls << line.mid(6);
        return o;
    }

    static void expectClean(const Outcome& o, int exitCode = 0)
    {
        EXPECT_EQ(o.exitCode, exitCode);
        EXPECT_FALSE(o.log.contains("KVFAIL")) << o.log.toStdString();
        EXPECT_TRUE(o.log.contains("KVDONE failures=0")) << o.log.toStdString();
    }

    QTemporaryDir home;
    QString photo;
};

TEST_F(WindowTest, StandAloneWithTheSample)
{
    expectClean(run("standalone_sample"));
    EXPECT_EQ(stored("kvMainWindow_1stOpen").toString(), "false");
}

TEST_F(WindowTest, OpenDialogAtStartSaveOptionsAndCloseRequest)
{
    setting("useExampleImage", false);
    setting("showWelcome", false);
    expectClean(run("open_at_start"));
}

TEST_F(WindowTest, UnreadablePhoto)
{
    expectClean(run("open_unreadable"));
}

TEST_F(WindowTest, ExitWarningNoQuits)
{
    expectClean(run("exit_warning_no"));
}

TEST_F(WindowTest, ExitWarningYesThenCancelKeepsRunning)
{
    expectClean(run("exit_warning_yes_cancel"));
}

TEST_F(WindowTest, AboutBlocksTheWindow)
{
    expectClean(run("about_blocks"));
}

TEST_F(WindowTest, HelpPages)
{
    const Outcome o = run("help_urls");
    expectClean(o);
    EXPECT_EQ(o.urls,
        QStringList({ "http://www.korvanelabs.com/auralo/usersguide", "http://www.korvanelabs.com/tutorials/auralo",
            "http://gallery.korvanelabs.com/Photography/Korvane-Auralo/", "http://forum.korvanelabs.com/",
            "http://support.korvanelabs.com/" }));
    // The hosts are deployment settings.
    setting("deployment/webSite", "http://127.0.0.1:8080");
    const Outcome local = run("help_urls");
    ASSERT_FALSE(local.urls.isEmpty());
    EXPECT_EQ(local.urls.first(), "http://127.0.0.1:8080/auralo/usersguide");
}

TEST_F(WindowTest, Preferences)
{
    expectClean(run("preferences"));
    EXPECT_EQ(stored("useExampleImage").toString(), "false");
    EXPECT_EQ(stored("highResolution").toString(), "false");
}

TEST_F(WindowTest, StartScreenDrops)
{
    expectClean(run("drops"));
}

TEST_F(WindowTest, StartScreenByMouse)
{
    expectClean(run("start_screen_mouse"));
    EXPECT_EQ(stored("showWelcome").toString(), "false");
}

TEST_F(WindowTest, QuitWithoutEngine)
{
    expectClean(run("no_engine", {}, QByteArray(), { "MESA_GL_VERSION_OVERRIDE=1.4" }));
}

// Mean difference per channel and share of pixels differing by more than 24 in
// any channel.
std::pair<double, double> difference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    qint64 off = 0;
    for (int r = 0; r < x.height(); ++r) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(r));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(r));
        for (int c = 0; c < x.width(); ++c) {
            const int d[3] = { std::abs(qRed(p[c]) - qRed(q[c])), std::abs(qGreen(p[c]) - qGreen(q[c])),
                std::abs(qBlue(p[c]) - qBlue(q[c])) };
            sum += d[0] + d[1] + d[2];
            off += (std::max({ d[0], d[1], d[2] }) > 24) ? 1 : 0;
        }
    }
    const double n = double(x.width()) * x.height();
    return { sum / (3 * n), off / n };
}

TEST_F(WindowTest, StartScreenAndOptionsDialogsLook)
{
    expectClean(run("screenshots"));
    const QString refDir = QString(KV_SOURCE_DIR) + "/tests/app/references";
    for (const char* name : { "startup.png", "jpeg-options.png", "png-options.png", "tiff-options.png" }) {
        const QImage shot(home.path() + "/work/shots/" + name);
        ASSERT_FALSE(shot.isNull()) << name;
        if (qEnvironmentVariableIsSet("KV_UPDATE_REFERENCES"))
            shot.save(refDir + "/" + name);
        const QImage ref(refDir + "/" + name);
        ASSERT_FALSE(ref.isNull()) << name;
        ASSERT_EQ(shot.size(), ref.size()) << name;
        const auto d = difference(shot, ref);
        EXPECT_LT(d.first, 2.0) << name;
        EXPECT_LT(d.second, 0.01) << name;
    }
}

TEST_F(WindowTest, ExternalEditor)
{
    expectClean(run("external_editor", { photo }));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strncmp(argv[1], "--kv-scenario=", 14) == 0)
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "WindowTest.moc"
