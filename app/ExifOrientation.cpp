/*
 * Turns pixels upright, or back, by combining a transpose with a flip along one or both axes.
 */
#include "ExifOrientation.h"

void ExifOrientation::apply(cv::Mat &m, int orientation)
{
    switch (orientation) {
    case 2:
        cv::flip(m, m, 1);
        break;
    case 3:
        cv::flip(m, m, -1);
        break;
    case 4:
        cv::flip(m, m, 0);
        break;
    case 5:
        cv::transpose(m, m);
        break;
    case 6:
        // A quarter turn clockwise: rows 1 2 / 3 4 transpose to 1 3 / 2 4 and mirror to 3 1 / 4 2.
        cv::transpose(m, m);
        cv::flip(m, m, 1);
        break;
    case 7:
        cv::transpose(m, m);
        cv::flip(m, m, -1);
        break;
    case 8:
        cv::transpose(m, m);
        cv::flip(m, m, 0);
        break;
    default:
        break;
    }
}

void ExifOrientation::undo(cv::Mat &m, int orientation)
{
    // Every orientation is its own inverse except the two quarter turns.
    apply(m, orientation == 6 ? 8 : orientation == 8 ? 6 : orientation);
}
