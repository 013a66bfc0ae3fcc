// Vector helpers of the eclipse module beyond those of ephem/vec.hpp, each written out in one
// fixed order of operations.
#pragma once
#include <cmath>

#include "ephem/earth_orientation.hpp"
#include "ephem/vec.hpp"

// (w a + b) / (w + 1): the point of the line through a and b that divides it in the ratio the
// weight w gives; the cone vertices, the axis foot and the surface point are built with it.
inline Vec3 weighted_point(Real w, const Vec3& a, const Vec3& b)
{
    return {(w * a[0] + b[0]) / (w + 1), (w * a[1] + b[1]) / (w + 1), (w * a[2] + b[2]) / (w + 1)};
}

// Angle in [0, pi] between two directions of which c is the cosine, through its sine.
inline Real angle_from_cosine(Real c)
{
    const Real s = std::sqrt(std::fabs(1 - c * c));
    return quadrant_angle(s, c);
}
