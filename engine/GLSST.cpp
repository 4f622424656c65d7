/*
 * Replaces both default shaders with its own pair and passes the image size as imgSize.
 */
#include "GLSST.h"

GLSST::GLSST() : GLProg(nullptr)
{
    loadShaderFile(QStringLiteral(":/sst.vert"), false);
    loadShaderFile(QStringLiteral(":/sst.frag"), true);
}

bool GLSST::setUniforms()
{
    setUniformValue("imgSize", size);
    return true;
}
