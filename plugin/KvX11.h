#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

// The Xlib functions the plug-in's windows use, taken from libX11.so.6 at first use, so that
// the plug-in has no link-time tie to X and still runs in a host without it.
class KvX11
{
public:
    // The loaded library, or null when libX11.so.6 or one of its functions cannot be found.
    static const KvX11 *library();

#define KV_X11_FUNCTION(name) decltype(&::name) name = nullptr;
#define KV_X11_FUNCTIONS(F)                                                                                   \
    F(XOpenDisplay) F(XCloseDisplay) F(XCreateSimpleWindow) F(XDestroyWindow) F(XMapRaised) F(XMoveWindow) F(XResizeWindow) \
    F(XStoreName) F(XSetClassHint) F(XSetTransientForHint) F(XSetWMNormalHints) F(XSetWMProtocols)              \
    F(XInternAtom) F(XChangeProperty) F(XSelectInput) F(XPending) F(XNextEvent) F(XFlush) F(XSync)              \
    F(XLookupKeysym) F(XGetWindowAttributes) F(XTranslateCoordinates) F(XSetErrorHandler) F(XCreateGC)          \
    F(XFreeGC) F(XSetForeground) F(XFillRectangle) F(XDrawRectangle) F(XDrawLine) F(XFillPolygon)               \
    F(XDrawString) F(XTextWidth) F(XLoadQueryFont) F(XFreeFont) F(XSetFont) F(XCreateImage) F(XPutImage) F(XFree)
    KV_X11_FUNCTIONS(KV_X11_FUNCTION)
#undef KV_X11_FUNCTION

private:
    KvX11() = default;
    bool load();
};
