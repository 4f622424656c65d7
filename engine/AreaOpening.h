#pragma once

#include "HierarchicalQueue.h"
#include "MaxTree.h"

#include <opencv2/core.hpp>

// Area opening of an 8-bit plane through a max-tree (4-connectivity): every bright connected
// component smaller than the area threshold is lowered to the level of its surroundings.
class AreaOpening
{
public:
    explicit AreaOpening(int area);
    ~AreaOpening();

    // out starts as a copy of in and receives the opening. False, with out a plain copy,
    // when the tables cannot be allocated.
    bool apply(const cv::Mat &in, cv::Mat &out);

private:
    bool build(const cv::Mat &in);
    int flood(int h, uint32_t &accumulator);
    void restitute(const cv::Mat &in, cv::Mat &out);

    int area;
    MaxTree *tree = nullptr;
    HierarchicalQueue queue;

    // Working state of one build.
    const uchar *pix = nullptr;
    int rows = 0;
    int cols = 0;
    uint64_t openBits[4] = {};  // levels with an open node
    double invCols = 0.0;
};
