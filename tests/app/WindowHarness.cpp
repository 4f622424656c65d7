#include "WindowHarness.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPointer>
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
    int g_failures = 0;
} // namespace

int failures()
{
    return g_failures;
}

void fail(const char* file, int line, const QString& what)
{
    ++g_failures;
    std::fprintf(stderr, "KVFAIL %s:%d: %s\n", file, line, qPrintable(what));
    std::fflush(stderr);
}

QQuickWindow* window()
{
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        auto* q = qobject_cast<QQuickWindow*>(w);
        if (q && qmlContext(q) && q->property("bOpenAfterSave").isValid() && q->property("isBusy").isValid())
            return q;
    }
    return nullptr;
}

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

bool whileModal(const std::function<bool(QObject*)>& match, const std::function<void(QObject*)>& handler,
    const std::function<void()>& action, int timeoutMs)
{
    bool handled = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QObject* found = nullptr;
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
    w->requestActivate();
    return waitFor([w] { return QGuiApplication::focusWindow() == w; }, 5000);
}

QWindow* topLevel(const QString& title)
{
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w != window() && w->title() == title)
            return w;
    return nullptr;
}

} // namespace harness
