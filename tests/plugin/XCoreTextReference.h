#pragma once

#include <QImage>

#include <memory>
#include <string>
#include <vector>

// Reference renderings of texts in an X core font, drawn by the test itself with Xlib on the
// test's X server: what a window that draws the same text in the same font must show.
class XCoreTextReference
{
public:
    // The first of the font names that the server has; null without a display or any of them.
    static std::unique_ptr<XCoreTextReference> open(const std::vector<std::string> &fontNames);
    ~XCoreTextReference();
    XCoreTextReference(const XCoreTextReference &) = delete;
    XCoreTextReference &operator=(const XCoreTextReference &) = delete;

    const std::string &fontName() const { return m_fontName; }
    int ascent() const { return m_ascent; }
    int lineHeight() const { return m_ascent + m_descent; }
    int width(const std::string &text) const;
    // Lines of a text broken at its line breaks and between words, none wider than `width`
    // unless it is one word.
    std::vector<std::string> wrap(const std::string &text, int width) const;
    // One line, black on white, its baseline at ascent(): width(text) x lineHeight() pixels.
    QImage render(const std::string &text) const;

private:
    XCoreTextReference() = default;
    struct State;
    std::unique_ptr<State> m;
    std::string m_fontName;
    int m_ascent = 0, m_descent = 0;
};
