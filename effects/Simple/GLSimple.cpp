/*
 * Registers the resource before loading the shader from it, and sends brightness as the one
 * uniform.
 */
#include "GLSimple.h"

static void registerSimpleShaders()
{
    Q_INIT_RESOURCE(simple);
}

GLSimple::GLSimple()
{
    registerSimpleShaders();
    loadShaderFile(QStringLiteral(":/simple.frag"), true);
}

bool GLSimple::setUniforms()
{
    setUniformValue("brightness", brightness);
    return true;
}
