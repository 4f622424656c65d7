/*
 * Builds three windows on KvDialogWindow: the wait dialog, a message box and the About box. Each
 * is opened first, and a failed open is reported to the caller, which can then fall back on
 * something else. waitDialog hands its window over unshown for the caller to run, whereas the
 * other two place and show theirs and loop on next until the user closes them.
 */
#include "KvPluginWindows.h"

#include "HostInterface.h"
#include "PluginPicture.h"

#include <algorithm>

namespace {

using Kind = KvDialogWindow::Kind;
using Event = KvDialogWindow::Event;

int dx(int units)
{
    return KvDialogWindow::dluX(units);
}

int dy(int units)
{
    return KvDialogWindow::dluY(units);
}

// Takes position and size in dialog units and converts them to pixels. messageBox fills its
// controls directly because it computes in pixels.
KvDialogWindow::Control control(int id, Kind kind, int x, int y, int w, int h, const char *text = "")
{
    KvDialogWindow::Control c;
    c.id = id;
    c.kind = kind;
    c.x = dx(x);
    c.y = dy(y);
    c.w = dx(w);
    c.h = dy(h);
    c.text = text ? text : "";
    return c;
}

} // namespace

std::unique_ptr<KvDialogWindow> KvPluginWindows::waitDialog(intptr_t owner)
{
    const KvPluginResources *res = KvGetPluginResources();
    std::unique_ptr<KvDialogWindow> w(new KvDialogWindow);
    if (!w->open(owner, dx(304), dy(51), res->waitDialogTitle, "DISSOLVEDIALOG"))
        return nullptr;
    w->addControl(control(4, Kind::Text, 48, 18, 143, 11, res->waitDialogLines[0]));
    w->addControl(control(-1, Kind::Text, 47, 33, 238, 8, res->waitDialogLines[1]));
    KvDialogWindow::Control picture = control(103, Kind::Picture, 10, 6, 32, 30);
    // The picture has a fixed pixel size, so the converted 32 by 30 units are replaced; w and h
    // must match the data behind rgb.
    picture.w = picture.h = kvPluginPictureSize;
    picture.rgb = kvPluginPicture;
    w->addControl(picture);
    return w;
}

bool KvPluginWindows::messageBox(const char *text, const char *caption, intptr_t owner)
{
    KvDialogWindow w;
    // The size is provisional: the text is measured through the opened window, and setSize follows
    // once the layout is known.
    if (!w.open(owner, 200, 100, caption ? caption : "", "MessageBox"))
        return false;
    // Laid out like a desktop message box: sign, text beside it, OK centred below.
    const int margin = 12, sign = 32, buttonW = dx(50), buttonH = dy(14);
    const int textX = margin + sign + margin;
    const int maxText = 420;
    int textW = 0, lines = 0;
    {
        const std::string all = text ? text : "";
        std::size_t start = 0;
        // The test includes the end of the text, so an empty text counts as one line and a
        // trailing newline adds an empty one.
        while (start <= all.size()) {
            std::size_t end = all.find('\n', start);
            if (end == std::string::npos)
                end = all.size();
            const int lineW = w.textWidth(all.substr(start, end - start));
            textW = std::max(textW, std::min(lineW, maxText));
            // Estimates the wrapped lines: a width of 420 counts as 1, 421 as 2 and 1000 as 3.
            lines += 1 + lineW / (maxText + 1);
            start = end + 1;
        }
    }
    const int textH = lines * w.lineHeight();
    // Text lower than the sign is centred beside it: at a height of 16, top is 12 + 8 = 20 and the
    // sign sets contentBottom to 44. At 48, top stays 12 and the text sets it to 60.
    const int top = margin + std::max(0, (sign - textH) / 2);
    const int contentBottom = std::max(margin + sign, top + textH);
    const int width = std::max(textX + textW + margin, buttonW + 2 * margin);
    const int height = contentBottom + margin + buttonH + margin;
    w.setSize(width, height);
    KvDialogWindow::Control signCtl;
    signCtl.kind = Kind::WarningSign;
    signCtl.x = margin;
    signCtl.y = margin;
    signCtl.w = signCtl.h = sign;
    w.addControl(signCtl);
    KvDialogWindow::Control textCtl;
    textCtl.kind = Kind::Text;
    textCtl.x = textX;
    textCtl.y = top;
    textCtl.w = textW;
    textCtl.h = textH;
    textCtl.text = text ? text : "";
    w.addControl(textCtl);
    KvDialogWindow::Control ok;
    ok.id = IDOK;
    ok.kind = Kind::Button;
    ok.x = (width - buttonW) / 2;
    ok.y = contentBottom + margin;
    ok.w = buttonW;
    ok.h = buttonH;
    ok.text = "OK";
    w.addControl(ok);
    w.place(false);
    w.show();
    for (;;) {
        int button = 0;
        // A second without input brings the loop round again; nothing but the listed events closes
        // the box.
        const Event e = w.next(1000, &button);
        if (e == Event::Enter || e == Event::Escape || e == Event::Close || (e == Event::Button && button == IDOK))
            return true;
    }
}

bool KvPluginWindows::aboutBox(const char *text, const char *webAddress, intptr_t owner, void (*openWeb)(void *),
                               void *ctx)
{
    KvDialogWindow w;
    if (!w.open(owner, dx(189), dy(120), "", "About"))
        return false;
    // Buttons 1 (OK) and 2 (Cancel) are hidden and disabled: Enter and Esc stand for them.
    w.addControl(control(3, Kind::Text, 16, 7, 148, 83, text));
    w.addControl(control(4, Kind::Button, 13, 100, 67, 13, webAddress));
    w.place(false);
    w.show();
    for (;;) {
        int button = 0;
        const Event e = w.next(1000, &button);
        if (e == Event::Button && button == 4) {
            if (openWeb)
                openWeb(ctx);
            // The web button leaves the box open, so it can be pressed again.
            continue;
        }
        if (e != Event::Idle && e != Event::Button)
            return true;
    }
}
