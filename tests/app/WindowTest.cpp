// The real program's window per launch mode, driven by keys and the mouse. Each
// case runs the program (kvMain) in a child process of this binary with its own
// XDG folders and settings; the scenario runs inside the program and reports to
// stderr, the parent checks the outcome.
#include "KvMain.h"
#include "StartupRead.h"
#include "FrameLog.h"
#include "GLTurns.h"
#include "TImageSave.h"
#include "WindowHarness.h"
#include "ESTImage.h"
#include "Zeleffect.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDate>
#include <QCryptographicHash>
#include <QScreen>
#include <sys/stat.h>
#include <QWindow>
#include <QWheelEvent>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QMutex>
#include <QProcess>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QUrlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <OpenImageIO/imageio.h>
#include <map>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>
#include "ImageFixtures.h"
#include "WindowStacking.h"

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
    waitFor([&] { return dlg->windowHandle() && dlg->windowHandle()->isExposed(); });
    QTest::qWait(50);
    if (!filter.isEmpty()) {
        auto* combo = dlg->findChild<QComboBox*>("fileTypeCombo");
        const int target = combo->findText(filter);
        while (combo->currentIndex() != target && target >= 0)
            QTest::keyClick(combo, combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    }
    auto* edit = dlg->findChild<QLineEdit*>("fileNameEdit");
    // In the folder the dialog shows, the name alone, as a user types it.
    const QFileInfo target(path);
    const QString typed = target.absolutePath() == dlg->directory().absolutePath() ? target.fileName() : path;
    for (int attempt = 0; attempt < 3 && edit->text() != typed; ++attempt) {
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, typed);
        QTest::qWait(20);
    }
    // The completion list would take the Return; it can pop up again once the folder's
    // listing comes in, so Return is pressed until the dialog has gone.
    for (int attempt = 0; attempt < 10 && dlg->isVisible(); ++attempt) {
        if (edit->completer() && edit->completer()->popup())
            edit->completer()->popup()->hide();
        QTest::keyClick(edit, Qt::Key_Return);
        waitFor([&] { return !dlg->isVisible(); }, 3000);
    }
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

// Runs action and answers the message box it brings with button; the box's text, or "" when no box
// came within timeoutMs.
QString answerBox(QMessageBox::StandardButton button, const std::function<void()>& action, int timeoutMs = 60000)
{
    QString text;
    whileModal(isMessageBox, [&](QObject* o) { text = boxText(o); press(button, o); }, action, timeoutMs);
    return text;
}

void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    // Shortcuts reach only the active window; no window manager activates it here.
    activate(window());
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

// Keeps every full-resolution result the module hands on, as PNG files applied-<n>.png in the
// case's folder: the effect's own render, which the saved files are compared against.
class ApplyCapture : public QObject {
    Q_OBJECT
public:
    int count = 0;
public slots:
    void ready(const QVariant& v)
    {
        const ESTImage im = v.value<ESTImage>();
        const bool ok = im.toQImage().save(g_workDir + QString("/applied-%1.png").arg(count++));
        if (!ok)
            fail(__FILE__, __LINE__, "applied result not stored");
    }
};

ApplyCapture* captureApplied()
{
    static ApplyCapture* capture = nullptr;
    if (!capture) {
        capture = new ApplyCapture;
        QObject* loader = object("tImageProc.loadedModule");
        HCHECK(loader);
        if (loader)
            HCHECK(QObject::connect(loader, SIGNAL(applyImageReady(QVariant)), capture, SLOT(ready(QVariant))));
    }
    return capture;
}

bool moduleReady()
{
    return eval("tImageProc._bLoaded").toBool() && !eval("isBusy").toBool();
}

// Save as through Ctrl+Return: the save dialog with the format's filter, then the options dialog
// titled optionsTitle, which setOptions drives, until the options dialog is gone (the apply
// starts).
QString g_replaceQuestion; // the save dialog's question before replacing a file

void startSaveAs(const QString& target, const QString& filter, const QString& optionsTitle,
    const std::function<void(QWindow*)>& setOptions,
    const std::function<void()>& trigger = [] { key(Qt::Key_Return, Qt::ControlModifier); })
{
    HCHECK(waitFor([] { return moduleReady() || (!eval("tImageProc._bLoaded").toBool() && !eval("isBusy").toBool()); },
        60000));
    const bool exists = QFileInfo::exists(target);
    whileModal(
        isFileDialog,
        [&](QObject* o) {
            if (!exists)
                return acceptFile(o, target, filter);
            // Qt's dialog asks before an existing file is replaced: Yes.
            HCHECK(whileModal(
                isMessageBox,
                [&](QObject* box) {
                    g_replaceQuestion = boxText(box);
                    press(QMessageBox::Yes, box);
                },
                [&] { acceptFile(o, target, filter); }));
        },
        trigger);
    QWindow* options = nullptr;
    HCHECK(waitFor([&] { return (options = topLevel(optionsTitle)) && options->isExposed(); }));
    if (!options)
        return;
    setOptions(options);
    HCHECK(waitFor([&] { return !options->isVisible(); }));
}

// startSaveAs, then waits for the file.
void saveAs(const QString& target, const QString& filter, const QString& optionsTitle,
    const std::function<void(QWindow*)>& setOptions,
    const std::function<void()>& trigger = [] { key(Qt::Key_Return, Qt::ControlModifier); })
{
    const QDateTime before = QFileInfo(target).lastModified();
    startSaveAs(target, filter, optionsTitle, setOptions, trigger);
    HCHECK(waitFor(
        [&] {
            return QFileInfo::exists(target) && QFileInfo(target).lastModified() != before
                && !eval("isBusy").toBool();
        },
        120000));
}

// Answers the modal widgets that action brings up one after another, each by its step in turn;
// returns how many steps ran.
using ModalStep = std::pair<std::function<bool(QObject*)>, std::function<void(QObject*)>>;
size_t answerInTurn(const std::vector<ModalStep>& steps, const std::function<void()>& action, int timeoutMs = 60000)
{
    size_t next = 0;
    bool busy = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (busy || next >= steps.size() || !w || !w->isVisible() || !steps[next].first(w))
            return;
        busy = true;
        steps[next++].second(w);
        busy = false;
    });
    poll.start();
    action();
    waitFor([&] { return next >= steps.size(); }, timeoutMs);
    return next;
}

QString g_startMessage; // a message box that came up while the window was loading, and its answer

QObject* screenObject(const char* name);
ESTImage imageOf(QObject* o);

// Waits until the module has drawn its preview of the opened photo (a change), then takes the
// change as saved, so that Open and Exit ask nothing.
void settle()
{
    HCHECK(waitFor([] { return moduleReady() && previewShown() && eval("isProcViewChanged").toBool(); }, 60000));
    eval("isProcViewChanged = false");
}

// Opens a menu of the menu bar by the mouse and clicks one of its entries.
bool menuByMouse(const QString& menu, const QString& entry)
{
    QQuickItem* title = findText(window(), menu);
    HCHECK(title);
    if (!title)
        return false;
    click(title);
    QWindow* popup = nullptr;
    const bool shown = waitFor([&] {
        for (QWindow* w : QGuiApplication::topLevelWindows())
            if (w != window() && w->isVisible() && w->isExposed() && findText(w, entry))
                popup = w;
        return popup != nullptr;
    });
    HCHECK(shown);
    if (!popup)
        return false;
    click(findText(popup, entry));
    return true;
}

// Chooses an entry of a combo box of a dialog by the keys.
void chooseByKeys(QWindow* w, const QString& combo, int steps, Qt::Key k)
{
    QQuickItem* c = findObjectNamed(w, combo);
    HCHECK(c);
    if (!c)
        return;
    c->forceActiveFocus();
    for (int i = 0; i < steps; ++i)
        QTest::keyClick(w, k);
}


// ---------------------------------------------------------------- the end scenario

QObject* screenItem()
{
    return object("tImageProc.loadedModule.item");
}

QObject* screenObject(const char* name)
{
    QObject* s = screenItem();
    return s ? s->property(name).value<QObject*>() : nullptr;
}

ESTImage imageOf(QObject* o)
{
    return o ? o->property("output").value<ESTImage>() : ESTImage();
}

// Mean and largest difference per channel of two pictures; 1e9 when their sizes differ.
std::pair<double, int> imageDiff(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return { 1e9, 1 << 30 };
    const QImage x = a.convertToFormat(QImage::Format_RGBA8888), y = b.convertToFormat(QImage::Format_RGBA8888);
    double sum = 0;
    int worst = 0;
    for (int r = 0; r < x.height(); ++r) {
        const uchar* p = x.constScanLine(r);
        const uchar* q = y.constScanLine(r);
        for (int c = 0; c < x.width() * 4; ++c) {
            if (c % 4 == 3)
                continue;
            const int d = std::abs(int(p[c]) - int(q[c]));
            sum += d;
            worst = std::max(worst, d);
        }
    }
    return { sum / (3.0 * x.width() * x.height()), worst };
}

void expectSame(const QImage& ours, const QImage& reference, const char* what, double mean, int worst)
{
    const auto d = imageDiff(ours, reference);
    if (!(d.first <= mean && d.second <= worst))
        fail(__FILE__, __LINE__,
            QString("%1: mean %2, worst %3 (%4x%5 against %6x%7)")
                .arg(what)
                .arg(d.first)
                .arg(d.second)
                .arg(ours.width())
                .arg(ours.height())
                .arg(reference.width())
                .arg(reference.height()));
}

// The effect's own render: a fresh effect of the type, the given inputs and parameters, one request.
ESTImage ownRender(const QString& type, const ESTImage& input, const ESTImage& full, const QVariantMap& params,
    const QString& tag, const ESTImage& input1 = ESTImage())
{
    auto* fx = qobject_cast<Zeleffect*>(
        object(QString("Qt.createQmlObject('import %1 1.0; %1 {}', kvMainWindow, 'own')").arg(type)));
    HCHECK(fx);
    if (!fx)
        return ESTImage();
    fx->setFullInput(full);
    fx->setInput(input);
    if (!input1.isEmpty())
        fx->setInput1(input1);
    fx->setParams(params);
    ESTImage out;
    bool done = false;
    QObject::connect(fx, &Zeleffect::proced, fx, [&](const QString& t, const ESTImage& im) {
        if (t == tag) {
            out = im;
            done = true;
        }
    });
    QMetaObject::invokeMethod(fx, "proc", Q_ARG(QString, tag));
    HCHECK(waitFor([&] { return done; }, 120000));
    delete fx;
    return out;
}

// What the screen makes of an input: the effect's own render, then (on a blending screen) the
// blend's own render of it over the input with the screen's blend parameters.
ESTImage ownScreenRender(const QString& type, const ESTImage& input, const ESTImage& full, const QString& tag)
{
    QObject* fx = screenObject("procModule");
    QObject* blend = screenObject("blend");
    if (!fx)
        return ESTImage();
    const ESTImage effect = ownRender(type, input, full, fx->property("params").toMap(), tag);
    if (!blend)
        return effect;
    return ownRender("Blend", effect, full, blend->property("params").toMap(), tag, input);
}

// Counts an effect's results for one tag and keeps the latest; waits until they stop.
struct ResultCounter {
    int count = 0;
    ESTImage last; // the latest result of the tag
    QMetaObject::Connection c;
    explicit ResultCounter(QObject* effect, const QString& tag)
    {
        if (auto* fx = qobject_cast<Zeleffect*>(effect))
            c = QObject::connect(fx, &Zeleffect::proced, fx, [this, tag](const QString& t, const ESTImage& im) {
                if (t == tag) {
                    ++count;
                    last = im;
                }
            });
    }
    ~ResultCounter() { QObject::disconnect(c); }
    // At least one result after `since`, then none for quietMs.
    bool settleAfter(int since, int quietMs = 1500)
    {
        if (!waitFor([&] { return count > since; }, 120000))
            return false;
        int seen = -1;
        QElapsedTimer t;
        return waitFor(
            [&] {
                if (count != seen) {
                    seen = count;
                    t.start();
                }
                return t.elapsed() >= quietMs && !eval("isBusy").toBool();
            },
            120000);
    }
};

// The slider row of a parameter on the open screen, by key.
QQuickItem* sliderRow(const QString& key)
{
    QObject* screen = screenItem();
    if (!screen)
        return nullptr;
    for (QQuickItem* i : screen->findChildren<QQuickItem*>())
        if (QString(i->metaObject()->className()).startsWith("PmSliderStd") && i->property("name").toString() == key
            && i->isVisible())
            return i;
    return nullptr;
}

// The shown item with the text (a tool bar's button), or null.
QQuickItem* shownTextIn(QQuickItem* item, const QString& text)
{
    if (!item || !item->isVisible() || item->opacity() <= 0)
        return nullptr;
    if ((item->property("text").toString() == text || item->objectName() == text) && item->width() > 0
        && item->height() > 0)
        return item;
    for (QQuickItem* c : item->childItems())
        if (QQuickItem* found = shownTextIn(c, text))
            return found;
    return nullptr;
}

QQuickItem* shownText(const QString& text)
{
    auto* q = qobject_cast<QQuickWindow*>(window());
    QQuickItem* found = q ? shownTextIn(q->contentItem(), text) : nullptr;
    if (!found && q)
        for (QQuickItem* i : q->contentItem()->findChildren<QQuickItem*>())
            if (i->property("text").toString() == text)
                std::fprintf(stderr, "KVTEXT %s %s vis=%d w=%f h=%f op=%f parent=%s\n", qPrintable(text),
                    i->metaObject()->className(), i->isVisible(), i->width(), i->height(), i->opacity(),
                    i->parentItem() ? i->parentItem()->metaObject()->className() : "-");
    return found;
}

// One press-move-release on the row's slider from its value to v, by the mouse.
void dragSlider(QQuickItem* row, double v)
{
    QQuickItem* sl = row ? row->findChild<QQuickItem*>("sldr") : nullptr;
    HCHECK(sl);
    if (!sl)
        return;
    const double lo = sl->property("minimumValue").toDouble(), hi = sl->property("maximumValue").toDouble();
    const auto xOf = [&](double value) { return 10.5 + (value - lo) / (hi - lo) * (sl->width() - 21); };
    const QPointF a = sl->mapToScene(QPointF(xOf(row->property("value").toDouble()), sl->height() / 2));
    const QPointF b = sl->mapToScene(QPointF(xOf(v), sl->height() / 2));
    QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, a.toPoint());
    for (int i = 1; i <= 5; ++i)
        QTest::mouseMove(window(), (a + (b - a) * i / 5.0).toPoint(), 10);
    QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, b.toPoint());
}

// Shows the screen's parameters by the preset panel's "Params" button.
void showParameters()
{
    if (screenItem() && screenItem()->property("state").toString() == "preset")
        click(findText(window(), "&Params"));
    HCHECK(waitFor([] { return screenItem() && screenItem()->property("state").toString() == "param"; }));
}

QVariantList presetIds();

const QString kPreview = "==procPreviewTag==";
const QString kFull = "==fullPreviewTag==";

// The preview region's latest result for the preview tag, kept from the program's first turn: a
// control's change may preview through the effect alone, on the region made when the screen opened.
ESTImage g_previewInput;

void trackPreviewInput()
{
    static bool connected = false;
    if (connected)
        return;
    auto* roi = qobject_cast<Zeleffect*>(object("tImageProc.procPreviewRoi"));
    if (!roi)
        return;
    connected = true;
    QObject::connect(roi, &Zeleffect::proced, roi, [](const QString& t, const ESTImage& im) {
        if (t == kPreview)
            g_previewInput = im;
    });
}

// Drags key's slider to v and checks the preview the view shows against the effect's own render of
// the same preview input and parameters (then the blend's, on a blending screen). The preview's
// results and input are taken by their tag: preset thumbnails borrow the same effects meanwhile.
void previewMatchesOwnRender(const QString& type, const QString& key, double v)
{
    QObject* blend = screenObject("blend");
    QObject* fx = screenObject("procModule");
    HCHECK(fx);
    if (!fx)
        return;
    ResultCounter results(blend ? blend : fx, kPreview);
    ResultCounter effectResults(fx, kPreview);
    QQuickItem* row = sliderRow(key);
    HCHECK(row);
    if (!row)
        return;
    // The panel slides in: the slider still and inside the window, showing the effect's value.
    QPointF last(-1, -1);
    HCHECK(waitFor([&] {
        const QPointF p = row->mapToScene(QPointF(row->width(), 0));
        const bool still = p == last;
        last = p;
        QTest::qWait(100);
        return still && p.x() <= window()->width()
            && std::abs(row->property("value").toDouble() - fx->property("params").toMap().value(key).toDouble()) < 1e-6;
    }));
    dragSlider(row, v);
    HCHECK(results.settleAfter(0));
    // A preset's thumbnail made meanwhile borrows the effect and its input.
    const QVariantList ids = presetIds();
    if (!ids.isEmpty()) {
        ResultCounter thumbnail(fx, ids.first().toString());
        eval("tImageProc.procPreset('" + ids.first().toString() + "')");
        HCHECK(waitFor([&] { return thumbnail.count > 0 && !eval("isBusy").toBool(); }, 120000));
    }
    const double now = fx->property("params").toMap().value(key).toDouble();
    if (!(std::abs(now - v) < 0.05))
        fail(__FILE__, __LINE__, QString("%1 is %2 after the drag to %3").arg(key).arg(now).arg(v));
    const ESTImage input = g_previewInput;
    const ESTImage full = fx->property("fullInput").value<ESTImage>();
    HCHECK(!input.isEmpty() && !effectResults.last.isEmpty());
    expectSame(effectResults.last.toQImage(),
        ownRender(type, input, full, fx->property("params").toMap(), kPreview).toQImage(), qPrintable(type + " preview"),
        0.5, 3);
    if (blend)
        expectSame(results.last.toQImage(), ownScreenRender(type, input, full, kPreview).toQImage(),
            qPrintable(type + " preview shown"), 0.5, 3);
}

// ---- the module list (multi-module mode)

ESTImage workingImage()
{
    QObject* w = object("tImageProc.workingImage");
    return w ? w->property("output").value<ESTImage>() : ESTImage();
}

// An item of the tree by name, shown or not.
QQuickItem* itemNamed(QQuickItem* item, const QString& name)
{
    if (!item || item->objectName() == name)
        return item;
    for (QQuickItem* c : item->childItems())
        if (QQuickItem* found = itemNamed(c, name))
            return found;
    return nullptr;
}

// The view shows the working image alone: beside a smaller working image (after a crop) the
// image area's background, not the unedited photo.
void onlyTheWorkingImageShown()
{
    QQuickItem* proc = itemNamed(window()->contentItem(), "_procView");
    QQuickItem* orig = itemNamed(window()->contentItem(), "_origView");
    HCHECK(proc && orig);
    if (!proc || !orig)
        return;
    HCHECK(waitFor([&] { return std::abs(proc->width() - workingImage().width()) < 1; }));
    const QRectF p = proc->mapRectToScene(QRectF(0, 0, proc->width(), proc->height()));
    const QRectF o = orig->mapRectToScene(QRectF(0, 0, orig->width(), orig->height()));
    // Where the unedited photo would show inside the image area.
    auto* view = qobject_cast<QQuickItem*>(object("tImageMainView"));
    const double right = view ? std::min(o.right(), view->mapRectToScene(QRectF(0, 0, view->width(), view->height())).right()) : o.right();
    HCHECK(right > p.right() + 8);
    const QImage shot = window()->grabWindow();
    const QPoint beside(int((p.right() + right) / 2), int(p.center().y()));
    const QColor c = shot.pixelColor(beside * shot.width() / window()->width());
    if (!(c.red() == 0x1a && c.green() == 0x1a && c.blue() == 0x1a))
        fail(__FILE__, __LINE__, QString("beside the cropped image: %1").arg(c.name()));
}

// Border dev: a border type chosen by a click on its tile (type 0 draws no border).
void pickBorderType()
{
    QObject* screen = screenItem();
    QQuickItem* list = screen ? screen->findChild<QQuickItem*>("lview") : nullptr;
    QObject* fx = screenObject("procModule");
    HCHECK(list && fx);
    if (!list || !fx)
        return;
    const int type = 13;
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, type), Q_ARG(int, 0));
    QQuickItem* tile = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, tile), Q_ARG(int, type));
    click(tile);
    HCOMPARE(fx->property("params").toMap().value("borderType").toInt(), type);
}

// A module of the list, its effect and the slider moved on its screen (none: the crop screen),
// after what prepare does.
struct ListModule {
    const char* id;
    const char* type;
    const char* key;
    double value;
    void (*prepare)() = nullptr;
};

const ListModule kListModules[] = {
    { "develop", "Develop", "brightness", 0.4 },
    { "lucidel", "Lucidel", "lucidel.low", 0.6 },
    { "hsl", "HSLadjust", "satAll", 0.5 },
    { "plainar", "TPlainar", "plainar", 0.7 },
    { "crop", "CropRotateResize", nullptr, 0 },
    { "borderdev", "KVBorderDev", "borderSize", 0.5, pickBorderType },
    { "simple", "Simple", "brightness", 0.6 },
};

// The crop screen: the straighten slider dragged by the mouse turns the picture by the effect's
// angle; Done. Returns the effect's own render of the working image with the parameters Done wrote.
ESTImage straightenAndApply(const ESTImage& before)
{
    QObject* fx = screenObject("procModule");
    HCHECK(fx && waitFor([] { return screenItem() && screenItem()->property("_started").toBool(); }, 60000));
    QQuickItem* slider = findObjectNamed(window(), "cropStraighten");
    QQuickItem* view = findObjectNamed(window(), "cropImageView");
    HCHECK(slider && view);
    if (!fx || !slider || !view)
        return ESTImage();
    const QPointF a = slider->mapToScene(QPointF(slider->width() / 2, slider->height() / 2));
    const QPointF b = a + QPointF(slider->width() / 4, 0);
    QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, a.toPoint());
    for (int i = 1; i <= 5; ++i)
        QTest::mouseMove(window(), (a + (b - a) * i / 5.0).toPoint(), 10);
    QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, b.toPoint());
    const double straighten = slider->property("value").toDouble();
    const double rotate = fx->property("params").toMap().value("rotate").toDouble();
    if (!(straighten > 0.2 && std::abs(rotate - straighten * 0.25) < 1e-9))
        fail(__FILE__, __LINE__, QString("straighten %1, rotate %2").arg(straighten).arg(rotate));
    HCHECK(std::abs(view->property("rot").toDouble() - rotate * 180) < 1e-6);
    click(findObjectNamed(window(), "cropApply"));
    // Done wrote the frame into the parameters before its full-size request.
    return ownRender("CropRotateResize", before, before, fx->property("params").toMap(), kFull);
}

// ---- the spot-heal screen, driven by the mouse (multi-module mode)

QString spotExpr(const QString& member)
{
    return "tImageProc.loadedModule.item." + member;
}

bool spotIdle()
{
    return eval("tImageProc._bLoaded").toBool() && !eval(spotExpr("procModule.bComputing()")).toBool()
        && !eval("isBusy").toBool();
}

QImage spotPreview()
{
    return eval(spotExpr("procModule.output")).value<ESTImage>().toQImage().convertToFormat(QImage::Format_RGB888);
}

// Mean of the red channel over a disc of the preview.
double previewRed(const QImage& im, QPointF c, double r)
{
    double sum = 0;
    int n = 0;
    for (int y = int(c.y() - r); y <= int(c.y() + r); ++y)
        for (int x = int(c.x() - r); x <= int(c.x() + r); ++x)
            if (QLineF(c, QPointF(x, y)).length() <= r && im.rect().contains(x, y)) {
                sum += qRed(im.pixel(x, y));
                ++n;
            }
    return n ? sum / n : -1;
}

// A stroke over the overlay in preview pixels: a press held until the overlay takes it (a few
// window pixels left of the first point), moves through the points, the release. Returns the
// preview points the overlay received (window pixels are whole).
QVector<QPointF> spotStroke(const QVector<QPointF>& points)
{
    QVector<QPointF> got;
    QQuickItem* area = findObjectNamed(window(), "spotHealMouseArea");
    HCHECK(area);
    if (!area)
        return got;
    HCHECK(waitFor(spotIdle, 60000));
    auto scene = [area](QPointF p) { return area->mapToScene(p).toPoint(); };
    QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, scene(points[0]) - QPoint(3, 0));
    HCHECK(waitFor([area] { return area->property("bAcceptMouseEvent").toBool(); }));
    for (const QPointF& p : points) {
        HCHECK(waitFor([] { return !eval(spotExpr("procModule.bComputing()")).toBool(); }, 60000));
        QTest::mouseMove(window(), scene(p));
        got << area->mapFromScene(QPointF(scene(p)));
    }
    QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, scene(points.last()));
    HCHECK(waitFor(spotIdle, 60000));
    return got;
}

// Clicks the module list's tile of `id`, scrolled into view; false when there is no list.
bool clickModuleTile(const QString& id)
{
    QQuickItem* list = findObjectNamed(window(), "effScroll");
    HCHECK(list);
    if (!list)
        return false;
    int index = -1;
    const QVariantList model = list->property("model").toList();
    for (int i = 0; i < model.size(); ++i)
        if (model[i].toList().value(0).toString() == id)
            index = i;
    HCHECK(index >= 0);
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 0));
    QQuickItem* tile = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, tile), Q_ARG(int, index));
    HCHECK(tile);
    click(tile);
    return true;
}

QVector<QPointF> spotLine(QPointF a, QPointF b, int n)
{
    QVector<QPointF> pts;
    for (int i = 0; i <= n; ++i)
        pts << a + (b - a) * (double(i) / n);
    return pts;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Compares `under` with `shown` composited behind the start screen's backdrop (black, alpha
// 0x88) over r: mean difference per channel, and how much brighter `shown` is on average.
std::pair<double, double> behindBackdrop(const QImage& under, const QImage& shown, const QRect& r)
{
    const QImage a = under.convertToFormat(QImage::Format_RGB32), b = shown.convertToFormat(QImage::Format_RGB32);
    const double keep = 1.0 - 0x88 / 255.0;
    double off = 0, brighter = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (int c = 0; c < 3; ++c) {
                const int pc = (p >> (8 * c)) & 0xff, qc = (q >> (8 * c)) & 0xff;
                off += std::abs(pc - qc * keep);
                brighter += qc - pc;
            }
        }
    const double n = 3.0 * std::max(1, r.width() * r.height());
    return { off / n, brighter / n };
}

// The start screen closed by its button, the photo opened; the main effect's screen loads by
// itself and draws its preview.
void openOnTheMainScreen()
{
    click(findObjectNamed(window(), "startupClose"));
    HCHECK(waitFor([] { return !eval("tStartup.visible").toBool(); }));
    openPhoto(g_photo);
    HCHECK(waitFor([] { return moduleReady() && screenItem()
                               && screenItem()->property("idName").toString() == "roravuv"; }, 60000));
    settle();
}

// ---- module screens in multi-module mode: the view, the presets, tiles that cannot open

// The image area of the window as the user sees it.
QImage viewShot()
{
    auto* view = qobject_cast<QQuickItem*>(object("tImageMainView"));
    const QImage shot = window()->grabWindow();
    if (!view)
        return QImage();
    const double s = double(shot.width()) / window()->width();
    const QRectF r = view->mapRectToScene(QRectF(0, 0, view->width(), view->height()));
    return shot.copy(QRectF(r.x() * s, r.y() * s, r.width() * s, r.height() * s).toAlignedRect());
}

bool listIdle()
{
    return eval("tModulesView.visible").toBool() && !eval("tImageProc._bLoaded").toBool() && !eval("isBusy").toBool();
}

// Waits until the view has shown the same picture for a while; returns it.
QImage settledView()
{
    QImage last = viewShot();
    QElapsedTimer still;
    still.start();
    waitFor(
        [&] {
            QTest::qWait(150);
            const QImage now = viewShot();
            if (imageDiff(now, last).second > 0) {
                last = now;
                still.restart();
            }
            return still.elapsed() > 1500 && !eval("isBusy").toBool();
        },
        60000);
    return last;
}

QQuickItem* presetList()
{
    QObject* screen = screenItem();
    return screen ? screen->findChild<QQuickItem*>("thmbList") : nullptr;
}

// Opens a module from its tile and waits for its first preview.
bool openModule(const QString& id)
{
    if (!waitFor(listIdle, 60000) || !clickModuleTile(id))
        return false;
    return waitFor([&] { return moduleReady() && screenItem() && screenItem()->property("idName").toString() == id
                               && !screenItem()->property("bFirstPreviewProc").toBool(); },
        60000);
}

// The preset the user clicks in the open screen's list.
void clickPreset(int index)
{
    QQuickItem* list = presetList();
    HCHECK(list);
    if (!list)
        return;
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 0));
    QQuickItem* tile = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, tile), Q_ARG(int, index));
    HCHECK(tile);
    click(tile);
    HCOMPARE(list->property("currentIndex").toInt(), index);
}

// The ids of the presets the open screen lists.
QVariantList presetIds()
{
    QObject* pan = presetList();
    while (pan && !pan->property("_presetIDs").isValid())
        pan = pan->parent();
    return pan ? pan->property("_presetIDs").toList() : QVariantList();
}

// The parameters a preset of the list gives a fresh effect of the type.
QVariantMap presetParams(const QString& type, int index)
{
    const QVariantList ids = presetIds();
    HCHECK(index < ids.size());
    if (index >= ids.size())
        return {};
    const QString text = eval("tPresets.params('" + ids[index].toString() + "')").toString();
    QObject* fx = object(QString("Qt.createQmlObject('import %1 1.0; %1 {}', kvMainWindow, 'own')").arg(type));
    HCHECK(fx);
    if (!fx)
        return {};
    fx->setProperty("preset", text);
    const QVariantMap params = fx->property("params").toMap();
    delete fx;
    return params;
}

// Cancel by the screen's button; waits for the list.
void cancelScreen()
{
    click(shownText("discardBtn"));
    HCHECK(waitFor(listIdle, 60000));
}

// The photo opened with the module list shown; a screen that opened by itself is left by its
// Cancel button.
void openWithModuleList()
{
    HCHECK(waitFor(exposed));
    eval("tStartup.visible = false");
    eval("bMeldraApp = true");
    openPhoto(g_photo);
    HCHECK(waitFor([] {
        return eval("tImageProc.workingImage.size.width").toInt() > 0 && !eval("isBusy").toBool()
            && (eval("tModulesView.visible").toBool() || moduleReady());
    }, 60000));
    if (eval("tImageProc._bLoaded").toBool()) {
        settle();
        cancelScreen();
    }
}

// ---- what the photographer sees: number boxes, navigator, zoom pop-up, pan limits, dialogs

// The window at the case's size (KV_LOOK_SIZE, "WxH").
void lookSize()
{
    const QStringList wh = qEnvironmentVariable("KV_LOOK_SIZE", "1200x800").split('x');
    const QSize size(wh.value(0).toInt(), wh.value(1).toInt());
    window()->resize(size);
    HCHECK(waitFor([&] { return window()->size() == size; }));
    QTest::qWait(300);
}

QString lookShotDir()
{
    const QString dir = qEnvironmentVariable("KV_LOOK_SHOTS", g_workDir + "/shots");
    QDir().mkpath(dir);
    return dir;
}

// The window as shown, at one image pixel per window pixel; kept for looking at as name.png.
QImage lookShot(const QString& name)
{
    QImage shot = window()->grabWindow().convertToFormat(QImage::Format_RGB888);
    if (!name.isEmpty())
        shot.save(QString("%1/%2-%3x%4.png").arg(lookShotDir(), name).arg(window()->width()).arg(window()->height()));
    return shot;
}

QRect sceneBox(QQuickItem* i)
{
    return i ? i->mapRectToScene(QRectF(0, 0, i->width(), i->height())).toAlignedRect() : QRect();
}

// An RGB picture scaled by OpenCV to size.
QImage scaledByOpenCv(const cv::Mat& rgb, const QSize& size)
{
    cv::Mat small;
    cv::resize(rgb, small, cv::Size(size.width(), size.height()), 0, 0, cv::INTER_AREA);
    return QImage(small.data, small.cols, small.rows, int(small.step), QImage::Format_RGB888).copy();
}

// The navigator's thumbnail against reference (the whole picture, RGB): zoomed in by Ctrl+=, the
// thumbnail area shows reference scaled to it, dimmed outside the frame as the navigator dims it.
void navigatorShows(const cv::Mat& reference, const QString& what)
{
    key(Qt::Key_Equal, Qt::ControlModifier);
    QQuickItem* nav = nullptr;
    HCHECK(waitFor([&] { return (nav = shownText("navWindow")) != nullptr; }));
    QQuickItem* img = findObjectNamed(window(), "navImage");
    QQuickItem* frame = findObjectNamed(window(), "navRect");
    HCHECK(img && frame);
    if (!nav || !img || !frame)
        return;
    QTest::qWait(500);
    const QImage shot = lookShot("navigator-" + what);
    const QRect r = sceneBox(img);
    const QRect f = sceneBox(frame).translated(-r.topLeft());
    const QImage shown = shot.copy(r);
    const QImage ref = scaledByOpenCv(reference, r.size());
    // Dimming outside the frame: black of alpha 0xaa at opacity 0.4.
    const double keep = 1.0 - 0.4 * 0xaa / 255.0;
    double sum = 0;
    long n = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            // The white frame itself, with a pixel of its smoothing either side.
            if (f.adjusted(-3, -3, 3, 3).contains(x, y) && !f.adjusted(4, 4, -4, -4).contains(x, y))
                continue;
            const double k = f.contains(x, y) ? 1.0 : keep;
            const QRgb a = shown.pixel(x, y), b = ref.pixel(x, y);
            sum += std::abs(qRed(a) - qRed(b) * k) + std::abs(qGreen(a) - qGreen(b) * k) + std::abs(qBlue(a) - qBlue(b) * k);
            ++n;
        }
    const double mean = n ? sum / (3.0 * n) : 1e9;
    if (!(mean < 8))
        fail(__FILE__, __LINE__, QString("navigator %1: mean %2 from the picture scaled by OpenCV").arg(what).arg(mean));
    key(Qt::Key_0, Qt::ControlModifier); // back to the fit
}

// Ink columns of a number box's text, grouped into glyphs: left and right ends and the rows they
// span, from the window's pixels; the box's own background is the colour at its left edge.
struct Glyph {
    int left, right, top, bottom;
};
QVector<Glyph> glyphsIn(const QImage& shot, const QRect& box)
{
    const QRgb bg = shot.pixel(box.left() + 2, box.center().y());
    const auto ink = [&](int x, int y) {
        const QRgb p = shot.pixel(x, y);
        return std::abs(qGray(p) - qGray(bg)) > 60;
    };
    QVector<Glyph> glyphs;
    bool in = false;
    for (int x = box.left() + 1; x < box.right(); ++x) {
        int top = -1, bottom = -1;
        for (int y = box.top() + 2; y < box.bottom() - 1; ++y)
            if (ink(x, y)) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
        if (top >= 0) {
            if (!in)
                glyphs.push_back({ x, x, top, bottom });
            Glyph& g = glyphs.last();
            g.right = x;
            g.top = std::min(g.top, top);
            g.bottom = std::max(g.bottom, bottom);
        }
        in = top >= 0;
    }
    return glyphs;
}

// The number box of key's slider row on the open screen.
QQuickItem* numberBox(const QString& key)
{
    QQuickItem* row = sliderRow(key);
    QQuickItem* box = row ? row->findChild<QQuickItem*>("sldrTextBox") : nullptr;
    HCHECK(box);
    return box;
}

// The number box of key's slider row shows text whole: the pixels hold one glyph per character,
// the first a minus sign (a flat stroke), none touching the box's left edge.
void numberBoxDraws(const QString& key, const QString& text)
{
    QQuickItem* box = numberBox(key);
    if (!box)
        return;
    HCHECK(waitFor([&] { return box->property("text").toString() == text; }));
    QTest::qWait(300);
    const QImage shot = lookShot("numberbox-" + key + text);
    const QRect r = sceneBox(box);
    const QVector<Glyph> g = glyphsIn(shot, r);
    const QString got = QString("%1 glyphs from x %2 in the box at %3..%4")
                            .arg(g.size()).arg(g.isEmpty() ? -1 : g.first().left).arg(r.left()).arg(r.right());
    if (g.size() != text.size() || g.first().left <= r.left() + 2)
        return fail(__FILE__, __LINE__, key + " \"" + text + "\": " + got);
    const Glyph& minus = g.first();
    if (!(minus.bottom - minus.top <= 2 && minus.right - minus.left >= 2
            && minus.top > g[1].top + 2 && minus.bottom < g[1].bottom - 2))
        fail(__FILE__, __LINE__, key + " \"" + text + "\": no minus sign first; " + got);
}

// Types text into key's number box and presses Return.
void typeIntoBox(const QString& key, const QString& text)
{
    QQuickItem* box = numberBox(key);
    if (!box)
        return;
    click(box);
    QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
    for (const QChar c : text)
        QTest::keyClick(window(), c.toLatin1());
    QTest::keyClick(window(), Qt::Key_Return);
    // On to the next control: no selection or cursor left in the box.
    QTest::keyClick(window(), Qt::Key_Tab);
}

// The pane where the views stand, in window pixels.
QRect paneBox()
{
    QQuickItem* pane = findObjectNamed(window(), "contentarea");
    return sceneBox(pane);
}

// No background around the picture where it is as large as the pane: the outermost line of
// pixels on each such side holds the picture, not the area's "#1a1a1a".
void noBandBeside(const QString& what)
{
    QQuickItem* proc = findObjectNamed(window(), "_procView");
    HCHECK(proc);
    if (!proc)
        return;
    QTest::qWait(300);
    const QImage shot = lookShot(what);
    const QRect pane = paneBox();
    const QRectF pic = proc->mapRectToScene(QRectF(0, 0, proc->width(), proc->height()));
    const auto bgShare = [&](QPoint from, QPoint step, int n) {
        int bg = 0;
        for (int i = 0; i < n; ++i) {
            const QRgb p = shot.pixel(from + step * i);
            bg += std::abs(qRed(p) - 0x1a) <= 2 && std::abs(qGreen(p) - 0x1a) <= 2 && std::abs(qBlue(p) - 0x1a) <= 2;
        }
        return double(bg) / n;
    };
    const bool wide = pic.width() >= pane.width(), tall = pic.height() >= pane.height();
    if (!wide && !tall)
        fail(__FILE__, __LINE__, what + ": the picture is no longer larger than the view");
    if (wide) {
        if (bgShare(pane.topLeft() + QPoint(0, 0), QPoint(0, 1), pane.height()) > 0.1
            || bgShare(QPoint(pane.right(), pane.top()), QPoint(0, 1), pane.height()) > 0.1)
            fail(__FILE__, __LINE__, what + QString(": background at a side edge; picture %1..%2 in pane %3..%4")
                                             .arg(pic.left()).arg(pic.right()).arg(pane.left()).arg(pane.right()));
    }
    if (tall) {
        if (bgShare(pane.topLeft(), QPoint(1, 0), pane.width()) > 0.1
            || bgShare(QPoint(pane.left(), pane.bottom()), QPoint(1, 0), pane.width()) > 0.1)
            fail(__FILE__, __LINE__, what + QString(": background at the top or bottom; picture %1..%2 in pane %3..%4")
                                             .arg(pic.top()).arg(pic.bottom()).arg(pane.top()).arg(pane.bottom()));
    }
}

// Mean difference of two window regions per channel.
double regionDiff(const QImage& a, const QImage& b, const QRect& r)
{
    return imageDiff(a.copy(r), b.copy(r)).first;
}

// The zoom box's pop-up: hover shows it; leaving, a press elsewhere and Esc close it.
void zoomPopupCloses()
{
    QQuickItem* spin = findObjectNamed(window(), "zoomSpinBox");
    QQuickItem* popup = itemNamed(window()->contentItem(), "zoomSliderContainer");
    HCHECK(spin && popup);
    if (!spin || !popup)
        return;
    const QPoint onBox = sceneBox(spin).center();
    const QPoint away = paneBox().center();
    QTest::mouseMove(window(), away);
    QTest::qWait(400);
    const QImage under = lookShot("");
    const QRect area = popup->mapRectToScene(QRectF(0, 0, popup->width(), popup->height())).toAlignedRect();
    const auto shownNow = [&](const char* what) {
        QTest::mouseMove(window(), onBox - QPoint(3, 0));
        QTest::mouseMove(window(), onBox);
        HCHECK(waitFor([&] { return popup->isVisible() && popup->opacity() >= 1; }));
        QTest::qWait(200);
        const QImage shot = lookShot(QString("zoom-popup-shown-") + what);
        if (!(regionDiff(shot, under, area) > 8))
            fail(__FILE__, __LINE__, QString("pop-up not drawn before %1").arg(what));
    };
    const auto goneNow = [&](const char* what) {
        HCHECK(waitFor([&] { return !popup->isVisible(); }));
        QTest::qWait(300);
        const double d = regionDiff(lookShot(QString("zoom-popup-after-") + what), under, area);
        if (!(d < 2))
            fail(__FILE__, __LINE__, QString("pop-up still drawn after %1: %2").arg(what).arg(d));
    };
    // Into the pop-up and out over the image.
    shownNow("leave");
    QTest::mouseMove(window(), area.center());
    QTest::qWait(400);
    HCHECK(popup->isVisible());
    QTest::mouseMove(window(), away);
    goneNow("leave");
    // A click elsewhere: on the picture, which shows the unedited view only while pressed.
    shownNow("click");
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, away);
    goneNow("click");
    // Esc closes it and nothing else: the program goes on.
    shownNow("esc");
    QTest::keyClick(window(), Qt::Key_Escape);
    goneNow("esc");
    QTest::qWait(300);
    HCHECK(!QApplication::activeModalWidget() && !eval("tActions.isQuitting").toBool());
    QTest::mouseMove(window(), away);
}

// Drags the navigator's frame far towards a corner, by the mouse.
void dragFrameToCorner(QPoint direction)
{
    QQuickItem* frame = findObjectNamed(window(), "navRect");
    HCHECK(frame && frame->isVisible());
    if (!frame)
        return;
    const QPoint a = sceneBox(frame).center();
    QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, a);
    for (int i = 1; i <= 12; ++i)
        QTest::mouseMove(window(), a + direction * (i * 30), 10);
    QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, a + direction * 360);
}

void addLookScenarios(std::map<std::string, std::function<void()>>& s)
{
    s["look"] = [] {
        HCHECK(waitFor(exposed));
        lookSize();
        openOnTheMainScreen();
        const cv::Mat photo = fixtures::read(g_photo.toStdString());
        HCHECK(!photo.empty());

        // The navigator from the first preview, then after a panel switch (Ctrl+P).
        navigatorShows(photo, "open");
        key(Qt::Key_P, Qt::ControlModifier);
        showParameters();
        navigatorShows(photo, "panel-switch");

        zoomPopupCloses();

        // Pan limits: at the largest zoom moved to the top-left corner, then three zoom-outs and
        // frame drags to two corners.
        for (int i = 0; i < 8; ++i)
            key(Qt::Key_Equal, Qt::ControlModifier);
        const QRect pane = paneBox();
        QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, pane.center());
        for (int i = 1; i <= 20; ++i)
            QTest::mouseMove(window(), pane.center() + QPoint(i * 40, i * 30), 5);
        QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, pane.center() + QPoint(800, 600));
        noBandBeside("pan-corner");
        for (int i = 1; i <= 3; ++i) {
            key(Qt::Key_Minus, Qt::ControlModifier);
            QQuickItem* proc = findObjectNamed(window(), "_procView");
            const double z = eval("tImageMainView.zoom").toDouble();
            if (proc && (proc->width() * z >= pane.width() || proc->height() * z >= pane.height()))
                noBandBeside(QString("zoom-out-%1").arg(i));
        }
        key(Qt::Key_Equal, Qt::ControlModifier);
        key(Qt::Key_Equal, Qt::ControlModifier);
        dragFrameToCorner(QPoint(1, 1));
        noBandBeside("frame-bottom-right");
        dragFrameToCorner(QPoint(-1, -1));
        noBandBeside("frame-top-left");
        key(Qt::Key_0, Qt::ControlModifier);

        // The navigator in every layout, picked by the mouse.
        for (const char* button : { "singleHSplitViewBtn", "singleVSplitViewBtn", "horizontalSplitViewBtn",
                 "verticalSplitViewBtn", "singleViewBtn" }) {
            click(findObjectNamed(window(), button));
            HCHECK(waitFor([] { return itemNamed(window()->contentItem(), "navImage") != nullptr; }));
            QTest::qWait(300);
            navigatorShows(photo, button);
        }
        // Signed values whole in the number boxes: -1 by the slider, -0.61 typed.
        dragSlider(sliderRow("saturation"), -1.5); // past the end: the knob stops at -1
        numberBoxDraws("saturation", "-1.00");
        typeIntoBox("brightness", "-0.61");
        numberBoxDraws("brightness", "-0.61");
        const QStringList faults = layoutFaults(qobject_cast<QQuickItem*>(screenItem()));
        for (const QString& f : faults)
            if (f.contains("TextInput") && f.contains(" needs "))
                fail(__FILE__, __LINE__, "number box: " + f);

        settle();
        key(Qt::Key_Escape);
    };

    // After a crop in the module list the navigator still shows the unedited view: the photo.
    s["look_crop"] = [] {
        HCHECK(waitFor(exposed));
        lookSize();
        openWithModuleList();
        HCHECK(waitFor(listIdle, 60000));
        if (!clickModuleTile("crop"))
            return key(Qt::Key_Escape);
        HCHECK(waitFor([] { return moduleReady() && screenItem()
                                   && screenItem()->property("idName").toString() == "crop"; }, 60000));
        const ESTImage before = workingImage();
        straightenAndApply(before);
        HCHECK(waitFor([&] { return !eval("tImageProc._bLoaded").toBool() && !eval("isBusy").toBool()
                                    && eval("tImageProc.workingImage.canBackward").toBool(); }, 120000));
        HCHECK(imageDiff(workingImage().toQImage(), before.toQImage()).first > 1);
        // The next module works on the cropped picture.
        if (!clickModuleTile("simple"))
            return key(Qt::Key_Escape);
        HCHECK(waitFor([] { return moduleReady() && screenItem()
                                   && screenItem()->property("idName").toString() == "simple"; }, 60000));
        settledView();
        navigatorShows(fixtures::read(g_photo.toStdString()), "crop");
        // Zoomed in by the keys, the smaller picture still covers the view.
        key(Qt::Key_Equal, Qt::ControlModifier);
        key(Qt::Key_Equal, Qt::ControlModifier);
        noBandBeside("crop-zoom-in");
        key(Qt::Key_0, Qt::ControlModifier);
        // The change is not kept.
        whileModal(isMessageBox, [&](QObject* o) { press(QMessageBox::No, o); }, [] { key(Qt::Key_Escape); }, 5000);
    };

    // Each dialog's texts whole and its items apart, by a walk over its items; shots kept.
    s["look_dialogs"] = [] {
        HCHECK(waitFor(exposed));
        lookSize();
        eval("tStartup.visible = false");
        HCHECK(waitFor(moduleReady, 60000));
        const auto walk = [](QWindow* w, const QString& name) {
            auto* q = qobject_cast<QQuickWindow*>(w);
            HCHECK(q);
            if (!q)
                return;
            QTest::qWait(300);
            const QImage shot = q->grabWindow();
            shot.save(lookShotDir() + "/dialog-" + name + ".png");
            for (const QString& f : layoutFaults(q->contentItem(), shot))
                fail(__FILE__, __LINE__, name + ": " + f);
        };
        const std::pair<const char*, const char*> options[] = { { "tSaveJPegDialog", "JPEG Options" },
            { "tSavePngDialog", "PNG Options" }, { "tSaveTiffDialog", "TIFF Options" } };
        for (const auto& d : options) {
            eval(QString("%1.visible = true").arg(d.first));
            QWindow* w = nullptr;
            HCHECK(waitFor([&] { return (w = topLevel(d.second)) && w->isExposed(); }));
            walk(w, QString(d.second).section(' ', 0, 0).toLower());
            // The combo boxes of a dialog stand one under the other, with the same edges.
            QList<QRect> combos;
            for (const char* name : { "compCombo", "bitDepthCombo", "colorSpaceCombo" })
                if (QQuickItem* c = findObjectNamed(w, name))
                    combos << sceneBox(c);
            if (combos.size() == 3 && !(combos[0].left() == combos[1].left() && combos[1].left() == combos[2].left()
                                          && combos[0].right() == combos[2].right()))
                fail(__FILE__, __LINE__, QString("%1: combo boxes not lined up").arg(d.second));
            if (w)
                click(findText(w, "Cancel"));
            HCHECK(waitFor([&] { return !w || !w->isVisible(); }));
        }
        // About, from the Help menu (the first click after a resize may open nothing).
        QWindow* helpMenu = nullptr;
        for (int attempt = 0; attempt < 3 && !helpMenu; ++attempt) {
            click(findText(window(), "Help"));
            waitFor([&] {
                for (QWindow* w : QGuiApplication::topLevelWindows())
                    if (w != window() && w->isVisible() && w->isExposed() && findText(w, "About"))
                        helpMenu = w;
                return helpMenu != nullptr;
            }, 3000);
        }
        HCHECK(helpMenu);
        if (helpMenu) {
            click(findText(helpMenu, "About"));
            QWindow* about = nullptr;
            HCHECK(waitFor([&] { return (about = topLevel("About Korvane Auralo")) && about->isExposed(); }));
            walk(about, "about");
            if (about) {
                click(findText(about, "OK"));
                HCHECK(waitFor([&] { return !about->isVisible(); }));
            }
        }
        // The save-preset dialog, from the parameter panel's button.
        showParameters();
        click(shownText("addEffectButton"));
        QWindow* preset = nullptr;
        HCHECK(waitFor([&] { return (preset = topLevel("Save New Effect")) && preset->isExposed(); }));
        walk(preset, "save-preset");
        if (preset) {
            click(findText(preset, "Cancel"));
            HCHECK(waitFor([&] { return !preset->isVisible(); }));
        }
        key(Qt::Key_Escape);
    };
}

// The module list's tiles and the screens reached through it, laid out whole at the case's size.

// Where a tile picture draws its motif (light strokes over the module colour), in tile pixels.
QRectF tileMotif(QQuickItem* picture)
{
    const QImage img = QImage(":/" + picture->property("source").toUrl().toString().remove("qrc:/"))
                           .convertToFormat(QImage::Format_ARGB32);
    if (img.isNull())
        return QRectF();
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            if (qAlpha(p) >= 40 && qRed(p) > 150 && qGreen(p) > 150 && qBlue(p) > 150)
                box |= QRect(x, y, 1, 1);
        }
    const double sx = picture->width() / img.width(), sy = picture->height() / img.height();
    return picture->mapRectToScene(QRectF(box.x() * sx, box.y() * sy, box.width() * sx, box.height() * sy));
}

// Every tile's title lines stand clear of the motif of its picture.
void tileTitlesClearOfMotif()
{
    QQuickItem* list = findObjectNamed(window(), "effScroll");
    HCHECK(list);
    if (!list)
        return;
    const int n = list->property("count").toInt();
    for (int i = 0; i < n; ++i) {
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, i), Q_ARG(int, 0));
        QQuickItem* tile = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, tile), Q_ARG(int, i));
        HCHECK(tile);
        if (!tile)
            continue;
        QRectF motif;
        QList<QQuickItem*> titles;
        QList<QQuickItem*> todo { tile };
        while (!todo.isEmpty()) {
            QQuickItem* k = todo.takeFirst();
            todo << k->childItems();
            if (k->inherits("QQuickImage"))
                motif = tileMotif(k);
            else if (k->inherits("QQuickText") && !k->property("text").toString().isEmpty() && k->isVisible())
                titles << k;
        }
        HCHECK(!motif.isEmpty());
        for (QQuickItem* t : titles) {
            const double cw = t->property("contentWidth").toDouble(), ch = t->property("contentHeight").toDouble();
            const QRectF ink = t->mapRectToScene(QRectF((t->width() - cw) / 2, 0, cw, ch));
            if (ink.intersects(motif))
                fail(__FILE__, __LINE__, QString("tile %1: \"%2\" at %3,%4 %5x%6 over its motif at %7,%8 %9x%10")
                    .arg(i).arg(t->property("text").toString()).arg(ink.x()).arg(ink.y()).arg(ink.width())
                    .arg(ink.height()).arg(motif.x()).arg(motif.y()).arg(motif.width()).arg(motif.height()));
        }
    }
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 0), Q_ARG(int, 0));
}

// The right-hand column under the tool bar is no empty black column: less than half of it black.
void rightColumnFilled(const QImage& shot, const QString& what)
{
    const int top = 45, bottom = shot.height() - 50;
    int black = 0, n = 0;
    for (int y = top; y < bottom; y += 2)
        for (int x = shot.width() - 300; x < shot.width(); x += 2) {
            const QRgb p = shot.pixel(x, y);
            black += std::max({ qRed(p), qGreen(p), qBlue(p) }) < 12;
            ++n;
        }
    if (n && black * 2 > n)
        fail(__FILE__, __LINE__, QString("%1: the right-hand column is %2 % black").arg(what).arg(100.0 * black / n, 0, 'f', 1));
}

// The spot-heal history buttons whole in the window, clear of every other control of the screen.
void historyRowClear(const QString& what)
{
    QQuickItem* row = shownText("spotHistoryRow");
    HCHECK(row);
    if (!row)
        return;
    const QRectF r = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
    if (!QRectF(0, 0, window()->width(), window()->height()).contains(r))
        fail(__FILE__, __LINE__, QString("%1: history row at %2,%3 %4x%5 leaves the window").arg(what).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()));
    for (const char* name : { "discardBtn", "applyBtn", "zoomBtn", "zoomSpinBox", "splitViewContainer", "zoonBtn",
             "btnmode", "sldr", "btnoutline", "renderStatus", "presetsSearchCombobox" }) {
        QQuickItem* other = shownText(name);
        if (!other)
            continue;
        const QRectF o = other->mapRectToScene(QRectF(0, 0, other->width(), other->height()));
        const QRectF c = o.intersected(r);
        if (c.width() > 0.5 && c.height() > 0.5)
            fail(__FILE__, __LINE__, QString("%1: history row at %2,%3 %4x%5 runs into %6 at %7,%8 %9x%10").arg(what)
                .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).arg(name).arg(o.x()).arg(o.y()).arg(o.width()).arg(o.height()));
    }
}

bool presetsShown()
{
    QQuickItem* box = shownText("presetsSearchCombobox");
    if (!box)
        return false;
    const QRectF r = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
    return QRectF(0, 0, window()->width(), window()->height()).contains(r);
}

// The warnings and errors of the window's scripts (any thread may log meanwhile).
QStringList g_warnings;
QMutex g_warningsLock;
QtMessageHandler g_passOn = nullptr;
QStringList scriptWarningsWhile(const std::function<void()>& action)
{
    g_warnings.clear();
    g_passOn = qInstallMessageHandler([](QtMsgType t, const QMessageLogContext& c, const QString& m) {
        if (t != QtDebugMsg && t != QtInfoMsg && (m.contains(".qml") || QString(c.file).endsWith(".qml"))) {
            QMutexLocker lock(&g_warningsLock);
            g_warnings << m;
        }
        g_passOn(t, c, m);
    });
    action();
    qInstallMessageHandler(g_passOn);
    QMutexLocker lock(&g_warningsLock);
    return g_warnings;
}

void addModuleLookScenario(std::map<std::string, std::function<void()>>& s)
{
    s["look_modules"] = [] {
        HCHECK(waitFor(exposed));
        lookSize();
        openWithModuleList();
        HCHECK(waitFor(listIdle, 60000));
        QTest::qWait(300);
        {
            const QImage shot = lookShot("module-list");
            for (const QString& f : layoutFaults(qobject_cast<QQuickItem*>(object("tModulesView")), shot))
                fail(__FILE__, __LINE__, "module list: " + f);
            tileTitlesClearOfMotif();
        }
        for (const char* id : { "crop", "spotheal", "borderdev", "border", "simple" }) {
            HCHECK(openModule(id));
            // Each view of the screen: its items whole (the slider rows' insides are the
            // control's own), the right-hand column not empty, the history buttons apart.
            const auto look = [&](const QString& what) {
                QTest::qWait(800); // the panels slide for 250 ms
                const QString name = QString("%1-%2").arg(id, what);
                const QImage shot = lookShot("module-" + name);
                for (const QString& f : layoutFaults(qobject_cast<QQuickItem*>(screenItem()), shot, { "PmSliderStd" }))
                    fail(__FILE__, __LINE__, name + ": " + f);
                rightColumnFilled(shot, name);
                if (QString(id) == "spotheal")
                    historyRowClear(name);
            };
            look("open");
            const bool presets = presetsShown();
            // Only the blending base switches its panels by Ctrl+P and P.
            const bool toggles = QString(id) == "borderdev";
            // The crop screen's own bars cover the base's panels.
            QQuickItem* b = QString(id) == "crop" ? nullptr : shownText("paramViewButton");
            if (b) {
                click(b);
                look("parameters");
                if (toggles) {
                    // Ctrl+P brings the presets back.
                    key(Qt::Key_P, Qt::ControlModifier);
                    if (!waitFor(presetsShown))
                        fail(__FILE__, __LINE__, QString("%1: Ctrl+P does not bring the presets back").arg(id));
                    look("presets-again");
                }
            }
            if (toggles) {
                key(Qt::Key_P, Qt::ControlModifier);
                look("ctrl-p");
                key(Qt::Key_P, Qt::ControlModifier);
                if (presets && !waitFor(presetsShown))
                    fail(__FILE__, __LINE__, QString("%1: Ctrl+P twice leaves no presets").arg(id));
                look("ctrl-p-twice");
            } else {
                // The plain base: Ctrl+P and P leave the panels as they are, without a warning.
                const QString state = screenItem()->property("state").toString();
                const bool shown = presetsShown();
                const QStringList warnings = scriptWarningsWhile([] {
                    key(Qt::Key_P, Qt::ControlModifier);
                    key(Qt::Key_P);
                });
                look("ctrl-p");
                HCOMPARE(screenItem()->property("state").toString(), state);
                HCOMPARE(presetsShown(), shown);
                if (!warnings.isEmpty())
                    fail(__FILE__, __LINE__, QString("%1: Ctrl+P and P warned: %2").arg(id, warnings.join(" | ")));
            }
            if (QQuickItem* own = shownText("cropDiscard"))
                click(own);
            else
                click(shownText("discardBtn"));
            HCHECK(waitFor(listIdle, 60000));
        }
        // Nothing was kept; a question about changes is answered No.
        whileModal(isMessageBox, [&](QObject* o) { press(QMessageBox::No, o); }, [] { key(Qt::Key_Escape); }, 5000);
    };

    // The bars above and below the picture at narrow window widths, on the main screen and on the
    // crop screen with its aspect list: each control whole and clear of the others.
    s["bar_layout"] = [] {
        HCHECK(waitFor(exposed));
        openOnTheMainScreen();
        const auto atWidth = [](int width) {
            const QSize size(width, 480);
            window()->resize(size);
            HCHECK(waitFor([&] { return window()->size() == size; }));
            int frames = 0;
            const auto counting = QObject::connect(window(), &QQuickWindow::frameSwapped, [&] { ++frames; });
            window()->update();
            HCHECK(waitFor([&] { return frames >= 2; }));
            QObject::disconnect(counting);
        };
        // The bar's whole band across the window: what reaches into it from beside the bar counts.
        const auto band = [](QQuickItem* bar) {
            const QRectF r = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
            return QRectF(0, r.top(), window()->width(), r.height());
        };
        // Each bar with the items whose controls may reach into its band.
        const auto check = [&](const QString& what, const QList<QPair<QQuickItem*, QQuickItem*>>& bars) {
            const QImage shot = lookShot("bars-" + what);
            for (const auto& bar : bars) {
                HCHECK(bar.first);
                if (!bar.first)
                    continue;
                QStringList faults = layoutFaults(bar.first, shot);
                faults += coveredControls(bar.second, band(bar.first));
                for (const QString& f : faults)
                    fail(__FILE__, __LINE__, what + ": " + f);
            }
        };
        // The view tool bar that holds the zoom button.
        const auto toolBar = [] {
            for (QQuickItem* i = shownText("zoomBtn"); i; i = i->parentItem())
                for (const QMetaObject* m = i->metaObject(); m; m = m->superClass())
                    if (QString(m->className()).startsWith("TModuleBaseToolbar_QML"))
                        return i;
            return static_cast<QQuickItem*>(nullptr);
        };
        auto* bottomBar = qobject_cast<QQuickItem*>(object("tModuleBottomBar"));
        for (int width : { 640, 800, 960 }) {
            atWidth(width);
            check(QString("main-%1").arg(width),
                { { toolBar(), window()->contentItem() }, { bottomBar, window()->contentItem() } });
        }
        // The crop screen, from the module list.
        eval("bMeldraApp = true");
        cancelScreen();
        HCHECK(openModule("crop"));
        click(shownText("cropAspect"));
        // The screen's own bars lie over the base's tool bar.
        QQuickItem* aspects = shownText("cropAspectList");
        QQuickItem* apply = shownText("cropApply");
        HCHECK(aspects && apply);
        QQuickItem* cropTop = apply ? apply->parentItem()->parentItem() : nullptr;
        QQuickItem* cropBottom = aspects ? aspects->parentItem()->parentItem()->parentItem() : nullptr;
        for (int width : { 640, 800, 960 }) {
            atWidth(width);
            check(QString("crop-%1").arg(width),
                { { cropTop, cropTop }, { cropBottom, cropBottom }, { bottomBar, window()->contentItem() } });
        }
        whileModal(isMessageBox, [&](QObject* o) { press(QMessageBox::No, o); }, [] { key(Qt::Key_Escape); }, 5000);
    };
}

std::map<std::string, std::function<void()>> scenarios()
{
    std::map<std::string, std::function<void()>> s;
    addLookScenarios(s);
    addModuleLookScenario(s);

    s["end_to_end"] = [] {
        HCHECK(waitFor(exposed));
        openOnTheMainScreen();
        showParameters();
        previewMatchesOwnRender("RoraVuv", "radius", 0.7);
        // Saved as PNG: the effect's own full-size render of the photo with those parameters.
        const ESTImage photo = object("tImageProc.workingImage")->property("output").value<ESTImage>();
        HCHECK(ownScreenRender("RoraVuv", photo, photo, kFull).toQImage().save(g_workDir + "/own-roravuv.png"));
        // The dragged slider keeps the focus; the window's keys still work: Save as by Ctrl+Return.
        QQuickItem* sl = sliderRow("radius") ? sliderRow("radius")->findChild<QQuickItem*>("sldr") : nullptr;
        HCHECK(sl && sl->hasActiveFocus());
        saveAs(g_workDir + "/roravuv.png", "PNG (*.png)", "PNG Options", [](QWindow* w) {
            chooseByKeys(w, "bitDepthCombo", 1, Qt::Key_Up);
            click(findText(w, "Save"));
        });
        // Exit by Esc; the result is saved, so nothing is asked.
        whileModal(isMessageBox, [&](QObject* o) { press(QMessageBox::No, o); }, [] { key(Qt::Key_Escape); }, 5000);
    };

    s["multi_modules"] = [] {
        // A user with the module list: each module from the list, a control moved by the mouse, the
        // preview, Done, undo and redo; then Save as.
        openWithModuleList();
        for (const ListModule& r : kListModules) {
            std::fprintf(stderr, "KVMODULE %s\n", r.id);
            HCHECK(waitFor(listIdle, 60000));
            if (!clickModuleTile(r.id))
                return key(Qt::Key_Escape);
            const QString id = r.id;
            HCHECK(waitFor([&] { return moduleReady() && screenItem() && screenItem()->property("idName").toString() == id
                                       && !imageOf(screenObject("blend") ? screenObject("blend") : screenObject("procModule")).isEmpty(); },
                60000));
            const ESTImage before = workingImage();
            ESTImage own;
            if (r.key) {
                showParameters();
                if (r.prepare)
                    r.prepare();
                previewMatchesOwnRender(r.type, r.key, r.value);
                // What Done should give: the screen's own renders of the whole working image.
                own = ownScreenRender(r.type, before, before, kFull);
                click(shownText("applyBtn"));
            } else {
                own = straightenAndApply(before);
            }
            HCHECK(waitFor([] { return !eval("tImageProc._bLoaded").toBool() && !eval("isBusy").toBool()
                                       && eval("tImageProc.workingImage.canBackward").toBool()
                                       && !eval("tImageProc.workingImage.canForward").toBool(); }, 120000));
            const QString what(r.id);
            expectSame(workingImage().toQImage(), own.toQImage(), qPrintable(what + ": working image after Done"), 0.5, 3);
            // The control made a visible change.
            const auto change = imageDiff(own.toQImage(), before.toQImage());
            if (change.first < 0.5)
                fail(__FILE__, __LINE__, what + ": no visible change");
            if (own.width() < before.width())
                onlyTheWorkingImageShown();
            // Undo brings the previous working image back, redo the result.
            key(Qt::Key_Z, Qt::ControlModifier);
            HCHECK(waitFor([] { return eval("tImageProc.workingImage.canForward").toBool() && !eval("isBusy").toBool(); }));
            expectSame(workingImage().toQImage(), before.toQImage(), qPrintable(what + ": working image after undo"), 0, 0);
            key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            HCHECK(waitFor([] { return eval("tImageProc.workingImage.canBackward").toBool()
                                       && !eval("tImageProc.workingImage.canForward").toBool() && !eval("isBusy").toBool(); }));
            expectSame(workingImage().toQImage(), own.toQImage(), qPrintable(what + ": working image after redo"), 0.5, 3);
        }
        HCHECK(workingImage().toQImage().save(g_workDir + "/working-modules.png"));
        saveAs(g_workDir + "/modules.png", "PNG (*.png)", "PNG Options", [](QWindow* w) {
            chooseByKeys(w, "bitDepthCombo", 1, Qt::Key_Up);
            click(findText(w, "Save"));
        });
        HCHECK(!eval("isProcViewChanged").toBool());
        whileModal(isMessageBox, [&](QObject* o) { press(QMessageBox::No, o); }, [] { key(Qt::Key_Escape); }, 5000);
    };

    s["crop_turn_alpha"] = [] {
        // The photo turned a quarter in the crop screen by its button, Done, then saved as PNG.
        openWithModuleList();
        HCHECK(waitFor(listIdle, 60000));
        if (!clickModuleTile("crop"))
            return key(Qt::Key_Escape);
        HCHECK(waitFor([] { return moduleReady() && screenItem()
                                   && screenItem()->property("idName").toString() == "crop"
                                   && screenItem()->property("_started").toBool(); }, 60000));
        click(findObjectNamed(window(), "cropRotateCW"));
        click(findObjectNamed(window(), "cropApply"));
        HCHECK(waitFor([] { return !eval("tImageProc._bLoaded").toBool() && !eval("isBusy").toBool()
                                   && eval("tImageProc.workingImage.canBackward").toBool(); }, 120000));
        saveAs(g_workDir + "/turned.png", "PNG (*.png)", "PNG Options", [](QWindow* w) { click(findText(w, "Save")); });
        whileModal(isMessageBox, [&](QObject* o) { press(QMessageBox::No, o); }, [] { key(Qt::Key_Escape); }, 5000);
    };

    s["module_screens"] = [] {
        openWithModuleList();
        HCHECK(waitFor(listIdle, 60000));
        const QImage fitted = settledView();
        HCHECK(fitted.save(g_workDir + "/view-fitted.png"));

        // A tile whose screen does not exist: the warning names the module, the list is back.
        const QString text = answerBox(QMessageBox::Close, [] { clickModuleTile("flow"); });
        HCOMPARE(text, QString("Cannot open the module Flow"));
        HCHECK(waitFor(listIdle, 60000));
        expectSame(settledView(), fitted, "view after the failed load", 0.3, 16);

        // The main effect cancelled while its thumbnails render: the whole photo as before.
        auto* region = qobject_cast<Zeleffect*>(object("tImageProc.procPreviewRoi"));
        HCHECK(region);
        int thumbnails = 0;
        const auto counting = QObject::connect(region, &Zeleffect::proced, region, [&](const QString& t, const ESTImage&) {
            if (t != kPreview && t != kFull)
                ++thumbnails;
        });
        HCHECK(clickModuleTile("roravuv"));
        HCHECK(waitFor([&] { return moduleReady() && thumbnails > 0; }, 60000));
        cancelScreen();
        QObject::disconnect(counting);
        const QImage afterCancel = settledView();
        HCHECK(afterCancel.save(g_workDir + "/view-after-cancel.png"));
        expectSame(afterCancel, fitted, "view after Cancel during the thumbnails", 0.3, 16);

        // Presets are remembered per module: the third of the main effect does not follow into
        // Develop, and each module opens again on its own.
        HCHECK(openModule("roravuv"));
        clickPreset(2);
        cancelScreen();
        HCHECK(openModule("develop"));
        HCOMPARE(presetList()->property("currentIndex").toInt(), 0);
        HCOMPARE(screenObject("procModule")->property("params").toMap(), presetParams("Develop", 0));
        // All of Develop's presets, by the category box and the keys; the second one.
        QQuickItem* category = screenItem()->findChild<QQuickItem*>("presetsSearchCombobox");
        HCHECK(category);
        if (category) {
            category->forceActiveFocus();
            QTest::keyClick(window(), Qt::Key_Down);
            QTest::keyClick(window(), Qt::Key_Down);
            HCOMPARE(category->property("currentIndex").toInt(), 2);
        }
        HCHECK(waitFor([] { return presetList()->property("count").toInt() > 2; }));
        clickPreset(1);
        cancelScreen();
        HCHECK(openModule("roravuv"));
        HCOMPARE(presetList()->property("currentIndex").toInt(), 2);
        HCOMPARE(screenObject("procModule")->property("params").toMap(), presetParams("RoraVuv", 2));
        cancelScreen();

        // Done in Develop, then undo and redo: each redraws the view from the working image.
        HCHECK(openModule("develop"));
        HCOMPARE(presetList()->property("currentIndex").toInt(), 1);
        HCOMPARE(screenObject("procModule")->property("params").toMap(), presetParams("Develop", 1));
        showParameters();
        previewMatchesOwnRender("Develop", "brightness", 0.4);
        click(shownText("applyBtn"));
        HCHECK(waitFor([] { return listIdle() && eval("tImageProc.workingImage.canBackward").toBool(); }, 120000));
        const QImage done = settledView();
        HCHECK(imageDiff(done, fitted).first > 2);
        key(Qt::Key_Z, Qt::ControlModifier);
        HCHECK(waitFor([] { return eval("tImageProc.workingImage.canForward").toBool() && !eval("isBusy").toBool(); }));
        const QImage undone = settledView();
        HCHECK(undone.save(g_workDir + "/view-undone.png"));
        expectSame(undone, fitted, "view after the first undo", 0.3, 16);
        key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        HCHECK(waitFor([] { return !eval("tImageProc.workingImage.canForward").toBool() && !eval("isBusy").toBool(); }));
        expectSame(settledView(), done, "view after redo", 0.3, 16);

        // A crop's Done: the cropped photo fitted and whole in the view.
        HCHECK(openModule("crop"));
        straightenAndApply(workingImage());
        HCHECK(waitFor([] { return listIdle() && eval("tImageProc.workingImage.canBackward").toBool(); }, 120000));
        const QImage cropped = settledView();
        HCHECK(cropped.save(g_workDir + "/view-cropped.png"));
        HCHECK(eval("tImageMainView.zoom <= tImageMainView.fitScale + 1e-6").toBool());
        QQuickItem* proc = itemNamed(window()->contentItem(), "_procView");
        auto* view = qobject_cast<QQuickItem*>(object("tImageMainView"));
        HCHECK(proc && view);
        if (proc && view) {
            const QRectF p = proc->mapRectToScene(QRectF(0, 0, proc->width(), proc->height()));
            const QRectF v = view->mapRectToScene(QRectF(0, 0, view->width(), view->height()));
            if (!(v.contains(p) && std::abs(p.center().x() - v.center().x()) < 2 && std::abs(p.center().y() - v.center().y()) < 2))
                fail(__FILE__, __LINE__, QString("cropped photo at %1,%2 %3x%4 in the view %5,%6 %7x%8")
                    .arg(p.x()).arg(p.y()).arg(p.width()).arg(p.height()).arg(v.x()).arg(v.y()).arg(v.width()).arg(v.height()));
            // The shown picture is the working image's preview, scaled into that rectangle.
            const QImage preview = eval("tImageProc.procPreviewRoi.output").value<ESTImage>().toQImage();
            const QRect inView = p.translated(-v.topLeft()).toAlignedRect();
            const QImage shown = cropped.copy(inView.adjusted(2, 2, -2, -2)).scaled(preview.size() / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            const QImage want = preview.copy(preview.rect().adjusted(2, 2, -2, -2)).scaled(preview.size() / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            expectSame(shown.convertToFormat(QImage::Format_RGB32), want.convertToFormat(QImage::Format_RGB32), "cropped photo shown", 6, 80);
        }

        // The Border screen: its presets listed, the first one's border drawn, Done.
        const QImage beforeBorder = settledView();
        HCHECK(openModule("border"));
        HCHECK(presetList() && presetList()->property("count").toInt() > 0);
        const QVariantMap framed = presetParams("KVBorder", 0);
        HCHECK(waitFor([&] { return screenObject("procModule")->property("params").toMap() == framed
                                   && !imageOf(screenObject("procModule")).isEmpty() && !eval("isBusy").toBool(); }, 60000));
        const QImage bordered = settledView();
        HCHECK(bordered.save(g_workDir + "/view-border.png"));
        HCHECK(imageDiff(bordered, beforeBorder).first > 2);
        click(shownText("applyBtn"));
        HCHECK(waitFor([] { return listIdle(); }, 120000));
        expectSame(settledView(), bordered, "view after the border's Done", 0.5, 24);
        whileModal(isMessageBox, [&](QObject* o) { press(QMessageBox::No, o); }, [] { key(Qt::Key_Escape); }, 5000);
    };

    // The crop screen as a new user meets it: after Reset each handle dragged inwards by the
    // mouse, grabbed beside the frame or on its drawn edge, moves its own sides while the opposite
    // ones stay on the picture; wheel steps and a drag beside the frame, then Cancel: the view has
    // the zoom and place it had.
    s["crop_handles_cancel"] = [] {
        openWithModuleList();
        HCHECK(waitFor(listIdle, 60000));
        QQuickItem* proc = itemNamed(window()->contentItem(), "_procView");
        HCHECK(proc);
        if (!proc)
            return;
        const auto shownAt = [proc] { return proc->mapRectToScene(QRectF(0, 0, proc->width(), proc->height())); };
        // Looked at closer before the screen opens, once the preview has been drawn and fitted (a
        // fit that came after the keys would undo them).
        HCHECK(waitFor([] {
            return eval("tImageMainView.procImg ? tImageProc.isPreviewSize(tUtils.size(tImageMainView.procImg)) : false")
                .toBool();
        }, 60000));
        settledView();
        key(Qt::Key_Equal, Qt::ControlModifier);
        key(Qt::Key_Equal, Qt::ControlModifier);
        settledView();
        const double zoom = eval("tImageMainView.zoom").toDouble();
        HCHECK(zoom > eval("tImageMainView.fitScale").toDouble());
        const QRectF shown = shownAt();

        HCHECK(openModule("crop"));
        HCHECK(waitFor([] { return screenItem() && screenItem()->property("_started").toBool(); }, 60000));
        QQuickItem* overlay = findObjectNamed(window(), "cropOverlay");
        QQuickItem* frame = findObjectNamed(window(), "cropCenterArea");
        QQuickItem* picture = findObjectNamed(window(), "cropImageView");
        QQuickItem* area = findObjectNamed(window(), "cropArea");
        HCHECK(overlay && frame && picture && area);
        if (!overlay || !frame || !picture || !area)
            return;
        // The frame on the picture, in preview pixels.
        const auto onPicture = [&] { return frame->mapRectToItem(picture, QRectF(0, 0, frame->width(), frame->height())); };
        struct Drag {
            const char* handle;
            int x, y; // the way inwards, -1, 0 or 1 per axis
        };
        const Drag drags[] = { { "topLeftCornerRect", 1, 1 }, { "topRightCornerRect", -1, 1 },
            { "bottomLeftCornerRect", -1, -1 }, { "bottomRightCornerRect", 1, -1 }, { "topBorderRect", 0, 1 },
            { "bottomBorderRect", 0, -1 }, { "leftBorderRect", 1, 0 }, { "rightBorderRect", -1, 0 } };
        for (const Drag& d : drags) {
            click(findObjectNamed(window(), "cropReset"));
            const QSizeF whole = overlay->property("cropSize").toSizeF();
            const QRectF before = onPicture();
            const double scale = picture->property("scale").toDouble();
            QQuickItem* h = itemNamed(overlay, d.handle);
            HCHECK(h && h->isVisible());
            if (!h)
                continue;
            // The handle's middle, beside the frame (the frame's inside pans).
            const QPointF a = h->mapToScene(QPointF(h->width() / 2, h->height() / 2));
            const QPointF way(60 * d.x, 60 * d.y);
            QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, a.toPoint());
            for (int i = 1; i <= 12; ++i)
                QTest::mouseMove(window(), (a + way * i / 12.0).toPoint(), 10);
            QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, (a + way).toPoint(), 10);
            const QSizeF size = overlay->property("cropSize").toSizeF();
            const QRectF after = onPicture();
            // Each side moved inwards when the handle moves it, else stayed within a view
            // pixel or two (preview pixels here).
            const double travel = 60 / scale, still = 1.5 / scale;
            const double moved[4] = { after.left() - before.left(), before.right() - after.right(),
                after.top() - before.top(), before.bottom() - after.bottom() };
            const bool moves[4] = { d.x > 0, d.x < 0, d.y > 0, d.y < 0 };
            QString wrong;
            for (int k = 0; k < 4; ++k)
                if (moves[k] ? !(moved[k] > 0.2 * travel) : std::abs(moved[k]) > still)
                    wrong += QString(" side %1 by %2").arg(k).arg(moved[k]);
            if (!wrong.isEmpty() || (size.width() < whole.width()) != (d.x != 0)
                || (size.height() < whole.height()) != (d.y != 0))
                fail(__FILE__, __LINE__, QString("%1 dragged after Reset: frame %2x%3 -> %4x%5 on the picture %6,%7 %8x%9 -> %10,%11 %12x%13;%14")
                    .arg(d.handle).arg(whole.width()).arg(whole.height())
                    .arg(size.width()).arg(size.height()).arg(before.x()).arg(before.y()).arg(before.width())
                    .arg(before.height()).arg(after.x()).arg(after.y()).arg(after.width()).arg(after.height()).arg(wrong));
        }

        // Beside the frame: wheel steps and a drag.
        const QPointF m = area->mapToScene(QPointF(8, area->height() / 2));
        for (int i = 0; i < 3; ++i) {
            QWheelEvent we(m, m, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(window(), &we);
        }
        QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, m.toPoint());
        for (int i = 1; i <= 5; ++i)
            QTest::mouseMove(window(), (m + QPointF(10 * i, 5 * i)).toPoint(), 10);
        QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, (m + QPointF(50, 25)).toPoint(), 10);

        click(findObjectNamed(window(), "cropDiscard"));
        HCHECK(waitFor(listIdle, 60000));
        settledView();
        HCOMPARE(eval("tImageMainView.zoom").toDouble(), zoom);
        const QRectF back = shownAt();
        if (std::abs(back.x() - shown.x()) > 0.5 || std::abs(back.y() - shown.y()) > 0.5
            || std::abs(back.width() - shown.width()) > 0.5 || std::abs(back.height() - shown.height()) > 0.5)
            fail(__FILE__, __LINE__, QString("after Cancel the picture at %1,%2 %3x%4, before the crop screen at %5,%6 %7x%8")
                .arg(back.x()).arg(back.y()).arg(back.width()).arg(back.height())
                .arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height()));
        whileModal(isMessageBox, [&](QObject* o) { press(QMessageBox::No, o); }, [] { key(Qt::Key_Escape); }, 5000);
    };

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
        // The module's preview is a change; taken as saved here, so Open asks nothing.
        settle();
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
        HCHECK(!eval("isProcViewChanged").toBool());
        window()->close();
    };

    s["open_unreadable"] = [] {
        HCHECK(waitFor(exposed));
        eval("tStartup.visible = false");
        // A damaged file and a FIFO: the message at once, the sample stays.
        for (const char* name : { "/bad.jpg", "/fifo.jpg" }) {
            const QString text = answerBox(QMessageBox::Close, [&] { openPhoto(g_workDir + name); });
            HCOMPARE(text, QString("Cannot open the image you selected"));
        }
        HCOMPARE(title(), kTitle + " - Sample image");
        HCHECK(!eval("isBusy").toBool());
        key(Qt::Key_Escape);
    };

    s["exit_warning_no"] = [] {
        HCHECK(waitFor(exposed));
        eval("tStartup.visible = false");
        openPhoto(g_photo);
        eval("isProcViewChanged = true"); // a preview result
        const QString text = answerBox(QMessageBox::No, [] { key(Qt::Key_Escape); });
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
            question = answerBox(QMessageBox::Yes, [] { key(Qt::Key_Escape); });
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
        HCOMPARE(params.keys().join(','), keys.join(','));
        // Nothing ends the program until the user exits.
        QTest::qWait(300);
        HCHECK(window()->isVisible());
        eval("isProcViewChanged = false");
        key(Qt::Key_Escape);
    };

    s["save_formats"] = [] {
        HCHECK(waitFor(exposed));
        eval("tStartup.visible = false");
        openPhoto(g_photo);
        HCHECK(waitFor(moduleReady, 60000));
        ApplyCapture* capture = captureApplied();
        // JPEG: quality by the keys, progressive by the mouse, Save by the mouse.
        saveAs(g_workDir + "/out.jpg", "JPEG (*.jpg)", "JPEG Options", [](QWindow* w) {
            chooseByKeys(w, "qualityCombo", 1, Qt::Key_Down);
            click(findObjectNamed(w, "progChkBox"));
            click(findText(w, "Save"));
        });
        HCOMPARE(capture->count, 1);
        // PNG: 8 bits by the keys, interlaced by the mouse.
        saveAs(g_workDir + "/out.png", "PNG (*.png)", "PNG Options", [](QWindow* w) {
            chooseByKeys(w, "bitDepthCombo", 1, Qt::Key_Up);
            click(findObjectNamed(w, "interlacedChkBox"));
            click(findText(w, "Save"));
        });
        HCOMPARE(capture->count, 2);
        // TIFF: LZW by the keys, 16 bits as offered, no alpha by the mouse.
        saveAs(g_workDir + "/out.tif", "TIFF (*.tif)", "TIFF Options", [](QWindow* w) {
            chooseByKeys(w, "compCombo", 2, Qt::Key_Down);
            click(findObjectNamed(w, "saveAlphaChkBox"));
            click(findText(w, "Save"));
        });
        HCOMPARE(capture->count, 3);
        // The PNG again, over the file: Qt's dialog asks first.
        saveAs(g_workDir + "/out.png", "PNG (*.png)", "PNG Options", [](QWindow* w) {
            chooseByKeys(w, "bitDepthCombo", 1, Qt::Key_Up);
            click(findObjectNamed(w, "interlacedChkBox"));
            click(findText(w, "Save"));
        });
        HCHECK(g_replaceQuestion.contains("already exists"));
        HCOMPARE(capture->count, 4);
        // The result is saved: Exit asks nothing.
        HCHECK(!eval("isProcViewChanged").toBool());
        key(Qt::Key_Escape);
    };

    s["spotheal_user"] = [] {
        // A user with the module list: opens the photo, heals the dust, clones over the object,
        // undoes and redoes, presses Done and saves as PNG.
        HCHECK(waitFor(exposed));
        eval("tStartup.visible = false");
        eval("bMeldraApp = true");
        openPhoto(g_photo);
        HCHECK(waitFor([] {
            return eval("tImageProc.workingImage.size.width").toInt() == 3000 && !eval("tImageProc._bLoaded").toBool()
                && !eval("isBusy").toBool();
        }, 60000));
        ApplyCapture* capture = captureApplied();
        HCHECK(eval("tModulesView.visible").toBool());
        if (!clickModuleTile("spotheal"))
            return key(Qt::Key_Escape);
        HCHECK(waitFor(spotIdle, 60000));
        HCOMPARE(eval(spotExpr("objectName")).toString(), QString("spotHealScreen"));
        const double dec = eval("tImageProc.procPreviewRoi._previewDec").toDouble();
        HCHECK(dec >= 1);
        const double diameter = eval(spotExpr("procModule.paintedBrushSize()")).toDouble() * dec;
        // Heal: a stroke across the dust spot at (1200, 800).
        const QPointF dust(1200 / dec, 800 / dec);
        const QVector<QPointF> heal = spotStroke(spotLine(dust - QPointF(20, 0), dust + QPointF(20, 0), 4));
        HCHECK(eval(spotExpr("procModule.bCanUndo()")).toBool());
        if (heal.size() == 5)
            std::fprintf(stderr, "KVHEAL %f %f %f %f %f\n", heal.first().x() * dec, heal.first().y() * dec,
                heal.last().x() * dec, heal.last().y() * dec, diameter);
        // Clone: the mode button twice (from the panel state to healing, then clone), a short
        // stroke over the bright object at (2000, 1300).
        QQuickItem* mode = findObjectNamed(window(), "btnmode");
        click(mode);
        click(mode);
        HCOMPARE(eval(spotExpr("state")).toString(), QString("CLONESTART"));
        const QPointF object(2000 / dec, 1300 / dec);
        spotStroke(spotLine(object - QPointF(4, 0), object + QPointF(4, 0), 2));
        HCHECK(waitFor([] { return eval(spotExpr("state")).toString() == "CLONEEDIT"; }, 60000));
        HCHECK(waitFor(spotIdle, 60000));
        const QRectF dst = eval(spotExpr("procModule.dstROI()")).toRectF();
        const QRectF src = eval(spotExpr("procModule.srcROI()")).toRectF();
        std::fprintf(stderr, "KVCLONE %f %f %f %f %f %f %f %f\n", dst.x() * dec, dst.y() * dec, dst.width() * dec,
            dst.height() * dec, src.x() * dec, src.y() * dec, src.width() * dec, src.height() * dec);
        // The mode button commits the clone.
        click(mode);
        HCOMPARE(eval(spotExpr("state")).toString(), QString(""));
        HCHECK(waitFor(spotIdle, 60000));
        const double covered = previewRed(spotPreview(), object, 6);
        HCHECK(covered < 220);
        // Undo brings the object back; redo covers it again.
        click(findObjectNamed(window(), "undoBtn"));
        HCHECK(waitFor(spotIdle, 60000));
        HCHECK(previewRed(spotPreview(), object, 6) > 235);
        click(findObjectNamed(window(), "redoBtn"));
        HCHECK(waitFor(spotIdle, 60000));
        HCHECK(std::abs(previewRed(spotPreview(), object, 6) - covered) < 0.5);
        // Done, by the mouse: the screen closes, the working image holds both edits at full size.
        QQuickItem* done = findObjectNamed(window(), "applyBtn");
        HCHECK(done && done->property("text").toString() == "Done");
        click(done);
        HCHECK(waitFor([] { return !eval("tImageProc._bLoaded").toBool() && !eval("isBusy").toBool(); }, 120000));
        HCHECK(eval("tImageProc.workingImage.canBackward").toBool());
        HCOMPARE(eval("tImageProc.workingImage.size.width").toInt(), 3000);
        // Save (Ctrl+S) over the opened PNG with the offered options (16 bits).
        const QString target = g_photo;
        const QDateTime before = QFileInfo(target).lastModified();
        key(Qt::Key_S, Qt::ControlModifier);
        QWindow* options = nullptr;
        HCHECK(waitFor([&] { return (options = topLevel("PNG Options")) && options->isExposed(); }));
        if (options)
            click(findText(options, "Save"));
        HCHECK(waitFor([&] { return QFileInfo(target).lastModified() != before && !eval("isBusy").toBool(); }, 120000));
        HCHECK(waitFor([&] { return capture->count == 1; }));
        HCHECK(!eval("isProcViewChanged").toBool());
        key(Qt::Key_Escape);
    };

    s["save_failure"] = [] {
        HCHECK(waitFor(exposed));
        eval("tStartup.visible = false");
        openPhoto(g_photo);
        HCHECK(waitFor(moduleReady, 60000));
        // A folder where no file can be made, whoever runs the test: the warning, the change kept.
        const QString target = "/proc/kv-out.png";
        const QString text = answerBox(QMessageBox::Close, [&] {
            whileModal(
                isFileDialog, [&](QObject* o) { acceptFile(o, target, "PNG (*.png)"); },
                [] { key(Qt::Key_Return, Qt::ControlModifier); });
            QWindow* options = nullptr;
            HCHECK(waitFor([&] { return (options = topLevel("PNG Options")) && options->isExposed(); }));
            if (options)
                click(findText(options, "Save"));
        }, 120000);
        HCOMPARE(text, QString("Cannot save the image you selected"));
        HCHECK(!QFileInfo::exists(target));
        HCHECK(waitFor([] { return eval("isProcViewChanged").toBool(); }));
        HCHECK(!eval("bOpenAfterSave").toBool() && !eval("tMessageDialog._exitAfterSave").toBool());
        // Exit now asks; No ends the program.
        HCHECK(whileModal(isMessageBox, [&](QObject* o) { press(QMessageBox::No, o); }, [] { key(Qt::Key_Escape); }));
    };

    s["usage"] = [] {
        HCHECK(waitFor(exposed));
        eval("tStartup.visible = false");
        openPhoto(g_photo);
        saveAs(g_workDir + "/usage.png", "PNG (*.png)", "PNG Options",
            [](QWindow* w) { click(findText(w, "Save")); });
        // The test's server marks what it received; the program ends once the save's event is in.
        if (qEnvironmentVariableIntValue("KV_EXPECT_EVENTS"))
            HCHECK(waitFor([] { return QFileInfo::exists(g_workDir + "/event-imageSaved"); }));
        key(Qt::Key_Escape);
    };

    s["external_save"] = [] {
        // Started with a file: Ctrl+Return applies, writes the result over it and ends the program.
        HCHECK(waitFor(exposed));
        HCHECK(waitFor(moduleReady, 60000));
        captureApplied();
        key(Qt::Key_Return, Qt::ControlModifier);
    };

    s["apply_frames"] = [] {
        // OK applies the main effect at full size and writes the result over the file. The window,
        // asked for a frame as a running animation asks, swaps frames all through every stage of
        // the apply and of the save that runs longer than 2 s (a stage: from one log line to the
        // next).
        HCHECK(waitFor(exposed));
        HCHECK(waitFor(moduleReady, 300000));
        auto* saver = qobject_cast<TImageSave*>(object("tTmageSave"));
        HCHECK(saver);
        if (!saver)
            return key(Qt::Key_Escape);
        static FrameLog* log = nullptr;
        static qint64 ok = 0;
        log = new FrameLog(window());
        QObject::connect(saver, &TImageSave::saved, [](bool result) {
            const qint64 written = FrameLog::now();
            log->stop();
            int longStages = 0, withoutFrames = 0;
            const std::vector<qint64> frames = log->frames();
            for (const FrameLog::Stage& st : log->stages(ok, written)) {
                if (st.to - st.from <= 2000)
                    continue;
                ++longStages;
                // Frames come all through the stage: in each of its thirds.
                for (int third = 0; third < 3; ++third) {
                    const qint64 from = st.from + (st.to - st.from) * third / 3;
                    const qint64 to = st.from + (st.to - st.from) * (third + 1) / 3;
                    if (std::none_of(frames.begin(), frames.end(), [&](qint64 t) { return t > from && t <= to; })) {
                        ++withoutFrames;
                        break;
                    }
                }
                std::fprintf(stderr, "KVSTAGE %lld ms, %d frames: %s\n", static_cast<long long>(st.to - st.from),
                    st.frames, qPrintable(st.text.left(100)));
            }
            std::fprintf(stderr, "KVSAVED %d\nKVLONGSTAGES %d\nKVSTAGESWITHOUTFRAMES %d\nKVAPPLYGAP %lld\n", int(result),
                longStages, withoutFrames, static_cast<long long>(log->longestGap(ok, written)));
            std::fflush(stderr);
        });
        ok = FrameLog::now();
        key(Qt::Key_Return, Qt::ControlModifier);
    };

    s["apply_esc"] = [] {
        // Esc during a long pass of a full-size apply: the apply is given up before the engine's
        // next band and the program ends; the window shows it takes no more work from Esc on; no
        // result comes.
        HCHECK(waitFor(exposed));
        HCHECK(waitFor(moduleReady, 300000));
        ApplyCapture* capture = captureApplied();
        key(Qt::Key_Return, Qt::ControlModifier);
        HCHECK(eval("isBusy").toBool());
        // Into a pass at the full size, which the engine draws in bands.
        const long long before = GLTurns::bandsDrawn();
        HCHECK(waitFor([&] { return GLTurns::bandsDrawn() - before >= 3 || capture->count > 0; }, 600000));
        HCOMPARE(capture->count, 0); // the apply runs on
        // The engine gives up before its next band: at most the band under way is drawn.
        static long long bands = 0;
        bands = GLTurns::bandsDrawn();
        key(Qt::Key_Escape);
        HCHECK(eval("tActions.isQuitting").toBool());
        HCHECK(eval("isBusy").toBool());
        std::fprintf(stderr, "KVESCHANDLED\n");
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [capture] {
            std::fprintf(stderr, "KVAPPLIEDATEXIT %d\nKVBANDSAFTERESC %lld\n", capture->count,
                GLTurns::bandsDrawn() - bands);
        });
    };

    s["apply_esc_standalone"] = [] {
        // Save as on a large photo, Esc while the apply runs: the apply goes on while the exit
        // warning asks. Cancel keeps the program and the save writes its file; Esc during the next
        // save's apply answered No gives that apply up and ends the program, writing nothing.
        HCHECK(waitFor(exposed));
        eval("tStartup.visible = false");
        openPhoto(g_photo);
        HCHECK(waitFor(moduleReady, 300000));
        // Another look than the one the photo opened with.
        click(shownText("Charcoal Night"));
        HCHECK(waitFor([] { return eval("isProcViewChanged").toBool() && moduleReady(); }, 300000));
        ApplyCapture* capture = captureApplied();
        const QString target = g_workDir + "/kept.png";
        startSaveAs(target, "PNG (*.png)", "PNG Options", [](QWindow* w) { click(findText(w, "Save")); });
        HCHECK(eval("isBusy").toBool());
        const QString question = answerBox(QMessageBox::Cancel, [] { key(Qt::Key_Escape); });
        HCOMPARE(question, QString("Image Changed. Do you want to save the change before exit?"));
        HCOMPARE(capture->count, 0);
        HCHECK(waitFor([&] { return QFileInfo::exists(target) && !eval("isBusy").toBool(); }, 600000));
        HCOMPARE(capture->count, 1);
        HCHECK(!eval("tActions.isQuitting").toBool());
        HCHECK(!eval("isProcViewChanged").toBool());

        // Another change.
        eval("tImageProc.loadedModule.item.procModule.setValue('brightness', 0.31)");
        eval("tImageProc.loadedModule.item.proc('==procPreviewTag==')");
        HCHECK(waitFor([] { return eval("isProcViewChanged").toBool() && moduleReady(); }, 300000));
        const QString second = g_workDir + "/given-up.png";
        startSaveAs(second, "PNG (*.png)", "PNG Options", [](QWindow* w) { click(findText(w, "Save")); });
        HCHECK(eval("isBusy").toBool());
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [capture, second] {
            std::fprintf(stderr, "KVAPPLIEDATEXIT %d\nKVSECONDWRITTEN %d\n", capture->count,
                int(QFileInfo::exists(second)));
        });
        HCOMPARE(answerBox(QMessageBox::No, [] { key(Qt::Key_Escape); }), question);
    };

    s["new_user"] = [] {
        // The start screen over the sample; closed by the mouse.
        HCHECK(waitFor(exposed));
        HCHECK(eval("tStartup.visible").toBool());
        HCOMPARE(title(), kTitle + " - Sample image");
        click(findObjectNamed(window(), "startupClose"));
        HCHECK(waitFor([] { return !eval("tStartup.visible").toBool(); }));
        // Help > Preferences by the mouse; "Start with Example Image" unticked.
        HCHECK(menuByMouse("Help", "Preferences"));
        QWindow* pref = nullptr;
        HCHECK(waitFor([&] { return (pref = topLevel("Preferences")) && pref->isExposed(); }));
        if (!pref)
            return key(Qt::Key_Escape);
        QQuickItem* box = findObjectNamed(pref, "useExampleBox");
        HCHECK(box && box->property("text").toString() == "Start with Example Image");
        click(box);
        click(findText(pref, "OK"));
        HCHECK(waitFor([&] { return !pref->isVisible(); }));
        // A photo, saved as an 8-bit PNG.
        openPhoto(g_photo);
        saveAs(g_workDir + "/first.png", "PNG (*.png)", "PNG Options", [](QWindow* w) {
            chooseByKeys(w, "bitDepthCombo", 1, Qt::Key_Up);
            click(findText(w, "Save"));
        });
        // Exit asks nothing.
        key(Qt::Key_Escape);
        QTest::qWait(300);
        HCHECK(!QApplication::activeModalWidget());
    };

    s["second_start"] = [] {
        HCOMPARE(g_startDialogTitle, QString("Open Image File"));
        HCHECK(waitFor(exposed));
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
        const QString text
            = answerBox(QMessageBox::Close, [&] { drop({ QUrl::fromLocalFile(g_workDir + "/bad.jpg") }); });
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
        settle();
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
        settle();
        openPhoto(g_photo);
        HCOMPARE(title(), kTitle + " - " + g_photo);
        settle();
        key(Qt::Key_Escape);
    };

    s["start_screen_mouse"] = [] {
        HCHECK(waitFor(exposed));
        HCHECK(eval("tStartup.visible").toBool());
        // A click on the dimmed background does nothing; the check box writes the
        // setting.
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, QPoint(5, window()->height() - 5));
        HCHECK(eval("tStartup.visible").toBool());
        // The module's bottom bar lies under it: dimmed, and its Exit, Save as and Strength take
        // no click.
        HCHECK(waitFor(moduleReady, 60000));
        QQuickItem* exitButton = findObjectNamed(window(), "cancleBtn");
        QQuickItem* strength = findObjectNamed(window(), "strengthSldr");
        HCHECK(exitButton && strength);
        if (!exitButton || !strength)
            return key(Qt::Key_Escape);
        const QPoint exitAt = exitButton->mapToScene(QPointF(exitButton->width() / 2, 3)).toPoint();
        const QColor dimmed = window()->grabWindow().pixelColor(exitAt);
        const double strengthBefore = eval("tModuleBottomBar.blendStrength").toDouble();
        for (QQuickItem* item : { exitButton, findObjectNamed(window(), "okBtn") })
            click(item);
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier,
            strength->mapToScene(QPointF(strength->width() * 0.2, strength->height() / 2)).toPoint());
        QTest::qWait(300);
        HCHECK(!QApplication::activeModalWidget());
        HCHECK(window()->isVisible() && eval("tStartup.visible").toBool());
        HCOMPARE(eval("tModuleBottomBar.blendStrength").toDouble(), strengthBefore);
        HCHECK(!eval("tSavePngDialog.visible").toBool() && !eval("tSaveJPegDialog.visible").toBool());
        click(findObjectNamed(window(), "startupShowCheck"));
        HCHECK(!eval("tSettings.showWelcome").toBool());
        // Browse: the open dialog, then the screen is gone.
        HCHECK(whileModal(
            isFileDialog, [](QObject* o) { acceptFile(o, g_photo); },
            [] { click(findObjectNamed(window(), "startupBrowse")); }));
        HCHECK(waitFor([] { return !eval("tStartup.visible").toBool(); }));
        HCOMPARE(title(), kTitle + " - " + g_photo);
        settle();
        // Uncovered, the bar shows brighter than under the screen's dimming.
        const QColor shown = window()->grabWindow().pixelColor(exitAt);
        if (!(shown.lightness() > dimmed.lightness() * 1.5 + 4))
            fail(__FILE__, __LINE__, QString("bar not dimmed: %1 under the screen, %2 shown").arg(dimmed.name(), shown.name()));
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
            [] {}, 120000));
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

    s["unsaved_cancel"] = [] {
        HCHECK(waitFor(exposed));
        eval("tStartup.visible = false");
        openPhoto(g_photo);
        HCHECK(waitFor(moduleReady, 60000));
        eval("isProcViewChanged = true"); // a preview result
        // Esc, then Esc again from habit: the question, then Cancel; the program and the change stay.
        for (const char* how : { "escape", "cancel" }) {
            QString text;
            HCHECK(whileModal(
                isMessageBox,
                [&](QObject* o) {
                    text = boxText(o);
                    HCHECK(qobject_cast<QMessageBox*>(o)->button(QMessageBox::Cancel));
                    if (QString(how) == "escape")
                        QTest::keyClick(qobject_cast<QWidget*>(o), Qt::Key_Escape);
                    else
                        press(QMessageBox::Cancel, o);
                },
                [] { key(Qt::Key_Escape); }));
            HCOMPARE(text, QString("Image Changed. Do you want to save the change before exit?"));
            HCHECK(waitFor([] { return !QApplication::activeModalWidget(); }));
            QTest::qWait(300);
            HCHECK(window()->isVisible() && !eval("tActions.isQuitting").toBool());
            HCHECK(eval("isProcViewChanged").toBool());
            HCHECK(!eval("tMessageDialog._exitAfterSave").toBool());
        }
        // Open asks the same; Esc leaves the photo without a file dialog.
        QString open;
        HCHECK(whileModal(
            isMessageBox,
            [&](QObject* o) {
                open = boxText(o);
                QTest::keyClick(qobject_cast<QWidget*>(o), Qt::Key_Escape);
            },
            [] { key(Qt::Key_O, Qt::ControlModifier); }));
        HCOMPARE(open, QString("Image Changed. Do you want to save the change?"));
        QTest::qWait(300);
        HCHECK(!QApplication::activeModalWidget());
        HCHECK(!eval("bOpenAfterSave").toBool() && eval("isProcViewChanged").toBool());
        HCOMPARE(title(), kTitle + " - " + g_photo);
        // No still drops the change and ends the program.
        HCHECK(whileModal(isMessageBox, [&](QObject* o) { press(QMessageBox::No, o); }, [] { key(Qt::Key_Escape); }));
    };

    s["save_completed_name"] = [] {
        HCHECK(waitFor(exposed));
        eval("tStartup.visible = false");
        openPhoto(g_photo);
        HCHECK(waitFor(moduleReady, 60000));
        // "keep" with the PNG filter becomes keep.png, which exists: the question; No returns to
        // the file dialog, which is cancelled.
        const QString keep = g_workDir + "/keep.png";
        const QByteArray before = fileBytes(keep);
        QString question;
        const auto typeKeep = [](QObject* o) { acceptFile(o, g_workDir + "/keep", "PNG (*.png)"); };
        HCOMPARE(int(answerInTurn({ { isFileDialog, typeKeep },
                                      { isMessageBox,
                                          [&](QObject* o) {
                                              question = boxText(o);
                                              press(QMessageBox::No, o);
                                          } },
                                      { isFileDialog, cancelDialog } },
                     [] { key(Qt::Key_Return, Qt::ControlModifier); })),
            3);
        HCOMPARE(question, QString("keep.png already exists.\nDo you want to replace it?"));
        QTest::qWait(300);
        HCHECK(!QApplication::activeModalWidget() && !topLevel("PNG Options"));
        HCHECK(fileBytes(keep) == before);
        // Yes replaces it through the PNG options.
        HCOMPARE(int(answerInTurn({ { isFileDialog, typeKeep }, { isMessageBox, [](QObject* o) { press(QMessageBox::Yes, o); } } },
                     [] { key(Qt::Key_Return, Qt::ControlModifier); })),
            2);
        QWindow* options = nullptr;
        HCHECK(waitFor([&] { return (options = topLevel("PNG Options")) && options->isExposed(); }));
        if (options)
            click(findText(options, "Save"));
        HCHECK(waitFor([&] { return fileBytes(keep) != before && !eval("isBusy").toBool(); }, 120000));
        HCOMPARE(eval("tWorkspace.filePath").toString(), keep);
        key(Qt::Key_Escape);
    };

    s["start_message"] = [] {
        // The message came while the window was loading; only an external-editor run ends by it.
        HCHECK(waitFor(exposed));
        QTest::qWait(300);
        HCHECK(!QApplication::activeModalWidget());
        key(Qt::Key_Escape);
    };

    s["start_read_esc"] = [] {
        // Begun while the run's file is still being read: the window keeps drawing its busy
        // overlay (the turning indicator), can be grabbed, and takes Esc.
        HCHECK(eval("isBusy").toBool());
        int frames = 0;
        const auto counting = QObject::connect(window(), &QQuickWindow::frameSwapped, [&] { ++frames; });
        HCHECK(waitFor([&] { return frames >= 5; }, 60000));
        QObject::disconnect(counting);
        HCHECK(eval("isBusy").toBool());
        HCHECK(!eval("isImageLoaded").toBool());
        QQuickItem* busy = qobject_cast<QQuickItem*>(object("_kvbusy"));
        HCHECK(busy && busy->isVisible());
        if (busy) {
            // The indicator's light box, left of the centre, over the dark window.
            const QImage shot = window()->grabWindow();
            const QPointF centre = busy->mapToScene(QPointF(busy->width() / 2 - 150, busy->height() / 2));
            const QColor inBox = shot.pixelColor((centre + QPointF(-30, -30)).toPoint());
            const QColor outside = shot.pixelColor((centre + QPointF(-60, -60)).toPoint());
            HCHECK(inBox.lightness() > outside.lightness() + 60);
        }
        std::fprintf(stderr, "KVBUSYFRAMES %d\n", frames);
        key(Qt::Key_Escape);
    };

    s["preset_store"] = [] {
        HCHECK(waitFor(exposed));
        if (g_startMessage.isEmpty())
            whileModal(isMessageBox, [](QObject* o) {
                g_startMessage = boxText(o) + "|";
                std::fprintf(stderr, "KVSTARTMESSAGE %s\n", qPrintable(QString(g_startMessage).replace('\n', '|')));
                press(QMessageBox::Close, o);
            }, [] {});
        eval("tStartup.visible = false");
        // Once only: a photo and its module read the store again without a second message.
        openPhoto(g_photo);
        HCHECK(waitFor(moduleReady, 60000));
        QTest::qWait(500);
        HCHECK(!QApplication::activeModalWidget());
        eval("isProcViewChanged = false");
        key(Qt::Key_Escape);
    };

    s["edit_after_save"] = [] {
        // A look saved as JPEG, then a new look: another preset, then the strength at 30 % on the
        // bottom bar's slider. Esc, pressed before the new look's preview is drawn and again
        // after, asks each time; Cancel keeps the window and the new look.
        HCHECK(waitFor(exposed));
        eval("tStartup.visible = false");
        openPhoto(g_photo);
        HCHECK(waitFor([] { return moduleReady() && presetList() && presetList()->property("count").toInt() > 2; },
            60000));
        QObject* blend = screenObject("blend");
        HCHECK(blend);
        if (!blend)
            return key(Qt::Key_Escape);
        QSignalSpy drawn(blend, SIGNAL(proced(QString, ESTImage)));
        const auto previews = [&] {
            return int(std::count_if(drawn.cbegin(), drawn.cend(),
                [](const QList<QVariant>& args) { return args.value(0).toString() == kPreview; }));
        };
        const auto exitAsksAndCancelKeeps = [&](const QString& when) {
            const QString question
                = answerBox(QMessageBox::Cancel, [] { QTest::keyClick(window(), Qt::Key_Escape); });
            if (question != "Image Changed. Do you want to save the change before exit?")
                fail(__FILE__, __LINE__, "Esc " + when + " asked: " + question);
            HCHECK(waitFor([] { return !QApplication::activeModalWidget(); }));
            QTest::qWait(300);
            HCHECK(window()->isVisible() && !eval("tActions.isQuitting").toBool());
            activate(window());
        };
        // The new look, then Esc at once (before its preview is drawn), then once it is drawn.
        const auto newLook = [&](const std::function<void()>& change) {
            activate(window());
            drawn.clear();
            change();
            const int drawnAtEsc = previews();
            exitAsksAndCancelKeeps("before the preview");
            if (drawnAtEsc > 0)
                std::fprintf(stderr, "KVNOTE the preview was drawn before Esc\n");
            HCHECK(waitFor([&] { return previews() > 0 && !eval("isBusy").toBool(); }, 120000));
            exitAsksAndCancelKeeps("after the preview");
        };
        const QString target = g_workDir + "/look.jpg";
        const auto saveJpeg = [&] {
            saveAs(target, "JPEG (*.jpg)", "JPEG Options", [](QWindow* w) { click(findText(w, "Save")); });
            HCHECK(!eval("isProcViewChanged").toBool());
        };

        clickPreset(1);
        HCHECK(waitFor([&] { return previews() > 0 && !eval("isBusy").toBool(); }, 120000));
        saveJpeg();
        newLook([] { clickPreset(2); });
        HCOMPARE(presetList()->property("currentIndex").toInt(), 2);
        const QVariantMap picked = presetParams("RoraVuv", 2);
        const QVariantMap now = screenObject("procModule")->property("params").toMap();
        for (auto it = picked.cbegin(); it != picked.cend(); ++it)
            HCOMPARE(now.value(it.key()), it.value());

        saveJpeg();
        QQuickItem* slider = findObjectNamed(window(), "strengthSldr");
        HCHECK(slider);
        if (slider)
            newLook([&] {
                // A press on the groove at 30 % of its length.
                QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier,
                    slider->mapToScene(QPointF(slider->width() * 0.3, slider->height() / 2)).toPoint());
            });
        const double strength = eval("tModuleBottomBar.blendStrength").toDouble();
        HCHECK(strength > 0.15 && strength < 0.45);
        HCOMPARE(blend->property("params").toMap().value("opacity").toDouble(), strength);
        HCOMPARE(presetList()->property("currentIndex").toInt(), 2);
        // No drops the new look and ends the program.
        HCHECK(whileModal(isMessageBox, [](QObject* o) { press(QMessageBox::No, o); }, [] { key(Qt::Key_Escape); }));
    };

    s["changed_file"] = [] {
        // Another program changes the file after it was read; OK asks before replacing it.
        HCHECK(waitFor(exposed));
        HCHECK(waitFor(moduleReady, 60000));
        const QString file = QString::fromLocal8Bit(qgetenv("KV_FILE"));
        const QString name = QFileInfo(file).fileName();
        HCOMPARE(QProcess::execute("/bin/sh", { "-c", qEnvironmentVariable("KV_CHANGE") }), 0);
        const QByteArray changed = fileBytes(file);
        const QString answer = qEnvironmentVariable("KV_ANSWER");
        const bool yes = answer == "yes";
        QString question;
        if (answer == "return" || answer == "escape") {
            // Answered by a key pressed on the box, as the user would.
            HCHECK(whileModal(isMessageBox,
                [&](QObject* o) {
                    auto* box = qobject_cast<QWidget*>(o);
                    question = boxText(o);
                    HCHECK(activate(box->windowHandle()));
                    QTest::keyClick(box->windowHandle(), answer == "return" ? Qt::Key_Return : Qt::Key_Escape);
                    HCHECK(waitFor([box] { return !box->isVisible(); }));
                },
                [] { key(Qt::Key_Return, Qt::ControlModifier); }, 120000));
        } else {
            question = answerBox(
                yes ? QMessageBox::Yes : QMessageBox::No, [] { key(Qt::Key_Return, Qt::ControlModifier); }, 120000);
        }
        HCOMPARE(question, name + " was changed by another program.\nDo you want to replace it?");
        if (yes) {
            HCHECK(waitFor([] { return eval("tActions.isQuitting").toBool(); }, 60000));
            return;
        }
        // No: the file stays as the other program left it, and the program stays open.
        QTest::qWait(500);
        HCHECK(window()->isVisible() && !eval("tActions.isQuitting").toBool() && !eval("isBusy").toBool());
        HCHECK(fileBytes(file) == changed);
        HCHECK(eval("isProcViewChanged").toBool());
        // OK again asks again.
        HCHECK(whileModal(isMessageBox, [](QObject* o) { press(QMessageBox::No, o); },
            [] { key(Qt::Key_Return, Qt::ControlModifier); }, 120000));
        HCHECK(fileBytes(file) == changed);
        key(Qt::Key_Escape);
    };

    s["box_stacking"] = [] {
        // Message boxes are transient for the main window and lie above it: the preset store's
        // warning, which came while the window was being built, a message of the window later,
        // and the native question before a file is replaced.
        const auto aboveMain = [](QObject* o, const char* what) {
            auto* box = qobject_cast<QWidget*>(o);
            QWindow* w = box ? box->windowHandle() : nullptr;
            HCHECK(w && waitFor([w] { return w->isExposed(); }));
            if (!w)
                return;
            if (stacking::transientFor(w) != quint64(window()->winId()))
                fail(__FILE__, __LINE__, QString("%1: not transient for the main window").arg(what));
            const int box_ = stacking::placeFromBottom(w), main = stacking::placeFromBottom(window());
            if (!(main >= 0 && box_ > main))
                fail(__FILE__, __LINE__, QString("%1: at %2, the main window at %3").arg(what).arg(box_).arg(main));
        };
        QWidget* start = nullptr;
        HCHECK(waitFor([&] {
            start = QApplication::activeModalWidget();
            return isMessageBox(start) && start->isVisible();
        }));
        if (start) {
            HCOMPARE(boxText(start).section('\n', 0, 0), QString("Cannot open the preset store"));
            aboveMain(start, "the preset store's warning");
            press(QMessageBox::Close, start);
        }
        eval("tStartup.visible = false");
        HCHECK(whileModal(isMessageBox, [&](QObject* o) { aboveMain(o, "cannot open"); press(QMessageBox::Close, o); },
            [] { openPhoto(g_workDir + "/bad.jpg"); }));
        QFile(g_workDir + "/keep.png").open(QIODevice::WriteOnly);
        HCOMPARE(int(answerInTurn({ { isFileDialog, [](QObject* o) { acceptFile(o, g_workDir + "/keep", "PNG (*.png)"); } },
                                      { isMessageBox,
                                          [&](QObject* o) {
                                              aboveMain(o, "replace question");
                                              press(QMessageBox::No, o);
                                          } },
                                      { isFileDialog, cancelDialog } },
                     [] { key(Qt::Key_Return, Qt::ControlModifier); })),
            3);
        key(Qt::Key_Escape);
    };

    s["geometry"] = [] {
        HCHECK(waitFor(exposed));
        const QRect avail = window()->screen()->availableVirtualGeometry();
        HCHECK(window()->width() <= avail.width() && window()->height() <= avail.height());
        HCHECK(window()->width() >= 640 && window()->height() >= 480);
        std::fprintf(stderr, "KVGEOMETRY %d %d %d %d\n", window()->width(), window()->height(), avail.width(),
            avail.height());
        key(Qt::Key_Escape);
    };

    s["large_read_escape"] = [] {
        HCHECK(waitFor(exposed));
        eval("tStartup.visible = false");
        // While the large file is read the window paints the busy overlay; Esc gives the read up.
        int frames = 0;
        bool busySeen = false, escaped = false;
        const QMetaObject::Connection frameCount = QObject::connect(window(), &QQuickWindow::frameSwapped, [&] {
            if (busySeen && !escaped)
                ++frames;
        });
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (escaped || !eval("isBusy").toBool())
                return;
            busySeen = true;
            if (frames < 3)
                return;
            escaped = true;
            QTest::keyClick(window(), Qt::Key_Escape);
        });
        watch.start();
        openPhoto(g_workDir + "/large16.png");
        watch.stop();
        QObject::disconnect(frameCount);
        HCHECK(busySeen && escaped);
        HCHECK(frames >= 3);
        HCHECK(eval("tImageReader.cancelled").toBool());
        HCHECK(!eval("isBusy").toBool());
        QTest::qWait(300);
        HCHECK(!QApplication::activeModalWidget()); // no message for a read given up
        HCOMPARE(title(), kTitle + " - Sample image");
        HCHECK(window()->isVisible() && !eval("tActions.isQuitting").toBool());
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
        // The start screen lies over the whole window under the menu bar: the tool bar and the
        // Cancel/OK bar are dimmed and take neither hover nor clicks.
        HCHECK(waitFor(moduleReady, 60000));
        // The parameter rows come behind the presets once the first preview has gone out, with
        // the preset's values.
        HCHECK(waitFor([] { return sliderRow("brightness") != nullptr; }, 60000));
        HCOMPARE(eval("tImageProc.loadedModule.item.state").toString(), QString("preset"));
        if (QQuickItem* row = sliderRow("brightness"))
            HCOMPARE(row->property("value").toDouble(),
                eval("tImageProc.loadedModule.item.procModule.params.brightness").toDouble());
        settle();
        const QByteArray fileBefore = fileBytes(g_photo);
        const QImage under = window()->grabWindow();
        auto* cancel = findObjectNamed(window(), "cancleBtn");
        auto* ok = findObjectNamed(window(), "okBtn");
        HCHECK(cancel && ok);
        if (!cancel || !ok)
            return key(Qt::Key_Escape);
        const QPoint cancelAt = cancel->mapToScene(QPointF(cancel->width() / 2, cancel->height() / 2)).toPoint();
        QTest::mouseMove(window(), cancelAt - QPoint(4, 0));
        QTest::mouseMove(window(), cancelAt);
        QTest::qWait(1500);
        HCHECK(!cancel->property("hovered").toBool());
        HCHECK(!QToolTip::isVisible());
        click(cancel);
        click(ok);
        QTest::qWait(300);
        HCHECK(eval("tStartup.visible").toBool() && window()->isVisible());
        HCHECK(!eval("tActions.isQuitting").toBool() && !eval("isBusy").toBool());
        click(findObjectNamed(window(), "startupClose"));
        HCHECK(waitFor([] { return !eval("tStartup.visible").toBool(); }));
        // Under the screen each pixel is the uncovered one behind its backdrop.
        const QImage shown = window()->grabWindow();
        for (const char* name : { "mainToolbar", "tModuleBottomBar" }) {
            auto* bar = qobject_cast<QQuickItem*>(object(name));
            HCHECK(bar);
            const QRect r = bar ? bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height())).toAlignedRect() : QRect();
            const auto d = behindBackdrop(under, shown, r & under.rect());
            if (!(d.first < 2.0 && d.second > 8.0))
                fail(__FILE__, __LINE__, QString("%1 not dimmed: off by %2, uncovered brighter by %3")
                         .arg(name).arg(d.first).arg(d.second));
        }
        // Uncovered, OK writes the file over the given one and ends the program.
        HCHECK(fileBytes(g_photo) == fileBefore);
        click(ok);
        HCHECK(waitFor([] { return eval("tActions.isQuitting").toBool(); }, 60000));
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
    } else if (g_scenario == "second_start") {
        g_startDialogTitle = qobject_cast<QWidget*>(dialog)->windowTitle();
        cancelDialog(dialog);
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
    // A scenario ends the program; one that does not is stopped here, within the case's own limit.
    const int limitMs = qEnvironmentVariableIntValue("KV_RUN_LIMIT_MS");
    QTimer::singleShot(limitMs > 0 ? limitMs * 9 / 10 : 100000, [] {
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
        // What the window holds as the program's event loop first turns.
        int rows = 0;
        if (QObject* screen = object("tImageProc.loadedModule.item"))
            for (QObject* o : screen->findChildren<QQuickItem*>())
                rows += QString(o->metaObject()->className()).startsWith("PmSliderStd");
        trackPreviewInput();
        std::fprintf(stderr, "KVFIRSTTURN module=%d busy=%d rows=%d\n", object("tImageProc.loadedModule.item") != nullptr,
                     window() && window()->property("isBusy").toBool(), rows);
        std::fflush(stderr);
        auto* poll = new QTimer(qApp);
        poll->setInterval(50);
        QObject::connect(poll, &QTimer::timeout, [poll] {
            static bool answered = false;
            trackPreviewInput();
            QWidget* modal = QApplication::activeModalWidget();
            // Without an engine the error box may come before the window: that case answers it.
            if (g_scenario == "no_engine") {
                poll->stop();
                QTimer::singleShot(0, runScenario);
                return;
            }
            // A message at start is recorded and answered by Esc, as a user would.
            if (modal && g_startMessage.isEmpty() && qobject_cast<QMessageBox*>(modal)
                && (g_scenario == "start_message" || g_scenario == "preset_store")) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                g_startMessage = box->text() + "|" + box->detailedText();
                std::fprintf(stderr, "KVSTARTMESSAGE %s\n", qPrintable(QString(g_startMessage).replace('\n', '|')));
                std::fflush(stderr);
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            if (modal && !answered && qobject_cast<QFileDialog*>(modal)) {
                answered = true;
                startDialogs(modal);
                return;
            }
            // A file of the start may still be being read (the window paints meanwhile).
            const bool whileReading = g_scenario == "start_read_esc";
            // The message of the start is the scenario's own.
            if (g_scenario == "box_stacking")
                modal = nullptr;
            if (modal || !window() || !window()->isExposed()
                || (!whileReading && window()->property("isBusy").toBool()))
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
    // The start-up read waits until Esc gives it up: the window meanwhile paints its busy overlay.
    static std::atomic<bool> neverReleased{false};
    if (g_scenario == "start_read_esc")
        StartupRead::holdUntil(&neverReleased);
    const int code = kvMain(static_cast<int>(args.size()) - 1, args.data(), QStringLiteral("qrc:/main.qml"));
    QFile status("/proc/self/status");
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                std::fprintf(stderr, "KVPEAKKB %s\n", line.mid(6).trimmed().split(' ').value(0).constData());
    std::fprintf(stderr, "KVDONE failures=%d code=%d\n", failures(), code);
    return code;
}

// ---------------------------------------------------------------- the parent

struct Outcome {
    int exitCode = -100;
    QString log;
    QStringList urls;
};

// Loopback HTTP server that records the usage events the program sends ("/track?data=<Base64 JSON>").
class TrackServer : public QObject {
public:
    TrackServer()
    {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* c = server.nextPendingConnection()) {
                QObject::connect(c, &QTcpSocket::readyRead, [this, c] {
                    QByteArray& b = buffer[c];
                    b += c->readAll();
                    // One GET after another on the same connection; none has a body.
                    for (int end; (end = b.indexOf("\r\n\r\n")) >= 0; b.remove(0, end + 4)) {
                        const QByteArray line = b.left(b.indexOf("\r\n"));
                        const QUrl url(QString::fromLatin1(line.split(' ').value(1)));
                        if (url.path() == "/track") {
                            const QByteArray data = QByteArray::fromBase64(
                                QUrlQuery(url).queryItemValue("data", QUrl::FullyDecoded).toLatin1());
                            events << QJsonDocument::fromJson(data).object();
                            QFile mark(markDir + "/event-" + events.last().value("event").toString());
                            mark.open(QIODevice::WriteOnly);
                        }
                        c->write("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n1");
                    }
                });
                QObject::connect(c, &QTcpSocket::disconnected, c, &QObject::deleteLater);
            }
        });
    }
    QString endpoint() const { return QString("http://127.0.0.1:%1").arg(server.serverPort()); }
    QStringList names() const
    {
        QStringList n;
        for (const QJsonObject& e : events)
            n << e.value("event").toString();
        return n;
    }
    QJsonObject first(const QString& name) const
    {
        for (const QJsonObject& e : events)
            if (e.value("event").toString() == name)
                return e.value("properties").toObject();
        return {};
    }

    QTcpServer server;
    QString markDir;
    QMap<QTcpSocket*, QByteArray> buffer;
    QList<QJsonObject> events;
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
        ASSERT_EQ(mkfifo(QFile::encodeName(home.path() + "/work/fifo.jpg").constData(), 0600), 0);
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
        env.insert("KV_RUN_LIMIT_MS", QString::number(runLimitMs));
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
        // The event loop runs meanwhile, so a test server of this process answers the program.
        QEventLoop loop;
        QObject::connect(&p, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop, &QEventLoop::quit);
        QObject::connect(&p, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        p.start(QCoreApplication::applicationFilePath(), QStringList { "--kv-scenario=" + scenario } + args);
        limit.start(runLimitMs);
        loop.exec();
        Outcome o;
        if (p.state() != QProcess::NotRunning) {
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
    int runLimitMs = 120000; // a case's child process is ended after this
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

// Whether a JPEG's frame is progressive (a SOF2 marker before the scan).
bool progressiveJpeg(const QByteArray& b)
{
    for (int i = 2; i + 4 < b.size();) {
        if (uchar(b[i]) != 0xff)
            return false;
        const uchar marker = uchar(b[i + 1]);
        if (marker == 0xc2)
            return true;
        if (marker == 0xda)
            return false;
        i += 2 + ((uchar(b[i + 2]) << 8) | uchar(b[i + 3]));
    }
    return false;
}

// Mean and largest difference per 8-bit channel between a saved file (read by OpenImageIO) and the
// effect's render, over the colour channels.
std::pair<double, double> savedAgainstRender(const QString& saved, const QString& render)
{
    // The stored colour, not multiplied by a file's alpha.
    OIIO::ImageSpec config;
    config.attribute("oiio:UnassociatedAlpha", 1);
    auto in = OIIO::ImageInput::open(saved.toStdString(), &config);
    if (!in)
        return { 1e9, 1e9 };
    const OIIO::ImageSpec spec = in->spec();
    std::vector<float> px(size_t(spec.width) * spec.height * spec.nchannels);
    in->read_image(0, 0, 0, spec.nchannels, OIIO::TypeDesc::FLOAT, px.data());
    const QImage ref = QImage(render).convertToFormat(QImage::Format_RGBA8888);
    if (ref.width() != spec.width || ref.height() != spec.height)
        return { 1e9, 1e9 };
    double sum = 0, worst = 0;
    for (int y = 0; y < spec.height; ++y) {
        const uchar* r = ref.constScanLine(y);
        for (int x = 0; x < spec.width; ++x)
            for (int c = 0; c < 3; ++c) {
                const double d = std::abs(px[(size_t(y) * spec.width + x) * spec.nchannels + c] * 255.0 - r[x * 4 + c]);
                sum += d;
                worst = std::max(worst, d);
            }
    }
    return { sum / (3.0 * spec.width * spec.height), worst };
}

// A 3000 x 2000 photo stand-in: a vertical gradient with dark stripes, a dark dust spot at
// (1200, 800) and a bright object at (2000, 1300); RGB.
cv::Mat spotPhoto()
{
    cv::Mat m(2000, 3000, CV_8UC3);
    const cv::Vec3d top(0x5d, 0x7f, 0xa4), bottom(0xc7, 0xb0, 0x7a);
    for (int y = 0; y < m.rows; ++y) {
        const cv::Vec3d c = top + (bottom - top) * (double(y) / (m.rows - 1));
        for (int x = 0; x < m.cols; ++x) {
            const double k = (x % 30) < 6 ? 1.0 - 0x18 / 255.0 : 1.0;
            m.at<cv::Vec3b>(y, x) = cv::Vec3b(cv::saturate_cast<uchar>(c[0] * k), cv::saturate_cast<uchar>(c[1] * k),
                cv::saturate_cast<uchar>(c[2] * k));
        }
    }
    cv::circle(m, cv::Point(1200, 800), 14, cv::Scalar(0x1c, 0x1c, 0x1c), -1, cv::LINE_AA);
    cv::circle(m, cv::Point(2000, 1300), 20, cv::Scalar(0xf4, 0xf4, 0xf4), -1, cv::LINE_AA);
    return m;
}

// The numbers of a "<tag> a b c ..." line of the program's log.
std::vector<double> logNumbers(const QString& log, const QString& tag)
{
    std::vector<double> v;
    for (const QString& line : log.split('\n'))
        if (line.startsWith(tag + " "))
            for (const QString& n : line.mid(tag.size() + 1).split(' ', Qt::SkipEmptyParts))
                v.push_back(n.toDouble());
    return v;
}

cv::Vec3d discMean(const cv::Mat& m, cv::Point2d c, double r0, double r1)
{
    cv::Mat mask(m.size(), CV_8U, cv::Scalar(0));
    cv::circle(mask, c, int(r1), cv::Scalar(255), -1);
    if (r0 > 0)
        cv::circle(mask, c, int(r0), cv::Scalar(0), -1);
    const cv::Scalar s = cv::mean(m, mask);
    return { s[0], s[1], s[2] };
}

// Not yet run on a free machine: run with --gtest_also_run_disabled_tests and enable.
TEST_F(WindowTest, SpotHealUserHealsClonesAndSaves)
{
    const cv::Mat original = spotPhoto();
    const QString input = home.path() + "/work/spots.png";
    ASSERT_TRUE(fixtures::write(input.toStdString(), original));
    const Outcome o = run("spotheal_user", {}, {}, { "KV_PHOTO=" + input });
    expectClean(o);
    const std::vector<double> heal = logNumbers(o.log, "KVHEAL"), clone = logNumbers(o.log, "KVCLONE");
    ASSERT_EQ(heal.size(), 5u) << o.log.toStdString();
    ASSERT_EQ(clone.size(), 8u) << o.log.toStdString();
    const QString saved = input;
    // The file is the full-size result the program handed on.
    const auto vsRender = savedAgainstRender(saved, home.path() + "/work/applied-0.png");
    EXPECT_LT(vsRender.first, 0.5);
    EXPECT_LE(vsRender.second, 2.0);
    OIIO::ImageSpec spec;
    const cv::Mat file = fixtures::read(saved.toStdString(), &spec);
    ASSERT_EQ(file.cols, 3000);
    ASSERT_EQ(file.rows, 2000);
    cv::Mat out;
    cv::Mat rgb = file.channels() == 4 ? file.clone() : file;
    if (file.channels() == 4)
        cv::cvtColor(file, rgb, cv::COLOR_RGBA2RGB);
    rgb.convertTo(out, CV_8U, file.depth() == CV_16U ? 1.0 / 257.0 : 1.0);
    // Healed: the dust spot matches its surroundings, and OpenCV's Telea inpainting of the same
    // stroke on the photo.
    const cv::Point2d p0(heal[0], heal[1]), p1(heal[2], heal[3]);
    const double d = heal[4];
    const cv::Vec3d inside = discMean(out, { 1200, 800 }, 0, 10), ring = discMean(out, { 1200, 800 }, 80, 90);
    EXPECT_LT(cv::norm(inside - ring), 12.0) << inside << ring;
    cv::Mat mask(original.size(), CV_8U, cv::Scalar(0));
    cv::line(mask, p0, p1, cv::Scalar(255), std::max(1, int(std::lround(d))), cv::LINE_8);
    cv::circle(mask, p0, int(std::lround(d / 2)), cv::Scalar(255), -1);
    cv::circle(mask, p1, int(std::lround(d / 2)), cv::Scalar(255), -1);
    cv::Mat ref, diff;
    cv::inpaint(original, mask, ref, 5, cv::INPAINT_TELEA);
    cv::absdiff(out, ref, diff);
    const cv::Scalar md = cv::mean(diff, mask);
    EXPECT_LT((md[0] + md[1] + md[2]) / 3.0, 8.0);
    // Cloned: the object is covered by the source's texture.
    const cv::Rect dst(cvRound(clone[0]), cvRound(clone[1]), cvRound(clone[2]), cvRound(clone[3]));
    const cv::Rect src(cvRound(clone[4]), cvRound(clone[5]), cvRound(clone[6]), cvRound(clone[7]));
    ASSERT_TRUE(dst.contains({ 2000, 1300 }));
    EXPECT_LT(discMean(out, { 2000, 1300 }, 0, 8)[0], 220.0);
    const int ix = dst.width / 4, iy = dst.height / 4;
    cv::Mat a, b;
    cv::cvtColor(out(cv::Rect(dst.x + ix, dst.y + iy, dst.width / 2, dst.height / 2)), a, cv::COLOR_RGB2GRAY);
    cv::cvtColor(original(cv::Rect(src.x + ix, src.y + iy, dst.width / 2, dst.height / 2)), b, cv::COLOR_RGB2GRAY);
    cv::Mat corr;
    cv::matchTemplate(a, b, corr, cv::TM_CCOEFF_NORMED);
    EXPECT_GT(corr.at<float>(0, 0), 0.9);
    // Everything outside both edits is the photo as the program holds it: its 8-bit luma at full
    // resolution and its colour at half resolution (up to 4 levels from the file at sharp colour
    // edges), untouched by the edits and the commit.
    cv::Mat photoRGBA, held;
    cv::cvtColor(original, photoRGBA, cv::COLOR_RGB2RGBA);
    cv::cvtColor(ESTImage(photoRGBA, 1, QPoint()).toRGBA(), held, cv::COLOR_RGBA2RGB);
    cv::Mat outside(original.size(), CV_8U, cv::Scalar(255));
    const int r = int(d / 2) + 16;
    // Whole pixels around the stroke's ends (its end points are not whole).
    outside(cv::Rect(cv::Point(int(std::floor(std::min(p0.x, p1.x))) - r, int(std::floor(std::min(p0.y, p1.y))) - r),
                cv::Point(int(std::ceil(std::max(p0.x, p1.x))) + r + 1, int(std::ceil(std::max(p0.y, p1.y))) + r + 1))
                & cv::Rect(0, 0, 3000, 2000))
        .setTo(0);
    outside((dst + cv::Size(32, 32) - cv::Point(16, 16)) & cv::Rect(0, 0, 3000, 2000)).setTo(0);
    cv::absdiff(out, held, diff);
    std::vector<cv::Mat> planes;
    cv::split(diff, planes);
    cv::Mat largest = cv::max(cv::max(planes[0], planes[1]), planes[2]);
    double worst = 0;
    cv::Point worstAt;
    cv::minMaxLoc(largest, nullptr, &worst, nullptr, &worstAt, outside);
    EXPECT_LE(worst, 1.0) << "at " << worstAt << ", heal " << p0 << p1 << " " << d << ", clone " << dst;
}

TEST_F(WindowTest, SaveAsEachFormatWritesTheEffectsResult)
{
    expectClean(run("save_formats"));
    struct Row {
        const char* file;
        const char* format;
        OIIO::TypeDesc::BASETYPE depth;
        int channels;
        const char* compression;
        int render;
        double meanLimit, worstLimit;
    };
    const Row rows[] = {
        { "out.jpg", "jpeg", OIIO::TypeDesc::UINT8, 3, "", 0, 3.0, 80.0 },
        { "out.png", "png", OIIO::TypeDesc::UINT8, 4, "", 3, 0.5, 2.0 },
        { "out.tif", "tiff", OIIO::TypeDesc::UINT16, 3, "lzw", 2, 0.5, 2.0 },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        const QString path = home.path() + "/work/" + r.file;
        auto in = OIIO::ImageInput::open(path.toStdString());
        ASSERT_TRUE(in);
        const OIIO::ImageSpec& spec = in->spec();
        EXPECT_EQ(std::string(in->format_name()), r.format);
        EXPECT_EQ(spec.format.basetype, r.depth);
        EXPECT_EQ(spec.nchannels, r.channels);
        if (*r.compression)
            EXPECT_EQ(spec.get_string_attribute("compression"), r.compression);
        if (std::string(r.format) == "jpeg")
            EXPECT_TRUE(progressiveJpeg(fileBytes(path)));
        const auto d = savedAgainstRender(path, home.path() + QString("/work/applied-%1.png").arg(r.render));
        EXPECT_LT(d.first, r.meanLimit);
        EXPECT_LE(d.second, r.worstLimit);
    }
}

// The user's way through the program: the photo, the main effect's screen by itself, a slider
// dragged, the preview and the saved PNG against the effect's own renders.
TEST_F(WindowTest, EndToEndPreviewAndSavedFileAreTheEffectsOwnRenders)
{
    expectClean(run("end_to_end"));
    const auto d = savedAgainstRender(home.path() + "/work/roravuv.png", home.path() + "/work/own-roravuv.png");
    EXPECT_LT(d.first, 0.5);
    EXPECT_LE(d.second, 2.0);
}

// With the module list: seven modules opened, changed by the mouse and applied one after another,
// each undone and redone; the saved PNG is the working image.
TEST_F(WindowTest, ModuleListModulesDoneUndoRedoAndSave)
{
    runLimitMs = 600000;
    expectClean(run("multi_modules"));
    const QString work = home.path() + "/work/";
    const auto working = savedAgainstRender(work + "modules.png", work + "working-modules.png");
    EXPECT_LT(working.first, 0.5);
    EXPECT_LE(working.second, 2.0);
}

// A square photo with a graded alpha turned a quarter in the crop screen keeps its size; the saved
// PNG's alpha is turned with the colour, not the photo's unturned plane.
TEST_F(WindowTest, QuarterTurnedTransparentPhotoSavesTurnedAlpha)
{
    const int side = 240;
    cv::Mat photo(side, side, CV_8UC4);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            photo.at<cv::Vec4b>(y, x) = cv::Vec4b(uchar((x * 3 + y) % 256), uchar(y), 120, uchar(x * 255 / (side - 1)));
    const QString input = home.path() + "/work/square.png";
    ASSERT_TRUE(fixtures::write(input.toStdString(), photo,
        [](OIIO::ImageSpec& s) { s.attribute("oiio:UnassociatedAlpha", 1); }));
    runLimitMs = 300000;
    expectClean(run("crop_turn_alpha", {}, {}, { "KV_PHOTO=" + input }));
    OIIO::ImageSpec config;
    config.attribute("oiio:UnassociatedAlpha", 1);
    const cv::Mat back = fixtures::read((home.path() + "/work/turned.png").toStdString(), nullptr, &config);
    ASSERT_EQ(back.size(), photo.size());
    ASSERT_EQ(back.channels(), 4);
    cv::Mat alpha, stored, turned;
    cv::extractChannel(back, alpha, 3);
    if (alpha.depth() == CV_16U)
        alpha.convertTo(alpha, CV_8U, 1.0 / 257.0);
    cv::extractChannel(photo, stored, 3);
    cv::rotate(stored, turned, cv::ROTATE_90_CLOCKWISE);
    cv::Mat diff;
    cv::absdiff(alpha, turned, diff);
    EXPECT_LT(cv::mean(diff)[0], 3.0);
    cv::absdiff(alpha, stored, diff);
    EXPECT_GT(cv::mean(diff)[0], 40.0);
}

// With the module list: a tile whose screen cannot open, Cancel while thumbnails render, presets
// remembered per module, undo and redo redrawing the view, a crop's Done fitted, the Border screen.
TEST_F(WindowTest, ModuleScreensViewPresetsAndTiles)
{
    runLimitMs = 600000;
    expectClean(run("module_screens"));
}

// The crop screen: each handle dragged by the mouse after Reset; Cancel leaves the view as it was.
TEST_F(WindowTest, CropHandlesAfterResetAndViewAfterCancel)
{
    // A photo of a camera's size: its preview is decimated.
    cv::Mat large;
    cv::resize(fixtures::read(photo.toStdString()), large, cv::Size(), 4, 4, cv::INTER_CUBIC);
    const QString input = home.path() + "/work/large.jpg";
    ASSERT_TRUE(fixtures::write(input.toStdString(), large));
    expectClean(run("crop_handles_cancel", {}, {}, { "KV_PHOTO=" + input }));
}

TEST_F(WindowTest, FailedSaveWarnsAndKeepsTheChange)
{
    expectClean(run("save_failure"));
}

TEST_F(WindowTest, UsageEventsReachTheAnalyticsEndpoint)
{
    bool addressed = false;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces())
        addressed |= !(i.flags() & QNetworkInterface::IsLoopBack) && !i.hardwareAddress().isEmpty();
    if (!addressed)
        GTEST_SKIP() << "no network interface: the program sends nothing without a user id";
    TrackServer server;
    ASSERT_TRUE(server.server.isListening());
    setting("mixpanelToken", "test-token");
    setting("mixpanelEndpoint", server.endpoint());
    setting("useExampleImage", true);
    server.markDir = home.path() + "/work";
    expectClean(run("usage", {}, QByteArray(), { "KV_EXPECT_EVENTS=1" }));
    const QStringList names = server.names();
    EXPECT_TRUE(names.contains("appStarted")) << names.join(' ').toStdString();
    EXPECT_GE(names.count("imageLoaded"), 2) << names.join(' ').toStdString(); // the sample, then the photo
    ASSERT_TRUE(names.contains("imageSaved")) << names.join(' ').toStdString();
    const QJsonObject started = server.first("appStarted");
    EXPECT_EQ(started.value("token").toString(), "test-token");
    EXPECT_EQ(started.value("name").toString(), "Auralo");
    EXPECT_EQ(started.value("version").toString(), "1.0.1");
    for (const char* k : { "editMode", "gpuVendor", "gpuModel", "gpuDriver", "locale", "startTime", "sysInfo",
             "distinct_id" })
        EXPECT_TRUE(started.contains(k)) << k;
    const QJsonObject saved = server.first("imageSaved");
    for (const char* k : { "editMode", "name", "preset modified", "preset name", "version" })
        EXPECT_TRUE(saved.contains(k)) << k;
    for (const QJsonObject& e : server.events) {
        if (e.value("event").toString() != "imageLoaded")
            continue;
        const QJsonObject p = e.value("properties").toObject();
        for (const char* k : { "editMode", "imageFormat", "imageHeight", "imageWidth", "name", "version" })
            EXPECT_TRUE(p.contains(k)) << k;
    }

    // Without consent nothing is sent.
    server.events.clear();
    QFile::remove(home.path() + "/work/usage.png");
    setting("permission_collect_usage", false);
    expectClean(run("usage"));
    EXPECT_TRUE(server.events.isEmpty()) << server.names().join(' ').toStdString();
}

// Writes a 16-bit RGB (or grey) TIFF of a smooth picture.
bool writeTiff16(const QString& path, int channels)
{
    const int w = 320, h = 240;
    std::vector<uint16_t> px(size_t(w) * h * channels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c)
                px[(size_t(y) * w + x) * channels + c] = uint16_t((x * 200 + y * 70 + c * 9000) % 65536);
    auto out = OIIO::ImageOutput::create(path.toStdString());
    OIIO::ImageSpec spec(w, h, channels, OIIO::TypeDesc::UINT16);
    return out && out->open(path.toStdString(), spec) && out->write_image(OIIO::TypeDesc::UINT16, px.data())
        && out->close();
}

TEST_F(WindowTest, ExternalEditorReplacesTheFileAndEnds)
{
    const QString copy = home.path() + "/work/copy.tif";
    ASSERT_TRUE(writeTiff16(copy, 3));
    const QByteArray before = fileBytes(copy);
    expectClean(run("external_save", { copy }));
    auto in = OIIO::ImageInput::open(copy.toStdString());
    ASSERT_TRUE(in);
    EXPECT_EQ(in->spec().format.basetype, OIIO::TypeDesc::UINT16);
    EXPECT_EQ(in->spec().nchannels, 3);
    EXPECT_NE(fileBytes(copy), before);
    const auto d = savedAgainstRender(copy, home.path() + "/work/applied-0.png");
    EXPECT_LT(d.first, 0.5);
    EXPECT_LE(d.second, 2.0);
    // Nothing is left beside it.
    EXPECT_EQ(QDir(home.path() + "/work").entryList({ "copy*" }, QDir::Files), QStringList { "copy.tif" });
}

// Grey and half-transparent PNGs named on the command line: OK writes each back as an 8-bit PNG
// in colour with the effect's pixels, with the photo's alpha plane as it was, and ends.
TEST_F(WindowTest, ExternalEditorWritesGreyAndTransparentPhotosBack)
{
    struct Case {
        const char* name;
        int channels; // of the photo
        int written;
    };
    const Case cases[] = { { "grey.png", 1, 3 }, { "half.png", 4, 4 } };
    const int w = 320, h = 240;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = home.path() + "/work/" + c.name;
        std::vector<uint8_t> px(size_t(w) * h * c.channels);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < c.channels; ++k) {
                    const bool alpha = k == 3;
                    const int v = alpha ? (x * 255) / (w - 1) : (x * 3 + y * 2 + k * 60) % 256;
                    px[(size_t(y) * w + x) * c.channels + k] = uint8_t(v);
                }
        {
            auto out = OIIO::ImageOutput::create(file.toStdString());
            OIIO::ImageSpec spec(w, h, c.channels, OIIO::TypeDesc::UINT8);
            spec.attribute("oiio:UnassociatedAlpha", 1);
            ASSERT_TRUE(out && out->open(file.toStdString(), spec));
            ASSERT_TRUE(out->write_image(OIIO::TypeDesc::UINT8, px.data()) && out->close());
        }
        QFile::remove(home.path() + "/work/applied-0.png");
        expectClean(run("external_save", { file }));
        OIIO::ImageSpec config;
        config.attribute("oiio:UnassociatedAlpha", 1);
        auto in = OIIO::ImageInput::open(file.toStdString(), &config);
        ASSERT_TRUE(in);
        const OIIO::ImageSpec spec = in->spec();
        EXPECT_EQ(std::string(in->format_name()), "png");
        EXPECT_EQ(spec.format.basetype, OIIO::TypeDesc::UINT8);
        ASSERT_EQ(spec.nchannels, c.written);
        std::vector<uint8_t> back(size_t(w) * h * spec.nchannels);
        ASSERT_TRUE(in->read_image(0, 0, 0, spec.nchannels, OIIO::TypeDesc::UINT8, back.data()));
        in.reset();
        // The colour is the effect's result (the main effect colours even a grey photo).
        const auto d = savedAgainstRender(file, home.path() + "/work/applied-0.png");
        EXPECT_LT(d.first, 0.5);
        EXPECT_LE(d.second, 2.0);
        // The alpha plane is the photo's own.
        if (c.written == 4) {
            int wrong = 0;
            for (size_t i = 0; i < size_t(w) * h; ++i)
                wrong += back[i * 4 + 3] != px[i * c.channels + c.channels - 1];
            EXPECT_EQ(wrong, 0);
        }
        EXPECT_EQ(QDir(home.path() + "/work").entryList({ ".kvsave-*" }, QDir::Files | QDir::Hidden), QStringList());
    }
}

TEST_F(WindowTest, NewUserWalkThrough)
{
    expectClean(run("new_user"));
    EXPECT_EQ(stored("useExampleImage").toString(), "false");
    auto in = OIIO::ImageInput::open((home.path() + "/work/first.png").toStdString());
    ASSERT_TRUE(in);
    EXPECT_EQ(in->spec().format.basetype, OIIO::TypeDesc::UINT8);
    // The next start asks for a photo.
    expectClean(run("second_start"));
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

// What the photographer sees in the real window, at two sizes, on a photo of 18 MP class
// proportions (the sample enlarged, or KV_LOOK_PHOTO); shots go to KV_LOOK_SHOTS when set.
// Scenarios: "look" (number boxes, navigator, zoom pop-up, pan limits), "look_crop" (navigator
// after a crop), "look_dialogs" (dialog layouts).
class WindowLookTest : public WindowTest, public ::testing::WithParamInterface<std::tuple<const char*, const char*>> {
};

TEST_P(WindowLookTest, Scenario)
{
    const QString own = qEnvironmentVariable("KV_LOOK_PHOTO");
    if (!own.isEmpty()) {
        QFile::remove(photo);
        ASSERT_TRUE(QFile::copy(own, photo));
    } else {
        cv::Mat big;
        cv::resize(fixtures::read(KV_SAMPLE_IMAGE), big, cv::Size(), 3, 3, cv::INTER_CUBIC);
        ASSERT_TRUE(fixtures::write(photo.toStdString(), big));
    }
    runLimitMs = 600000;
    expectClean(run(std::get<0>(GetParam()), {}, QByteArray(), { QString("KV_LOOK_SIZE=") + std::get<1>(GetParam()) }));
}

INSTANTIATE_TEST_SUITE_P(Sizes, WindowLookTest,
    ::testing::Combine(::testing::Values("look", "look_crop", "look_dialogs"), ::testing::Values("1200x800", "900x600")));
// The module list and the screens opened from it, at the window's minimum size too.
INSTANTIATE_TEST_SUITE_P(ModuleSizes, WindowLookTest,
    ::testing::Combine(::testing::Values("look_modules"), ::testing::Values("1200x800", "900x600", "640x480")));

// The bars at 640, 800 and 960 pixels across: no control covers another, no text is cut.
TEST_F(WindowTest, BarsLayOutWholeAtNarrowWidths)
{
    expectClean(run("bar_layout"));
}

QString lineAfter(const QString& log, const QString& mark);

TEST_F(WindowTest, ExternalEditor)
{
    const QByteArray before = fileBytes(photo);
    const Outcome o = run("external_editor", { photo });
    expectClean(o);
    // The photo was read while the program started: the main effect was loaded, and its first
    // preview asked for, before the event loop first turned.
    // Its parameter rows were not built yet: the preview does not wait for them.
    EXPECT_EQ(lineAfter(o.log, "KVFIRSTTURN").toStdString(), "module=1 busy=0 rows=0") << o.log.toStdString();
    // Written by OK after the start screen was closed.
    EXPECT_NE(fileBytes(photo), before);
}

// The two unsaved-changes questions have Cancel, which Esc answers: nothing changes.
TEST_F(WindowTest, UnsavedQuestionsCancelByEscAndButton)
{
    expectClean(run("unsaved_cancel"));
}

// A name completed with the filter's extension gets the dialog's own overwrite question.
TEST_F(WindowTest, CompletedSaveNameAsksBeforeReplacing)
{
    ASSERT_TRUE(writeTiff16(home.path() + "/work/keep.tif", 3));
    ASSERT_TRUE(QFile::copy(home.path() + "/work/keep.tif", home.path() + "/work/keep.png"));
    QFile::remove(home.path() + "/work/keep.tif");
    expectClean(run("save_completed_name"));
    auto in = OIIO::ImageInput::open((home.path() + "/work/keep.png").toStdString());
    ASSERT_TRUE(in);
    EXPECT_EQ(in->format_name(), std::string("png"));
}

QString lineAfter(const QString& log, const QString& mark)
{
    for (const QString& line : log.split('\n'))
        if (line.startsWith(mark))
            return line.mid(mark.size()).trimmed();
    return QString();
}

// Writes a w x h 8-bit RGB PNG of one colour, a row at a time (a small file of many pixels).
bool writeFlatPng(const QString& path, int w, int h)
{
    auto out = OIIO::ImageOutput::create(path.toStdString());
    OIIO::ImageSpec spec(w, h, 3, OIIO::TypeDesc::UINT8);
    spec.attribute("png:compressionLevel", 9);
    if (!out || !out->open(path.toStdString(), spec))
        return false;
    std::vector<uint8_t> row(size_t(w) * 3, 40);
    for (int y = 0; y < h; ++y)
        if (!out->write_scanline(y, 0, OIIO::TypeDesc::UINT8, row.data()))
            return false;
    return out->close();
}

// Files that cannot be read, named on the command line of an external-editor run: the message with
// its details, Esc, the run ends with an error, nothing is written and the file stays as it was;
// the memory stays far below what decoding the refused image would take.
TEST_F(WindowTest, ExternalEditorUnreadableFilesEndTheRunWithAnError)
{
    const QString work = home.path() + "/work/";
    const QByteArray jpeg = fileBytes(photo);
    auto put = [&](const QString& name, const QByteArray& bytes) {
        QFile f(work + name);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    };
    put("zero.jpg", QByteArray());
    put("truncated.jpg", jpeg.left(jpeg.size() / 2));
    put("text.png", "just some text, not a picture\n");
    ASSERT_TRUE(QDir().mkpath(work + "folder.jpg"));
    ASSERT_TRUE(writeFlatPng(work + "large.png", 12000, 12000)); // 144 megapixels in a small file
    ASSERT_TRUE(fixtures::write((work + "grey-alpha.png").toStdString(), cv::Mat(240, 320, CV_8UC2, cv::Scalar(90, 128))));
    struct Case {
        const char* name;
        qint64 limit; // the pixel limit setting, 0: unset
    };
    const Case cases[] = { { "zero.jpg", 0 }, { "truncated.jpg", 0 }, { "text.png", 0 }, { "fifo.jpg", 0 },
        { "folder.jpg", 0 }, { "large.png", 100000000 }, { "grey-alpha.png", 0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = work + c.name;
        const bool regular = QFileInfo(file).isFile();
        const QByteArray before = regular ? fileBytes(file) : QByteArray();
        const QStringList entries = QDir(work).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        if (c.limit)
            setting("maxImagePixels", c.limit);
        const Outcome o = run("start_message", { file });
        if (c.limit)
            setting("maxImagePixels", QVariant());
        expectClean(o, 2);
        EXPECT_EQ(lineAfter(o.log, "KVSTARTMESSAGE"),
            "Cannot open the image you selected|This is usually due to corrupted image or the image format is not "
            "supported by this program");
        if (regular)
            EXPECT_EQ(fileBytes(file), before);
        EXPECT_EQ(QDir(work).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), entries);
        EXPECT_LT(lineAfter(o.log, "KVPEAKKB").toLongLong(), 1024 * 1024) << o.log.toStdString();
    }
}

// A large 16-bit PNG named on the command line is read while the window draws its busy overlay;
// Esc during the read gives it up and ends the run as cancelled, writing nothing.
// A full-size apply of a 48-megapixel photo: Esc deep in its longest stage gives it up (nothing
// written) and ends the run; in stand-alone mode Exit asks and the answer decides; run to its end,
// the window swaps frames through every long stage of the apply and of the save.
TEST_F(WindowTest, ExternalEditorEscDuringALargeApplyWritesNothing)
{
    const QString file = home.path() + "/work/large.png";
    ASSERT_TRUE(fixtures::writeLargePhoto(file.toStdString(), 8000, 6000));
    setting("showWelcome", false);
    const QByteArray before = fileBytes(file);
    const QStringList entries = QDir(home.path() + "/work").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    runLimitMs = 1200000;
    photo = file;
    const Outcome standAlone = run("apply_esc_standalone");
    expectClean(standAlone);
    EXPECT_EQ(lineAfter(standAlone.log, "KVAPPLIEDATEXIT").toStdString(), "1") << standAlone.log.toStdString();
    EXPECT_EQ(lineAfter(standAlone.log, "KVSECONDWRITTEN").toStdString(), "0") << standAlone.log.toStdString();
    // The file the save wrote after Cancel is the full-size result the program handed on.
    const auto kept = savedAgainstRender(home.path() + "/work/kept.png", home.path() + "/work/applied-0.png");
    EXPECT_LT(kept.first, 0.5);
    EXPECT_LE(kept.second, 2.0);
    QFile::remove(home.path() + "/work/kept.png");
    QFile::remove(home.path() + "/work/applied-0.png");

    const Outcome o = run("apply_esc", { file });
    expectClean(o);
    EXPECT_TRUE(o.log.contains("KVESCHANDLED")) << o.log.toStdString();
    EXPECT_EQ(lineAfter(o.log, "KVAPPLIEDATEXIT").toStdString(), "0") << o.log.toStdString();
    const QString bandsAfterEsc = lineAfter(o.log, "KVBANDSAFTERESC");
    EXPECT_TRUE(!bandsAfterEsc.isEmpty() && bandsAfterEsc.toInt() <= 1) << o.log.toStdString();
    EXPECT_EQ(fileBytes(file), before);
    EXPECT_EQ(QDir(home.path() + "/work").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), entries);

    const Outcome full = run("apply_frames", { file });
    expectClean(full);
    for (const QString& line : (o.log + full.log).split('\n'))
        if (line.startsWith("KVSTAGE") || line.startsWith("KVLONGSTAGES") || line.startsWith("KVAPPLYGAP")
            || line.startsWith("KVBANDSAFTERESC"))
            std::printf("%s\n", qPrintable(line));
    EXPECT_EQ(lineAfter(full.log, "KVSAVED").toStdString(), "1") << full.log.toStdString();
    EXPECT_EQ(lineAfter(full.log, "KVSTAGESWITHOUTFRAMES").toStdString(), "0") << full.log.toStdString();
    EXPECT_NE(fileBytes(file), before);
    EXPECT_EQ(fixtures::read(file.toStdString()).size(), cv::Size(8000, 6000));
}

TEST_F(WindowTest, ExternalEditorStartReadPaintsAndTakesEsc)
{
    const QString work = home.path() + "/work/";
    const QString file = work + "held16.png";
    {
        // The read is held from the test's side until Esc gives it up (see runChild).
        const int w = 800, h = 600;
        auto out = OIIO::ImageOutput::create(file.toStdString());
        OIIO::ImageSpec spec(w, h, 3, OIIO::TypeDesc::UINT16);
        spec.attribute("png:compressionLevel", 1);
        ASSERT_TRUE(out && out->open(file.toStdString(), spec));
        std::vector<uint16_t> row(size_t(w) * 3);
        uint32_t noise = 2463534242u;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) {
                    noise ^= noise << 13;
                    noise ^= noise >> 17;
                    noise ^= noise << 5;
                    row[size_t(x) * 3 + c] = uint16_t(noise);
                }
            ASSERT_TRUE(out->write_scanline(y, 0, OIIO::TypeDesc::UINT16, row.data()));
        }
        ASSERT_TRUE(out->close());
    }
    setting("showWelcome", false);
    const QByteArray before = fileBytes(file);
    const QStringList entries = QDir(work).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const Outcome o = run("start_read_esc", { file });
    expectClean(o, 1);
    EXPECT_EQ(lineAfter(o.log, "KVFIRSTTURN").toStdString(), "module=0 busy=1 rows=0") << o.log.toStdString();
    EXPECT_GE(lineAfter(o.log, "KVBUSYFRAMES").toInt(), 5) << o.log.toStdString();
    // The read stopped part-way.
    EXPECT_TRUE(o.log.contains("was given up")) << o.log.toStdString();
    EXPECT_FALSE(o.log.contains("KVSTARTMESSAGE")) << o.log.toStdString();
    EXPECT_EQ(fileBytes(file), before);
    EXPECT_EQ(QDir(work).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), entries);
}

// A preset store that cannot be opened: one warning naming its file, which is left as it was.
TEST_F(WindowTest, UnreadablePresetStoreWarnsOnceAndStaysUntouched)
{
    const QString folder = home.path() + "/data/Korvane Labs/Korvane Auralo/QML/OfflineStorage/Databases";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString store = folder + "/" + QCryptographicHash::hash("Korvanelabs", QCryptographicHash::Md5).toHex() + ".sqlite";
    QFile f(store);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(8192, '\x5a'));
    f.close();
    const QByteArray before = fileBytes(store);
    const Outcome o = run("preset_store");
    expectClean(o);
    EXPECT_EQ(o.log.count("KVSTARTMESSAGE"), 1) << o.log.toStdString();
    EXPECT_TRUE(lineAfter(o.log, "KVSTARTMESSAGE").startsWith("Cannot open the preset store|" + store))
        << o.log.toStdString();
    EXPECT_EQ(fileBytes(store), before);
}

// Edits made after a save are unsaved changes again: Esc asks, and Cancel keeps the new look.
TEST_F(WindowTest, EditsAfterASaveAreAskedForOnExit)
{
    // A photo of 3000 pixels across: its previews take a moment.
    cv::Mat sample = fixtures::read(KV_SAMPLE_IMAGE), large;
    ASSERT_FALSE(sample.empty());
    cv::resize(sample, large, cv::Size(3000, 3000 * sample.rows / sample.cols), 0, 0, cv::INTER_CUBIC);
    ASSERT_TRUE(QFile::remove(photo));
    ASSERT_TRUE(fixtures::write(photo.toStdString(), large));
    expectClean(run("edit_after_save"));
    auto in = OIIO::ImageInput::open((home.path() + "/work/look.jpg").toStdString());
    ASSERT_TRUE(in);
    EXPECT_EQ(in->format_name(), std::string("jpeg"));
}

// A file another program changed or replaced after it was read: OK asks first; No leaves the
// other program's file byte for byte and keeps the program open, Yes replaces it. Return and Esc
// on the question answer No.
TEST_F(WindowTest, ExternalEditorAsksBeforeReplacingAChangedFile)
{
    setting("showWelcome", false);
    const QString work = home.path() + "/work/";
    const QString other = work + "other.png";
    ASSERT_TRUE(fixtures::write(other.toStdString(), fixtures::colourChart(200, 120)));
    struct Case {
        const char* name;
        const char* change; // a shell command run while the program holds the file
        const char* answer;
    };
    const Case cases[] = { { "written over", "cp '%2' '%1'", "no" },
        { "renamed over", "cp '%2' '%1.new' && mv '%1.new' '%1'", "no" },
        { "touched", "touch -d '2001-02-03 04:05:06' '%1'", "no" },
        { "renamed over, yes", "cp '%2' '%1.new' && mv '%1.new' '%1'", "yes" },
        { "written over, Return", "cp '%2' '%1'", "return" }, { "written over, Esc", "cp '%2' '%1'", "escape" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = work + "edit.png";
        QFile::remove(file);
        ASSERT_TRUE(fixtures::write(file.toStdString(), fixtures::colourChart(320, 240)));
        const QByteArray original = fileBytes(file);
        const QString change = QString(c.change).replace("%1", file).replace("%2", other);
        const Outcome o = run("changed_file", { file }, QByteArray(),
            { "KV_FILE=" + file, "KV_CHANGE=" + change, QString("KV_ANSWER=") + c.answer });
        expectClean(o);
        const bool touched = QString(c.name) == "touched";
        if (QString(c.answer) != "yes") {
            // As the other program left it.
            EXPECT_EQ(fileBytes(file), touched ? original : fileBytes(other));
            EXPECT_EQ(QFileInfo(file).lastModified().date().year() == 2001, touched);
        } else {
            // The edited photo, written over the other program's file.
            OIIO::ImageSpec spec;
            const cv::Mat back = fixtures::read(file.toStdString(), &spec);
            EXPECT_EQ(back.cols, 320);
            EXPECT_EQ(back.rows, 240);
            EXPECT_NE(fileBytes(file), original);
        }
    }
}

// Message boxes are transient for the main window and lie above it, also one that came while the
// window was being built (a preset store that cannot be opened).
TEST_F(WindowTest, MessageBoxesStayAboveTheMainWindow)
{
    const QString folder = home.path() + "/data/Korvane Labs/Korvane Auralo/QML/OfflineStorage/Databases";
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile f(folder + "/" + QCryptographicHash::hash("Korvanelabs", QCryptographicHash::Md5).toHex() + ".sqlite");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(8192, '\x5a'));
    f.close();
    expectClean(run("box_stacking"));
}

// Stored window sizes past the screen (or below the minimum) are held inside it, and kept so.
TEST_F(WindowTest, StoredWindowSizeIsClampedToTheScreen)
{
    const std::pair<qint64, qint64> sizes[] = { { 40000, 40000 }, { 2147483647, 2147483647 }, { 16384, 300 },
        { 10, 10 } };
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.first);
        setting("kvMainWindow_1stOpen", false);
        setting("showWelcome", false);
        setting("kvMainWindow_x", 10);
        setting("kvMainWindow_y", 10);
        setting("kvMainWindow_width", size.first);
        setting("kvMainWindow_height", size.second);
        const Outcome o = run("geometry");
        expectClean(o);
        const QStringList g = lineAfter(o.log, "KVGEOMETRY").split(' ');
        ASSERT_EQ(g.size(), 4) << o.log.toStdString();
        EXPECT_LE(stored("kvMainWindow_width").toLongLong(), g[2].toLongLong());
        EXPECT_LE(stored("kvMainWindow_height").toLongLong(), g[3].toLongLong());
        EXPECT_GE(stored("kvMainWindow_width").toLongLong(), 640);
        EXPECT_GE(stored("kvMainWindow_height").toLongLong(), 480);
        EXPECT_LT(lineAfter(o.log, "KVPEAKKB").toLongLong(), 1024 * 1024);
    }
}


// A large 16-bit PNG: the window keeps painting while it is read, and Esc gives the read up.
TEST_F(WindowTest, LargeReadPaintsAndEscGivesItUp)
{
    const QString file = home.path() + "/work/large16.png";
    {
        auto out = OIIO::ImageOutput::create(file.toStdString());
        OIIO::ImageSpec spec(8000, 6000, 3, OIIO::TypeDesc::UINT16);
        spec.attribute("png:compressionLevel", 1);
        ASSERT_TRUE(out && out->open(file.toStdString(), spec));
        std::vector<uint16_t> row(size_t(spec.width) * 3);
        for (int y = 0; y < spec.height; ++y) {
            for (size_t i = 0; i < row.size(); ++i)
                row[i] = uint16_t((i * 37 + size_t(y) * 101) * 2654435761u >> 16);
            ASSERT_TRUE(out->write_scanline(y, 0, OIIO::TypeDesc::UINT16, row.data()));
        }
        ASSERT_TRUE(out->close());
    }
    const QByteArray before = fileBytes(file);
    expectClean(run("large_read_escape"));
    EXPECT_EQ(fileBytes(file), before);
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
