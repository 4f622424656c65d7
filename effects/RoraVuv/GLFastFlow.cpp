#include "GLFastFlow.h"
#include "FlowRules.h"
#include "FlowShaders.h"

GLFastFlow::GLFastFlow() : GLProg(nullptr)
{
    FlowShaders::registerBundle();
    loadShaderFile(QStringLiteral(":/fastflow.frag"), true);
}

bool GLFastFlow::setUniforms()
{
    setUniformValue("e", inverse);
    setUniformValue("a", length);
    setUniformValue("b", bend);
    setUniformValue("c", direction);
    setUniformValue("d", size);
    QVector4D taps[120];
    const int n = FlowRules::flowTaps(length, bend, direction, 0.1963495375f, size, taps);
    setUniformValueArray("taps", taps, n);
    return true;
}
