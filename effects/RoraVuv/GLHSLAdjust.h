#pragma once

#include "GLProg.h"

#include <QMatrix4x4>
#include <QVector4D>
#include <opencv2/core.hpp>

// Selective hue, saturation and lightness by hue band.
class GLHSLAdjust : public GLProg
{
    Q_OBJECT
public:
    GLHSLAdjust();
    bool setUniforms() override;
    ~GLHSLAdjust() override;

    // Fills hueTable1 (bands red..green) and hueTable2 (aqua..magenta).
    void buildHueWeightTables();

    QMatrix4x4 hslCoeff1;
    QMatrix4x4 hslCoeff2;
    QVector4D overallCoeff;
    cv::Mat hueTable1;
    cv::Mat hueTable2;
};
