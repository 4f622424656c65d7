/*
 * Holds the sigma and size that setUniforms passes to the shader.
 */
#pragma once

#include "GLProg.h"

#include <QSize>

// Isotropic 2-D Gaussian.
class GLGaussian1 : public GLProg
{
    Q_OBJECT
public:
    GLGaussian1();
    bool setUniforms() override;

    float sigma = 0.0f;
    QSize size;
};
