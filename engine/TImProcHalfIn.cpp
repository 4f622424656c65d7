/*
 * Runs the half-size colour image through the subclass, then rebuilds full-size luma from the
 * result with a guide made from the input's own luma.
 */
#include "TImProcHalfIn.h"
#include "GuidedUp2X.h"

#include <algorithm>

TImProcHalfIn::TImProcHalfIn(QObject *effect) : TImProc(effect) {}

TImProcHalfIn::~TImProcHalfIn() = default;

void TImProcHalfIn::prepareGuide(const ESTImage &in)
{
    // A guide lasts as long as the image uid, so parameter changes alone reuse it.
    if (in.isEmpty() || in.uid() == m_guideUid)
        return;
    m_guide.reset();
    // The value shrinks with decimation: dec 4 gives 0.0000025. std::max keeps a dec of 0 from
    // dividing by zero.
    m_guide = std::make_unique<GuidedUp2X>(in.fullY(), 0.00001f / float(std::max(in.dec(), 1)), m_upMode);
    m_guideUid = in.uid();
}

ESTImage TImProcHalfIn::updateOutput(ESTImage, ESTImage in, ESTImage, QVariantMap params)
{
    if (isCancelled())
        return ESTImage();
    prepareGuide(in);
    const cv::Mat half = outputHRGBA(in.halfRGBA(), in.dec(), params);
    if (isCancelled() || half.rows == 0 || half.cols == 0 || !m_guide)
        return ESTImage();
    const cv::Mat yFull = m_guide->apply(in.fullY(), lumaFromRGBA(half));
    return ESTImage(half, yFull, in.dec(), in.offset());
}
