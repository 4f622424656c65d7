#pragma once

#include "GLProg.h"

#include <QSize>

// One direction of the two-sided flow.
class GLFastFlow : public GLProg
{
    Q_OBJECT
public:
    GLFastFlow();
    bool setUniforms() override;

    QSize size;
    float length = 0.0f;
    float inverse = 0.0f;
    float bend = 0.0f;
    float direction = 0.0f;
};
