#pragma once

#include <QByteArray>

// The freedesktop display-profile convention: colour managers put the ICC profile of monitor n
// on the X root window as "_ICC_PROFILE" (n = 0) or "_ICC_PROFILE_n".
class X11MonitorProfile
{
public:
    // The property's bytes; empty without an X display or without the property.
    static QByteArray read(int monitor);
    static QByteArray atomName(int monitor);
};
