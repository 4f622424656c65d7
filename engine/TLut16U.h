#pragma once

#include "TLut1D.h"

// 16-bit to 16-bit look-up table with the shadows / midtones / highlights / contrast tone curve.
class TLut16U : public TLut1D
{
public:
    TLut16U(float a, float b, int c, float d);
    ~TLut16U() override;

    void refresh() override {}

    // Fills the table from the monotone spline through five knots set by the three sliders.
    void setToneCurve(float shadows, float midtones, float highlights, float contrast);
    // Maps a 16-bit image in place.
    void apply(cv::Mat &image) const;

    const ushort *table() const { return static_cast<const ushort *>(tableData()); }

private:
    [[maybe_unused]] float p0;
    [[maybe_unused]] float p1;
    [[maybe_unused]] int p2;
    [[maybe_unused]] float p3;
};
