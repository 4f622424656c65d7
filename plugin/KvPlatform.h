#pragma once

#include <cstdint>
#include <string>

// Thin layer over the operating system for the plug-in: process launch and state, the
// modal wait dialog, message boxes, the Documents folder and system facts.
class KvPlatform
{
public:
    typedef intptr_t (*DialogProc)(void *dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);

    struct SystemInfo
    {
        unsigned oemId = 0;
        unsigned architecture = 0;
        unsigned level = 0;
        unsigned revision = 0;
        unsigned cpuCount = 0;
        unsigned long minAddress = 0;
        unsigned long maxAddress = 0;
        unsigned pageSize = 0;
        int majorVersion = 0;
        int minorVersion = 0;
    };

    // Starts the executable at path with argv[0] = argv0 and no further argument, in the
    // working folder cwd, with the caller's environment. Returns false when it cannot start.
    static bool launch(const std::string &path, const std::string &cwd, const char *argv0, uint32_t &pid);
    // False once the child has ended (a zombie has ended; it is reaped here).
    static bool isProcessRunning(uint32_t pid);

    // Runs a modal dialog: WM_INITDIALOG first, then every tick the key hook's Enter/Esc as
    // WM_COMMAND and the running timer as WM_TIMER, until endDialog. Returns its result.
    static intptr_t runDialog(DialogProc proc, intptr_t owner);
    static void endDialog(void *dialog, intptr_t result);
    static void setTimer(void *dialog, uintptr_t id, unsigned ms);
    static void killTimer(void *dialog, uintptr_t id);

    static void messageBox(const char *text, const char *caption);

    static void setDialogKeyHook(int (*hook)(void *), void *ctx);
    static void setMessageBoxHook(void (*hook)(const char *, const char *, void *), void *ctx);

    // The user's Documents folder: XDG_DOCUMENTS_DIR of the user-dirs file, else $HOME/Documents.
    // Empty when neither can be found.
    static std::string documentsFolder();
    static SystemInfo systemInfo();
};
