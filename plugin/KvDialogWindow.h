#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One modal dialog of the plug-in on X11: a fixed-size window with static texts, a picture,
// a warning sign and push buttons, transient for the host's window. Works on its own display
// connection; open() fails without DISPLAY or without libX11.
class KvDialogWindow
{
public:
    enum class Kind { Text, Picture, Button, WarningSign };
    struct Control
    {
        int id = 0;
        Kind kind = Kind::Text;
        int x = 0, y = 0, w = 0, h = 0; // pixels in the client area
        std::string text;
        const unsigned char *rgb = nullptr; // Picture: w x h samples, 3 bytes each
    };
    enum class Event { Idle, Enter, Escape, Close, Click, Button };

    // Dialog units at the metrics of an 8-point dialog font (6 x 13 pixel base units).
    static int dluX(int units) { return (units * 6 + 2) / 4; }
    static int dluY(int units) { return (units * 13 + 4) / 8; }

    KvDialogWindow();
    ~KvDialogWindow();
    KvDialogWindow(const KvDialogWindow &) = delete;
    KvDialogWindow &operator=(const KvDialogWindow &) = delete;

    // Connects and creates the (unmapped) window; false when X is not at hand.
    bool open(intptr_t owner, int width, int height, const std::string &title, const char *className);
    bool isOpen() const;
    // Width of a text in the dialog's font, and its line height.
    int textWidth(const std::string &text) const;
    int lineHeight() const;
    // Static texts wrap at word boundaries, and may use the client width to their right edge.
    void addControl(const Control &c);
    void setSize(int width, int height);
    int width() const { return m_width; }
    int height() const { return m_height; }

    // Over the owner (the screen when there is none or it cannot be read): centred, or
    // centred horizontally a third of the free height from the top; kept on the screen.
    void place(bool thirdFromTop);
    void show();
    // Waits at most timeoutMs for the next event of the user; button is the id of a pushed button.
    Event next(int timeoutMs, int *button = nullptr);

private:
    struct State;
    void draw();
    std::vector<std::string> wrap(const std::string &text, int width) const;
    std::unique_ptr<State> m;
    int m_width = 0, m_height = 0;
};
