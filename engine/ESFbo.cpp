/*
 * Keeps a GL texture and its framebuffer behind a reference count, and moves pixels between that
 * texture and OpenCV matrices. The type number given at construction selects the storage, the
 * transfer format and the matrix type through three small tables. Copies of a handle share one
 * Data block, and the last to let go frees it. GL names are made, bound and deleted only while the
 * engine's context is current. Transfers run inside turns, and large ones are cut into bands of
 * rows.
 */
#include "ESFbo.h"
#include "KvLog.h"
#include "GLProg.h"
#include "GLTurns.h"
#include "TImprocServer.h"

#include <QDebug>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLFunctions_3_2_Core>

#ifndef GL_INTENSITY8
#define GL_INTENSITY8 0x804B
#endif
#ifndef GL_LUMINANCE
#define GL_LUMINANCE 0x1909
#endif
#ifndef GL_RED
#define GL_RED 0x1903
#endif
#ifndef GL_HALF_FLOAT
#define GL_HALF_FLOAT 0x140B
#endif
#ifndef GL_RGBA16F
#define GL_RGBA16F 0x881A
#endif

namespace {

struct Formats
{
    GLint internal;
    GLenum format;
    GLenum dataType;
};

Formats creationFormats(int type)
{
    switch (type) {
    case 0: {
        const bool old = TImprocServer::instance()->glVersion() <= 200;
        // GL_RED as an internal format came with GL 3.0, so older contexts get an intensity
        // texture, which returns its value in all four components when sampled.
        return {old ? GLint(GL_INTENSITY8) : GLint(GL_RED), GL_RED, GL_UNSIGNED_BYTE};
    }
    case 2:
        return {GL_RED, GL_RED, GL_HALF_FLOAT};
    case 3:
        return {GL_RGBA16F, GL_RGBA, GL_FLOAT};
    // Other numbers also end here and get RGBA storage, while the two transfer tables accept only
    // 0 to 3.
    default:
        return {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE};
    }
}

bool uploadFormats(int type, Formats &f)
{
    switch (type) {
    case 0: f = {GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE}; return true;
    case 1: f = {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE}; return true;
    case 2: f = {GL_RED, GL_LUMINANCE, GL_FLOAT}; return true;
    case 3: f = {GL_RGBA16F, GL_RGBA, GL_FLOAT}; return true;
    default: return false;
    }
}

// Also gives upload() the matrix type it checks against, so both directions agree on the element
// layout. Type 3 travels as 32-bit floats, and GL converts to and from the half floats of the
// texture.
bool downloadFormats(int type, GLenum &format, GLenum &dataType, int &matType)
{
    switch (type) {
    case 0: format = GL_LUMINANCE; dataType = GL_UNSIGNED_BYTE; matType = CV_8UC1; return true;
    case 1: format = GL_RGBA; dataType = GL_UNSIGNED_BYTE; matType = CV_8UC4; return true;
    case 2: format = GL_LUMINANCE; dataType = GL_FLOAT; matType = CV_32FC1; return true;
    case 3: format = GL_RGBA; dataType = GL_FLOAT; matType = CV_32FC4; return true;
    default: return false;
    }
}

bool onEngineContext()
{
    // A current context is not enough, it has to be the engine's own, because texture and
    // framebuffer numbers mean nothing in an unrelated context.
    QOpenGLContext *engine = TImprocServer::glContext();
    return engine && QOpenGLContext::currentContext() == engine;
}

} // namespace

ESFbo::ESFbo(int width, int height, int type) : d(new Data)
{
    // Size and type are recorded before the early returns, so a handle without a texture still
    // reports them.
    d->width = width;
    d->height = height;
    d->type = type;
    if (width == 0 || height == 0)
        return;
    // GL names exist only on the engine's context; elsewhere the handle stays without them.
    if (!onEngineContext()) {
        qCWarning(lcEngine) << "ESFbo::ESFbo - not on the engine's context, no texture made";
        return;
    }
    QOpenGLFunctions *gl = TImprocServer::glFunctions();
    const Formats f = creationFormats(type);
    GLTurns::Turn turn(false);
    gl->glGenFramebuffers(1, &d->framebuffer);
    gl->glGenTextures(1, &d->texture);
    gl->glBindTexture(GL_TEXTURE_2D, d->texture);
    // The null pointer reserves storage without filling it; the pixels are undefined until
    // something is uploaded or drawn.
    gl->glTexImage2D(GL_TEXTURE_2D, 0, f.internal, width, height, 0, f.format, f.dataType, nullptr);
    // GL's default minifying filter expects mipmaps. Only level 0 exists here, so without this
    // line the texture would be incomplete and could not be sampled.
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, d->framebuffer);
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, d->texture, 0);
    gl->glCheckFramebufferStatus(GL_FRAMEBUFFER);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Copying costs one counter step and no GL call; both handles then see the same pixels.
ESFbo::ESFbo(const ESFbo &other) : d(other.d)
{
    d->ref.ref();
}

ESFbo &ESFbo::operator=(const ESFbo &other)
{
    // Handles that already share a block are left alone, which covers self-assignment. Otherwise
    // the new reference is taken before the old one is dropped.
    if (other.d != d) {
        other.d->ref.ref();
        drop();
        d = other.d;
    }
    return *this;
}

ESFbo::~ESFbo()
{
    drop();
}

void ESFbo::drop()
{
    // deref() returns false only when the count reaches zero, so everything below runs once, for
    // the last handle.
    if (d->ref.deref())
        return;
    if (d->width > 0 && d->height > 0 && d->texture && onEngineContext()) {
        if (QOpenGLFunctions *gl = TImprocServer::glFunctions()) {
            GLTurns::Turn turn(false);
            gl->glDeleteFramebuffers(1, &d->framebuffer);
            gl->glDeleteTextures(1, &d->texture);
        }
    }
    delete d;
    d = nullptr;
}

bool ESFbo::bind() const
{
    if (!onEngineContext())
        return false;
    TImprocServer::glFunctions()->glBindFramebuffer(GL_FRAMEBUFFER, d->framebuffer);
    return true;
}

bool ESFbo::release() const
{
    if (!onEngineContext())
        return false;
    TImprocServer::glFunctions()->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

bool ESFbo::upload(const cv::Mat &m)
{
    QOpenGLFunctions *gl = TImprocServer::glFunctions();
    Formats f;
    // Nothing is transferred in these cases, yet the result is true: false is kept for a matrix
    // that does not fit the texture.
    if (!gl || !uploadFormats(d->type, f) || !d->texture || !onEngineContext())
        return true;
    GLenum unusedFormat, unusedType;
    int matType = -1;
    downloadFormats(d->type, unusedFormat, unusedType, matType);
    // A matrix of another shape would be read past its end.
    if (!m.isContinuous() || m.type() != matType || m.cols != d->width || m.rows != d->height) {
        qCWarning(lcEngine) << "ESFbo::upload - matrix does not match the texture:" << m.cols << m.rows << m.type();
        return false;
    }
    // A large matrix goes up in bands of rows, a turn each, so the window's frames come between them.
    GLTurns::inBands(d->width, d->height, false, [&](int y, int rows) {
        gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // GL assumes rows padded to 4 bytes by default. With 5 one-byte pixels it would step 8
        // bytes per row, while the continuous matrix steps 5. The state is set again in each band,
        // so no band relies on what an earlier one left.
        gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl->glBindTexture(GL_TEXTURE_2D, d->texture);
        // One band that covers the whole height allocates and fills the texture in a single call.
        if (y == 0 && rows == d->height) {
            gl->glTexImage2D(GL_TEXTURE_2D, 0, f.internal, d->width, d->height, 0, f.format, f.dataType, m.data);
        } else {
            // The first of several bands allocates the full storage and the others only write into
            // it. It has to run first, because glTexImage2D discards the rows already there.
            if (y == 0)
                gl->glTexImage2D(GL_TEXTURE_2D, 0, f.internal, d->width, d->height, 0, f.format, f.dataType, nullptr);
            gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, d->width, rows, f.format, f.dataType, m.ptr(y));
        }
        gl->glBindTexture(GL_TEXTURE_2D, 0);
    });
    return true;
}

bool ESFbo::download(cv::Mat &m) const
{
    GLenum format, dataType;
    int matType;
    QOpenGLFunctions *gl = TImprocServer::glFunctions();
    // The matrix is left untouched here although the result is true, so a caller can't take true
    // as proof of new pixels.
    if (!gl || !downloadFormats(d->type, format, dataType, matType) || !d->texture || !onEngineContext())
        return true;
    // The matrix is allocated before the turn.
    m.create(d->height, d->width, matType);
    // Bands are used only when no turn is open yet; inside an open one the whole texture is read
    // in one piece below.
    if (GLTurns::active() && GLTurns::depth() == 0) {
        // Read back in bands of rows, a turn each, so the window's frames come between them.
        const GLenum bandFormat = m.channels() == 1 ? GLenum(GL_RED) : format;
        GLTurns::inBands(d->width, d->height, false, [&](int y, int rows) {
            // Bound anew for each band, since other drawing may have changed the binding between
            // two turns.
            bind();
            gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
            gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            gl->glReadPixels(0, y, d->width, rows, bandFormat, dataType, m.ptr(y));
        });
        return true;
    }
    GLTurns::Turn turn(false);
    // glGetTexImage reads the texture directly and needs no framebuffer, but it returns the whole
    // level, so the bands above can't use it.
    if (QOpenGLFunctions_3_2_Core *gl32 = TImprocServer::glFunctions32()) {
        gl32->glBindTexture(GL_TEXTURE_2D, d->texture);
        gl32->glGetTexImage(GL_TEXTURE_2D, 0, format, dataType, m.data);
        gl32->glBindTexture(GL_TEXTURE_2D, 0);
        return true;
    }
    bind();
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl->glReadPixels(0, 0, d->width, d->height, format, dataType, m.data);
    return true;
}

void ESFbo::blitFramebuffer(ESFbo *target, ESFbo *source, GLbitfield, GLenum)
{
    if (!target && !source)
        return;
    if (!target || !source || !QOpenGLContext::currentContext())
        return;
    GLProg prog(nullptr);
    // The viewport is set to the target's size, so the result does not depend on the one left by
    // earlier drawing.
    TImprocServer::glFunctions()->glViewport(0, 0, target->width(), target->height());
    prog.proc(*source, *target);
}
