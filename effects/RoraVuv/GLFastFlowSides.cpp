/*
 * Loads the three-target shader; the inherited setUniforms supplies its values.
 */
#include "GLFastFlowSides.h"

GLFastFlowSides::GLFastFlowSides()
{
    loadShaderFile(QStringLiteral(":/fastflowsides.frag"), true);
}
