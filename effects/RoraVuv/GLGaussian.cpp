/*
 * Loads the blur shader and sends its uniforms; a full blur needs two runs with isvertical changed
 * between them.
 */
#include "GLGaussian.h"
#include "FlowShaders.h"

GLGaussian::GLGaussian() : GLProg(nullptr)
{
    FlowShaders::registerBundle();
    loadShaderFile(QStringLiteral(":/gaussian.frag"), true);
}

bool GLGaussian::setUniforms()
{
    setUniformValue("imageSize", size);
    setUniformValue("radius", radius);
    setUniformValue("isvertical", isvertical);
    return true;
}
