/*
 * Puts shared GLSL in front of the program's own fragment shader and passes the border fields on
 * as uniforms. The fields must be filled in before the pass, because setUniforms sends the values
 * they hold when it is called.
 */
#include "GLBorderBase.h"

#include <QFile>

static void registerBorderMaskShaders()
{
    Q_INIT_RESOURCE(borderdev);
}

GLBorderBase::GLBorderBase()
{
    registerBorderMaskShaders();
}

QString GLBorderBase::fragmentShaderSource()
{
    QFile common(QStringLiteral(":/bordermask.glsl"));
    // When the shared part can't be opened, the program's own source is used alone.
    if (!common.open(QIODevice::ReadOnly | QIODevice::Text))
        return GLProg::fragmentShaderSource();
    // GLSL needs names declared before they are used, so the shared part comes first.
    return QString::fromUtf8(common.readAll()) + GLProg::fragmentShaderSource();
}

bool GLBorderBase::setUniforms()
{
    setUniformValue("borderType", borderType);
    setUniformValue("borderSize", borderSize);
    setUniformValue("borderRandom", borderRandom);
    setUniformValue("borderx", borderx);
    setUniformValue("bordery", bordery);
    setUniformValue("border2", border2);
    setUniformValue("border3", border3);
    setUniformValue("decFactor", decFactor);
    setUniformValue("stripe_selector", stripe_selector);
    setUniformValue("grunge_texture_selector", grunge_texture_selector);
    setUniformValue("grunge_channel_selector", grunge_channel_selector);
    setUniformValue("border_color", border_color);
    setUniformValue("imageSize", imageSize);
    // The shader counts from 1: textureSize[0] goes to texture1Size.
    for (int i = 0; i < 5; ++i)
        setUniformValue(QStringLiteral("texture%1Size").arg(i + 1).toLatin1().constData(), textureSize[i]);
    return true;
}

void GLBorderBase::setTextures(const BorderTextureSet &set)
{
    textures = set;
}
