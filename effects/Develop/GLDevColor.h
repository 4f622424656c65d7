#pragma once

#include "GLProg.h"

#include <QGenericMatrix>

// Colour pass: puts the recomposed luma into the colour plane, white-balances and saturates it.
class GLDevColor : public GLProg
{
    Q_OBJECT
public:
    GLDevColor();

    bool setUniforms() override;

    // Fills every field from the slider values (the colour pass of both tone modules).
    // Temperature and tint are limited to their slider range [-1, 1] first.
    void setColour(float vibrance, float saturation, float temperature, float tint, float noiseT);

    // Target white of a temperature slider value, in kelvin (5000 K at 0).
    static float targetKelvin(float temperature);
    // Inverse by cofactors and determinant; the zero matrix when m is singular.
    static QMatrix3x3 inverse(const QMatrix3x3 &m);

    QMatrix3x3 adaptionM;
    float saturation = 0.0f;
    float lineart = 0.0f;
    float sgamma = 0.0f;
    float noiseT = 0.0f;
};
