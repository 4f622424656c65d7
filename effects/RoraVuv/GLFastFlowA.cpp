/*
 * Loads the fastflowa shader and sends radius, diffusion, direction, inverse and image size as
 * uniforms; GLFastFlowB inherits the same setUniforms.
 */
#include "GLFastFlowA.h"
#include "FlowShaders.h"

GLFastFlowA::GLFastFlowA() : GLProg(nullptr)
{
    FlowShaders::registerBundle();
    loadShaderFile(QStringLiteral(":/fastflowa.frag"), true);
}

bool GLFastFlowA::setUniforms()
{
    setUniformValue("inverse", inverse);
    setUniformValue("radius", radius);
    setUniformValue("diffusion", diffusion);
    setUniformValue("currdirection", currdirection);
    setUniformValue("imageSize", size);
    return true;
}
