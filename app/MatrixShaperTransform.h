#pragma once

#include <lcms2.h>
#include <memory>
#include <vector>

// Exact conversion between two RGB matrix/TRC profiles: tone curve, 3x3 matrix, inverse tone curve.
// Little CMS's own optimised transforms round these profiles through a small grid for 16-bit data
// (errors of many levels in saturated dark colours); this keeps its full-precision result at table speed.
class MatrixShaperTransform
{
public:
    // Null unless both profiles are RGB matrix-shapers and both layouts are RGB/RGBA/BGRA, 8 or 16 bits.
    static std::unique_ptr<MatrixShaperTransform> create(cmsHPROFILE from, cmsUInt32Number fromLayout,
                                                         cmsHPROFILE to, cmsUInt32Number toLayout);

    // Converts count pixels; extra (alpha) channels of the destination are left as they are.
    void run(const void *src, void *dst, int count) const;

private:
    MatrixShaperTransform() = default;

    static constexpr int kOutSize = 4096;
    bool m_in16 = false, m_out16 = false;
    int m_inStep = 3, m_outStep = 3;
    int m_inOrder[3] = {0, 1, 2}, m_outOrder[3] = {0, 1, 2};
    float m_matrix[3][3] = {};
    std::vector<float> m_inCurve[3];  // linear value per input code
    std::vector<float> m_outCurve[3]; // output code per sqrt(linear), kOutSize + 1 samples
};
