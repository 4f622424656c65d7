#pragma once

#include "GLProg.h"

#include <QSize>

// One pass of a separable Gaussian, horizontal or vertical.
class GLGaussian : public GLProg
{
    Q_OBJECT
public:
    GLGaussian();
    bool setUniforms() override;

    float radius = 0.0f;
    float isvertical = 0.0f;
    QSize size;
};
