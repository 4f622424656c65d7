/*
 * Loads the fastflow shader in the constructor; setUniforms hands the current field values to its
 * one-letter uniforms.
 */
#include "GLFastFlow.h"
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
    return true;
}
