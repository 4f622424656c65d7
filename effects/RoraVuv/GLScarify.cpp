/*
 * Loads the scarify shader and sends the mix amount as its one uniform.
 */
#include "GLScarify.h"
#include "FlowShaders.h"

GLScarify::GLScarify() : GLProg(nullptr)
{
    FlowShaders::registerBundle();
    loadShaderFile(QStringLiteral(":/scarify.frag"), true);
}

bool GLScarify::setUniforms()
{
    setUniformValue("scarify", scarify);
    return true;
}
