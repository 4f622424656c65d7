/*
 * Loads the gauss shader and sends it the image size and sigma as uniforms.
 */
#include "GLGaussian1.h"
#include "FlowShaders.h"

GLGaussian1::GLGaussian1() : GLProg(nullptr)
{
    FlowShaders::registerBundle();
    loadShaderFile(QStringLiteral(":/gauss.frag"), true);
}

bool GLGaussian1::setUniforms()
{
    setUniformValue("imgSize", size);
    setUniformValue("sigma", sigma);
    return true;
}
