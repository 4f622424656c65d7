#pragma once

// The program's logging categories. Debug lines are off unless QT_LOGGING_RULES turns them on
// (e.g. QT_LOGGING_RULES="kv.*.debug=true"); information, warnings and errors are on.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcEngine)  // kv.engine
Q_DECLARE_LOGGING_CATEGORY(lcEffects) // kv.effects
Q_DECLARE_LOGGING_CATEGORY(lcApp)     // kv.app
Q_DECLARE_LOGGING_CATEGORY(lcPlugin)  // kv.plugin: the program's side of the plug-in exchange
