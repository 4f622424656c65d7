/*
 * Draws the view's image into a framebuffer that the scene graph then shows. synchronize copies
 * the image and decides between a new framebuffer and a plain update; render then draws unless
 * lastUid says the framebuffer already holds this image. Setting lastUid to 0 is how synchronize
 * and createFramebufferObject demand another drawing. drawImage uploads both planes as temporary
 * textures and lets the shader combine them.
 */
#include "TGLImageViewRenderer.h"

#include "ColorManager.h"
#include "TGLImageView.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <atomic>

namespace {
std::atomic<int> g_draws{0};
std::atomic<int> g_framebuffers{0};
} // namespace

TGLImageViewRenderer::TGLImageViewRenderer()
    : vertices{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}
{
    TGLImageView::initResources();
    // Needs a current context; without one gl stays null and drawImage returns early.
    if (QOpenGLContext *ctx = QOpenGLContext::currentContext())
        gl = ctx->functions();
    program.addShaderFromSourceFile(QOpenGLShader::Vertex, QStringLiteral(":/mainshaders/tglimageview.vert"));
    program.addShaderFromSourceFile(QOpenGLShader::Fragment, QStringLiteral(":/mainshaders/tglimageview.frag"));
    program.link();
    vertexLocation = program.attributeLocation("vVertex");
}

TGLImageViewRenderer::~TGLImageViewRenderer() = default;

int TGLImageViewRenderer::drawCount()
{
    return g_draws;
}

int TGLImageViewRenderer::framebufferCount()
{
    return g_framebuffers;
}

void TGLImageViewRenderer::synchronize(QQuickFramebufferObject *item)
{
    auto *view = static_cast<TGLImageView *>(item);
    // The GUI thread is blocked during synchronize, so the item can be read here without a lock.
    window = view->window();
    const ESTImage img = view->image();
    const bool redraw = view->redrawSerial() != redrawSerial;
    // An unchanged uid is skipped unless the serial moved: the same image with serial 1 against a
    // stored 0 is drawn again.
    if (img.uid() == image.uid() && !redraw)
        return;
    image = img;
    if (redraw) {
        redrawSerial = view->redrawSerial();
        lastUid = 0;
    }
    QOpenGLFramebufferObject *fbo = framebufferObject();
    // Without a framebuffer the node makes one of the item's size anyway; an invalidation
    // requested then would stay pending and drop the next framebuffer too.
    if (fbo && fbo->size() != image.size())
        invalidateFramebufferObject();
    else
        update();
}

QOpenGLFramebufferObject *TGLImageViewRenderer::createFramebufferObject(const QSize &size)
{
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::NoAttachment);
    format.setInternalTextureFormat(GL_RGBA);
    format.setSamples(0);
    format.setTextureTarget(GL_TEXTURE_2D);
    // A new framebuffer has no picture yet, so even an image drawn before must be drawn into it.
    lastUid = 0;
    ++g_framebuffers;

    return new QOpenGLFramebufferObject(size, format);
}

void TGLImageViewRenderer::render()
{
    if (image.uid() == lastUid)
        return;
    drawImage();
    lastUid = image.uid();
    // drawImage changes GL state that the scene graph relies on, so it is reset before Qt Quick
    // draws on.
    if (window)
        window->resetOpenGLState();
}

unsigned TGLImageViewRenderer::uploadPlane(const cv::Mat &plane)
{
    GLuint tex = 0;
    gl->glGenTextures(1, &tex);
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, tex);
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Rows are read without padding. With the default alignment of 4, a one-channel row of 5 bytes
    // would be read as 8 and the picture would shear.
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // A view into a larger matrix has gaps between its rows; the clone packs them. cont also keeps
    // the pixels alive during the upload.
    const cv::Mat cont = plane.isContinuous() ? plane : plane.clone();
    const GLenum fmt = cont.channels() == 1 ? GL_LUMINANCE : GL_RGBA;
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GLint(fmt), cont.cols, cont.rows, 0, fmt, GL_UNSIGNED_BYTE, cont.data);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Clamped: a repeating edge would blend the opposite border into the first and last rows.
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    return tex;
}

void TGLImageViewRenderer::drawImage()
{
    const QSize s = image.size();
    if (!gl || s.width() < 64 || s.height() < 64)
        return;
    QOpenGLFramebufferObject *fbo = framebufferObject();
    if (!fbo)
        return;

    // Copies of a cv::Mat share pixels and the transform works in place. Without the clone it
    // would alter the stored image and be applied again on the next redraw.
    cv::Mat half = image.halfRGBA().clone();
    ColorManager::instance().displayTransformMat(half);
    const GLuint texY = uploadPlane(image.fullY());
    const GLuint texC = uploadPlane(half);

    fbo->bind();
    gl->glViewport(0, 0, fbo->width(), fbo->height());
    program.bind();
    // The texture units 1 and 2 must match the values given to the two samplers.
    gl->glActiveTexture(GL_TEXTURE1);
    gl->glBindTexture(GL_TEXTURE_2D, texY);
    program.setUniformValue("fullY", 1);
    gl->glActiveTexture(GL_TEXTURE2);
    gl->glBindTexture(GL_TEXTURE_2D, texC);
    program.setUniformValue("halfRGBA", 2);

    gl->glEnableVertexAttribArray(GLuint(vertexLocation));
    // Three tightly packed floats per corner, taken from client memory at the draw call. The
    // corners run round the unit square: (0,0), (0,1), (1,1), (1,0).
    gl->glVertexAttribPointer(GLuint(vertexLocation), 3, GL_FLOAT, GL_FALSE, 0, vertices);
    // One quad as a fan: the same pixels as QUADS, also on contexts without that primitive.
    gl->glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    gl->glDisableVertexAttribArray(GLuint(vertexLocation));

    // Unit 2 is still active here, so it is unbound first, then unit 1; unit 0 is left active.
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    gl->glActiveTexture(GL_TEXTURE1);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    gl->glActiveTexture(GL_TEXTURE0);
    program.release();
    fbo->release();
    gl->glDeleteTextures(1, &texY);
    gl->glDeleteTextures(1, &texC);
    ++g_draws;
}
