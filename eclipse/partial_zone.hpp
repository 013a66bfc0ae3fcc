// The outline of a solar eclipse's partial zone on the ground, from its Besselian elements: the
// northern and southern limits of the partial eclipse (the places whose greatest magnitude is 0:
// at each instant the points of the penumbra's edge on the ground that are tangent to its motion
// over the turning Earth) and the curves of maximum at sunrise and at sunset (the places whose
// maximum comes with the Sun's centre on the geometric horizon, rising or setting).
//
// The ground is the ellipsoid of local_site; the magnitude is that of
// besselian_local_circumstances (the fraction of the Sun's diameter covered, the Moon's radius
// k1). The horizon is the edge of the ellipsoid seen along the shadow's axis: there the axis lies
// in the plane of the local horizon (geodetic vertical), which the direction of the Sun's centre
// seen from a place in the penumbra leaves by less than 10 arcseconds.
#pragma once
#include <vector>

#include "eclipse/besselian.hpp"
#include "ephem/ellipsoid.hpp"

namespace ephris {

// A point of a curve: the place and the instant (JD UT) of its maximum.
struct ZonePoint {
    GroundPoint place;
    Real maximum = 0;
};
using ZoneCurve = std::vector<ZonePoint>;

// Each kind as separate curves, in order along each: a limit usually runs from the horizon to
// the horizon in one curve, or is missing where that edge of the penumbra misses the Earth (a
// partial eclipse has one limit); where it folds back in time near the horizon it is followed
// through the fold on to the horizon, where it meets a curve of maximum on the horizon.
// A curve of maximum on the horizon runs from an end of a limit on the horizon to the next, and
// is cut where it passes from the rising to the setting Sun (near a pole). The points lie
// within 0.5 km of the chords between the computed ones (100 km apart at most on the limits,
// 25 km on the others, closer where the curve bends).
struct PartialZoneCurves {
    std::vector<ZoneCurve> northern_limit, southern_limit;
    std::vector<ZoneCurve> maximum_at_sunrise, maximum_at_sunset;
};

PartialZoneCurves partial_zone_curves(const BesselianElements& e);

} // namespace ephris
