#include "eclipse/shadow_region.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "eclipse/path_limits.hpp"
#include "ephem/ellipsoid.hpp"
#include "ephem/solvers.hpp"

namespace ephris {

namespace {

constexpr Real STEP = 5.0L / SECONDS_PER_DAY;
constexpr int MAX_STEPS = 720;
// The shadow's and the Sun's motion over the Earth-fixed ground, taken over this much time
// either side of each instant.
constexpr Real MOTION_STEP = 5.0L / SECONDS_PER_DAY;
// The Earth's edge seen from the Sun is searched for the shadow's edge this far either side of
// its point nearest the shadow's axis (in the parameter of horizon_point, radians: some 1300 km),
// in steps of some 6 km, each crossing then halved to well under a metre.
constexpr Real HORIZON_REACH = 0.2L;
constexpr int HORIZON_SAMPLES = 400;
constexpr int CROSSING_HALVINGS = 30;

// The shadow's axis and the unit vector towards the Sun, Earth-fixed, at one instant.
struct Sky {
    ShadowAxis axis;
    Vec3 sun_ef{};
};

bool sky_at(EclipseContext& ctx, Real t, Sky& sky)
{
    if (!solar_geometry_at(ctx, t))
        return false;
    sky.axis = shadow_axis(ctx.geometry);
    sky.sun_ef = unit_vector(mat_apply(ctx.geometry.rot, ctx.geometry.sun));
    return true;
}

// The Earth's edge seen from the Sun: the places of the ellipsoid whose vertical is square to
// the direction of the Sun (whose parallax, under 9 arcseconds, moves it by less than 300 m).
// They are the image of a great circle of the unit sphere under the ellipsoid's axes,
// e1 cos(phi) + e2 sin(phi), e1 towards `toward`.
struct EarthsEdge {
    Vec3 e1{}, e2{};
};

constexpr Real POLAR_RADIUS = EARTH_ELLIPSOID_RADIUS * ELLIPSOID_POLAR_RATIO;

EarthsEdge earths_edge(const Vec3& sun_ef, const Vec3& toward)
{
    const Vec3 w = unit_vector({sun_ef[0] / EARTH_ELLIPSOID_RADIUS, sun_ef[1] / EARTH_ELLIPSOID_RADIUS, sun_ef[2] / POLAR_RADIUS});
    const Vec3 t{toward[0] / EARTH_ELLIPSOID_RADIUS, toward[1] / EARTH_ELLIPSOID_RADIUS, toward[2] / POLAR_RADIUS};
    EarthsEdge edge;
    edge.e1 = unit_vector(difference(t, scaled(w, dot(t, w))));
    edge.e2 = cross(w, edge.e1);
    return edge;
}

Vec3 edge_point(const EarthsEdge& edge, Real phi)
{
    const Vec3 p = sum(scaled(edge.e1, std::cos(phi)), scaled(edge.e2, std::sin(phi)));
    return {p[0] * EARTH_ELLIPSOID_RADIUS, p[1] * EARTH_ELLIPSOID_RADIUS, p[2] * POLAR_RADIUS};
}

// The region's boundary points of one instant: the envelope of the shadow's edge on the side of
// the Earth's centre where it lies on the ground with the Sun up, and the places where the
// shadow's edge crosses the Earth's edge seen from the Sun (in the order of phi), each marked
// when it bounds the region.
struct RegionInstant {
    Real time = 0;
    bool has_envelope = false;
    Vec3 envelope{};
    std::vector<Vec3> crossings;
    std::vector<bool> bounding;
    Vec3 middle{};   // the point of the Earth's edge midway between the first and the last crossing
};

bool region_instant(EclipseContext& ctx, Real t, RegionInstant& instant)
{
    Sky before, now, after;
    if (!sky_at(ctx, t - MOTION_STEP, before) || !sky_at(ctx, t + MOTION_STEP, after) || !sky_at(ctx, t, now))
        return false;
    instant = RegionInstant{};
    instant.time = t;
    const ShadowAxis& axis = now.axis;
    // The point of the axis nearest the Earth's centre, and the way from it to the centre.
    const Vec3 foot = difference(axis.moon_ef, scaled(axis.direction_ef, dot(axis.moon_ef, axis.direction_ef)));
    const Vec3 inwards = unit_vector(scaled(foot, -1));

    const EarthsEdge edge = earths_edge(now.sun_ef, foot);
    const auto depth_at = [&](Real phi) { return depth_in_shadow(axis, edge_point(edge, phi)); };
    Real previous_phi = -HORIZON_REACH, first_phi = 0, last_phi = 0;
    bool previous_inside = depth_at(previous_phi) > 0;
    for (int k = 1; k <= HORIZON_SAMPLES; ++k) {
        const Real phi = -HORIZON_REACH + 2 * HORIZON_REACH * k / HORIZON_SAMPLES;
        const bool inside = depth_at(phi) > 0;
        if (inside != previous_inside) {
            Real in = inside ? phi : previous_phi, out = inside ? previous_phi : phi;
            bisect(in, out, CROSSING_HALVINGS, [&](Real middle) { return depth_at(middle) > 0; });
            const Vec3 p = edge_point(edge, in);
            (instant.crossings.empty() ? first_phi : last_phi) = in;
            // A crossing bounds the region when the shadow leaves the place as the Sun rises
            // there or reaches it as the Sun sets; otherwise the place sees the shadow with the
            // Sun up a moment later or earlier.
            const Real entering = depth_in_shadow(after.axis, p) - depth_in_shadow(before.axis, p);
            const Real rising = dot(ellipsoid_normal(p), difference(after.sun_ef, before.sun_ef));
            instant.crossings.push_back(p);
            instant.bounding.push_back(entering * rising < 0);
        }
        previous_phi = phi;
        previous_inside = inside;
    }
    if (instant.crossings.empty())
        return true;
    if (instant.crossings.size() == 1) last_phi = first_phi;
    instant.middle = edge_point(edge, (first_phi + last_phi) / 2);
    // The end of the line of greatest eclipse on the side of the Earth's centre, where it lies on
    // the shadow's edge.
    const EnvelopeLimits limits = envelope_limits(before.axis, axis, after.axis, inwards);
    const auto inwardness = [&](const Vec3& p) { return dot(difference(p, axis.moon_ef), inwards); };
    const bool left = inwardness(limits.left_ef) > inwardness(limits.right_ef);
    const Vec3& end = left ? limits.left_ef : limits.right_ef;
    if (limits.has_limits && (left ? limits.left_on_edge : limits.right_on_edge) && dot(ellipsoid_normal(end), now.sun_ef) > 0) {
        instant.has_envelope = true;
        instant.envelope = end;
    }
    return true;
}

// Walks from the instant `from` (already taken) in steps of `step` while the shadow touches the
// Earth with the Sun up, appending the instants.
void walk(EclipseContext& ctx, const RegionInstant& from, Real step, std::vector<RegionInstant>& instants)
{
    for (int k = 1; k <= MAX_STEPS; ++k) {
        RegionInstant instant;
        if (!region_instant(ctx, from.time + k * step, instant) || instant.crossings.empty())
            return;
        instants.push_back(std::move(instant));
    }
}

using Piece = std::vector<Vec3>;

// The runs of consecutive instants that `take` gives a point, each a piece of the outline.
template <class Take>
void add_pieces(const std::vector<RegionInstant>& instants, Take take, std::vector<Piece>& pieces)
{
    Piece run;
    for (const RegionInstant& instant : instants) {
        Vec3 p;
        if (take(instant, p)) {
            run.push_back(p);
        } else if (!run.empty()) {
            pieces.push_back(std::move(run));
            run.clear();
        }
    }
    if (!run.empty())
        pieces.push_back(std::move(run));
}

// The pieces joined end to end into one ring: from the longest, each time the piece with an end
// nearest the ring's end so far, turned to start there.
std::vector<Vec3> joined(std::vector<Piece> pieces)
{
    std::vector<Vec3> ring;
    if (pieces.empty())
        return ring;
    const auto longest = std::max_element(pieces.begin(), pieces.end(),
                                          [](const Piece& a, const Piece& b) { return a.size() < b.size(); });
    ring = std::move(*longest);
    pieces.erase(longest);
    while (!pieces.empty()) {
        std::size_t best = 0;
        bool reversed = false;
        Real nearest = std::numeric_limits<Real>::infinity();
        for (std::size_t i = 0; i < pieces.size(); ++i)
            for (bool from_back : {false, true}) {
                const Real d = length(difference(from_back ? pieces[i].back() : pieces[i].front(), ring.back()));
                if (d < nearest) {
                    nearest = d;
                    best = i;
                    reversed = from_back;
                }
            }
        Piece& piece = pieces[best];
        if (reversed)
            std::reverse(piece.begin(), piece.end());
        ring.insert(ring.end(), piece.begin(), piece.end());
        pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(best));
    }
    return ring;
}

} // namespace

ShadowRegion shadow_region(EclipseContext& ctx, const SolarEclipse& e)
{
    ShadowRegion region;
    RegionInstant at_greatest;
    if (!region_instant(ctx, e.time, at_greatest) || at_greatest.crossings.empty())
        return region;
    std::vector<RegionInstant> earlier{at_greatest};
    walk(ctx, at_greatest, -STEP, earlier);
    std::vector<RegionInstant> instants(earlier.rbegin(), earlier.rend());
    walk(ctx, at_greatest, STEP, instants);

    std::vector<Piece> pieces;
    add_pieces(instants, [](const RegionInstant& i, Vec3& p) {
        if (i.has_envelope) p = i.envelope;
        return i.has_envelope;
    }, pieces);
    // The two crossings of the shadow's edge with the Earth's edge, each followed in time.
    for (std::size_t side : {std::size_t(0), std::size_t(1)})
        add_pieces(instants, [side](const RegionInstant& i, Vec3& p) {
            if (i.crossings.size() != 2 || !i.bounding[side]) return false;
            p = i.crossings[side];
            return true;
        }, pieces);
    region.outline_ef = joined(std::move(pieces));
    region.greatest_ef = at_greatest.middle;
    region.first = instants.front().time;
    region.last = instants.back().time;
    return region;
}

} // namespace ephris
