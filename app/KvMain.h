#pragma once

#include "KvAppDelegate.h"

#include <QRect>
#include <QString>

// The program: single instance, QML engine, launch mode, plug-in exchange, event loop and
// ordered shut-down. Returns the process exit code.
int kvMain(int argc, char **argv, const QString &mainUrl);

// Launch mode of a command line: plug-in when argv[0] is exactly "Korvane_Auralo",
// external editor with a further argument, stand-alone otherwise.
KvAppDelegate::EditorMode kvLaunchMode(int argc, const char *const *argv);

// Geometry of a window whose top-left corner lies outside the available desktop: 70 % of the
// primary screen's available size, centred on it from the desktop origin; else unchanged.
QRect kvPlaceWindow(const QRect &window, const QRect &availableVirtual, const QSize &primaryAvailable);
