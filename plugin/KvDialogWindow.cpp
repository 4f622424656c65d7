/*
 * Builds and runs a small modal dialog directly on Xlib, calling the library through the table
 * that KvX11::library() supplies. open() connects and fills the shared State, then controls are
 * added, the window is sized, placed and shown, and the caller loops on next(). That method pumps
 * events, repaints through draw() and hands back one user action at a time. Everything that
 * touches the window needs a successful open() first, while the destructor also cleans up after
 * one that stopped halfway. Nothing is painted before next() runs, because drawing answers Expose
 * events.
 */
#include "KvDialogWindow.h"

#include "KvX11.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <algorithm>
#include <cstdlib>
#include <poll.h>
#include <time.h>

namespace {

// Written as 0xRRGGBB; they go through State::pixel() before they reach the server, whose pixel
// layout may differ.
constexpr unsigned long kFace = 0xF0F0F0, kInk = 0x000000, kButtonFace = 0xE1E1E1, kButtonEdge = 0xADADAD,
                        kDefaultEdge = 0x0078D7, kSignFill = 0xFFC83D, kSignEdge = 0x8A6A00;

// Xlib's default handler ends the process on a protocol error; returning lets the program go on.
// Xlib ignores the value.
int ignoreErrors(Display *, XErrorEvent *)
{
    return 0;
}

// Uses the monotonic clock so that setting the system time can't stretch or cut short a wait. 2 s
// and 5,999,999 ns give 2005.
int64_t nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Position of the lowest set bit: 0xF800 gives 11. The test for a zero mask ends the loop, which
// would otherwise run forever.
int shiftOf(unsigned long mask)
{
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

// Counts the set bits, which is the channel's width for a contiguous mask: 0xF800 gives 5.
int bitsOf(unsigned long mask)
{
    int n = 0;
    for (; mask; mask >>= 1)
        n += static_cast<int>(mask & 1);
    return n;
}

} // namespace

// Keeps the Xlib types out of the header. A non-null d marks that there is something to release.
struct KvDialogWindow::State
{
    const KvX11 *x = nullptr;
    Display *d = nullptr;
    int screen = 0;
    // win belongs to this dialog and is destroyed with it; owner is the host's window, which is
    // queried and referred to but not destroyed.
    Window root = 0, win = 0, owner = 0;
    GC gc = nullptr;
    XFontStruct *font = nullptr;
    Atom wmDelete = 0;
    // The error handler is process-wide, so the previous one is kept here and put back by the
    // destructor.
    int (*oldHandler)(Display *, XErrorEvent *) = nullptr;
    std::vector<Control> controls;
    // Id of the button held down, with 0 for none; buttons therefore need ids other than 0.
    int pressed = 0;

    // Fits each 8-bit channel to the visual's masks. With a red mask of 0xF800, red 200 becomes
    // 200 >> 3 = 25, then 25 << 11 = 0xC800. Channels wider than 8 bits are shifted up instead.
    unsigned long pixel(unsigned long rgb) const
    {
        const Visual *v = DefaultVisual(d, screen);
        auto part = [](unsigned long value8, unsigned long mask) {
            const int bits = bitsOf(mask);
            const unsigned long scaled = bits >= 8 ? value8 << (bits - 8) : value8 >> (8 - bits);
            return (scaled << shiftOf(mask)) & mask;
        };
        return part((rgb >> 16) & 0xFF, v->red_mask) | part((rgb >> 8) & 0xFF, v->green_mask) |
               part(rgb & 0xFF, v->blue_mask);
    }
    // Palette visuals have zero masks, for which pixel() can't form a colour.
    bool trueColour() const
    {
        const Visual *v = DefaultVisual(d, screen);
        return v->red_mask && v->green_mask && v->blue_mask;
    }
};

KvDialogWindow::KvDialogWindow() : m(new State) {}

KvDialogWindow::~KvDialogWindow()
{
    // Without a connection no error handler was installed either, so there is nothing to put back.
    if (!m->d)
        return;
    const KvX11 *x = m->x;
    if (m->gc)
        x->XFreeGC(m->d, m->gc);
    if (m->font)
        x->XFreeFont(m->d, m->font);
    if (m->win)
        x->XDestroyWindow(m->d, m->win);
    // Brings in errors still under way while ignoreErrors is in force; the old handler returns
    // after the connection is closed.
    x->XSync(m->d, False);
    x->XCloseDisplay(m->d);
    x->XSetErrorHandler(m->oldHandler);
}

bool KvDialogWindow::open(intptr_t owner, int width, int height, const std::string &title, const char *className)
{
    const KvX11 *x = KvX11::library();
    if (!x)
        return false;
    Display *d = x->XOpenDisplay(nullptr);
    if (!d)
        return false;
    // Stored before anything else can fail, so the destructor closes the connection whichever step
    // below gives up.
    m->x = x;
    m->d = d;
    // A host window that is gone or not a window must not end the host.
    m->oldHandler = x->XSetErrorHandler(ignoreErrors);
    m->screen = DefaultScreen(d);
    m->root = RootWindow(d, m->screen);
    m->owner = static_cast<Window>(owner);
    m_width = width;
    m_height = height;
    m->win = x->XCreateSimpleWindow(d, m->root, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                    BlackPixel(d, m->screen), m->pixel(kFace));
    if (!m->win)
        return false;
    x->XStoreName(d, m->win, title.c_str());
    // The plain name serves older window managers; this property carries the title's bytes marked
    // as UTF-8.
    const Atom utf8 = x->XInternAtom(d, "UTF8_STRING", False);
    x->XChangeProperty(d, m->win, x->XInternAtom(d, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                       reinterpret_cast<const unsigned char *>(title.data()), static_cast<int>(title.size()));
    // The struct wants non-const pointers although the call just reads the strings.
    XClassHint hint{const_cast<char *>(className), const_cast<char *>("kvauralops")};
    x->XSetClassHint(d, m->win, &hint);
    if (m->owner)
        x->XSetTransientForHint(d, m->win, m->owner);
    // Format 32 means an array of C longs to Xlib, even where long has 64 bits; Atom has that
    // size, so its address can be passed as it is.
    const Atom type = x->XInternAtom(d, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    x->XChangeProperty(d, m->win, x->XInternAtom(d, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                       reinterpret_cast<const unsigned char *>(&type), 1);
    // Writing the state directly works before the window is mapped; later it would take a message
    // to the root window.
    const Atom modal = x->XInternAtom(d, "_NET_WM_STATE_MODAL", False);
    x->XChangeProperty(d, m->win, x->XInternAtom(d, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                       reinterpret_cast<const unsigned char *>(&modal), 1);
    // Asks the window manager to send a message on closing, which next() reports as Close, instead
    // of cutting the connection.
    m->wmDelete = x->XInternAtom(d, "WM_DELETE_WINDOW", False);
    x->XSetWMProtocols(d, m->win, &m->wmDelete, 1);
    x->XSelectInput(d, m->win, ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask);
    m->gc = x->XCreateGC(d, m->win, 0, nullptr);
    // Takes the first font that loads. If neither does, font stays null and the measuring methods
    // use set sizes.
    for (const char *name : {"-*-helvetica-medium-r-normal--12-*-*-*-p-*-iso8859-1", "fixed"})
        if ((m->font = x->XLoadQueryFont(d, name)))
            break;
    if (m->font)
        x->XSetFont(d, m->gc, m->font->fid);
    setSize(width, height);
    return m->gc != nullptr;
}

bool KvDialogWindow::isOpen() const
{
    return m->win != 0;
}

// Measures bytes, not characters. Without a font it assumes 6 pixels each, so "Cancel" is 36 wide.
int KvDialogWindow::textWidth(const std::string &text) const
{
    if (!m->font)
        return static_cast<int>(text.size()) * 6;
    return m->x->XTextWidth(m->font, text.data(), static_cast<int>(text.size()));
}

int KvDialogWindow::lineHeight() const
{
    return m->font ? m->font->ascent + m->font->descent : 13;
}

// Copies the control but not its picture samples, which must outlive the drawing. Order matters:
// later controls paint over earlier ones, and the first button hit wins.
void KvDialogWindow::addControl(const Control &c)
{
    m->controls.push_back(c);
}

// Equal minimum and maximum sizes stop the user from resizing. The position is left alone, so
// place() belongs after the last size change.
void KvDialogWindow::setSize(int width, int height)
{
    m_width = width;
    m_height = height;
    m->x->XResizeWindow(m->d, m->win, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSizeHints hints{};
    hints.flags = PMinSize | PMaxSize;
    hints.min_width = hints.max_width = width;
    hints.min_height = hints.max_height = height;
    m->x->XSetWMNormalHints(m->d, m->win, &hints);
}

// For an owner of 800 x 600 at (100, 100) and a dialog of 300 x 150, left is 100 + 500 / 2 = 350;
// top is 100 + 450 / 3 = 250, or 325 when centred.
void KvDialogWindow::place(bool thirdFromTop)
{
    const KvX11 *x = m->x;
    int px = 0, py = 0;
    int pw = DisplayWidth(m->d, m->screen), ph = DisplayHeight(m->d, m->screen);
    const int sw = pw, sh = ph;
    XWindowAttributes a{};
    Window child = 0;
    int rx = 0, ry = 0;
    // The attributes give a position relative to the parent, often a window manager's frame, so
    // the corner is translated to root coordinates. If either call fails, the screen's values
    // stay.
    if (m->owner && x->XGetWindowAttributes(m->d, m->owner, &a) &&
        x->XTranslateCoordinates(m->d, m->owner, m->root, 0, 0, &rx, &ry, &child)) {
        px = rx;
        py = ry;
        pw = a.width;
        ph = a.height;
    }
    int left = px + (pw - m_width) / 2;
    int top = py + (ph - m_height) / (thirdFromTop ? 3 : 2);
    // The limit at 0 is applied last, so a dialog larger than the screen keeps its top left corner
    // visible.
    left = std::max(0, std::min(left, sw - m_width));
    top = std::max(0, std::min(top, sh - m_height));
    x->XMoveWindow(m->d, m->win, left, top);
    // This call replaces all the hints, so the size limits from setSize() must be repeated beside
    // the position.
    XSizeHints hints{};
    hints.flags = USPosition | PPosition | PMinSize | PMaxSize;
    hints.x = left;
    hints.y = top;
    hints.min_width = hints.max_width = m_width;
    hints.min_height = hints.max_height = m_height;
    x->XSetWMNormalHints(m->d, m->win, &hints);
}

void KvDialogWindow::show()
{
    m->x->XMapRaised(m->d, m->win);
    m->x->XSync(m->d, False);
}

// Breaks greedily: at 6 pixels a character and width 60, "hello big world" gives "hello big" (54)
// and "world". A single word that is too wide stays whole.
std::vector<std::string> KvDialogWindow::wrap(const std::string &text, int width) const
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The <= lets an empty last paragraph through: "a\n" gives "a" and an empty line, and empty
    // text gives one empty line.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string para = text.substr(start, end - start);
        // Words are the parts between single blanks: blanks at a line's start or end, or doubled,
        // are drawn; only the blank where a line is broken goes.
        std::string line;
        // An empty line can't stand for "no word yet": with a leading blank the first word is
        // empty, and the next must still be joined with a blank.
        bool first = true;
        std::size_t i = 0;
        for (;;) {
            const std::size_t j = para.find(' ', i);
            const std::string word = para.substr(i, j == std::string::npos ? std::string::npos : j - i);
            if (first) {
                line = word;
                first = false;
            } else if (!line.empty() && textWidth(line + " " + word) > width) {
                lines.push_back(line);
                line = word;
            } else {
                line += " " + word;
            }
            if (j == std::string::npos)
                break;
            i = j + 1;
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Repaints the whole window from the background up, so callers need not track what changed.
void KvDialogWindow::draw()
{
    const KvX11 *x = m->x;
    Display *d = m->d;
    GC gc = m->gc;
    const int ascent = m->font ? m->font->ascent : 10;
    x->XSetForeground(d, gc, m->pixel(kFace));
    x->XFillRectangle(d, m->win, gc, 0, 0, static_cast<unsigned>(m_width), static_cast<unsigned>(m_height));
    for (const Control &c : m->controls) {
        switch (c.kind) {
        case Kind::Text: {
            // Text may run on to a margin of dluX(4) = 6 pixels: at x 50 in a window 300 wide, a
            // control of width 100 wraps at 244.
            const int wrapWidth = std::max(c.w, m_width - c.x - dluX(4));
            // XDrawString takes the baseline, not the top, hence the added ascent.
            int y = c.y + ascent;
            x->XSetForeground(d, gc, m->pixel(kInk));
            for (const std::string &line : wrap(c.text, wrapWidth)) {
                x->XDrawString(d, m->win, gc, c.x, y, line.data(), static_cast<int>(line.size()));
                y += lineHeight();
            }
            break;
        }
        case Kind::Picture: {
            if (!c.rgb || !m->trueColour())
                break;
            const int depth = DefaultDepth(d, m->screen);
            // Must come from malloc, because destroying the image releases it with free. Four
            // bytes a pixel cover formats of up to 32 bits.
            char *data = static_cast<char *>(std::malloc(static_cast<std::size_t>(c.w) * c.h * 4));
            XImage *im = data ? x->XCreateImage(d, DefaultVisual(d, m->screen), static_cast<unsigned>(depth), ZPixmap,
                                                0, data, static_cast<unsigned>(c.w), static_cast<unsigned>(c.h), 32, 0)
                              : nullptr;
            // Without an image the buffer is still owned here; free also accepts the null of a
            // failed malloc.
            if (!im) {
                std::free(data);
                break;
            }
            for (int py = 0; py < c.h; ++py)
                for (int px = 0; px < c.w; ++px) {
                    // Rows follow each other without padding: in a picture 10 wide, pixel (2, 1)
                    // starts at byte (10 + 2) * 3 = 36.
                    const unsigned char *s = c.rgb + (static_cast<std::size_t>(py) * c.w + px) * 3;
                    XPutPixel(im, px, py, m->pixel((s[0] << 16) | (s[1] << 8) | s[2]));
                }
            x->XPutImage(d, m->win, gc, im, 0, 0, c.x, c.y, static_cast<unsigned>(c.w), static_cast<unsigned>(c.h));
            XDestroyImage(im); // frees data
            break;
        }
        case Kind::Button: {
            // Widens the button for its label but stops 2 pixels before the window's edge.
            // buttonAt in next() repeats this formula; change both together or clicks miss the
            // drawn area.
            const int w = std::min(std::max(c.w, textWidth(c.text) + 12), m_width - c.x - 2);
            x->XSetForeground(d, gc, m->pixel(kButtonFace));
            x->XFillRectangle(d, m->win, gc, c.x, c.y, static_cast<unsigned>(w), static_cast<unsigned>(c.h));
            x->XSetForeground(d, gc, m->pixel(m->pressed == c.id ? kDefaultEdge : kButtonEdge));
            // The outline covers one pixel more than the given size in both directions, hence the
            // - 1.
            x->XDrawRectangle(d, m->win, gc, c.x, c.y, static_cast<unsigned>(w - 1), static_cast<unsigned>(c.h - 1));
            x->XSetForeground(d, gc, m->pixel(kInk));
            const int tx = c.x + (w - textWidth(c.text)) / 2;
            const int ty = c.y + (c.h - lineHeight()) / 2 + ascent;
            x->XDrawString(d, m->win, gc, tx, ty, c.text.data(), static_cast<int>(c.text.size()));
            break;
        }
        case Kind::WarningSign: {
            XPoint tri[3] = {{static_cast<short>(c.x + c.w / 2), static_cast<short>(c.y + 1)},
                             {static_cast<short>(c.x + c.w - 1), static_cast<short>(c.y + c.h - 2)},
                             {static_cast<short>(c.x), static_cast<short>(c.y + c.h - 2)}};
            x->XSetForeground(d, gc, m->pixel(kSignFill));
            x->XFillPolygon(d, m->win, gc, tri, 3, Convex, CoordModeOrigin);
            x->XSetForeground(d, gc, m->pixel(kSignEdge));
            // The modulo joins the last corner to the first.
            for (int i = 0; i < 3; ++i)
                x->XDrawLine(d, m->win, gc, tri[i].x, tri[i].y, tri[(i + 1) % 3].x, tri[(i + 1) % 3].y);
            x->XSetForeground(d, gc, m->pixel(kInk));
            // The exclamation mark: for a sign of 32 x 32 the bar is 3 wide, the stem starts at 9
            // and is 12 high, and the dot sits at 24.
            const int bar = std::max(2, c.w / 10);
            x->XFillRectangle(d, m->win, gc, c.x + (c.w - bar) / 2, c.y + c.h * 3 / 10, static_cast<unsigned>(bar),
                              static_cast<unsigned>(c.h * 4 / 10));
            x->XFillRectangle(d, m->win, gc, c.x + (c.w - bar) / 2, c.y + c.h * 3 / 4, static_cast<unsigned>(bar),
                              static_cast<unsigned>(bar));
            break;
        }
        }
    }
    x->XFlush(d);
}

// Returns at the first user action and leaves later events queued for the next call. The deadline
// is set once, so repaints and ignored keys don't prolong the wait; a timeout of 0 handles what is
// queued and returns Idle.
KvDialogWindow::Event KvDialogWindow::next(int timeoutMs, int *button)
{
    const KvX11 *x = m->x;
    const int64_t deadline = nowMs() + timeoutMs;
    auto buttonAt = [this](int px, int py) {
        for (const Control &c : m->controls) {
            const int w = std::min(std::max(c.w, textWidth(c.text) + 12), m_width - c.x - 2);
            if (c.kind == Kind::Button && px >= c.x && px < c.x + w && py >= c.y && py < c.y + c.h)
                return c.id;
        }
        return 0;
    };
    for (;;) {
        // The queue is emptied before polling: Xlib may already have read events off the socket,
        // and poll would sleep on them.
        while (x->XPending(m->d)) {
            XEvent e;
            x->XNextEvent(m->d, &e);
            switch (e.type) {
            case Expose:
                // Exposed areas come in a series; count 0 marks the last, so one full repaint
                // serves them all.
                if (e.xexpose.count == 0)
                    draw();
                break;
            case KeyPress: {
                // Index 0 ignores modifiers, so Shift with Enter counts as Enter.
                const KeySym sym = x->XLookupKeysym(&e.xkey, 0);
                if (sym == XK_Return || sym == XK_KP_Enter)
                    return Event::Enter;
                if (sym == XK_Escape)
                    return Event::Escape;
                break;
            }
            case ButtonPress:
                if (e.xbutton.button != Button1)
                    break;
                // A press beside the buttons is reported at once, whereas one on a button waits
                // for the release.
                m->pressed = buttonAt(e.xbutton.x, e.xbutton.y);
                if (!m->pressed)
                    return Event::Click;
                draw();
                break;
            case ButtonRelease:
                if (e.xbutton.button == Button1 && m->pressed) {
                    // Cleared before drawing so that the button is painted as released.
                    const int id = m->pressed;
                    m->pressed = 0;
                    draw();
                    // Releasing elsewhere cancels the push: the edge goes back and no event is
                    // returned.
                    if (buttonAt(e.xbutton.x, e.xbutton.y) == id) {
                        if (button)
                            *button = id;
                        return Event::Button;
                    }
                }
                break;
            case ClientMessage:
                if (static_cast<Atom>(e.xclient.data.l[0]) == m->wmDelete)
                    return Event::Close;
                break;
            default:
                break;
            }
        }
        const int64_t left = deadline - nowMs();
        if (left <= 0)
            return Event::Idle;
        pollfd p{ConnectionNumber(m->d), POLLIN, 0};
        // The result isn't needed: after data, timeout or a signal the loop checks the queue and
        // works out the remaining time again.
        poll(&p, 1, static_cast<int>(left));
    }
}
