#pragma once

#include "GLProg.h"

#include <QMatrix4x4>
#include <QVariantMap>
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

    // Hue weight tables of bands 0-3 and 4-7 (1024 x 1, four floats).
    static void buildHueWeightTables(cv::Mat &table1, cv::Mat &table2);
    static float hueBandWeight(int band, float hueDegrees);
    // Selective colour coefficients from the 27 "hsl." keys.
    static void hslCoefficients(const QVariantMap &params, QMatrix4x4 &coeff1, QMatrix4x4 &coeff2,
                                QVector4D &overall);

    QMatrix4x4 hslCoeff1;
    QMatrix4x4 hslCoeff2;
    QVector4D overallCoeff;
    cv::Mat hueTable1;
    cv::Mat hueTable2;
};
