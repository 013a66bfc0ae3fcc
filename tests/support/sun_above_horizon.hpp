// Whether the Sun's centre stands above a place's geometric horizon, for the tests that check a
// drawn limit against the local circumstances of the places either side of it.
#pragma once
#include "eclipse/shadow.hpp"
#include "ephem/ellipsoid.hpp"
#include "ephem/vec.hpp"

namespace test_support {

// At the JD t (UT), for an Earth-fixed place on the ellipsoid (km); false also outside the file.
inline bool sun_up(ephris::EclipseContext& ctx, const ephris::Vec3& place, ephris::Real t)
{
    using namespace ephris;
    if (!solar_geometry_at(ctx, t)) return false;
    const Vec3 to_sun = difference(mat_apply(ctx.geometry.rot, ctx.geometry.sun), place);
    return dot(ellipsoid_normal(place), to_sun) > 0;
}

} // namespace test_support
