#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class QQuickWindow;
class QQuickItem;
class QWindow;

// In-process driver of the real program's window: a scenario runs inside the program's own
// event loop (started from a timer once the application exists) and reports failures on stderr.
namespace harness {

int failures();
void fail(const char *file, int line, const QString &what);

// The application window, once it exists.
QQuickWindow *window();
// Evaluates a QML expression in the window's context (ids such as tActions are in scope).
QVariant eval(const QString &expression);
QObject *object(const QString &expression);
// Waits (running the event loop) until pred is true; false on time-out.
bool waitFor(const std::function<bool()> &pred, int timeoutMs = 60000);
// Runs action (which may block in a modal loop) while handler drives the first modal widget
// or window for which match is true.
// Returns whether the handler ran.
bool whileModal(const std::function<bool(QObject *)> &match, const std::function<void(QObject *)> &handler,
                const std::function<void()> &action, int timeoutMs = 60000);
// Visible item of a window whose "text" property equals text.
QQuickItem *findText(QWindow *w, const QString &text);
QQuickItem *findObjectNamed(QWindow *w, const QString &name);
void click(QQuickItem *item);
// Makes w the active window (what a window manager does on a click), as the shortcuts of its
// actions match only in the active window; false on time-out.
bool activate(QWindow *w);
// A top-level window other than the main window whose title equals title.
QWindow *topLevel(const QString &title);
// Layout faults of the shown items under root, one line each: a text cut, elided or reaching out
// of its own box, its parent or root; a combo box entry longer than the box's text field (by the
// application's style); an item that a layout places outside the layout; two siblings that a
// layout or a list places over each other; with shot (the window's pixels), a group box's
// content above the top line of its frame; a text reaching out of its layout cell (the item a
// layout or a list places). Texts are measured by their glyphs, not their boxes; what a clipping
// item or a scrolling view hides is not walked, and scrolled content may leave the window. The
// insides of items whose type name starts with one of skipInside are not walked.
QStringList layoutFaults(QQuickItem *root, const QImage &shot = QImage(), const QStringList &skipInside = {});
// Shown controls (buttons, boxes, sliders, texts by their glyphs) under root that reach into
// band (scene coordinates) and cover one another, one line each pair; a control's insides are
// its own and not walked.
QStringList coveredControls(QQuickItem *root, const QRectF &band);
// The view shows the open screen's preview: its blend stage's latest result.
bool previewShown();

} // namespace harness

#define HCHECK(cond)                                                                                               \
    do {                                                                                                           \
        if (!(cond))                                                                                               \
            harness::fail(__FILE__, __LINE__, QStringLiteral(#cond));                                              \
    } while (0)
#define HCOMPARE(a, b)                                                                                             \
    do {                                                                                                           \
        const QVariant va_ = QVariant::fromValue(a), vb_ = QVariant::fromValue(b);                                 \
        if (va_ != vb_)                                                                                            \
            harness::fail(__FILE__, __LINE__,                                                                      \
                          QStringLiteral(#a " == " #b ": ") + va_.toString() + " != " + vb_.toString());        \
    } while (0)
