/*
 * The base constructor has already loaded the tensor shaders; these two loads replace them.
 */
#include "GLTFM.h"

GLTFM::GLTFM()
{
    loadShaderFile(QStringLiteral(":/tfm.vert"), false);
    loadShaderFile(QStringLiteral(":/tfm.frag"), true);
}
