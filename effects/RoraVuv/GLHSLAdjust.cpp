/*
 * Loads the selective colour shader and sends two coefficient matrices and an overall vector as
 * uniforms. The hue weight tables are built separately into two matrices and are not sent by
 * setUniforms.
 */
#include "GLHSLAdjust.h"
#include "FlowRules.h"
#include "FlowShaders.h"

GLHSLAdjust::GLHSLAdjust() : GLProg(nullptr)
{
    FlowShaders::registerBundle();
    loadShaderFile(QStringLiteral(":/hslselectiveadj.frag"), true);
}

bool GLHSLAdjust::setUniforms()
{
    setUniformValue("hslCoeff1", hslCoeff1);
    setUniformValue("hslCoeff2", hslCoeff2);
    setUniformValue("overallCoeff", overallCoeff);
    return true;
}

GLHSLAdjust::~GLHSLAdjust() = default;

void GLHSLAdjust::buildHueWeightTables()
{
    FlowRules::buildHueWeightTables(hueTable1, hueTable2);
}
