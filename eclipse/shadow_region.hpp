// The region of the Earth that the umbra or the antumbra of a non-central total or annular
// eclipse covers (the shadow's axis misses the Earth, a part of its cone does not): the places of
// the ellipsoid that lie inside the shadow's cone at some instant with the Sun's centre above
// their horizon. Its outline runs along the envelope of the moving shadow's edge on the side of
// the Earth's centre (path_limits.hpp) and, on the other side, along the Earth's edge seen from
// the Sun: the places where the shadow's edge crosses the horizon of the Sun's centre as the
// shadow leaves them at sunrise or reaches them at sunset (where it reaches them at sunrise or
// leaves them at sunset, the places beside them see it with the Sun up, inside the region).
#pragma once
#include <vector>

#include "eclipse/shadow.hpp"

namespace ephris {

struct ShadowRegion {
    // The outline, Earth-fixed points of the ellipsoid (km) in order around the region, the last
    // joining the first; empty when the shadow does not touch the Earth with the Sun up.
    std::vector<Vec3> outline_ef;
    // Where the shadow's edge on the Earth's edge seen from the Sun (the Sun on the horizon) has
    // its middle at the greatest eclipse: the place nearest the shadow's axis, where the almanacs
    // put the greatest eclipse of a non-central one.
    Vec3 greatest_ef{};
    Real first = 0, last = 0;   // JD (UT): the first and the last instant it touches it
};

// The region of the solar eclipse e found on ctx (its greatest eclipse e.time), from the shadow
// every 5 seconds while it touches the Earth with the Sun up (at most an hour each side of the
// greatest eclipse). Meant for eclipses whose axis misses the ellipsoid; an empty region when
// the shadow does not touch it at the greatest eclipse or the instants leave the file.
ShadowRegion shadow_region(EclipseContext& ctx, const SolarEclipse& e);

} // namespace ephris
