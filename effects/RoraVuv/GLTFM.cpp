/*
 * Loads a vertex and a fragment shader, and sends the image size as the one uniform.
 */
#include "GLTFM.h"
#include "FlowShaders.h"

GLTFM::GLTFM() : GLProg(nullptr)
{
    FlowShaders::registerBundle();
    loadShaderFile(QStringLiteral(":/tfm.vert"), false);
    loadShaderFile(QStringLiteral(":/tfm.frag"), true);
}

bool GLTFM::setUniforms()
{
    setUniformValue("imgSize", size);
    return true;
}
