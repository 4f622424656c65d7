#pragma once

#include "ESTImage.h"

#include <QQuickFramebufferObject>

class QScreen;

// The image drawn with OpenGL: luma and half-size colour planes recombined in a shader.
class TGLImageView : public QQuickFramebufferObject
{
    Q_OBJECT
public:
    explicit TGLImageView(QQuickItem *parent = nullptr);

    Renderer *createRenderer() const override;

    // Registers the item's shaders (idempotent).
    static void initResources();

    ESTImage image() const { return m_image; }
    // Bumped by screenChange so that the renderer draws the same image again.
    int redrawSerial() const { return m_redrawSerial; }

public slots:
    void draw(ESTImage arg);
    void screenChange(QScreen *screen);
    void initialize();

private:
    ESTImage m_image;
    int m_redrawSerial = 0;
};
