#pragma once

#include <opencv2/core.hpp>

#include <vector>

// Fast local Laplacian filter on 16-bit single-channel images: K reference intensities, each remapping
// the image through a detail curve, with the output pyramid interpolated between the two references
// that bracket each coefficient's local level. Uses its own integer 1-2-1 pyramid.
class LocalFilter
{
public:
    LocalFilter(int levels, int K);
    virtual ~LocalFilter();

    LocalFilter(const LocalFilter &) = delete;
    LocalFilter &operator=(const LocalFilter &) = delete;

    // Rebuilds the detail table (smoothed with the level count in force), then sets the level count to K.
    void setRemapCurve(int K, float pivot, float power, float slope, float knee);
    // Filters a 16-bit single-channel image; out gets the same size and type.
    void apply(const cv::Mat &in, cv::Mat &out);

    int pyramidLevels() const { return levels; }
    int referenceCount() const { return levelCount; }
    const std::vector<ushort> &remapTable() const { return table; }

    // One reduction: w x h to ceil(w/2) x ceil(h/2); w, h >= 2.
    static void reduce(const cv::Mat &src, cv::Mat &dst);
    // One expansion of coarse (ceil(W/2) x ceil(H/2)) to size (W, H >= 4).
    static void expand(const cv::Mat &coarse, cv::Mat &fine, const cv::Size &size);
    // lap = sat16(g - expand(next) + 32768).
    static void laplacian(const cv::Mat &g, const cv::Mat &next, cv::Mat &lap);

private:
    struct Interp;
    struct Plan;
    struct Intervals;
    void buildPyramid(std::vector<cv::Mat> &P, std::vector<ushort> &scratch, const Interp *interp, const Plan *plan);
    static Intervals intervalsOf(const std::vector<cv::Mat> &G, int K, float s);
    static Plan planFor(int k, const Intervals &iv, const std::vector<cv::Mat> &G);
    void interpolatePyramid(const cv::Mat &Y, std::vector<cv::Mat> &O, std::vector<ushort> &scratch);
    static cv::Mat collapse(const std::vector<cv::Mat> &O, std::vector<ushort> &scratch);

    float contrast = 1.0f;
    int levels;
    int levelCount;
    std::vector<ushort> table;
};

// Alvarez-Mazorra recursive Gaussian of a 16-bit table, in place; other arguments leave it unchanged.
void recursiveGaussian1D(ushort *data, int n, float sigma, int passes);
