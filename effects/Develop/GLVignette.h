#pragma once

#include "GLProg.h"

// Superelliptic vignette towards white (positive amount) or black.
class GLVignette : public GLProg
{
    Q_OBJECT
public:
    GLVignette();

    bool setUniforms() override;

    float amount = 0.0f;
    float midpoint = 0.0f;
    float roundness = 0.0f;
    float feather = 0.0f;
};
