/*
 * Reads a monitor's ICC profile from a property of the X root window, giving an empty array on
 * failure.
 */
#include "X11MonitorProfile.h"

#include <QX11Info>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

QByteArray X11MonitorProfile::atomName(int monitor)
{
    return monitor > 0 ? "_ICC_PROFILE_" + QByteArray::number(monitor) : QByteArray("_ICC_PROFILE");
}

QByteArray X11MonitorProfile::read(int monitor)
{
    if (!QX11Info::isPlatformX11())
        return QByteArray();
    Display *dpy = QX11Info::display();
    if (!dpy)
        return QByteArray();
    // True means "only if it exists": a name no client has interned gives None here and is not
    // created on the server.
    const Atom atom = XInternAtom(dpy, atomName(monitor).constData(), True);
    if (atom == None)
        return QByteArray();

    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char *data = nullptr;
    // Length is in 32-bit units: up to 64 MB, far above any display profile.
    const int rc = XGetWindowProperty(dpy, DefaultRootWindow(dpy), atom, 0, 16L * 1024 * 1024, False,
                                      AnyPropertyType, &type, &format, &count, &remaining, &data);
    QByteArray bytes;
    // A profile counts only as whole 8-bit data; a non-zero remaining means it was cut at the
    // length asked for.
    if (rc == Success && data && format == 8 && remaining == 0)
        bytes = QByteArray(reinterpret_cast<const char *>(data), int(count));
    if (data)
        XFree(data);
    return bytes;
}
