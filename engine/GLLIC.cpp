/*
 * Pairs the default vertex shader with :/lic.frag and feeds it sigma and size.
 */
#include "GLLIC.h"

GLLIC::GLLIC() : GLProg(nullptr)
{
    loadShaderFile(QStringLiteral(":/lic.frag"), true);
}

bool GLLIC::setUniforms()
{
    setUniformValue("sigma", sigma);
    setUniformValue("imgSize", size);
    return true;
}
