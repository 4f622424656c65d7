/*
 * Scales the slider values, packs them into two matrices and a vector, and runs one GPU pass with
 * them. procInputs has to succeed first, since it builds the filter and gives both framebuffers
 * the size of the half-resolution plane. outputHRGBA then uploads, computes the coefficients,
 * draws and downloads. The filter is registered with the program manager, and the pass finds it
 * there by name.
 */
#include "HSLadjustProc.h"
#include "KvLog.h"
#include "CvUtils.h"

#include "GLProgramManager.h"
#include "HSLAdjustFilter.h"
#include "HSLadjust.h"
#include "TImprocServer.h"

#include <QDebug>
#include <QOpenGLFunctions>

HSLadjustProc::HSLadjustProc(QObject *effect)
    : TImProcHalfIn(effect), coeffs(new HslCoefficients), programs(new GLProgramManager)
{
}

HSLadjustProc::~HSLadjustProc()
{
    delete inputFbo;
    delete outputFbo;
    delete coeffs;
    delete ownedFilter;
    delete programs;
}

HSLAdjustFilter *HSLadjustProc::filter() const
{
    return ownedFilter;
}

void HSLadjustProc::prepareFilter()
{
    // Later inputs find the filter here and return, so the weight tables are built once per
    // processor.
    if (programs->get(QStringLiteral("HSLAdjustFilter")))
        return;
    ownedFilter = new HSLAdjustFilter;
    ownedFilter->buildHueWeightTables(HSLAdjustFilter::hueBands);
    programs->add(ownedFilter);
}

bool HSLadjustProc::procInputs(ESTImage input, ESTImage)
{
    if (input.isEmpty())
        return false;
    qCDebug(lcEffects) << "HSLadjust::procInputs - entered";
    prepareFilter();
    const cv::Mat half = input.halfRGBA();
    delete inputFbo;
    delete outputFbo;
    inputFbo = new ESFbo(half.cols, half.rows, 1);
    outputFbo = new ESFbo(half.cols, half.rows, 1);
    return true;
}

void HSLadjustProc::buildCoefficients(const float hue[8], const float sat[8], const float lum[8], float hAll,
                                      float sAll, float lAll)
{
    // QMatrix4x4 takes its values row by row, so one row is one band, padded with a zero. Blue,
    // band 5, ends up in the second row of c2.
    const QMatrix4x4 c1(hue[0], sat[0], lum[0], 0, hue[1], sat[1], lum[1], 0,
                        hue[2], sat[2], lum[2], 0, hue[3], sat[3], lum[3], 0);
    const QMatrix4x4 c2(hue[4], sat[4], lum[4], 0, hue[5], sat[5], lum[5], 0,
                        hue[6], sat[6], lum[6], 0, hue[7], sat[7], lum[7], 0);
    coeffs->set(c1, c2, QVector4D(hAll, sAll, lAll, 0));
}

cv::Mat HSLadjustProc::outputHRGBA(const cv::Mat &halfRGBA, int, const QVariantMap &params)
{
    // An empty matrix reports failure: there was no accepted input yet, or the plane differs in
    // size from the framebuffers.
    if (halfRGBA.empty() || !inputFbo || inputFbo->size() != QSize(halfRGBA.cols, halfRGBA.rows))
        return cv::Mat();
    TImprocServer::glFunctions()->glViewport(0, 0, halfRGBA.cols, halfRGBA.rows);
    cv::Mat result = CvUtils::largeMat(halfRGBA.rows, halfRGBA.cols, halfRGBA.type()); // the read-back fills it
    qCDebug(lcEffects) << "hsl parameters satBlue:" << params.value(QStringLiteral("satBlue"));
    // A view with gaps between its rows is cloned, which packs the pixels into one continuous
    // block for the upload.
    inputFbo->upload(halfRGBA.isContinuous() ? halfRGBA : halfRGBA.clone());

    auto value = [&params](const QString &key) { return params.value(key).toFloat(); };
    for (int b = 0; b < 8; ++b) {
        const QString band = QString::fromLatin1(HSLadjust::bandNames[b]);
        // Lightness and hue are damped while saturation passes unchanged: sliders at 40 give 34, 5
        // and 40. A missing key reads as 0.
        bandLum[b] = value(QStringLiteral("lum") + band) * 0.85f;
        bandSat[b] = value(QStringLiteral("sat") + band);
        bandHue[b] = value(QStringLiteral("hue") + band) * 0.125f;
    }
    lumAll = value(QStringLiteral("lumAll")) * 0.85f;
    satAll = value(QStringLiteral("satAll"));
    hueAll = value(QStringLiteral("hueAll")) * 0.125f;
    qCDebug(lcEffects) << "aqua:" << bandSat[4];

    buildCoefficients(bandHue, bandSat, bandLum, hueAll, satAll, lumAll);
    runHslFilter(*coeffs, programs, *inputFbo, *outputFbo);
    outputFbo->download(result);
    return result;
}
