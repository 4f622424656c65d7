#pragma once

#include "KvDialogWindow.h"

#include <cstdint>
#include <memory>

// The plug-in's own windows on X11, laid out from their dialog templates.
class KvPluginWindows
{
public:
    // The wait dialog "DISSOLVEDIALOG", unmapped; null without X.
    static std::unique_ptr<KvDialogWindow> waitDialog(intptr_t owner);
    // A modal box with the warning sign, the text and an OK button; false without X.
    static bool messageBox(const char *text, const char *caption, intptr_t owner);
    // The About box (template 16000): the text, and button 4 with the web address, which
    // calls openWeb; false without X.
    static bool aboutBox(const char *text, const char *webAddress, intptr_t owner, void (*openWeb)(void *),
                         void *ctx);
};
