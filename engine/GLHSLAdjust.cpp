/*
 * Prepares the inputs of a shader that adjusts hue, saturation and lightness separately for eight
 * hue bands. Slider values become two matrices, one row per band, plus a vector for the whole
 * image, and setUniforms hands over whatever those fields hold at that moment. The weight tables
 * say how strongly each band applies to a hue; they are built separately and are not among the
 * uniforms set here.
 */
#include "GLHSLAdjust.h"

#include <algorithm>
#include <cmath>

GLHSLAdjust::GLHSLAdjust() : GLProg(nullptr)
{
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
    buildHueWeightTables(hueTable1, hueTable2);
}

namespace {
struct HueBand
{
    float centre, inner, outer;
};
// Neighbouring ramps overlap so that the weights add up to 1: at 20 degrees red and orange both
// give 0.5.
const HueBand kBands[8] = {{2.5f, 7.5f, 27.5f},   {35.0f, 5.0f, 25.0f},   {62.5f, 2.5f, 22.5f},
                           {112.5f, 27.5f, 47.5f}, {175.0f, 15.0f, 35.0f}, {232.5f, 22.5f, 42.5f},
                           {275.0f, 0.0f, 20.0f},  {315.0f, 20.0f, 40.0f}};
} // namespace

float GLHSLAdjust::hueBandWeight(int band, float h)
{
    const HueBand &b = kBands[band];
    float d = std::abs(b.centre - h);
    if (d > b.outer) {
        if (band != 0)
            return 0.0f;
        // Only red reaches across 0 degrees, so it is measured again from 362.5. Hue 350 is then
        // 12.5 away and gets 1 - 5/20 = 0.75.
        d = std::abs(b.centre + 360.0f - h);
        if (b.inner > d)
            return 1.0f;
        if (d > b.outer)
            return 0.0f;
        return 1.0f - (d - b.inner) / (b.outer - b.inner);
    }
    if (b.inner > d)
        return 1.0f;
    return 1.0f - (d - b.inner) / (b.outer - b.inner);
}

void GLHSLAdjust::buildHueWeightTables(cv::Mat &table1, cv::Mat &table2)
{
    table1.create(1024, 1, CV_32FC4);
    table2.create(1024, 1, CV_32FC4);
    for (int i = 0; i < 1024; ++i) {
        // The last entry is about 359.65 degrees; 360 would repeat entry 0.
        const float h = float(i) / 1024.0f * 360.0f;
        cv::Vec4f &a = table1.at<cv::Vec4f>(i);
        cv::Vec4f &b = table2.at<cv::Vec4f>(i);
        for (int k = 0; k < 4; ++k) {
            a[k] = hueBandWeight(k, h);
            b[k] = hueBandWeight(k + 4, h);
        }
    }
}

void GLHSLAdjust::hslCoefficients(const QVariantMap &params, QMatrix4x4 &coeff1, QMatrix4x4 &coeff2,
                                QVector4D &overall)
{
    auto read = [&](const char *comp, const char *band) {
        const QVariant raw = params.value(QStringLiteral("hsl.%1.%2").arg(QLatin1String(comp), QLatin1String(band)));
        bool ok = false;
        float v = raw.userType() == QMetaType::Float ? raw.value<float>() : raw.toFloat(&ok);
        // A missing key or unreadable text counts as 0, meaning no change.
        if (raw.userType() != QMetaType::Float && !ok)
            v = 0.0f;
        if (-1.0f > v)
            v = -1.0f;
        else if (v > 1.0f)
            v = 1.0f;
        // Squaring with the sign kept makes small hue moves finer: 0.5 becomes 0.25 and -0.5
        // becomes -0.25.
        return qstrcmp(comp, "hue") == 0 ? v * std::abs(v) : v;
    };
    static const char *const bands[8] = {"red", "orange", "yellow", "green", "aqua", "blue", "purple", "magenta"};
    float rows[2][16];
    for (int b = 0; b < 8; ++b) {
        // Blue, number 5, lands in the second matrix at row 1. The names must keep the order of
        // kBands.
        float *row = rows[b / 4] + (b % 4) * 4;
        row[0] = read("hue", bands[b]);
        row[1] = read("sat", bands[b]);
        row[2] = read("lum", bands[b]);
        row[3] = 0.0f;
    }
    // QMatrix4x4 reads the array row by row, so each band stays one row.
    coeff1 = QMatrix4x4(rows[0]);
    coeff2 = QMatrix4x4(rows[1]);
    overall = QVector4D(read("hue", "all"), read("sat", "all"), read("lum", "all"), 0.0f);
}
