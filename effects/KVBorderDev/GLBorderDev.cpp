/*
 * Loads the border shader and the texture set of type 0, then swaps the set when another type is
 * requested.
 */
#include "GLBorderDev.h"

GLBorderDev::GLBorderDev()
{
    loadShaderFile(QStringLiteral(":/borderdev.frag"), true);
    setTextures(m_cache.get(0));
}

bool GLBorderDev::setUniforms()
{
    GLBorderBase::setUniforms();
    setUniformValue("border10", border10);
    return true;
}

void GLBorderDev::loadTextureFromType(int type)
{
    setTextures(m_cache.get(type));
    m_textureType = type;
}
