/*
 * Holds the settings of one shader that serves more than one pass, as plain fields that
 * setUniforms reads when it is called.
 */
#pragma once

#include "GLProg.h"

#include <QVector2D>

// Line pass and finishing pass: detail sharpening, tone, colour and vignette.
class GLSharpen1 : public GLProg
{
    Q_OBJECT
public:
    GLSharpen1();
    bool setUniforms() override;

    float sharpness = 0.0f;
    float threshold = 0.0f;
    float colorizationFactor = 0.0f;
    float saturation = 0.0f;
    float hue = 0.0f;
    float brightness = 0.0f;
    float contrast = 0.0f;
    float inverse = 0.0f;
    float vignetteSize = 0.0f;
    float vignetteSpread = 0.0f;
    float vignetteSize1 = 0.0f;
    float vignetteSpread1 = 0.0f;
    float vignetteStrength = 0.0f;
    // Starts at (0, 0), the value of a default QVector2D.
    QVector2D vignetteCenter;
};
