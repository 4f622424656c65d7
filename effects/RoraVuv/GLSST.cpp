/*
 * Loads a vertex and a fragment shader, and sends the image size as the one uniform.
 */
#include "GLSST.h"
#include "FlowShaders.h"

GLSST::GLSST() : GLProg(nullptr)
{
    FlowShaders::registerBundle();
    loadShaderFile(QStringLiteral(":/sst.vert"), false);
    loadShaderFile(QStringLiteral(":/sst.frag"), true);
}

bool GLSST::setUniforms()
{
    setUniformValue("imgSize", size);
    return true;
}
