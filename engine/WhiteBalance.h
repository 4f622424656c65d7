#pragma once

#include <opencv2/core/matx.hpp>

// White point (x, y, 1) of a temperature on the CIE daylight locus; throws the constant C string
// "whitePointFromTemp: invalid temp" outside 3999..25001 K.
cv::Vec3f whitePointFromTemp(double T);

// Von Kries adaptation in the cone space of M: maps colours seen under the source white to the destination white.
cv::Matx33f chromaticAdaptation(const cv::Vec3f &srcXYZ, const cv::Vec3f &dstXYZ, const cv::Matx33f &M);

// Bradford adaptation from the white of the reference temperature to the tinted white of temp.
cv::Matx33f whiteBalanceMatrix(float refTemp, float temp, float tint);
