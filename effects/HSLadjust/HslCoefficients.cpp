/*
 * Stores the coefficients and draws the pass, binding target, program, input texture, uniforms and
 * weight textures in turn before the draw.
 */
#include "HslCoefficients.h"

#include "ESFbo.h"
#include "GLProgramManager.h"
#include "HSLAdjustFilter.h"
#include "TImprocServer.h"

#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>

void HslCoefficients::set(const QMatrix4x4 &coeff1, const QMatrix4x4 &coeff2, const QVector4D &overall)
{
    hslCoeff1 = coeff1;
    hslCoeff2 = coeff2;
    overallCoeff = overall;
}

bool runHslFilter(const HslCoefficients &coeffs, GLProgramManager *programs, const ESFbo &input,
                  const ESFbo &output)
{
    // The cast relies on an HSLAdjustFilter being registered under this name. Without one, nothing
    // is drawn and the result is false.
    auto *filter = static_cast<HSLAdjustFilter *>(programs->get(QStringLiteral("HSLAdjustFilter")));
    if (!filter)
        return false;
    ESFbo out = output;
    out.bind();
    filter->bind();
    filter->bindTextures({input.texture()}, GL_TEXTURE_2D);
    QOpenGLShaderProgram *program = filter->program();
    // Qt sets uniforms on the program in use, so these calls have to follow filter->bind().
    program->setUniformValue(filter->uniformLocation(QStringLiteral("hslCoeff1")), coeffs.hslCoeff1);
    program->setUniformValue(filter->uniformLocation(QStringLiteral("hslCoeff2")), coeffs.hslCoeff2);
    program->setUniformValue(filter->uniformLocation(QStringLiteral("overallCoeff")), coeffs.overallCoeff);
    QOpenGLFunctions *gl = TImprocServer::glFunctions();
    // The unit made active and the number passed to the bind call must agree: 2 for the first
    // table, 3 for the second.
    gl->glActiveTexture(GL_TEXTURE2);
    filter->bindInputUnit1(2);
    gl->glActiveTexture(GL_TEXTURE3);
    filter->bindInputUnit2(3);
    filter->draw();
    filter->releaseTextureUnits();
    out.release();
    return true;
}
