#include "eclipse/partial_zone.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <cmath>
#include <optional>

#include "ephem/constants.hpp"

namespace ephris {

namespace {

constexpr Real HOURS_PER_DAY = 24;
// The limits: their points every two steps, the penumbra's edge sampled every 15 degrees about
// the axis for the changes of sign of the magnitude's rate, each then found to 1e-12 radians;
// where the edge leaves the ground between two samples, its last point on the ground to 2^-30
// of the samples' step (close to the horizon the limit's point lies next to it).
constexpr Real LIMIT_STEP = 2.0L / 60;
constexpr int EDGE_SAMPLES = 24;
constexpr int GROUND_HALVINGS = 30;
constexpr int ZERO_STEP_LIMIT = 60;
constexpr Real ZERO_TOLERANCE = 1e-12L;
// The magnitude's rate at a place: a central difference over this many hours either side.
constexpr Real RATE_STEP = 1e-4L;
// A limit's point stays outside the penumbra at every step with the Sun up but those of the
// touch (this many hours either side of it): the edge does not sweep over it at another time.
constexpr Real TOUCH_SPAN = 2 * LIMIT_STEP;
// Between the steps, the limits' points are filled in down to this spacing (km), halving the
// step up to FILL_DEPTH times; a gap wider than GAP_KM left after that cuts the curve.
constexpr Real LIMIT_SPACING_KM = 100;
constexpr int FILL_DEPTH = 10;
constexpr Real GAP_KM = 10 * LIMIT_SPACING_KM;
// Followed beyond a fold, a limit's step is halved down to 2^-LIMB_HALVINGS of the full one next
// to the horizon.
constexpr int LIMB_HALVINGS = 30;
// A limit followed beyond its fold that comes this close to another limit runs along it, km.
constexpr Real RETRACE_KM = 2;
// The maxima on the horizon are followed on the plane of (angle along the horizon, radians;
// time, hours scaled by HOUR_SCALE: the shadow crosses about half an Earth radius an hour) in
// steps of HORIZON_STEP (about 25 km, shorter where the horizon runs faster over the ground),
// with the derivatives' differences DIFFERENCE_STEP; the corrector's Newton steps stop at
// CORRECTED of the gradient's size.
constexpr Real HOUR_SCALE = 0.5L;
constexpr Real HORIZON_STEP = 0.004L;
constexpr int HORIZON_STEP_LIMIT = 4000;
constexpr Real DIFFERENCE_STEP = 1e-6L;
constexpr int CORRECTOR_LIMIT = 8;
constexpr Real CORRECTED = 1e-12L;
constexpr int NEWTON_LIMIT = 40;
constexpr Real NEWTON_MARGIN = 1e-6L;   // hours
// The limits' ends: the last instant with a point to END_TOLERANCE hours, and the end on the
// horizon within END_REACH hours and END_GAP_KM of it (else the limit ends at that point: it
// folds back in time before it reaches the horizon).
constexpr Real END_TOLERANCE = 1e-6L;
constexpr Real END_REACH = 0.05L;
constexpr Real END_GAP_KM = 25;
// A branch of a limit goes on to the nearest point of its side within BRANCH_KM (near the horizon
// a limit runs fast over the ground); the two branches of a fold start or end within FOLD_KM.
constexpr Real BRANCH_KM = 2000;
constexpr Real FOLD_KM = 50;
// Two ends of curves on the horizon closer than this (radians, hours) are one.
constexpr Real SAME_END = 1e-4L;
// The curves keep the points that stand more than this from the chord of their neighbours, km.
constexpr Real SIMPLIFY_KM = 0.5L;

// The fundamental plane at t hours from t0: its axes (xi, eta, zeta towards the Sun) on the
// Earth-fixed axes, the shadow's axis on it and the cones' radii; lengths in Earth radii of
// the elements.
struct Plane {
    Real t = 0;
    Vec3 i{}, j{}, k{};
    Real x = 0, y = 0, l1 = 0, l2 = 0, d = 0;
};

Plane plane_at(const BesselianElements& e, Real t)
{
    Plane p;
    p.t = t;
    const Real h = (besselian_value(e.mu, t) - BESSELIAN_ROTATION_DEGREES_PER_SECOND * e.delta_t) / DEGREES_PER_RADIAN;
    p.d = besselian_value(e.d, t) / DEGREES_PER_RADIAN;
    const Real sh = std::sin(h), ch = std::cos(h), sd = std::sin(p.d), cd = std::cos(p.d);
    p.i = {sh, ch, 0};
    p.j = {-sd * ch, sd * sh, cd};
    p.k = {cd * ch, -cd * sh, sd};
    p.x = besselian_value(e.x, t);
    p.y = besselian_value(e.y, t);
    p.l1 = besselian_value(e.l1, t);
    p.l2 = besselian_value(e.l2, t);
    return p;
}

// The planes at every LIMIT_STEP of the eclipse's span.
std::vector<Plane> planes_of_steps(const BesselianElements& e)
{
    std::vector<Plane> planes;
    const int steps = static_cast<int>(std::ceil((e.last - e.first) / LIMIT_STEP));
    for (int k = 0; k <= steps; ++k) planes.push_back(plane_at(e, std::fmin(e.first + k * LIMIT_STEP, e.last)));
    return planes;
}

// The plane at t and a little before and after it, for the rates of places fixed on the Earth.
struct Instant {
    Plane before, at, after;
};
Instant instant_at(const BesselianElements& e, Real t)
{
    return {plane_at(e, t - RATE_STEP), plane_at(e, t), plane_at(e, t + RATE_STEP)};
}

Real equatorial_radius(const BesselianElements& e) { return EARTH_ELLIPSOID_RADIUS / e.earth_radius; }

// The point of the ellipsoid on the Sun's side of the plane at (xi, eta); false where the line
// along the axis misses it. On the ellipsoid's edge seen along the axis (`edge`), the point
// where that line touches it.
bool ground_at(const BesselianElements& e, const Plane& p, Real xi, Real eta, bool edge, Vec3& point)
{
    const Real a = equatorial_radius(e), q2 = ELLIPSOID_POLAR_RATIO * ELLIPSOID_POLAR_RATIO;
    const Vec3 base = sum(scaled(p.i, xi), scaled(p.j, eta));
    const auto form = [&](const Vec3& u, const Vec3& v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2] / q2; };
    const Real qa = form(p.k, p.k), qb = 2 * form(base, p.k), qc = form(base, base) - a * a;
    Real discriminant = qb * qb - 4 * qa * qc;
    if (edge) discriminant = 0;
    else if (discriminant < 0) return false;
    point = sum(base, scaled(p.k, (-qb + std::sqrt(discriminant)) / (2 * qa)));
    return true;
}

// The ellipsoid's edge seen along the axis is the ellipse xi = a sin theta, eta = a rho1 cos theta
// of the plane (rho1 the ratio of its axes at the axis's declination d).
Real edge_ratio(const Plane& p)
{
    const Real e2 = 1 - ELLIPSOID_POLAR_RATIO * ELLIPSOID_POLAR_RATIO;
    return std::sqrt(1 - e2 * std::cos(p.d) * std::cos(p.d));
}
Vec3 horizon_point(const BesselianElements& e, const Plane& p, Real theta)
{
    const Real a = equatorial_radius(e);
    Vec3 point;
    ground_at(e, p, a * std::sin(theta), a * edge_ratio(p) * std::cos(theta), true, point);
    return point;
}
Real horizon_angle(const Plane& p, const Vec3& point) { return std::atan2(dot(point, p.i), dot(point, p.j) / edge_ratio(p)); }

Real magnitude_at(const BesselianElements& e, const Plane& p, const Vec3& point)
{
    const Real xi = dot(point, p.i), eta = dot(point, p.j), zeta = dot(point, p.k);
    const Real penumbra = p.l1 - zeta * e.tan_f1, umbra = p.l2 - zeta * e.tan_f2;
    return (penumbra - std::hypot(p.x - xi, p.y - eta)) / (penumbra + umbra + e.k2 - e.k1);
}
Real magnitude_rate(const BesselianElements& e, const Instant& n, const Vec3& point)
{
    return (magnitude_at(e, n.after, point) - magnitude_at(e, n.before, point)) / (2 * RATE_STEP);
}

// Whether the place touched by the edge at t stands outside the penumbra at every other step
// at which the axis is above its horizon (the geodetic vertical; below it the place's projection
// on the plane means nothing).
bool outside_at_other_steps(const BesselianElements& e, const std::vector<Plane>& steps, const Vec3& point, Real t)
{
    const Vec3 vertical{point[0], point[1], point[2] / (ELLIPSOID_POLAR_RATIO * ELLIPSOID_POLAR_RATIO)};
    for (const Plane& p : steps)
        if (std::fabs(p.t - t) > TOUCH_SPAN && dot(vertical, p.k) > 0 && magnitude_at(e, p, point) > 0) return false;
    return true;
}

// A point of a curve while it is traced: Earth-fixed, Earth radii, and its instant (hours).
struct RawPoint {
    Vec3 point{};
    Real t = 0;
};
using RawCurve = std::vector<RawPoint>;

// A place on the horizon where the maximum has magnitude 0: the end of a limit and of a curve of
// maximum on the horizon.
struct HorizonEnd {
    Real theta = 0, t = 0;
    bool used = false;
};

struct HorizonValues {
    Real magnitude = 0, rate = 0;
};
HorizonValues horizon_values(const BesselianElements& e, Real theta, Real t)
{
    const Instant n = instant_at(e, t);
    const Vec3 point = horizon_point(e, n.at, theta);
    return {magnitude_at(e, n.at, point), magnitude_rate(e, n, point)};
}

// The place on the horizon near (theta, t) whose maximum there has magnitude 0, by Newton's
// method on both; none when it does not settle between the instants t_low and t_high.
std::optional<HorizonEnd> horizon_end(const BesselianElements& e, Real theta, Real t, Real t_low, Real t_high)
{
    const Real start = t;
    for (int n = 0; n < NEWTON_LIMIT; ++n) {
        const HorizonValues f = horizon_values(e, theta, t);
        const HorizonValues by_theta = horizon_values(e, theta + DIFFERENCE_STEP, t);
        const HorizonValues by_t = horizon_values(e, theta, t + DIFFERENCE_STEP);
        const Real a = (by_theta.magnitude - f.magnitude) / DIFFERENCE_STEP, b = (by_t.magnitude - f.magnitude) / DIFFERENCE_STEP;
        const Real c = (by_theta.rate - f.rate) / DIFFERENCE_STEP, d = (by_t.rate - f.rate) / DIFFERENCE_STEP;
        const Real det = a * d - b * c;
        if (det == 0 || !std::isfinite(det)) return std::nullopt;
        const Real d_theta = (d * f.magnitude - b * f.rate) / det, d_t = (a * f.rate - c * f.magnitude) / det;
        theta -= d_theta;
        t -= d_t;
        if (std::fabs(t - start) > 2 * LIMIT_STEP) return std::nullopt;
        if (std::fabs(d_theta) < 1e-13L && std::fabs(d_t) < 1e-13L) {
            if (t < t_low - NEWTON_MARGIN || t > t_high + NEWTON_MARGIN) return std::nullopt;
            return HorizonEnd{theta, t, false};
        }
    }
    return std::nullopt;
}

RawPoint horizon_raw(const BesselianElements& e, Real theta, Real t)
{
    return {horizon_point(e, plane_at(e, t), theta), t};
}

// The place on the horizon whose maximum there has magnitude 0 next to a point of a limit,
// within END_REACH hours of its instant.
std::optional<HorizonEnd> horizon_end_near(const BesselianElements& e, const RawPoint& p)
{
    return horizon_end(e, horizon_angle(plane_at(e, p.t), p.point), p.t, p.t - END_REACH, p.t + END_REACH);
}

// The point of the penumbra's edge on the ground in the direction (sin q, cos q) about the axis
// (q from the plane's north, towards xi), whose radius there depends on the point's height zeta
// above the plane.
bool edge_point(const BesselianElements& e, const Plane& p, Real sq, Real cq, Vec3& point)
{
    Real radius = p.l1;
    for (int n = 0; n < 4; ++n) {
        if (!ground_at(e, p, p.x + radius * sq, p.y + radius * cq, false, point)) return false;
        radius = p.l1 - dot(point, p.k) * e.tan_f1;
    }
    return true;
}

// The limits' points at t: the points of the edge where the magnitude's rate changes sign
// through a maximum, on the left of the shadow's motion (north) or on its right (south); near
// the horizon a side may have more than one.
struct LimitPoints {
    std::vector<Vec3> side[2];   // north, south
};
LimitPoints limits_at(const BesselianElements& e, const std::vector<Plane>& steps, Real t)
{
    const Instant n = instant_at(e, t);
    // The samples' directions about the axis are unit vectors (sin q, cos q); a direction
    // between two of them, their weighted sum made a unit vector again (no angle is needed).
    struct Sample {
        Real sq = 0, cq = 1;
        bool on_ground = false;
        Real rate = 0;
        Vec3 point{};
    };
    const auto sample = [&](Real sq, Real cq) {
        Sample s;
        const Real norm = std::hypot(sq, cq);
        s.sq = sq / norm;
        s.cq = cq / norm;
        s.on_ground = edge_point(e, n.at, s.sq, s.cq, s.point);
        if (s.on_ground) s.rate = magnitude_rate(e, n, s.point);
        return s;
    };
    const auto between = [&](const Sample& a, const Sample& b, Real w) {
        return sample((1 - w) * a.sq + w * b.sq, (1 - w) * a.cq + w * b.cq);
    };
    const auto apart = [](const Sample& a, const Sample& b) { return std::hypot(a.sq - b.sq, a.cq - b.cq); };
    // Between a sample on the ground and one off it, the last point of the edge on the ground
    // (the limit's point may lie between, close to the horizon).
    const auto last_on_ground = [&](Sample on, Sample off) {
        for (int h = 0; h < GROUND_HALVINGS; ++h) {
            const Sample middle = between(on, off, 0.5L);
            (middle.on_ground ? on : off) = middle;
        }
        return on;
    };
    LimitPoints found;
    static const std::vector<std::array<Real, 2>> directions = [] {
        std::vector<std::array<Real, 2>> d;
        for (int k = 0; k <= EDGE_SAMPLES; ++k) d.push_back({std::sin(2 * PI * k / EDGE_SAMPLES), std::cos(2 * PI * k / EDGE_SAMPLES)});
        return d;
    }();
    Sample previous = sample(directions[0][0], directions[0][1]);
    for (int k = 1; k <= EDGE_SAMPLES; ++k) {
        const Sample next = sample(directions[k][0], directions[k][1]);
        Sample low = previous, high = next;
        if (previous.on_ground != next.on_ground)
            (previous.on_ground ? high : low) = previous.on_ground ? last_on_ground(previous, next) : last_on_ground(next, previous);
        if (low.on_ground && high.on_ground && (low.rate > 0) != (high.rate > 0)) {
            // The zero by regula falsi (the Illinois form: an end kept twice has its rate halved).
            bool on_ground = true;
            Real low_rate = low.rate, high_rate = high.rate;
            int kept = 0;
            for (int h = 0; h < ZERO_STEP_LIMIT && on_ground && apart(low, high) > ZERO_TOLERANCE; ++h) {
                const Sample middle = between(low, high, low_rate / (low_rate - high_rate));
                on_ground = middle.on_ground;
                if (!on_ground) break;
                if (middle.rate == 0) { low = high = middle; break; }
                if ((middle.rate > 0) == (low_rate > 0)) {
                    low = middle;
                    low_rate = middle.rate;
                    if (kept > 0) high_rate /= 2;
                    kept = kept > 0 ? kept + 1 : 1;
                } else {
                    high = middle;
                    high_rate = middle.rate;
                    if (kept < 0) low_rate /= 2;
                    kept = kept < 0 ? kept - 1 : -1;
                }
            }
            // The side: the shadow's motion relative to the point (u' v') against the point's
            // place relative to the axis (-u, -v).
            const Vec3& point = low.point;
            const Real u = n.at.x - dot(point, n.at.i), v = n.at.y - dot(point, n.at.j);
            const Real du = (n.after.x - dot(point, n.after.i)) - (n.before.x - dot(point, n.before.i));
            const Real dv = (n.after.y - dot(point, n.after.j)) - (n.before.y - dot(point, n.before.j));
            if (on_ground && outside_at_other_steps(e, steps, point, t)) found.side[u * dv - v * du > 0 ? 0 : 1].push_back(point);
        }
        previous = next;
    }
    return found;
}

// Of a side's points, the one nearest `near`.
Vec3 nearest_point(const std::vector<Vec3>& points, const Vec3& near)
{
    const Vec3* best = &points.front();
    for (const Vec3& p : points)
        if (length(difference(p, near)) < length(difference(*best, near))) best = &p;
    return *best;
}

// The points of a side's limit between a and b, at instants halved between theirs until the
// points stand LIMIT_SPACING_KM apart or closer (the limit runs fast over the ground near the
// horizon and near a pole).
void fill_limit(const BesselianElements& e, const std::vector<Plane>& steps, int side, const RawPoint& a, const RawPoint& b,
                int depth, RawCurve& out)
{
    if (depth == 0 || length(difference(a.point, b.point)) * e.earth_radius <= LIMIT_SPACING_KM) return;
    const Real t = (a.t + b.t) / 2;
    const std::vector<Vec3> found = limits_at(e, steps, t).side[side];
    if (found.empty()) return;
    const RawPoint middle{nearest_point(found, scaled(sum(a.point, b.point), 0.5L)), t};
    fill_limit(e, steps, side, a, middle, depth - 1, out);
    out.push_back(middle);
    fill_limit(e, steps, side, middle, b, depth - 1, out);
}

// The distance of p from the segment a b, km (points in Earth radii of the elements).
Real distance_from_chord(const Vec3& p, const Vec3& a, const Vec3& b, Real unit_km)
{
    const Vec3 ab = difference(b, a), ap = difference(p, a);
    const Real span = dot(ab, ab);
    const Real f = span > 0 ? std::fmin(1, std::fmax(0, dot(ap, ab) / span)) : 0;
    return length(difference(ap, scaled(ab, f))) * unit_km;
}

// Beyond the last point of a limit that its instants find (where it folds back in time near the
// horizon, the penumbra sweeping later over the places beyond the fold, or where it runs too fast
// over the ground for them next to the horizon), the limit followed to the horizon on the plane
// of (q, the direction about the axis, radians; s = HOUR_SCALE t): the points of the penumbra's
// edge where the magnitude's rate is 0, as the curves of maximum on the horizon are followed.
// From `end` away from `before`; the points, the last on the horizon where the maximum has
// magnitude 0, or none when the curve does not reach the horizon.
RawCurve beyond_fold(const BesselianElements& e, const RawPoint& before, const RawPoint& end)
{
    const auto direction = [&](const RawPoint& r) {
        const Plane p = plane_at(e, r.t);
        return std::atan2(dot(r.point, p.i) - p.x, dot(r.point, p.j) - p.y);
    };
    // The rate at (q, s), false where that point of the edge misses the ground.
    const auto rate = [&](Real q, Real s, Real& value, Vec3& point) {
        const Instant n = instant_at(e, s / HOUR_SCALE);
        if (!edge_point(e, n.at, std::sin(q), std::cos(q), point)) return false;
        value = magnitude_rate(e, n, point);
        return true;
    };
    // Forward differences, or backward ones where the forward step leaves the ground.
    const auto gradient = [&](Real q, Real s, Real& g_q, Real& g_s) {
        Real f, by_q, by_s;
        Vec3 point;
        if (!rate(q, s, f, point)) return false;
        const Real h = DIFFERENCE_STEP;
        if (rate(q + h, s, by_q, point)) g_q = (by_q - f) / h;
        else if (rate(q - h, s, by_q, point)) g_q = (f - by_q) / h;
        else return false;
        if (rate(q, s + h, by_s, point)) g_s = (by_s - f) / h;
        else if (rate(q, s - h, by_s, point)) g_s = (f - by_s) / h;
        else return false;
        return true;
    };
    Real q = direction(end), s = HOUR_SCALE * end.t, g_q, g_s;
    if (!gradient(q, s, g_q, g_s)) return {};
    Real along_q = -g_s, along_s = g_q;
    Real norm = std::hypot(along_q, along_s);
    if (!(norm > 0)) return {};
    if (along_q * std::remainder(q - direction(before), 2 * PI) + along_s * (s - HOUR_SCALE * before.t) < 0) norm = -norm;
    along_q /= norm;
    along_s /= norm;
    RawCurve curve;
    RawPoint last = end;
    Real step = HORIZON_STEP;
    const Real shortest = HORIZON_STEP / (1LL << LIMB_HALVINGS);
    for (int n = 0; n < HORIZON_STEP_LIMIT; ++n) {
        Real next_q = q + step * along_q, next_s = s + step * along_s, f = 0;
        Vec3 point;
        // The corrector: Newton's steps across the curve, the gradient taken afresh at each
        // (it grows fast next to the horizon).
        bool on_ground = true;
        for (int k = 0; on_ground && k < CORRECTOR_LIMIT; ++k) {
            on_ground = gradient(next_q, next_s, g_q, g_s) && rate(next_q, next_s, f, point);
            const Real g2 = g_q * g_q + g_s * g_s;
            if (!on_ground || !(g2 > 0) || std::fabs(f) < CORRECTED * std::sqrt(g2)) break;
            next_q -= f * g_q / g2;
            next_s -= f * g_s / g2;
        }
        on_ground = on_ground && rate(next_q, next_s, f, point);
        const Real t = next_s / HOUR_SCALE;
        if (t < e.first || t > e.last) return {};
        const bool too_far = on_ground && length(difference(point, last.point)) * e.earth_radius > LIMIT_SPACING_KM;
        if ((!on_ground || too_far) && step > shortest) {
            step /= 2;
            continue;
        }
        if (!on_ground) {
            // Within the shortest step of the horizon: its place there.
            const std::optional<HorizonEnd> at = horizon_end_near(e, last);
            if (!at) return {};
            curve.push_back(horizon_raw(e, at->theta, at->t));
            return curve;
        }
        step = std::fmin(HORIZON_STEP, 2 * step);
        last = {point, t};
        curve.push_back(last);
        q = next_q;
        s = next_s;
        if (!gradient(q, s, g_q, g_s)) continue;
        Real new_q = -g_s, new_s = g_q;
        norm = std::hypot(new_q, new_s);
        if (!(norm > 0)) continue;
        if (new_q * along_q + new_s * along_s < 0) norm = -norm;
        along_q = new_q / norm;
        along_s = new_s / norm;
    }
    return {};
}

// The limits over the eclipse, each side's curves from the horizon to the horizon, with the ends
// on the horizon. A side may have more than one point at an instant: near the horizon its
// limit can fold back in time, two branches born together at one place (or dying together);
// each branch is followed on its own, and the two of a fold are joined there.
void trace_limits(const BesselianElements& e, const std::vector<Plane>& steps, std::vector<RawCurve>& north,
                  std::vector<RawCurve>& south, std::vector<HorizonEnd>& ends)
{
    struct Branch {
        RawCurve points;
        bool start_folds = false, end_folds = false;   // its ends are folds, not the horizon
    };
    std::vector<Branch> open[2], done[2];
    const auto distance_km = [&](const Vec3& a, const Vec3& b) { return length(difference(a, b)) * e.earth_radius; };
    // The end of a branch between the instant of its point `near` and the one before (at_start)
    // or after it, where it has none: the last instant with a point, halved down to
    // END_TOLERANCE, that point then taken onto the horizon; or, where it is not at the horizon,
    // the point itself (a fold).
    const auto end_of = [&](int s, const RawPoint& near, bool at_start, bool& folds) {
        RawPoint with = near;
        Real without = near.t + (at_start ? -LIMIT_STEP : LIMIT_STEP);
        while (std::fabs(without - with.t) > END_TOLERANCE) {
            const Real t = (with.t + without) / 2;
            const std::vector<Vec3> found = limits_at(e, steps, t).side[s];
            const Vec3 next = found.empty() ? Vec3{} : nearest_point(found, with.point);
            if (found.empty() || distance_km(next, with.point) > BRANCH_KM) without = t;
            else with = {next, t};
        }
        // The end of the curves of maximum on the horizon nearby starts one of them even where
        // the limit does not reach it.
        const std::optional<HorizonEnd> end = horizon_end_near(e, with);
        if (end) ends.push_back(*end);
        const RawPoint last = end ? horizon_raw(e, end->theta, end->t) : with;
        folds = !end || distance_km(last.point, with.point) > END_GAP_KM;
        return folds ? with : last;
    };
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const Real t = steps[k].t;
        const LimitPoints found = limits_at(e, steps, t);
        for (int s = 0; s < 2; ++s) {
            const std::vector<Vec3>& points = found.side[s];
            std::vector<bool> claimed(points.size(), false);
            std::vector<Branch> going;
            for (Branch& b : open[s]) {
                std::size_t best = points.size();
                for (std::size_t i = 0; i < points.size(); ++i)
                    if (!claimed[i] && (best == points.size() || distance_km(points[i], b.points.back().point) <
                                                                 distance_km(points[best], b.points.back().point)))
                        best = i;
                if (best < points.size() && distance_km(points[best], b.points.back().point) <= BRANCH_KM) {
                    claimed[best] = true;
                    b.points.push_back({points[best], t});
                    going.push_back(std::move(b));
                } else {
                    b.points.push_back(end_of(s, b.points.back(), false, b.end_folds));
                    done[s].push_back(std::move(b));
                }
            }
            for (std::size_t i = 0; i < points.size(); ++i) {
                if (claimed[i]) continue;
                Branch b;
                b.points.push_back({points[i], t});
                if (k > 0) b.points.insert(b.points.begin(), end_of(s, b.points.front(), true, b.start_folds));
                going.push_back(std::move(b));
            }
            open[s] = std::move(going);
        }
    }
    for (int s = 0; s < 2; ++s) {
        std::vector<Branch>& branches = done[s];
        branches.insert(branches.end(), std::make_move_iterator(open[s].begin()), std::make_move_iterator(open[s].end()));
        // The two branches of a fold: born (or dying) at the same place.
        for (bool joined = true; joined;) {
            joined = false;
            for (std::size_t a = 0; a < branches.size() && !joined; ++a)
                for (std::size_t b = a + 1; b < branches.size() && !joined; ++b) {
                    Branch& x = branches[a];
                    Branch& y = branches[b];
                    const bool starts = x.start_folds && y.start_folds &&
                                        distance_km(x.points.front().point, y.points.front().point) < FOLD_KM;
                    const bool finishes = x.end_folds && y.end_folds &&
                                          distance_km(x.points.back().point, y.points.back().point) < FOLD_KM;
                    if (!starts && !finishes) continue;
                    if (starts) std::reverse(x.points.begin(), x.points.end());
                    else std::reverse(y.points.begin(), y.points.end());
                    Branch merged;
                    merged.points = x.points;
                    merged.points.insert(merged.points.end(), y.points.begin() + 1, y.points.end());
                    merged.start_folds = starts ? x.end_folds : x.start_folds;
                    merged.end_folds = starts ? y.end_folds : y.start_folds;
                    branches.erase(branches.begin() + static_cast<std::ptrdiff_t>(b));
                    branches[a] = std::move(merged);
                    joined = true;
                }
        }
        // The ends left at a fold followed on to the horizon. A branch whose way on runs back
        // along another is a piece of that one, found twice where the edge's samples see two
        // zeros of the rate close together: it is dropped.
        const auto retraces = [&](const RawCurve& way, std::size_t own) {
            for (std::size_t b = 0; b < branches.size(); ++b) {
                const RawCurve& other = branches[b].points;
                if (b == own) continue;
                for (const RawPoint& p : way)
                    for (std::size_t k = 1; k < other.size(); ++k)
                        if (distance_from_chord(p.point, other[k - 1].point, other[k].point, e.earth_radius) < RETRACE_KM)
                            return true;
            }
            return false;
        };
        // Where the following does not settle (a cusp of the curve on that plane), an end
        // within LIMIT_SPACING_KM of the horizon is joined to it.
        const auto way_on = [&](const RawPoint& before, const RawPoint& end) {
            RawCurve more = beyond_fold(e, before, end);
            if (more.empty())
                if (const std::optional<HorizonEnd> at = horizon_end_near(e, end)) {
                    const RawPoint on_horizon = horizon_raw(e, at->theta, at->t);
                    if (distance_km(on_horizon.point, end.point) <= LIMIT_SPACING_KM) more.push_back(on_horizon);
                }
            return more;
        };
        std::vector<RawCurve> extended;
        for (std::size_t b = 0; b < branches.size(); ++b) {
            const Branch& branch = branches[b];
            RawCurve c = branch.points;
            bool spurious = false;
            if (branch.end_folds && c.size() >= 2) {
                const RawCurve more = way_on(c[c.size() - 2], c.back());
                spurious = spurious || retraces(more, b);
                c.insert(c.end(), more.begin(), more.end());
            }
            if (branch.start_folds && c.size() >= 2) {
                const RawCurve more = way_on(c[1], c.front());
                spurious = spurious || retraces(more, b);
                c.insert(c.begin(), more.rbegin(), more.rend());
            }
            if (!spurious) extended.push_back(std::move(c));
        }
        // Each curve filled in, and cut where the filling leaves a gap.
        std::vector<RawCurve>& curves = s == 0 ? north : south;
        for (const RawCurve& c : extended) {
            RawCurve filled{c.front()};
            for (std::size_t k = 1; k < c.size(); ++k) {
                fill_limit(e, steps, s, c[k - 1], c[k], FILL_DEPTH, filled);
                if (distance_km(c[k].point, filled.back().point) > GAP_KM) {
                    curves.push_back(std::move(filled));
                    filled.clear();
                }
                filled.push_back(c[k]);
            }
            curves.push_back(std::move(filled));
        }
    }
}

// The curve of maximum on the horizon from one end of the limits to the next: the places of the
// horizon of each instant where the magnitude's rate is 0, followed from the end into the zone.
RawCurve trace_horizon(const BesselianElements& e, const HorizonEnd& start, std::vector<HorizonEnd>& ends)
{
    const auto rate_at = [&](const Instant& n, Real theta) { return magnitude_rate(e, n, horizon_point(e, n.at, theta)); };
    const auto rate = [&](Real theta, Real t) { return rate_at(instant_at(e, t), theta); };
    // The gradient of the rate on the plane of (theta, s = HOUR_SCALE t), forward differences.
    const auto gradient = [&](Real theta, Real t, Real& g_theta, Real& g_s) {
        const Instant n = instant_at(e, t);
        const Real f = rate_at(n, theta);
        g_theta = (rate_at(n, theta + DIFFERENCE_STEP) - f) / DIFFERENCE_STEP;
        g_s = (rate(theta, t + DIFFERENCE_STEP / HOUR_SCALE) - f) / DIFFERENCE_STEP;
    };
    RawCurve curve{horizon_raw(e, start.theta, start.t)};
    Real theta = start.theta, t = start.t, g_theta, g_s;
    gradient(theta, t, g_theta, g_s);
    Real along_theta = -g_s, along_s = g_theta;
    Real norm = std::hypot(along_theta, along_s);
    if (!(norm > 0)) return curve;
    along_theta /= norm;
    along_s /= norm;
    // Into the zone: where the magnitude grows from the end's 0.
    const Real probe = HORIZON_STEP / 16;
    if (horizon_values(e, theta + probe * along_theta, t + probe * along_s / HOUR_SCALE).magnitude <
        horizon_values(e, theta - probe * along_theta, t - probe * along_s / HOUR_SCALE).magnitude) {
        along_theta = -along_theta;
        along_s = -along_s;
    }
    Real step = HORIZON_STEP;
    for (int n = 0; n < HORIZON_STEP_LIMIT; ++n) {
        Real next_theta = theta + step * along_theta, next_t = t + step * along_s / HOUR_SCALE;
        // The corrector: Newton's steps across the curve, with the gradient of the predictor's
        // place (the curve's points settle to 1e-12 of the rate's scale in two or three).
        gradient(next_theta, next_t, g_theta, g_s);
        const Real g2 = g_theta * g_theta + g_s * g_s;
        if (!(g2 > 0)) return curve;
        for (int k = 0; k < CORRECTOR_LIMIT; ++k) {
            const Real f = rate(next_theta, next_t);
            if (std::fabs(f) < CORRECTED * std::sqrt(g2)) break;
            next_theta -= f * g_theta / g2;
            next_t -= f * g_s / g2 / HOUR_SCALE;
        }
        if (next_t < e.first || next_t > e.last) return curve;
        if (!(horizon_values(e, next_theta, next_t).magnitude > 0)) {
            const Real reach = step / HOUR_SCALE;
            if (const std::optional<HorizonEnd> end =
                    horizon_end(e, next_theta, next_t, std::fmin(t, next_t) - reach, std::fmax(t, next_t) + reach)) {
                curve.push_back(horizon_raw(e, end->theta, end->t));
                for (HorizonEnd& other : ends)
                    if (std::fabs(std::remainder(other.theta - end->theta, 2 * PI)) < SAME_END &&
                        std::fabs(other.t - end->t) < SAME_END)
                        other.used = true;
            }
            return curve;
        }
        const RawPoint next = horizon_raw(e, next_theta, next_t);
        // Shorter steps where the horizon runs fast over the ground (near a pole).
        if (length(difference(next.point, curve.back().point)) * e.earth_radius > LIMIT_SPACING_KM &&
            step > HORIZON_STEP / (1 << FILL_DEPTH)) {
            step /= 2;
            continue;
        }
        step = std::fmin(HORIZON_STEP, 2 * step);
        curve.push_back(next);
        gradient(next_theta, next_t, g_theta, g_s);
        Real new_theta = -g_s, new_s = g_theta;
        norm = std::hypot(new_theta, new_s);
        if (!(norm > 0)) return curve;
        if (new_theta * along_theta + new_s * along_s < 0) norm = -norm;
        along_theta = new_theta / norm;
        along_s = new_s / norm;
        theta = next_theta;
        t = next_t;
    }
    return curve;
}

// Douglas and Peucker: the points of the curve between first and last that stand more than
// SIMPLIFY_KM from the chords, into `kept`.
void keep_points(const RawCurve& c, std::size_t first, std::size_t last, Real unit_km, std::vector<bool>& kept)
{
    Real farthest = 0;
    std::size_t at = first;
    for (std::size_t k = first + 1; k < last; ++k) {
        const Real d = distance_from_chord(c[k].point, c[first].point, c[last].point, unit_km);
        if (d > farthest) farthest = d, at = k;
    }
    if (farthest <= SIMPLIFY_KM) return;
    kept[at] = true;
    keep_points(c, first, at, unit_km, kept);
    keep_points(c, at, last, unit_km, kept);
}

ZoneCurve zone_curve(const BesselianElements& e, const RawCurve& c)
{
    std::vector<bool> kept(c.size(), false);
    kept.front() = kept.back() = true;
    keep_points(c, 0, c.size() - 1, e.earth_radius, kept);
    ZoneCurve out;
    for (std::size_t k = 0; k < c.size(); ++k)
        if (kept[k])
            out.push_back({geodetic_point(scaled(c[k].point, e.earth_radius)),
                           e.t0 - e.delta_t / SECONDS_PER_DAY + c[k].t / HOURS_PER_DAY});
    return out;
}

void add_curves(const BesselianElements& e, const std::vector<RawCurve>& raw, std::vector<ZoneCurve>& out)
{
    for (const RawCurve& c : raw)
        if (c.size() >= 2) out.push_back(zone_curve(e, c));
}

} // namespace

PartialZoneCurves partial_zone_curves(const BesselianElements& e)
{
    std::vector<RawCurve> north, south;
    std::vector<HorizonEnd> ends;
    trace_limits(e, planes_of_steps(e), north, south, ends);
    // Each curve of maximum on the horizon from an end not yet reached, cut where the horizon
    // passes from the rising Sun (xi < 0, before the axis's meridian) to the setting one.
    std::vector<RawCurve> rising, setting;
    for (HorizonEnd& end : ends) {
        if (end.used) continue;
        for (HorizonEnd& other : ends)
            if (std::fabs(std::remainder(other.theta - end.theta, 2 * PI)) < SAME_END && std::fabs(other.t - end.t) < SAME_END)
                other.used = true;
        const RawCurve curve = trace_horizon(e, end, ends);
        RawCurve piece;
        bool piece_rising = false;
        for (const RawPoint& p : curve) {
            const bool is_rising = dot(p.point, plane_at(e, p.t).i) < 0;
            if (!piece.empty() && is_rising != piece_rising) {
                const RawPoint last = piece.back();
                (piece_rising ? rising : setting).push_back(std::move(piece));
                piece = {last};
            }
            piece_rising = is_rising;
            piece.push_back(p);
        }
        (piece_rising ? rising : setting).push_back(std::move(piece));
    }
    PartialZoneCurves curves;
    add_curves(e, north, curves.northern_limit);
    add_curves(e, south, curves.southern_limit);
    add_curves(e, rising, curves.maximum_at_sunrise);
    add_curves(e, setting, curves.maximum_at_sunset);
    return curves;
}

} // namespace ephris
