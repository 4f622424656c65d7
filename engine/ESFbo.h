#pragma once

#include <QAtomicInt>
#include <QSize>
#include <qopengl.h>
#include <opencv2/core.hpp>

// Shared handle to one GL texture with its own framebuffer; engine thread only.
// Types: 0 one channel 8 bit, 1 RGBA 8 bit, 2 one channel float, 3 RGBA half float.
class ESFbo
{
public:
    ESFbo(int width = 0, int height = 0, int type = 1);
    ESFbo(const ESFbo &other);
    ESFbo &operator=(const ESFbo &other);
    virtual ~ESFbo();

    int width() const { return d->width; }
    int height() const { return d->height; }
    QSize size() const { return QSize(d->width, d->height); }
    int type() const { return d->type; }
    GLuint texture() const { return d->texture; }
    GLuint framebuffer() const { return d->framebuffer; }

    // Only on the engine's context; false elsewhere.
    bool bind() const;
    bool release() const;

    // m: continuous, this handle's size, the element layout of the type.
    bool upload(const cv::Mat &m);
    bool download(cv::Mat &m) const;

    // Draws source into target with the default program; mask and filter are not used.
    static void blitFramebuffer(ESFbo *target, ESFbo *source, GLbitfield mask = 0, GLenum filter = 0);

private:
    struct Data
    {
        QAtomicInt ref{1};
        GLuint framebuffer = 0;
        GLuint texture = 0;
        int width = 0;
        int height = 0;
        int type = 1;
    };
    void drop();
    Data *d;
};
