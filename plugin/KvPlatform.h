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
    // working folder cwd, with env (null: the caller's environment). Returns false when it
    // cannot start.
    static bool launch(const std::string &path, const std::string &cwd, const char *argv0, uint32_t &pid,
                       char *const *env = nullptr);
    // False once the child has ended (a zombie has ended; it is reaped here).
    static bool isProcessRunning(uint32_t pid);

    // Runs the modal wait dialog: WM_INITDIALOG first, then Enter/Esc (of its window on X11, or
    // of the key hook every tick) as WM_COMMAND and the running timer as WM_TIMER, until
    // endDialog. On X11 the window is mapped after WM_INITDIALOG. Returns its result.
    static intptr_t runDialog(DialogProc proc, intptr_t owner);
    // Places the dialog over its owner: centred horizontally, a third of the free height from
    // the top, kept on the screen (nothing without a window).
    static void placeDialog(void *dialog);
    static void endDialog(void *dialog, intptr_t result);
    static void setTimer(void *dialog, uintptr_t id, unsigned ms);
    static void killTimer(void *dialog, uintptr_t id);

    // A warning box with an OK button on the owner window: the host's hook when it set one, else
    // a window on X11, else a line on stderr.
    static void messageBox(const char *text, const char *caption, intptr_t owner = 0);
    // The About box with the web address on button 4 (openWeb is called for it): the host's
    // hook or stderr, as messageBox, when there is no window for it.
    static void aboutBox(const char *text, const char *caption, const char *webAddress, intptr_t owner,
                         void (*openWeb)(void *), void *ctx);
    // True for an http or https address with a host and no blank or control character.
    static bool isWebAddress(const char *url);
    // Starts xdg-open with the address as its one argument; false when the address is not a web
    // address or the opener cannot be started.
    static bool openWebAddress(const char *url);

    static void setDialogKeyHook(int (*hook)(void *), void *ctx);
    static void setMessageBoxHook(void (*hook)(const char *, const char *, void *), void *ctx);

    // The user's Documents folder: XDG_DOCUMENTS_DIR of the user-dirs file, else $HOME/Documents.
    // Empty when neither can be found.
    static std::string documentsFolder();
    static SystemInfo systemInfo();
};
