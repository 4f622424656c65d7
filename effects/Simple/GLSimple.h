#pragma once

#include "GLProg.h"

// Brightness pass: adds a value to the HSL lightness of every pixel.
class GLSimple : public GLProg
{
    Q_OBJECT
public:
    GLSimple();

    bool setUniforms() override;

    float brightness = 0.0f;
};
