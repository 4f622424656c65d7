#pragma once

#include "GLProg.h"

// Mix of the two-sided flow with the one-sided flows.
class GLScarify : public GLProg
{
    Q_OBJECT
public:
    GLScarify();
    bool setUniforms() override;

    float scarify = 0.0f;
};
