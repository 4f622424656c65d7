/*
 * Passes the split-tone fields to the shader, with a fixed transition width and a movable
 * midpoint.
 */
#include "GLSplitTone.h"

#include "ColourStage.h"

GLSplitTone::GLSplitTone() : GLProg(nullptr)
{
    ColourStage::registerShaders();
    loadShaderFile(QStringLiteral(":/glsplittone.fsh"), true);
}

bool GLSplitTone::setUniforms()
{
    setUniformValue("hlHue", highlightHue);
    setUniformValue("hlSat", highlightStrength);
    setUniformValue("sdHue", shadowHue);
    setUniformValue("sdSat", shadowStrength);
    setUniformValue("transW", 0.25f);
    // Balance from -1 to 1 moves the midpoint from 0.25 to 0.75.
    setUniformValue("midP", 0.25f * balance + 0.5f);
    return true;
}
