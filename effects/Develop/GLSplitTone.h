#pragma once

#include "GLProg.h"

// Split toning: highlights and shadows tinted towards two hues.
class GLSplitTone : public GLProg
{
    Q_OBJECT
public:
    GLSplitTone();

    bool setUniforms() override;

    float highlightHue = 0.0f;
    float highlightStrength = 0.0f;
    float shadowHue = 0.0f;
    float shadowStrength = 0.0f;
    float balance = 0.0f;
};
