/*
 * Loads its own fragment shader after the base constructor has registered the bundle.
 */
#include "GLFastFlowB.h"

GLFastFlowB::GLFastFlowB()
{
    loadShaderFile(QStringLiteral(":/fastflowb.frag"), true);
}
