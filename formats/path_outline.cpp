#include "formats/path_outline.hpp"

#include <algorithm>
#include <cmath>

namespace ephris {

namespace {

// Points closer than this (degrees) are one point of a ring.
constexpr Real SAME_POINT = 1e-9L;

// lon moved by whole turns to within half a turn of reference.
Real near_longitude(Real lon, Real reference)
{
    while (lon - reference > 180) lon -= 360;
    while (lon - reference < -180) lon += 360;
    return lon;
}

bool same_point(const GroundPoint& a, const GroundPoint& b)
{
    return std::fabs(a.lon - b.lon) < SAME_POINT && std::fabs(a.lat - b.lat) < SAME_POINT;
}

// Twice the signed area of the triangle a, b, c: positive when c lies left of a -> b.
Real orientation(const GroundPoint& a, const GroundPoint& b, const GroundPoint& c)
{
    return (b.lon - a.lon) * (c.lat - a.lat) - (b.lat - a.lat) * (c.lon - a.lon);
}

int sign_of(Real v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Whether p, known to lie on the line through a and b, lies within the segment a-b.
bool within_box(const GroundPoint& a, const GroundPoint& b, const GroundPoint& p)
{
    return std::min(a.lon, b.lon) <= p.lon && p.lon <= std::max(a.lon, b.lon) && std::min(a.lat, b.lat) <= p.lat &&
           p.lat <= std::max(a.lat, b.lat);
}

// A point the segments a-b and c-d share (they meet): their crossing, or for overlapping
// collinear segments an end point of one that lies on the other.
GroundPoint meeting_point(const GroundPoint& a, const GroundPoint& b, const GroundPoint& c, const GroundPoint& d)
{
    const Real denominator = (b.lon - a.lon) * (d.lat - c.lat) - (b.lat - a.lat) * (d.lon - c.lon);
    if (denominator != 0) {
        const Real s = ((c.lon - a.lon) * (d.lat - c.lat) - (c.lat - a.lat) * (d.lon - c.lon)) / denominator;
        return {a.lon + s * (b.lon - a.lon), a.lat + s * (b.lat - a.lat)};
    }
    for (const GroundPoint& p : {c, d})
        if (within_box(a, b, p))
            return p;
    return a;
}

// Drops repeated points and spikes (a point whose two neighbours coincide) of a closed ring.
void drop_repeats_and_spikes(std::vector<GroundPoint>& ring)
{
    bool changed = true;
    while (changed && ring.size() >= 3) {
        changed = false;
        for (std::size_t i = 0; i < ring.size() && ring.size() >= 3; ++i) {
            const std::size_t n = ring.size();
            const GroundPoint& next = ring[(i + 1) % n];
            if (same_point(ring[i], next)) {
                ring.erase(ring.begin() + static_cast<long>((i + 1) % n));
                changed = true;
            } else if (same_point(ring[(i + n - 1) % n], next)) {
                // i is the tip of a spike: remove it and the repeated point after it.
                const std::size_t first = std::min(i, (i + 1) % n), second = std::max(i, (i + 1) % n);
                ring.erase(ring.begin() + static_cast<long>(second));
                ring.erase(ring.begin() + static_cast<long>(first));
                changed = true;
            }
        }
    }
    if (ring.size() < 3)
        ring.clear();
}

// The box of a segment, or of a run of segments.
struct Box {
    Real lo_lon, hi_lon, lo_lat, hi_lat;
};
Box segment_box(const GroundPoint& a, const GroundPoint& b)
{
    return {std::min(a.lon, b.lon), std::max(a.lon, b.lon), std::min(a.lat, b.lat), std::max(a.lat, b.lat)};
}
bool boxes_apart(const Box& x, const Box& y)
{
    return x.hi_lon < y.lo_lon || y.hi_lon < x.lo_lon || x.hi_lat < y.lo_lat || y.hi_lat < x.lo_lat;
}

// Segments per run whose common box is tested before its segments.
constexpr std::size_t RUN_LENGTH = 16;

// The first pair of edges i < j, i from `from` on, that are not neighbours and meet (i then
// j in increasing order), found through the boxes of runs of edges; false when there is none.
bool first_crossing(const std::vector<GroundPoint>& ring, std::size_t from, std::size_t& i_found, std::size_t& j_found)
{
    const std::size_t n = ring.size();
    std::vector<Box> edges(n);
    for (std::size_t k = 0; k < n; ++k) edges[k] = segment_box(ring[k], ring[(k + 1) % n]);
    std::vector<Box> runs;
    for (std::size_t start = 0; start < n; start += RUN_LENGTH) {
        Box run = edges[start];
        for (std::size_t k = start + 1; k < std::min(n, start + RUN_LENGTH); ++k) {
            run.lo_lon = std::min(run.lo_lon, edges[k].lo_lon);
            run.hi_lon = std::max(run.hi_lon, edges[k].hi_lon);
            run.lo_lat = std::min(run.lo_lat, edges[k].lo_lat);
            run.hi_lat = std::max(run.hi_lat, edges[k].hi_lat);
        }
        runs.push_back(run);
    }
    for (std::size_t i = from; i < n; ++i)
        for (std::size_t r = (i + 2) / RUN_LENGTH; r < runs.size(); ++r) {
            if (boxes_apart(runs[r], edges[i]))
                continue;
            for (std::size_t j = std::max(i + 2, r * RUN_LENGTH); j < std::min(n, (r + 1) * RUN_LENGTH); ++j) {
                if ((i == 0 && j == n - 1) || boxes_apart(edges[j], edges[i]))
                    continue;   // neighbours through the closing edge, or apart
                if (segments_meet(ring[i], ring[i + 1], ring[j], ring[(j + 1) % n])) {
                    i_found = i;
                    j_found = j;
                    return true;
                }
            }
        }
    return false;
}

// Cuts the ring where it crosses itself, keeping each time the part of larger area, until it
// is simple: the folds of a limit are small loops beside the band. The search goes on from the
// edge it cut when the part before it stayed as it was (its edges crossed nothing, and the cut
// only shortens edges).
void cut_self_crossings(std::vector<GroundPoint>& ring)
{
    std::size_t from = 0, i = 0, j = 0;
    while (ring.size() >= 4 && first_crossing(ring, from, i, j)) {
        const std::size_t n = ring.size();
        const GroundPoint x = meeting_point(ring[i], ring[i + 1], ring[j], ring[(j + 1) % n]);
        std::vector<GroundPoint> outer(ring.begin(), ring.begin() + static_cast<long>(i + 1));
        outer.push_back(x);
        outer.insert(outer.end(), ring.begin() + static_cast<long>(j + 1), ring.end());
        std::vector<GroundPoint> loop{x};
        loop.insert(loop.end(), ring.begin() + static_cast<long>(i + 1), ring.begin() + static_cast<long>(j + 1));
        const bool keep_outer = std::fabs(ring_double_area(outer)) >= std::fabs(ring_double_area(loop));
        ring = keep_outer ? outer : loop;
        const std::size_t cut_size = ring.size();
        drop_repeats_and_spikes(ring);
        from = keep_outer && ring.size() == cut_size ? i : 0;
    }
}

// The left of the central line's track at instant i (the Earth-fixed direction of motion of the
// central point) seen from above.
Vec3 left_of_track(const std::vector<PathInstant>& s, std::size_t i)
{
    const std::size_t n = s.size();
    const Vec3 track = difference(s[std::min(i + 1, n - 1)].central_ef, s[i > 0 ? i - 1 : 0].central_ef);
    return unit_vector(cross(ellipsoid_normal(s[i].central_ef), track));
}

// The limit on the left or the right of the instant i of the path's instants s (central ones
// when `central`), moved out to min_half_width km from the central point across the track when it
// lies nearer, or less far across the track; at the central line's ends, where one limit is the central point, and beyond them,
// the two limits moved apart from their middle to twice that when they lie nearer.
Vec3 widened_limit(const std::vector<PathInstant>& s, std::size_t i, bool central, bool left, Real min_half_width)
{
    const PathInstant& p = s[i];
    const Vec3& limit = left ? p.left_ef : p.right_ef;
    if (central && i > 0 && i + 1 < s.size()) {
        const Vec3 outwards = scaled(left_of_track(s, i), left ? 1 : -1);
        const Vec3 offset = difference(limit, p.central_ef);
        if (length(offset) < min_half_width)
            return sum(p.central_ef, scaled(outwards, min_half_width));
        // Near the ends of the path the limits stand far from the central point along the track.
        const Real across = dot(offset, outwards);
        return across >= min_half_width ? limit : sum(limit, scaled(outwards, min_half_width - across));
    }
    const Vec3 apart = difference(p.left_ef, p.right_ef);
    const Real width = length(apart);
    if (width >= 2 * min_half_width || width == 0)
        return limit;
    const Vec3 middle = scaled(sum(p.left_ef, p.right_ef), Real(0.5));
    return sum(middle, scaled(apart, (left ? min_half_width : -min_half_width) / width));
}

// Appends g with its longitude continued from the last point of points.
void append_continued(std::vector<GroundPoint>& points, GroundPoint g)
{
    if (!points.empty())
        g.lon = near_longitude(g.lon, points.back().lon);
    points.push_back(g);
}

// The parts of a closed simple ring inside the half plane lon < edge (below = true) or
// lon > edge: the chains of the ring inside, joined along the edge where the ring crossed it.
std::vector<std::vector<GroundPoint>> clip_at_meridian(const std::vector<GroundPoint>& ring, Real edge, bool below)
{
    const std::size_t n = ring.size();
    const auto inside = [&](const GroundPoint& g) { return below ? g.lon < edge : g.lon > edge; };
    struct Crossing {
        std::size_t edge_index;   // the ring's edge i -> i + 1 that crosses
        GroundPoint at;
        bool entering;
    };
    std::vector<Crossing> crossings;
    for (std::size_t i = 0; i < n; ++i) {
        const GroundPoint &a = ring[i], &b = ring[(i + 1) % n];
        if (inside(a) == inside(b))
            continue;
        const Real s = (edge - a.lon) / (b.lon - a.lon);
        crossings.push_back({i, {edge, a.lat + s * (b.lat - a.lat)}, inside(b)});
    }
    if (crossings.empty())
        return inside(ring[0]) ? std::vector<std::vector<GroundPoint>>{ring} : std::vector<std::vector<GroundPoint>>{};

    // Along the edge the ring's inside lies between the first and second crossing, the third and
    // fourth, ... in order of latitude: each exit is joined to the entry it is paired with.
    std::vector<std::size_t> by_latitude(crossings.size());
    for (std::size_t k = 0; k < by_latitude.size(); ++k) by_latitude[k] = k;
    std::sort(by_latitude.begin(), by_latitude.end(),
              [&](std::size_t x, std::size_t y) { return crossings[x].at.lat < crossings[y].at.lat; });
    std::vector<std::size_t> partner(crossings.size());
    for (std::size_t k = 0; k + 1 < by_latitude.size(); k += 2) {
        partner[by_latitude[k]] = by_latitude[k + 1];
        partner[by_latitude[k + 1]] = by_latitude[k];
    }
    std::vector<bool> used(crossings.size(), false);
    std::vector<std::vector<GroundPoint>> parts;
    for (std::size_t start = 0; start < crossings.size(); ++start) {
        if (!crossings[start].entering || used[start])
            continue;
        std::vector<GroundPoint> part;
        std::size_t entry = start;
        while (!used[entry] && crossings[entry].entering) {
            used[entry] = true;
            part.push_back(crossings[entry].at);
            // The chain inside runs to the next crossing of the ring, an exit.
            const std::size_t exit = (entry + 1) % crossings.size();
            for (std::size_t i = (crossings[entry].edge_index + 1) % n;; i = (i + 1) % n) {
                part.push_back(ring[i]);
                if (i == crossings[exit].edge_index)
                    break;
            }
            part.push_back(crossings[exit].at);
            used[exit] = true;
            entry = partner[exit];
        }
        drop_repeats_and_spikes(part);
        if (!part.empty())
            parts.push_back(part);
    }
    return parts;
}

} // namespace

Real ring_double_area(const std::vector<GroundPoint>& ring)
{
    Real area = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const GroundPoint &a = ring[i], &b = ring[(i + 1) % ring.size()];
        area += a.lon * b.lat - b.lon * a.lat;
    }
    return area;
}

bool segments_meet(const GroundPoint& a, const GroundPoint& b, const GroundPoint& c, const GroundPoint& d)
{
    // Segments whose boxes are apart do not meet: most pairs of a ring end here.
    if (std::max(a.lon, b.lon) < std::min(c.lon, d.lon) || std::max(c.lon, d.lon) < std::min(a.lon, b.lon) ||
        std::max(a.lat, b.lat) < std::min(c.lat, d.lat) || std::max(c.lat, d.lat) < std::min(a.lat, b.lat))
        return false;
    const int o1 = sign_of(orientation(a, b, c)), o2 = sign_of(orientation(a, b, d));
    const int o3 = sign_of(orientation(c, d, a)), o4 = sign_of(orientation(c, d, b));
    if (o1 != o2 && o3 != o4)
        return true;
    return (o1 == 0 && within_box(a, b, c)) || (o2 == 0 && within_box(a, b, d)) || (o3 == 0 && within_box(c, d, a)) ||
           (o4 == 0 && within_box(c, d, b));
}

PathOutline path_outline(const EclipsePath& path, Real min_half_width_km)
{
    PathOutline outline;
    const std::size_t n = path.instants.size();
    for (const PathInstant& p : path.instants) append_continued(outline.central, geodetic_point(p.central_ef));
    if (n < 2)
        return outline;

    // Along the left limit forwards and the right one backwards, with the limits beyond the
    // central line's ends, which meet at the ends of the path; within a side, a limit nearer the
    // last one kept than min_half_width km is left out, and the side's last one takes the place
    // of the last kept when they are that near, so that a drawing does not fold the band where the
    // limits crowd at the ends of the path.
    std::vector<GroundPoint> ring;
    const auto add_side = [&](bool left) {
        std::vector<Vec3> side;
        bool skipped = false;
        Vec3 last{};
        const auto keep = [&](const Vec3& limit) {
            last = limit;
            skipped = !side.empty() && length(difference(limit, side.back())) < min_half_width_km;
            if (!skipped) side.push_back(limit);
        };
        for (std::size_t i = 0; i < path.limits_before.size(); ++i)
            if (path.limits_before[i].has_limits) keep(widened_limit(path.limits_before, i, false, left, min_half_width_km));
        for (std::size_t i = 0; i < n; ++i)
            if (path.instants[i].has_limits) keep(widened_limit(path.instants, i, true, left, min_half_width_km));
        for (std::size_t i = 0; i < path.limits_after.size(); ++i)
            if (path.limits_after[i].has_limits) keep(widened_limit(path.limits_after, i, false, left, min_half_width_km));
        if (skipped) (side.size() > 1 ? side.back() : side.emplace_back()) = last;
        if (!left) std::reverse(side.begin(), side.end());
        for (const Vec3& limit : side) append_continued(ring, geodetic_point(limit));
    };
    // Each end of the band is closed along the line of greatest eclipse at its instant.
    add_side(true);
    for (const Vec3& p : path.last_line) append_continued(ring, geodetic_point(p));
    add_side(false);
    for (std::size_t k = path.first_line.size(); k-- > 0;) append_continued(ring, geodetic_point(path.first_line[k]));

    // A band around a pole comes back a whole turn from where it started. It is cut where it
    // crosses the 180-degree meridian nearest the pole (that meridian from there to the pole
    // crosses no other part of the band), and closed along the meridian to the pole, the pole's
    // line of the map and the meridian back, as GeoJSON holds a polygon around a pole.
    const Real turn = near_longitude(ring.front().lon, ring.back().lon) - ring.front().lon;
    if (std::fabs(turn) > 180) {
        const auto polar = std::max_element(ring.begin(), ring.end(), [](const GroundPoint& x, const GroundPoint& y) {
            return std::fabs(x.lat) < std::fabs(y.lat);
        });
        outline.pole = polar->lat < 0 ? -1 : 1;
        const std::size_t count = ring.size();
        std::size_t cut = 0;
        GroundPoint at{0, -90 * Real(outline.pole)};
        for (std::size_t i = 0; i < count; ++i) {
            const GroundPoint& a = ring[i];
            const GroundPoint b{near_longitude(ring[(i + 1) % count].lon, a.lon), ring[(i + 1) % count].lat};
            const Real meridian = 180 + 360 * std::floor((std::max(a.lon, b.lon) - 180) / 360);
            if (meridian < std::min(a.lon, b.lon) || meridian == b.lon)
                continue;
            const Real lat = a.lat + (meridian - a.lon) / (b.lon - a.lon) * (b.lat - a.lat);
            if (lat * outline.pole > at.lat * outline.pole) {
                cut = i;
                at = {meridian, lat};
            }
        }
        std::vector<GroundPoint> from_cut{at};
        for (std::size_t k = 1; k <= count; ++k) append_continued(from_cut, ring[(cut + k) % count]);
        append_continued(from_cut, at);
        const Real pole_lat = 90 * outline.pole;
        from_cut.push_back({from_cut.back().lon, pole_lat});
        from_cut.push_back({at.lon, pole_lat});
        ring = from_cut;
    }
    drop_repeats_and_spikes(ring);
    cut_self_crossings(ring);
    if (ring_double_area(ring) < 0)
        std::reverse(ring.begin(), ring.end());
    // The ring's first point within half a turn of the central line's, so both are drawn with
    // the same whole-turn shifts.
    if (!ring.empty()) {
        const Real shift = near_longitude(ring.front().lon, outline.central.front().lon) - ring.front().lon;
        for (GroundPoint& g : ring) g.lon += shift;
    }
    outline.ring = ring;
    return outline;
}

std::vector<GroundPoint> ring_about_pole(const PathOutline& outline)
{
    std::vector<GroundPoint> ring;
    for (const GroundPoint& g : outline.ring)
        if (std::fabs(g.lat) != 90) ring.push_back(g);
    return ring;
}

std::vector<std::vector<GroundPoint>> split_ring_at_date_line(const std::vector<GroundPoint>& ring)
{
    std::vector<std::vector<GroundPoint>> parts;
    if (ring.empty())
        return parts;
    Real lo = ring[0].lon, hi = ring[0].lon;
    for (const GroundPoint& g : ring) {
        lo = std::min(lo, g.lon);
        hi = std::max(hi, g.lon);
    }
    for (int turns = -2; turns <= 2; ++turns) {
        const Real shift = 360 * turns;
        if (hi + shift <= -180 || lo + shift >= 180)
            continue;
        std::vector<GroundPoint> moved = ring;
        for (GroundPoint& g : moved) g.lon += shift;
        for (const std::vector<GroundPoint>& east_of_west_edge : clip_at_meridian(moved, -180, false))
            for (std::vector<GroundPoint>& part : clip_at_meridian(east_of_west_edge, 180, true)) parts.push_back(part);
    }
    return parts;
}

std::vector<std::vector<GroundPoint>> split_line_at_date_line(const std::vector<GroundPoint>& line)
{
    std::vector<std::vector<GroundPoint>> parts;
    if (line.empty())
        return parts;
    // The whole turns that bring a continued longitude into [-180, 180).
    const auto turns_of = [](Real lon) { return std::floor((lon + 180) / 360); };
    std::vector<GroundPoint> part;
    Real turns = turns_of(line[0].lon);
    part.push_back({line[0].lon - 360 * turns, line[0].lat});
    for (std::size_t i = 1; i < line.size(); ++i) {
        const GroundPoint &a = line[i - 1], &b = line[i];
        const Real next_turns = turns_of(b.lon);
        if (next_turns != turns) {
            // The meridian crossed: 180 + 360 * turns going east, -180 + 360 * turns going west.
            const Real edge = next_turns > turns ? 180 + 360 * turns : -180 + 360 * turns;
            const Real s = (edge - a.lon) / (b.lon - a.lon);
            const Real lat = a.lat + s * (b.lat - a.lat);
            part.push_back({edge - 360 * turns, lat});
            parts.push_back(part);
            part = {{edge - 360 * next_turns, lat}};
            turns = next_turns;
        }
        part.push_back({b.lon - 360 * turns, b.lat});
    }
    parts.push_back(part);
    return parts;
}

} // namespace ephris
