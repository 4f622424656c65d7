#pragma once

#include <opencv2/core.hpp>

// One-dimensional look-up table between image depths (CV_8U, CV_16U, CV_32F).
class TLut1D
{
public:
    virtual ~TLut1D();

    TLut1D(const TLut1D &) = delete;
    TLut1D &operator=(const TLut1D &) = delete;

    virtual void refresh() = 0;

    // Maps every element of the single-channel source into dst (reallocated unless it already fits).
    // Throws "ERROR - TLut1D::TLut1D - type" for an unsupported depth pair.
    void map(const cv::Mat &src, cv::Mat &dst) const;

    int inputDepth() const { return inDepth; }
    int outputDepth() const { return outDepth; }
    int tableSize() const { return size; }
    void *tableData() { return table; }
    const void *tableData() const { return table; }

protected:
    // Allocates size entries of the output depth.
    TLut1D(int inDepth, int outDepth, int size);

private:
    int inDepth;
    int outDepth;
    void *table = nullptr;
    int size;
};
