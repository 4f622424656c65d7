/*
 * Loads the lic shader and sends sigma and the image size as uniforms.
 */
#include "GLLIC.h"
#include "FlowShaders.h"

GLLIC::GLLIC() : GLProg(nullptr)
{
    FlowShaders::registerBundle();
    loadShaderFile(QStringLiteral(":/lic.frag"), true);
}

bool GLLIC::setUniforms()
{
    setUniformValue("sigma", sigma);
    setUniformValue("imgSize", size);
    return true;
}
