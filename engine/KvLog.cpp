/*
 * Defines the logging categories, each enabled from information level upwards by default.
 */
#include "KvLog.h"

Q_LOGGING_CATEGORY(lcEngine, "kv.engine", QtInfoMsg)
Q_LOGGING_CATEGORY(lcEffects, "kv.effects", QtInfoMsg)
Q_LOGGING_CATEGORY(lcApp, "kv.app", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPlugin, "kv.plugin", QtInfoMsg)
