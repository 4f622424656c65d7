#include "GLFastFlowB.h"
#include "FlowRules.h"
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
    QVector4D taps[120];
    const int n = FlowRules::flowTaps(radius, diffusion, currdirection, 3.1415926f / 16.0f, size, taps);
    setUniformValueArray("taps", taps, n);
    return true;
}
