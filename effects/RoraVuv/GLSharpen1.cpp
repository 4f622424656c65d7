/*
 * Loads the sharpen1 shader and sends every field as a uniform on each call. A value left from an
 * earlier pass is therefore sent again unless the caller sets it anew.
 */
#include "GLSharpen1.h"
#include "FlowShaders.h"

GLSharpen1::GLSharpen1() : GLProg(nullptr)
{
    FlowShaders::registerBundle();
    loadShaderFile(QStringLiteral(":/sharpen1.frag"), true);
}

bool GLSharpen1::setUniforms()
{
    setUniformValue("threshold", threshold);
    setUniformValue("sharpness", sharpness);
    setUniformValue("colorizationFactor", colorizationFactor);
    setUniformValue("saturation", saturation);
    setUniformValue("hue", hue);
    setUniformValue("brightness", brightness);
    setUniformValue("contrast", contrast);
    setUniformValue("inverse", inverse);
    // Size and spread go out as two pairs, while centre and strength are sent once.
    setUniformValue("vignetteSize", vignetteSize);
    setUniformValue("vignetteSpread", vignetteSpread);
    setUniformValue("vignetteSize1", vignetteSize1);
    setUniformValue("vignetteSpread1", vignetteSpread1);
    setUniformValue("vignetteCenter", vignetteCenter);
    setUniformValue("vignetteStrength", vignetteStrength);
    return true;
}
