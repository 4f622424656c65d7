/*
 * Derives the vignette's colour, opacity, shape and falloff from four sliders, centred on the
 * picture.
 */
#include "GLVignette.h"

#include "ColourStage.h"

#include <QVector3D>
#include <cmath>

GLVignette::GLVignette() : GLProg(nullptr)
{
    ColourStage::registerShaders();
    loadShaderFile(QStringLiteral(":/glvignette.fsh"), true);
}

bool GLVignette::setUniforms()
{
    const float vtk = 3.0f * feather + 1.0f;
    setUniformValue("vcolor", amount >= 0.0f ? QVector3D(1, 1, 1) : QVector3D(0, 0, 0));
    setUniformValue("balpha", std::fabs(amount));
    setUniformValue("vx", 0.5f);
    setUniformValue("vy", 0.5f);
    // The exponent is 2, a plain ellipse, at roundness -1, then 3 at 0 and 5 at 1, which is
    // squarer.
    setUniformValue("vpower", roundness < 0.0f ? 3.0f + roundness : 3.0f + 2.0f * roundness);
    setUniformValue("vtk", vtk);
    setUniformValue("vtb", 0.5f - 0.5f * vtk - (feather + 1.0f) * midpoint * (1.2f - 1.0f / vtk));
    return true;
}
