/*
 * Registers the border resource, then loads the fragment shader and texture set from built-in
 * paths.
 */
#include "GLBorder.h"

static void registerBorderShaders()
{
    Q_INIT_RESOURCE(border);
}

GLBorder::GLBorder()
{
    registerBorderShaders();
    loadShaderFile(QStringLiteral(":/border.frag"), true);
    setTextures(BorderTextureSet::fromFolder(QStringLiteral(":/resources/borderTex")));
}
