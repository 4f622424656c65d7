/*
 * Drives the program's QML window from inside its own process and measures what the window shows.
 * Scenarios reach the program through eval(), which runs an expression in the context of the
 * window that window() finds, and they wait by spinning the event loop, so bindings, timers and
 * dialogs go on working meanwhile. The layout checks walk the item tree recursively, compare
 * rectangles in scene coordinates and return their findings as text lines. Those lines do not
 * touch the failure count; a caller has to pass them to fail() for them to matter.
 */
#include "WindowHarness.h"

#include "ESTImage.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace harness {

namespace {
    // Shared by fail() and failures() without locking, so both belong on one thread.
    int g_failures = 0;
} // namespace

int failures()
{
    return g_failures;
}

// Records the failure and returns, so the scenario carries on and can report more than one. The
// flush gets the line out even if the process dies right after.
void fail(const char* file, int line, const QString& what)
{
    ++g_failures;
    std::fprintf(stderr, "KVFAIL %s:%d: %s\n", file, line, qPrintable(what));
    std::fflush(stderr);
}

// The window is known by two properties of its QML root, not by its title. It must also have a QML
// context, as eval() runs expressions in it. Null until such a window exists.
QQuickWindow* window()
{
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        auto* q = qobject_cast<QQuickWindow*>(w);
        if (q && qmlContext(q) && q->property("bOpenAfterSave").isValid() && q->property("isBusy").isValid())
            return q;
    }
    return nullptr;
}

// Without a window the result is an invalid QVariant and no failure is counted, so a condition may
// be polled before the window is up. An expression that throws counts one failure per call, which
// adds up quickly inside waitFor().
QVariant eval(const QString& expression)
{
    QQuickWindow* w = window();
    if (!w)
        return QVariant();
    QQmlExpression e(qmlContext(w), w, expression);
    const QVariant v = e.evaluate();
    if (e.hasError())
        fail(__FILE__, __LINE__, "eval " + expression + ": " + e.error().toString());
    return v;
}

QObject* object(const QString& expression)
{
    return eval(expression).value<QObject*>();
}

// The condition is tested before the deadline, so one that already holds succeeds even with a
// timeout of 0, and one that comes true during the last wait still counts.
bool waitFor(const std::function<bool()>& pred, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

// The poll timer is started before the action because a modal dialog runs its own event loop
// inside action(), and the timer fires there. The timeout starts once action() has returned; it
// does not end an action that blocks, so the handler has to close such a dialog.
bool whileModal(const std::function<bool(QObject*)>& match, const std::function<void(QObject*)>& handler,
    const std::function<void()>& action, int timeoutMs)
{
    bool handled = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QObject* found = nullptr;
        // The active modal widget goes first, then other visible widgets, then plain windows,
        // which is where QML dialogs turn up. In the two list searches the last match wins.
        if (QWidget* w = QApplication::activeModalWidget())
            if (w->isVisible() && match(w))
                found = w;
        if (!found)
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && match(w))
                    found = w;
        if (!found)
            for (QWindow* w : QGuiApplication::topLevelWindows())
                if (w->isVisible() && w != window() && match(w))
                    found = w;
        if (!found)
            return;
        // Stopped before the handler runs: a handler that spins the event loop would otherwise be
        // entered again for the same dialog.
        poll.stop();
        handled = true;
        handler(found);
    });
    poll.start();
    action();
    // Dialogs that do not block are handled after the action has returned.
    waitFor([&] { return handled; }, timeoutMs);
    poll.stop();
    return handled;
}

namespace {
    // Depth first, a parent before its children. isVisible() takes the ancestors into account, so
    // nothing below a hidden item matches.
    QQuickItem* findItem(QQuickItem* item, const std::function<bool(QQuickItem*)>& pred)
    {
        if (!item)
            return nullptr;
        if (item->isVisible() && pred(item))
            return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = findItem(child, pred))
                return found;
        return nullptr;
    }
} // namespace

// The search starts at the content item's parent where there is one, so items beside the content
// are found too. An item without a "text" property reads as an empty string, so an empty text
// would match the first such visible item.
QQuickItem* findText(QWindow* w, const QString& text)
{
    auto* q = qobject_cast<QQuickWindow*>(w);
    if (!q)
        return nullptr;
    return findItem(q->contentItem()->parentItem() ? q->contentItem()->parentItem() : q->contentItem(),
        [&](QQuickItem* i) { return i->property("text").toString() == text; });
}

QQuickItem* findObjectNamed(QWindow* w, const QString& name)
{
    auto* q = qobject_cast<QQuickWindow*>(w);
    if (!q)
        return nullptr;
    return findItem(q->contentItem()->parentItem() ? q->contentItem()->parentItem() : q->contentItem(),
        [&](QQuickItem* i) { return i->objectName() == name; });
}

// A null item becomes a recorded failure, so the result of findText() can be passed in directly.
// The click goes to the centre in scene coordinates: an 80x20 item at (100,50) is hit at (140,60).
void click(QQuickItem* item)
{
    if (!item) {
        fail(__FILE__, __LINE__, "click on a missing item");
        return;
    }
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(item->window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

bool activate(QWindow* w)
{
    if (!w)
        return false;
    if (QGuiApplication::focusWindow() == w)
        return true;
    // Activation is only a request to the window system and takes effect later, hence the wait of
    // up to five seconds.
    w->requestActivate();
    return waitFor([w] { return QGuiApplication::focusWindow() == w; }, 5000);
}

// Visibility is not tested, so a hidden window with this title is returned as well.
QWindow* topLevel(const QString& title)
{
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w != window() && w->title() == title)
            return w;
    return nullptr;
}

namespace {
    // A type defined in QML has a generated class name: ComboBox_QMLTYPE_12 becomes ComboBox. A
    // C++ class such as QQuickItem has no such suffix and stays whole.
    QString typeName(QQuickItem* i)
    {
        return QString::fromLatin1(i->metaObject()->className()).section("_QML", 0, 0);
    }

    QString describe(QQuickItem* i)
    {
        QString d = typeName(i);
        if (!i->objectName().isEmpty())
            d += " " + i->objectName();
        const QString text = i->property("text").toString();
        if (!text.isEmpty())
            d += " \"" + text + "\"";
        return d;
    }

    QString where(const QRectF& r)
    {
        return QString(" (%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }

    // Looks at the item's own opacity, not that of its ancestors. The walks make up for this by
    // not descending below an item of opacity 0.
    bool shown(QQuickItem* i)
    {
        return i->isVisible() && i->opacity() > 0 && i->width() > 0 && i->height() > 0;
    }

    QRectF sceneRect(QQuickItem* i)
    {
        return i->mapRectToScene(QRectF(0, 0, i->width(), i->height()));
    }

    // One pixel of slack on each side absorbs fractional positions: against a right edge of 100,
    // 100.8 is inside and 101.5 is not.
    bool inside(const QRectF& inner, const QRectF& outer)
    {
        return inner.left() >= outer.left() - 1 && inner.top() >= outer.top() - 1 && inner.right() <= outer.right() + 1
            && inner.bottom() <= outer.bottom() + 1;
    }

    // Overlap by more than a pixel both ways.
    bool overlap(const QRectF& a, const QRectF& b)
    {
        // Rectangles that are apart give an empty one. Spans 0 to 50 and 49 to 90 share one pixel,
        // which is not yet an overlap.
        const QRectF c = a.intersected(b);
        return c.width() > 1 && c.height() > 1;
    }

    void checkSiblings(QQuickItem* parent, const QString& where, QStringList& faults)
    {
        QList<QQuickItem*> kids;
        for (QQuickItem* k : parent->childItems())
            if (shown(k) && typeName(k) != "QQuickItem") // plain items: a view's or a style's own
                kids << k;
        // Starting b after a compares each pair once and never an item with itself.
        for (int a = 0; a < kids.size(); ++a)
            for (int b = a + 1; b < kids.size(); ++b)
                if (overlap(sceneRect(kids[a]), sceneRect(kids[b])))
                    faults << describe(kids[a]) + " overlaps " + describe(kids[b]) + " in " + where;
    }

    // Every entry of a combo box fits the text field that the style leaves beside the arrow.
    void checkComboBox(QQuickItem* combo, QStringList& faults)
    {
        // The style is asked for the edit field of a box of this size at the origin; just the
        // width of the answer is used.
        QStyleOptionComboBox opt;
        opt.rect = QRect(0, 0, int(combo->width()), int(combo->height()));
        const QRect field = QApplication::style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField);
        const QFontMetrics fm(QApplication::font("QComboBox"));
        const int count = combo->property("count").toInt();
        for (int i = 0; i < count; ++i) {
            QVariant text;
            // A function written in QML takes and returns QVariant, so the call has to name that
            // type to match.
            QMetaObject::invokeMethod(combo, "textAt", Q_RETURN_ARG(QVariant, text), Q_ARG(QVariant, i));
            const int need = fm.horizontalAdvance(text.toString());
            if (need > field.width())
                faults << describe(combo) + QString(": \"%1\" needs %2 of %3").arg(text.toString()).arg(need).arg(field.width());
        }
    }

    // The first line of the frame below a group box's top, from the pixels of its left side.
    int frameTop(const QImage& shot, const QRect& box)
    {
        // Scans down a column 3 pixels inside the left edge, taking the top pixel as background. A
        // grey step above 12 counts as the frame: from 240, a pixel of 236 is still background and
        // one of 200 is the line. Coordinates index the picture directly, so it needs one pixel
        // per scene unit. Without a line the box's own top is returned.
        const int x = box.left() + 3;
        const int bg = qGray(shot.pixel(x, box.top()));
        for (int y = box.top(); y <= box.bottom(); ++y)
            if (std::abs(qGray(shot.pixel(x, y)) - bg) > 12)
                return y;
        return box.top();
    }

    // Checks the top edge alone and without slack, then goes on into the children, since the
    // controls may be nested in layouts.
    void checkGroupContent(QQuickItem* item, int top, const QString& group, QStringList& faults)
    {
        if (!shown(item))
            return;
        const QString t = typeName(item);
        if ((t.startsWith("ComboBox") || t.startsWith("CheckBox") || t.startsWith("Label") || t == "QQuickText")
            && sceneRect(item).top() < top)
            faults << describe(item) + QString(" starts at %1, above the frame of %2 at %3").arg(sceneRect(item).top()).arg(group).arg(top);
        for (QQuickItem* k : item->childItems())
            checkGroupContent(k, top, group, faults);
    }

    // Where a text's glyphs stand: its content box placed by its alignment inside the item.
    QRectF inkRect(QQuickItem* t)
    {
        // With neither a right nor a centre flag the offset is 0, and likewise vertically. A text
        // 40 wide in an item 100 wide starts at 60 when right-aligned and at 30 when centred; one
        // 120 wide and centred starts at -10, so it sticks out on both sides.
        const double cw = t->property("contentWidth").toDouble(), ch = t->property("contentHeight").toDouble();
        const int ha = t->property("horizontalAlignment").toInt(), va = t->property("verticalAlignment").toInt();
        const double dx = (ha & Qt::AlignRight) ? t->width() - cw : (ha & Qt::AlignHCenter) ? (t->width() - cw) / 2 : 0;
        const double dy = (va & Qt::AlignBottom) ? t->height() - ch : (va & Qt::AlignVCenter) ? (t->height() - ch) / 2 : 0;
        return t->mapRectToScene(QRectF(dx, dy, cw, ch));
    }

    bool isText(QQuickItem* i)
    {
        // inherits() follows the C++ base classes, so QML types built on these, such as Label,
        // count as well.
        return i->inherits("QQuickText") || i->inherits("QQuickTextInput") || i->inherits("QQuickTextEdit");
    }

    // What an item covers on screen: a text's glyphs, else its box.
    QRectF coverRect(QQuickItem* i)
    {
        return isText(i) && !i->property("text").toString().isEmpty() ? inkRect(i) : sceneRect(i);
    }

    // State common to one whole walk. The list is a reference to the caller's, so findings from
    // any depth land in one place and the caller's list must outlive the walk.
    struct Walk {
        QRectF rootRect;
        QImage shot;
        QStringList skipInside;
        QStringList& faults;
    };

    // What an item's children inherit: the visible area (clipping items and scrolling views cut
    // it), whether they scroll, and the layout cell they stand in.
    struct Scope {
        QRectF clip;
        bool scrolled;
        QQuickItem* cell;
    };

    // Checks one item against the scope handed down to it, then builds a copy of that scope for
    // its children, so changes never leak to siblings.
    void walkLayout(QQuickItem* item, const Scope& scope, Walk& w)
    {
        QStringList& faults = w.faults;
        // An item of no size still draws its children.
        if (!item->isVisible() || item->opacity() <= 0)
            return;
        const QRectF r = sceneRect(item);
        // The cell a layout or a list gives an item holds what the item draws.
        QQuickItem* parent = item->parentItem();
        // A view's delegates are children of its content item, so the view is the grandparent.
        const bool delegate = parent && parent->parentItem() && parent->parentItem()->inherits("QQuickItemView");
        // A layout is never a cell itself: what stands in a nested layout gets that layout's cell,
        // and otherwise the nearest one further out is kept.
        QQuickItem* cell = !item->inherits("QQuickLayout") && (delegate || (parent && parent->inherits("QQuickLayout")))
            ? item : scope.cell;
        if (!shown(item)) {
            // An item of no size that clips hides its children entirely, so they are walked just
            // when it does not clip.
            if (!item->clip())
                for (QQuickItem* k : item->childItems())
                    walkLayout(k, Scope { scope.clip, scope.scrolled, cell }, w);
            return;
        }
        // Scrolled or cut away entirely: not seen.
        if (!r.intersects(scope.clip))
            return;
        if (typeName(item).startsWith("ComboBox"))
            checkComboBox(item, faults);
        // Needs the picture, so it is left out without one. Cutting the box to the picture's area
        // keeps the pixel reads within it.
        if (typeName(item).startsWith("GroupBox") && !w.shot.isNull())
            for (QQuickItem* k : item->childItems())
                if (k->objectName() == "container")
                    checkGroupContent(k, frameTop(w.shot, r.toAlignedRect() & w.shot.rect()), describe(item), faults);
        if (isText(item) && !item->property("text").toString().isEmpty()) {
            const double cw = item->property("contentWidth").toDouble(), ch = item->property("contentHeight").toDouble();
            const QRectF ink = inkRect(item);
            if (item->property("truncated").toBool())
                faults << describe(item) + " is elided";
            if (cw > item->width() + 1 || ch > item->height() + 1)
                faults << describe(item) + QString(" needs %1x%2 in %3x%4").arg(cw).arg(ch).arg(item->width()).arg(item->height());
            // A parent of no size is a mere anchor point and cannot hold a text, so it is not held
            // against it.
            const bool parentSized = parent && parent->width() > 0 && parent->height() > 0;
            if (parentSized && !inside(ink, sceneRect(parent)))
                faults << describe(item) + where(ink) + " reaches out of " + describe(parent) + where(sceneRect(parent));
            // When the cell is the parent just checked, this is skipped, or the same fault would
            // be listed twice.
            if (scope.cell && scope.cell != item && !(scope.cell == parent && parentSized)
                && !inside(ink, sceneRect(scope.cell)))
                faults << describe(item) + where(ink) + " reaches out of its cell " + describe(scope.cell)
                        + where(sceneRect(scope.cell));
            if (!scope.scrolled && !inside(ink, w.rootRect))
                faults << describe(item) + where(ink) + " reaches out of the window";
        }
        if (item->inherits("QQuickLayout")) {
            // Texts are judged by their glyphs, so an oversized empty box around a short text is
            // no fault.
            for (QQuickItem* k : item->childItems())
                if (shown(k) && !inside(coverRect(k), r))
                    faults << describe(k) + where(coverRect(k)) + " lies outside its " + describe(item) + where(r);
            checkSiblings(item, describe(item), faults);
        }
        if (item->inherits("QQuickItemView"))
            if (auto* content = item->property("contentItem").value<QQuickItem*>()) {
                checkSiblings(content, describe(item), faults);
                // A view that does not scroll shows all of its delegates; a grid's stand apart.
                const double cell = item->inherits("QQuickGridView") ? item->property("cellWidth").toDouble() : 0;
                for (QQuickItem* k : content->childItems()) {
                    if (!shown(k) || typeName(k) == "QQuickItem")
                        continue;
                    if (!item->property("interactive").toBool() && !inside(sceneRect(k), r))
                        faults << describe(k) + " lies outside its " + describe(item);
                    // At least 4 pixels must stay free: in a cell of 100 a delegate of 96 passes
                    // and one of 97 is reported.
                    if (cell > 0 && k->width() + 4 > cell)
                        faults << describe(k) + QString(" leaves no gap in its cell (%1 of %2)").arg(k->width()).arg(cell);
                }
            }
        // Comes after the item's own checks, so a skipped type is still checked itself and just
        // its children are left out. The names are prefixes.
        for (const QString& t : w.skipInside)
            if (typeName(item).startsWith(t))
                return;
        Scope inner = scope;
        if (item->clip() || item->inherits("QQuickFlickable"))
            inner.clip = scope.clip.intersected(r);
        // A flickable counts as scrolling when its content is over a pixel larger than itself. The
        // flag is inherited from then on and never cleared further down.
        if (item->inherits("QQuickFlickable")
            && (item->property("contentWidth").toDouble() > item->width() + 1
                || item->property("contentHeight").toDouble() > item->height() + 1))
            inner.scrolled = true;
        inner.cell = cell;
        for (QQuickItem* k : item->childItems())
            walkLayout(k, inner, w);
    }
} // namespace

QStringList layoutFaults(QQuickItem* root, const QImage& shot, const QStringList& skipInside)
{
    QStringList faults;
    if (!root)
        return faults;
    // The root's rectangle is what texts must stay within, while the visible area starts as the
    // whole window, or as the root's rectangle when it is in no window.
    Walk w { sceneRect(root), shot, skipInside, faults };
    QQuickWindow* win = root->window();
    const QRectF view = win ? QRectF(0, 0, win->width(), win->height()) : w.rootRect;
    walkLayout(root, Scope { view, false, nullptr }, w);
    return faults;
}

namespace {
    bool isControl(QQuickItem* i)
    {
        static const QStringList kinds { "Button", "ToolButton", "SpinBox", "Slider", "ComboBox", "CheckBox",
            "TextField", "RadioButton", "Switch" };
        // Climbs the class chain, so a type derived from Button is a control too, whatever its own
        // name.
        for (const QMetaObject* m = i->metaObject(); m; m = m->superClass())
            if (kinds.contains(QString::fromLatin1(m->className()).section("_QML", 0, 0)))
                return true;
        return false;
    }

    void collectControls(QQuickItem* item, const QRectF& clip, QList<QQuickItem*>& found)
    {
        if (!item->isVisible() || item->opacity() <= 0)
            return;
        const QRectF r = sceneRect(item);
        const bool text = isText(item) && !item->property("text").toString().isEmpty();
        // A control or a text ends the descent even when it misses the band. Otherwise a button's
        // label would be reported as covering its button.
        if (shown(item) && (text || isControl(item))) {
            if (coverRect(item).intersects(clip))
                found << item;
            return;
        }
        // A shown item that clips or flicks narrows the area for its children. One of no size that
        // clips hides them; one of no size that does not clip passes the area on unchanged.
        QRectF inner = clip;
        if (shown(item) && (item->clip() || item->inherits("QQuickFlickable")))
            inner = clip.intersected(r);
        else if (item->clip())
            return;
        for (QQuickItem* k : item->childItems())
            collectControls(k, inner, found);
    }
} // namespace

QStringList coveredControls(QQuickItem* root, const QRectF& band)
{
    QStringList faults;
    if (!root)
        return faults;
    QList<QQuickItem*> found;
    QQuickWindow* win = root->window();
    const QRectF view = win ? QRectF(0, 0, win->width(), win->height()) : sceneRect(root);
    // Reaching into the band with a part is enough to be collected, and the band is first cut to
    // the window.
    collectControls(root, band.intersected(view), found);
    // The order is that of the tree walk, so "covers" means that the two overlap, not which one is
    // drawn on top.
    for (int a = 0; a < found.size(); ++a)
        for (int b = a + 1; b < found.size(); ++b)
            if (overlap(coverRect(found[a]), coverRect(found[b])))
                faults << describe(found[a]) + where(coverRect(found[a])) + " covers " + describe(found[b])
                        + where(coverRect(found[b]));
    return faults;
}

// An empty output is ruled out before the ids are compared, so two empty images do not pass for a
// shown preview. With no window, module or blend object the answer is false, which makes this
// usable as a waitFor() condition.
bool previewShown()
{
    QObject* blend = object("tImageProc._bLoaded && tImageProc.loadedModule.item ? tImageProc.loadedModule.item.blend : null");
    const ESTImage out = blend ? blend->property("output").value<ESTImage>() : ESTImage();
    return !out.isEmpty() && eval("tImageMainView.procImg").value<ESTImage>().uid() == out.uid();
}

} // namespace harness
