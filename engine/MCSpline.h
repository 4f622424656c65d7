#pragma once

#include <vector>

// Monotone cubic (Fritsch-Carlson) interpolation through n knots in increasing x.
class MCSpline
{
public:
    explicit MCSpline(int n);
    virtual ~MCSpline();

    void setPoint(int index, float x, float y);
    void computeTangents();
    // Value at x; outside the knot range the end knot's value.
    float evaluate(float x) const;

private:
    std::vector<float> xs;
    std::vector<float> ys;
    std::vector<float> secants;
    std::vector<float> tangents;
    int n;
};
