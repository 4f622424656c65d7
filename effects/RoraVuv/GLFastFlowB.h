#pragma once

#include "GLProg.h"

#include <QSize>

// One direction of the forward one-sided flow.
class GLFastFlowB : public GLProg
{
    Q_OBJECT
public:
    GLFastFlowB();
    bool setUniforms() override;

    QSize size;
    float radius = 0.0f;
    float inverse = 0.0f;
    float diffusion = 0.0f;
    float currdirection = 0.0f;
};
