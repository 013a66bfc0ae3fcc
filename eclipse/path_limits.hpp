// The limits of a central path at one instant: the two ends of the line of the moving umbra or
// antumbra on the sunlit ground along which places see their greatest eclipse at that instant
// (where the depth in the shadow neither grows nor falls over the turning Earth). An end lies on
// the shadow's edge, where the edge is tangent to its own motion (the envelope of the moving
// shadow, the northern and southern limits of the almanacs), or, near the ends of the path, on
// the Earth's edge seen from the Sun (the Sun's centre on the horizon), where the places within
// the shadow see their greatest eclipse at sunrise or sunset. Between the two the shadow sweeps
// the path; the cross-section of the shadow at one instant is narrower wherever the path meets
// the ground obliquely.
#pragma once
#include <vector>

#include "eclipse/shadow.hpp"

namespace ephris {

// The limits at one instant, Earth-fixed points of the ellipsoid, on the left and the right of
// the shadow's motion over the ground seen from above; has_limits false where no place on the
// sunlit ground sees its greatest eclipse within the shadow at that instant (beyond the ends of
// the path). Where that line has one end only both limits are that end.
struct EnvelopeLimits {
    Vec3 left_ef{}, right_ef{};
    bool has_limits = false;
    bool one_end = false;   // the line's ends were found as one (at the ends of the path)
    // True where that side's limit lies on the shadow's edge (the envelope), false where it lies
    // on the Earth's edge seen from the Sun.
    bool left_on_edge = false, right_on_edge = false;
};

// The edge of the shadow cone of `axis` on the ellipsoid at the angle theta (radians) about the
// axis from the direction `reference` (a unit vector across the axis): false when that line of
// the cone misses the ellipsoid.
bool shadow_edge_point(const ShadowAxis& axis, const Vec3& reference, Real theta, Vec3& point_ef);

// The limits at the instant of `axis`, from the axes `before` and `after` the same short time
// either side of it (the shadow's motion over the Earth-fixed ground); the shadow's edge is
// searched about the axis from the direction `reference` across it (any that is not along it).
EnvelopeLimits envelope_limits(const ShadowAxis& before, const ShadowAxis& axis, const ShadowAxis& after,
                               const Vec3& reference);

// Places of the line of greatest eclipse at the instant of `axis` between its ends left and right
// (envelope_limits), `count` of them evenly spaced from left to right, where the line is found
// across the straight way between its ends (it bows on the ground where the Sun is low); a place
// is left out where it is not found.
std::vector<Vec3> greatest_eclipse_line(const ShadowAxis& before, const ShadowAxis& after, const Vec3& left, const Vec3& right,
                                        int count);

} // namespace ephris
