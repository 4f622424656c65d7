#pragma once

#include "BorderTextureSet.h"
#include "GLProg.h"

#include <QVector2D>
#include <QVector3D>
#include <QVector4D>

// Mask program of the border effects: uniform values, texture images and the shared mask
// functions, which are put in front of the effect's own fragment shader.
class GLBorderBase : public GLProg
{
    Q_OBJECT
public:
    GLBorderBase();

    QString fragmentShaderSource() override;
    bool setUniforms() override;

    // Replaces the seven texture images.
    void setTextures(const BorderTextureSet &set);
    const cv::Mat &texture(int slot) const { return textures.images[slot]; }

    float borderType = 0;
    float borderSize = 0;
    float borderRandom = 0;
    float border2 = 0;
    float border3 = 0;
    QVector4D borderx;
    QVector4D bordery;
    float decFactor = 1;
    QVector3D stripe_selector;
    float grunge_texture_selector = 0;
    QVector3D grunge_channel_selector;
    QVector3D border_color;
    QVector2D imageSize;
    QVector2D textureSize[5]; // texture1Size to texture5Size

private:
    BorderTextureSet textures;
};
