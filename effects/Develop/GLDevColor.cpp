/*
 * Turns slider values into the uniforms of the colour shader: a white-balance matrix, a saturation
 * factor and a gamma. setColour computes the fields, and setUniforms passes them on unchanged.
 */
#include "GLDevColor.h"

#include "ColourStage.h"

#include "WhiteBalance.h"

#include <algorithm>
#include <cmath>

GLDevColor::GLDevColor() : GLProg(nullptr)
{
    ColourStage::registerShaders();
    loadShaderFile(QStringLiteral(":/gldevcolor.fsh"), true);
}

bool GLDevColor::setUniforms()
{
    setUniformValue("adaptionM", adaptionM);
    setUniformValue("saturation", saturation);
    setUniformValue("lineart", lineart);
    setUniformValue("sgamma", sgamma);
    setUniformValue("noiseT", noiseT);
    return true;
}

static float sliderValue(float v)
{
    // Presets and host strings may carry anything; the white-point maths accepts only the slider range.
    if (std::isnan(v))
        return 0.0f;
    return std::clamp(v, -1.0f, 1.0f);
}

float GLDevColor::targetKelvin(float temperature)
{
    // Works in mireds, a million divided by kelvin, where 200 stands for 5000 K. A slider at 1
    // gives 56 mired, about 17857 K, and at -1 gives 245 mired, about 4082 K.
    const float e = 0.9f * sliderValue(temperature);
    float m = e <= 0.0f ? 200.0f - 50.0f * e : float(200.0 * (1.0 - 0.8 * double(e)));
    if (m < 20.0f)
        m = 40.0f;
    return 1000000.0f / m;
}

QMatrix3x3 GLDevColor::inverse(const QMatrix3x3 &m)
{
    const float a = m(0, 0), b = m(0, 1), c = m(0, 2);
    const float d = m(1, 0), e = m(1, 1), f = m(1, 2);
    const float g = m(2, 0), h = m(2, 1), i = m(2, 2);
    const float c00 = e * i - f * h, c01 = -(d * i - f * g), c02 = d * h - e * g;
    const float det = a * c00 + b * c01 + c * c02;
    QMatrix3x3 r;
    if (det == 0.0f) {
        r.fill(0.0f);
        return r;
    }
    const float k = 1.0f / det;
    r(0, 0) = c00 * k;
    // The cofactors go in transposed, as an inverse needs, so swapping the indices of a term would
    // break it.
    r(0, 1) = (c * h - b * i) * k;
    r(0, 2) = (b * f - c * e) * k;
    r(1, 0) = c01 * k;
    r(1, 1) = (a * i - c * g) * k;
    r(1, 2) = (c * d - a * f) * k;
    r(2, 0) = c02 * k;
    r(2, 1) = (b * g - a * h) * k;
    r(2, 2) = (a * e - b * d) * k;
    return r;
}

void GLDevColor::setColour(float vibrance, float saturationArg, float temperature, float tint, float noise)
{
    const float kelvin = targetKelvin(temperature);
    const float tintOffset = -0.02f * sliderValue(tint);
    const cv::Matx33f w = whiteBalanceMatrix(5000.0f, kelvin, tintOffset);
    // Matx stores its values row by row and the QMatrix3x3 constructor reads them that way, so no
    // transpose is needed.
    adaptionM = inverse(QMatrix3x3(w.val));
    // Runs from 0 at -1 through 1 at 0 to 4 at 1.
    saturation = saturationArg < 0.0f ? 1.0f + saturationArg : 1.0f + 3.0f * saturationArg;
    lineart = 0.4f;
    // Runs from 3 at -1 through 1 at 0 to 0.05 at 1, so it stays above zero across the slider.
    sgamma = vibrance < 0.0f ? 1.0f - 2.0f * vibrance : float(1.0 - 0.95 * double(vibrance));
    noiseT = noise;
}
