#include "GLFastFlowB.h"
#include "FlowShaders.h"

GLFastFlowB::GLFastFlowB() : GLProg(nullptr)
{
    FlowShaders::registerBundle();
    loadShaderFile(QStringLiteral(":/fastflowb.frag"), true);
}

bool GLFastFlowB::setUniforms()
{
    setUniformValue("inverse", inverse);
    setUniformValue("radius", radius);
    setUniformValue("diffusion", diffusion);
    setUniformValue("currdirection", currdirection);
    setUniformValue("imageSize", size);
    return true;
}
