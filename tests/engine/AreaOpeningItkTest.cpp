#include "AreaOpening.h"

#include <gtest/gtest.h>
#include <itkAreaOpeningImageFilter.h>
#include <itkImage.h>
#include <opencv2/imgproc.hpp>

#include <cstring>

namespace {

using Image = itk::Image<unsigned char, 2>;

// ITK 5.2 mishandles the component of the last pixel in raster order; a padding row at the plane's
// minimum avoids that and changes no component above the minimum.
cv::Mat itkAreaOpening(const cv::Mat &plane, int area)
{
    double lo;
    cv::minMaxLoc(plane, &lo);
    cv::Mat in;
    cv::copyMakeBorder(plane, in, 0, 1, 0, 0, cv::BORDER_CONSTANT, cv::Scalar(lo));
    Image::Pointer img = Image::New();
    Image::RegionType region;
    region.SetSize({{size_t(in.cols), size_t(in.rows)}});
    img->SetRegions(region);
    img->Allocate();
    std::memcpy(img->GetBufferPointer(), in.data, in.total());
    auto f = itk::AreaOpeningImageFilter<Image, Image, double>::New();
    f->SetInput(img);
    f->SetLambda(area);
    f->FullyConnectedOff();
    f->Update();
    cv::Mat out(in.size(), CV_8U);
    std::memcpy(out.data, f->GetOutput()->GetBufferPointer(), out.total());
    return out.rowRange(0, plane.rows).clone();
}

} // namespace

// 4-connected area opening against ITK's AreaOpeningImageFilter on random planes.
TEST(AreaOpeningItk, IdenticalOnRandomPlanes)
{
    struct Case { int rows, cols, levels, smooth, K; };
    const Case cases[] = {{200, 300, 256, 1, 2}, {200, 300, 256, 3, 7}, {150, 170, 8, 1, 40}, {256, 256, 256, 5, 300}};
    unsigned seed = 21;
    for (const Case &c : cases) {
        cv::Mat in(c.rows, c.cols, CV_8U);
        cv::RNG(seed++).fill(in, cv::RNG::UNIFORM, 0, c.levels);
        if (c.smooth > 1)
            cv::blur(in, in, cv::Size(c.smooth, c.smooth));
        cv::Mat out;
        AreaOpening op(c.K);
        ASSERT_TRUE(op.apply(in, out));
        EXPECT_EQ(cv::norm(out, itkAreaOpening(in, c.K), cv::NORM_INF), 0.0) << "K " << c.K;
    }
}
