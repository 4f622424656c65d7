/*
 * Measures, wraps and draws text with a server-side X font. open() connects to the display and
 * tries the font names in order; the object it returns owns connection and font until its
 * destructor. wrap() decides its breaks with width(), and render() draws a single line into an
 * off-screen pixmap and copies it to a QImage, so longer text has to go through wrap() first.
 */
#include "XCoreTextReference.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

struct XCoreTextReference::State
{
    Display *d = nullptr;
    XFontStruct *font = nullptr;
};

std::unique_ptr<XCoreTextReference> XCoreTextReference::open(const std::vector<std::string> &fontNames)
{
    Display *d = XOpenDisplay(nullptr);
    if (!d)
        return nullptr;
    for (const std::string &name : fontNames) {
        XFontStruct *font = XLoadQueryFont(d, name.c_str());
        if (!font)
            continue;
        std::unique_ptr<XCoreTextReference> r(new XCoreTextReference);
        r->m.reset(new State);
        r->m->d = d;
        r->m->font = font;
        r->m_fontName = name;
        r->m_ascent = font->ascent;
        r->m_descent = font->descent;
        return r;
    }
    XCloseDisplay(d);
    return nullptr;
}

// The font goes first, since freeing it needs the connection that XCloseDisplay ends.
XCoreTextReference::~XCoreTextReference()
{
    if (!m)
        return;
    XFreeFont(m->d, m->font);
    XCloseDisplay(m->d);
}

int XCoreTextReference::width(const std::string &text) const
{
    return XTextWidth(m->font, text.data(), static_cast<int>(text.size()));
}

std::vector<std::string> XCoreTextReference::wrap(const std::string &text, int maxWidth) const
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Each pass takes one paragraph and adds at least one line, so an empty text gives one empty
    // line and a final line break gives an empty last line.
    for (;;) {
        const std::size_t end = text.find('\n', start);
        const std::string para = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Words are the parts between single blanks, so blanks at a paragraph's ends stay.
        std::vector<std::string> words;
        std::size_t i = 0;
        for (;;) {
            const std::size_t j = para.find(' ', i);
            words.push_back(para.substr(i, j == std::string::npos ? std::string::npos : j - i));
            if (j == std::string::npos)
                break;
            i = j + 1;
        }
        std::string line;
        bool first = true;
        // A line that exactly fills maxWidth is not broken. An empty line takes the next word
        // whatever its width, so a leading blank makes no line of its own: " ab" splits into ""
        // and "ab" and comes out as " ab".
        for (const std::string &w : words) {
            if (first) {
                line = w;
                first = false;
            } else if (!line.empty() && width(line + " " + w) > maxWidth) {
                lines.push_back(line);
                line = w;
            } else {
                line += " " + w;
            }
        }
        lines.push_back(line);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

QImage XCoreTextReference::render(const std::string &text) const
{
    // A pixmap must not have zero width, so an empty text gets one white column.
    const int w = std::max(1, width(text)), h = lineHeight();
    Display *d = m->d;
    const int screen = DefaultScreen(d);
    const Pixmap pm = XCreatePixmap(d, RootWindow(d, screen), static_cast<unsigned>(w), static_cast<unsigned>(h),
                                    static_cast<unsigned>(DefaultDepth(d, screen)));
    const GC gc = XCreateGC(d, pm, 0, nullptr);
    XSetFont(d, gc, m->font->fid);
    // A new pixmap's content is undefined, so the white fill has to come before the text; both
    // draw with the foreground colour of the same GC.
    XSetForeground(d, gc, WhitePixel(d, screen));
    XFillRectangle(d, pm, gc, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
    XSetForeground(d, gc, BlackPixel(d, screen));
    XDrawString(d, pm, gc, 0, m_ascent, text.data(), static_cast<int>(text.size()));
    XImage *xi = XGetImage(d, pm, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
    QImage out(w, h, QImage::Format_RGB888);
    const unsigned long black = BlackPixel(d, screen);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.setPixel(x, y, xi && XGetPixel(xi, x, y) == black ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    if (xi)
        XDestroyImage(xi);
    XFreeGC(d, gc);
    XFreePixmap(d, pm);
    return out;
}
