#pragma once

#include <QMatrix4x4>
#include <QSize>
#include <QStringList>
#include <QVariantMap>
#include <QVector4D>
#include <opencv2/core.hpp>

// Pure rules of the flow effect: key reads, stage keys, working size, scales and tables.
class FlowRules
{
public:
    // Where the working image of a request comes from.
    enum Source { FullPlane, HalfPlane, RegionPlane };

    struct WorkPlan
    {
        Source source = RegionPlane;
        int halvings = 0;  // further halvings so that the plane fits the GL texture limit
        int dec = 1;       // decimation of the working plane against the full image
        QSize size;        // working size
        float U = 0.0f;    // working scale: shorter full side / 1024 / dec
    };

    // Variant to float as the processor reads it: float, else any convertible value, else 0.
    static float rawParam(const QVariantMap &params, const QString &key);
    static float clampParam(const QVariantMap &params, const QString &key, float low, float high);

    static const QStringList &stage1Keys();

    // Steps of a request in their order; each reads its own keys and the output of the steps before.
    enum Step { Base1, Sharpen1, Flow1, Base2, Sharpen2, Flow2, Finish, Smudge, StepCount };
    // The first step that reads the key: a key no step names is read by the finishing step;
    // "runningMode" only chooses the working plane (StepCount).
    static int stepOf(const QString &key);
    // The first step that reads a key whose values differ between the maps; StepCount when none.
    static int firstChangedStep(const QVariantMap &a, const QVariantMap &b);
    // True when every listed key has equal variants in both maps (missing equals only missing).
    static bool sameKeys(const QVariantMap &a, const QVariantMap &b, const QStringList &keys);
    // True when every key present in params equals the same key of defaults.
    static bool atDefaults(const QVariantMap &params, const QVariantMap &defaults);

    // Working plane of a request; maxTexture is the GL texture limit (0: none known).
    static WorkPlan workPlan(const QSize &full, const QSize &in, int inDec, bool highRes, int maxTexture);
    static float scaleU(const QSize &full, int dec);

    static float lineWidth(float width, float U);
    static float flowSigma(float radius, float U);
    static int guidedRadius(float radius);
    static float guidedEps(float baseeps);
    static int smudgeSteps(float size);

    // The flow weight table (1023 x 1 float) for a flow sigma.
    static void fillGaussTable(cv::Mat &table, float sigma);

    // Detail step of the base: RGB of out = base + shaped (orig - base); alpha from orig.
    static void detailBoost(const cv::Mat &orig, const cv::Mat &base, float sharpness, cv::Mat &out);

    // Hue weight tables of bands 0-3 and 4-7 (1024 x 1, four floats).
    static void buildHueWeightTables(cv::Mat &table1, cv::Mat &table2);
    static float hueBandWeight(int band, float hueDegrees);

    // Selective colour coefficients from the 27 "hsl." keys.
    static void hslCoefficients(const QVariantMap &params, QMatrix4x4 &coeff1, QMatrix4x4 &coeff2,
                                QVector4D &overall);
};
