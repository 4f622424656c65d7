#pragma once

#include <QMatrix4x4>
#include <QVector4D>

class ESFbo;
class GLProgramManager;

// Uniform values of one HSL pass: per-band rows (hue, saturation, lightness, 0) and the
// values for every colour.
class HslCoefficients
{
public:
    void set(const QMatrix4x4 &coeff1, const QMatrix4x4 &coeff2, const QVector4D &overall);

    QMatrix4x4 hslCoeff1;
    QMatrix4x4 hslCoeff2;
    QVector4D overallCoeff;
};

// Renders one HSL pass from the input framebuffer's texture into the output framebuffer.
bool runHslFilter(const HslCoefficients &coeffs, GLProgramManager *programs, const ESFbo &input,
                  const ESFbo &output);
