// The outline of a central path on the map's plane of east longitude and geodetic latitude:
// the central line and one simple closed ring around the band between the limits, from which
// the SVG maps draw the band and the GeoJSON files take their polygons.
//
// The ring runs along the limit on the left of the shadow's track forwards and along the one
// on its right backwards, each with the limits beyond the central line's ends (to the Earth's
// edge seen from the Sun), so the two limits never swap where the track turns north or south;
// a missing limit is left out, and the ring closes each end from limit to limit through the
// central line's end, all on the Earth's edge seen from the Sun. Folds of a limit (on the inside of a sharp turn) are cut off where the ring crosses
// itself, and a band around a pole is closed along that pole's line of the map.
#pragma once
#include <vector>

#include "eclipse/eclipse_path.hpp"

namespace ephris {

// Longitudes are continued across the 180-degree meridian (so they may lie below -180 or above
// 180), each point within half a turn of the one before it.
struct PathOutline {
    std::vector<GroundPoint> central;   // the central line in time order
    std::vector<GroundPoint> ring;      // closed (the last point joins the first), simple, anticlockwise
    int pole = 0;                       // +1 / -1 when the band holds the north / south pole
};

// The outline of path; both lists are empty when the axis misses the ellipsoid. A limit nearer
// the central point than min_half_width_km (on the ground) is moved out across the track to that
// distance: a drawing gives its band that least width, so that a band narrower than the
// drawing's resolution (a hybrid path where its width passes through zero) does not fold over
// itself when its points are rounded to pixels. 0 keeps the limits where they are.
PathOutline path_outline(const EclipsePath& path, Real min_half_width_km = 0);

// The ring of outline without its points on the pole's line of the map (latitude 90 or -90), for
// a projection centred on that pole, where that line is the pole itself.
std::vector<GroundPoint> ring_about_pole(const PathOutline& outline);

// A ring or a line cut at the 180-degree meridian: its parts, moved by whole turns into
// [-180, 180]. A ring of continued longitudes gives closed simple rings (a band around a pole
// a ring along the pole's line); a line gives lines.
std::vector<std::vector<GroundPoint>> split_ring_at_date_line(const std::vector<GroundPoint>& ring);
std::vector<std::vector<GroundPoint>> split_line_at_date_line(const std::vector<GroundPoint>& line);

// Twice the signed area of a closed ring in the plane (positive anticlockwise), degrees squared.
Real ring_double_area(const std::vector<GroundPoint>& ring);

// Whether two segments a-b and c-d of the plane have a point in common.
bool segments_meet(const GroundPoint& a, const GroundPoint& b, const GroundPoint& c, const GroundPoint& d);

} // namespace ephris
