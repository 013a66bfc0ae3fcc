// Small vector helpers of the eclipse module, each written out in one fixed order of operations.
#pragma once
#include <cmath>

#include "ephem/earth_orientation.hpp"
#include "ephem/vec.hpp"

inline Real dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

inline Real length(const Vec3& a) { return std::sqrt(dot(a, a)); }

inline Vec3 difference(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// (w a + b) / (w + 1): the point of the line through a and b that divides it in the ratio the
// weight w gives; the cone vertices, the axis foot and the surface point are built with it.
inline Vec3 weighted_point(Real w, const Vec3& a, const Vec3& b)
{
    return {(w * a[0] + b[0]) / (w + 1), (w * a[1] + b[1]) / (w + 1), (w * a[2] + b[2]) / (w + 1)};
}

// transpose(M) v: the inverse of a rotation matrix applied to v.
inline Vec3 mat_apply_transposed(const Mat3& m, const Vec3& v)
{
    return {m[0] * v[0] + m[3] * v[1] + m[6] * v[2],
            m[1] * v[0] + m[4] * v[1] + m[7] * v[2],
            m[2] * v[0] + m[5] * v[1] + m[8] * v[2]};
}

// Angle in [0, pi] between two directions of which c is the cosine, through its sine.
inline Real angle_from_cosine(Real c)
{
    const Real s = std::sqrt(std::fabs(1 - c * c));
    return quadrant_angle(s, c);
}
