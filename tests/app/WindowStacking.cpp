/*
 * Queries the X server over Qt's own connection for a window's transient parent and stacking
 * position, with failures reported as 0 or -1.
 */
#include "WindowStacking.h"

#include <QWindow>
#include <QX11Info>
// Xlib's macros after Qt's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace stacking {

quint64 transientFor(QWindow *w)
{
    Display *d = QX11Info::display();
    Window parent = 0;
    if (!d || !w || !XGetTransientForHint(d, Window(w->winId()), &parent))
        return 0;
    return quint64(parent);
}

int placeFromBottom(QWindow *w)
{
    Display *d = QX11Info::display();
    if (!d || !w)
        return -1;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n))
        return -1;
    // Stays -1 if a window manager has reparented w into a frame.
    int place = -1;
    for (unsigned int i = 0; i < n; ++i)
        if (children[i] == Window(w->winId()))
            place = int(i);
    // Xlib allocates this list; it is null without children.
    if (children)
        XFree(children);
    return place;
}

} // namespace stacking
