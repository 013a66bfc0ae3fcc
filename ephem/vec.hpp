// Vec3 and Mat3: three-vectors and 3x3 matrices of extended reals.
// Components are stored 0-based (x, y, z at [0], [1], [2]); a Mat3 is stored row by row,
// element (i, j) at [3*i + j], and is applied as w(i) = sum over j of M(i, j) * v(j).
#pragma once
#include <array>
#include "platform/real.hpp"

using Vec3 = std::array<Real, 3>;
using Mat3 = std::array<Real, 9>;

inline Vec3 mat_apply(const Mat3& m, const Vec3& v)
{
    return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2],
            m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
            m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

inline Mat3 mat_mul(const Mat3& a, const Mat3& b)
{
    Mat3 c{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            c[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
    return c;
}
