#pragma once

#include <cstdint>
#include <lcms2.h>
#include <memory>
#include <vector>

// Exact conversion between two RGB matrix/TRC profiles: tone curve, 3x3 matrix, inverse tone curve.
// Little CMS's own optimised transforms round these profiles through a small grid for 16-bit data
// (errors of many levels in saturated dark colours); this keeps its full-precision result at table speed.
class MatrixShaperTransform
{
public:
    // One profile on both sides (from == to) only changes the layout: a table per input code.
    // Null unless both profiles are RGB matrix-shapers without perceptual tables and both layouts are
    // RGB/RGBA/BGRA, 8 or 16 bits.
    static std::unique_ptr<MatrixShaperTransform> create(cmsHPROFILE from, cmsUInt32Number fromLayout,
                                                         cmsHPROFILE to, cmsUInt32Number toLayout);

    // Converts count pixels; extra (alpha) channels of the destination are left as they are.
    void run(const void *src, void *dst, int count) const;

private:
    MatrixShaperTransform() = default;

    template <class In, class Out>
    void runAs(const In *src, Out *dst, int count) const;

    bool m_in16 = false, m_out16 = false;
    int m_inStep = 3, m_outStep = 3;
    int m_inOrder[3] = {0, 1, 2}, m_outOrder[3] = {0, 1, 2};
    float m_matrix[3][3] = {};
    bool m_direct = false;               // same profile: m_outCurve indexed by input code
    int m_outSize = 0;                   // output table steps over sqrt(linear)
    std::vector<float> m_inCurve[3];     // linear value per input code
    std::vector<uint16_t> m_outCurve[3]; // output code per sqrt(linear), m_outSize + 1 samples
};
