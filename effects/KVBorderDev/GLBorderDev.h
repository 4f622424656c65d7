#pragma once

#include "BorderTextureCache.h"
#include "GLBorderBase.h"

// Mask program of the textured border; its texture set follows the border type.
class GLBorderDev : public GLBorderBase
{
    Q_OBJECT
public:
    GLBorderDev();

    bool setUniforms() override;
    // Replaces the seven texture images by the set of that type (read once per type).
    void loadTextureFromType(int type);
    int textureType() const { return m_textureType; }

    float border10 = 0;

private:
    BorderTextureCache m_cache;
    int m_textureType = 0;
};
