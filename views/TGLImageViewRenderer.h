#pragma once

#include "ESTImage.h"

#include <QOpenGLShaderProgram>
#include <QQuickFramebufferObject>

class QOpenGLFunctions;
class QQuickWindow;

// Render-thread side of TGLImageView; draws each new image once into the framebuffer.
class TGLImageViewRenderer : public QQuickFramebufferObject::Renderer
{
public:
    TGLImageViewRenderer();
    ~TGLImageViewRenderer() override;

    void render() override;
    QOpenGLFramebufferObject *createFramebufferObject(const QSize &size) override;
    void synchronize(QQuickFramebufferObject *item) override;

    // Process-wide counters for diagnostics and tests.
    static int drawCount();
    static int framebufferCount();

private:
    void drawImage();
    unsigned uploadPlane(const cv::Mat &plane);

    QOpenGLFunctions *gl = nullptr;
    QQuickWindow *window = nullptr;
    float vertices[12];
    QOpenGLShaderProgram program;
    int vertexLocation = -1;
    ESTImage image;
    int lastUid = 0;
    int redrawSerial = 0;
};
