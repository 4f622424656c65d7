#pragma once

#include "GLProg.h"

#include <QSize>

// Line integral convolution of an image along a tangent field.
class GLLIC : public GLProg
{
    Q_OBJECT
public:
    GLLIC();
    bool setUniforms() override;

    float sigma = 0.0f;
    QSize size;
};
