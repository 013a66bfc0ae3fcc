#include "eclipse/partial_zone.hpp"

#include <cmath>
#include <optional>

#include "ephem/constants.hpp"

namespace ephris {

namespace {

constexpr Real HOURS_PER_DAY = 24;
// The limits: their points every minute, the penumbra's edge sampled every 5 degrees about the
// axis for the changes of sign of the magnitude's rate, each then halved to 1e-14 of a turn.
constexpr Real LIMIT_STEP = 1.0L / 60;
constexpr int EDGE_SAMPLES = 72;
constexpr int HALVINGS = 48;
// The magnitude's rate at a place: a central difference over this many hours either side.
constexpr Real RATE_STEP = 1e-4L;
constexpr Real TOUCH_STEP = 0.01L;
// The maxima on the horizon are followed on the plane of (angle along the horizon, radians;
// time, hours scaled by HOUR_SCALE: the shadow crosses about half an Earth radius an hour) in
// steps of HORIZON_STEP (about 25 km), with the derivatives' differences DIFFERENCE_STEP.
constexpr Real HOUR_SCALE = 0.5L;
constexpr Real HORIZON_STEP = 0.004L;
constexpr int HORIZON_STEP_LIMIT = 4000;
constexpr Real DIFFERENCE_STEP = 1e-6L;
constexpr int NEWTON_LIMIT = 40;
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
// method on both; none when it does not settle within a step of the limits around t.
std::optional<HorizonEnd> horizon_end(const BesselianElements& e, Real theta, Real t)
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
        if (std::fabs(d_theta) < 1e-13L && std::fabs(d_t) < 1e-13L) return HorizonEnd{theta, t, false};
    }
    return std::nullopt;
}

RawPoint horizon_raw(const BesselianElements& e, Real theta, Real t)
{
    return {horizon_point(e, plane_at(e, t), theta), t};
}

// The point of the penumbra's edge on the ground at the angle q about the axis (from the plane's
// north, towards xi), whose radius there depends on the point's height zeta above the plane.
bool edge_point(const BesselianElements& e, const Plane& p, Real q, Vec3& point)
{
    Real radius = p.l1;
    for (int n = 0; n < 4; ++n) {
        if (!ground_at(e, p, p.x + radius * std::sin(q), p.y + radius * std::cos(q), false, point)) return false;
        radius = p.l1 - dot(point, p.k) * e.tan_f1;
    }
    return true;
}

// The limits' points at t: the points of the edge where the magnitude's rate changes sign
// through a maximum, on the left of the shadow's motion (north) or on its right (south).
struct LimitPoints {
    std::optional<Vec3> north, south;
};
LimitPoints limits_at(const BesselianElements& e, Real t)
{
    const Instant n = instant_at(e, t);
    struct Sample {
        Real q = 0;
        bool on_ground = false;
        Real rate = 0;
        Vec3 point{};
    };
    const auto sample = [&](Real q) {
        Sample s;
        s.q = q;
        s.on_ground = edge_point(e, n.at, q, s.point);
        if (s.on_ground) s.rate = magnitude_rate(e, n, s.point);
        return s;
    };
    // Between a sample on the ground and one off it, the last point of the edge on the ground
    // (the limit's point may lie between, close to the horizon).
    const auto last_on_ground = [&](Sample on, Sample off) {
        for (int h = 0; h < HALVINGS; ++h) {
            const Sample middle = sample((on.q + off.q) / 2);
            (middle.on_ground ? on : off) = middle;
        }
        return on;
    };
    LimitPoints found;
    Sample previous = sample(0);
    for (int k = 1; k <= EDGE_SAMPLES; ++k) {
        const Sample next = sample(2 * PI * k / EDGE_SAMPLES);
        Sample low = previous, high = next;
        if (previous.on_ground != next.on_ground)
            (previous.on_ground ? high : low) = previous.on_ground ? last_on_ground(previous, next) : last_on_ground(next, previous);
        if (low.on_ground && high.on_ground && (low.rate > 0) != (high.rate > 0)) {
            bool on_ground = true;
            for (int h = 0; h < HALVINGS && on_ground; ++h) {
                const Sample middle = sample((low.q + high.q) / 2);
                on_ground = middle.on_ground;
                if (on_ground) ((middle.rate > 0) == (low.rate > 0) ? low : high) = middle;
            }
            // The side: the shadow's motion relative to the point (u' v') against the point's
            // place relative to the axis (-u, -v).
            const Vec3& point = low.point;
            const Real u = n.at.x - dot(point, n.at.i), v = n.at.y - dot(point, n.at.j);
            const Real du = (n.after.x - dot(point, n.after.i)) - (n.before.x - dot(point, n.before.i));
            const Real dv = (n.after.y - dot(point, n.after.j)) - (n.before.y - dot(point, n.before.j));
            std::optional<Vec3>& side = u * dv - v * du > 0 ? found.north : found.south;
            // A limit's point: outside the penumbra a little before and after (the edge touches
            // it from outside at its maximum).
            const bool touched = magnitude_at(e, plane_at(e, t - TOUCH_STEP), point) < 0 &&
                                 magnitude_at(e, plane_at(e, t + TOUCH_STEP), point) < 0;
            if (on_ground && touched && !side) side = point;
        }
        previous = next;
    }
    return found;
}

// The limits over the eclipse, each side's curves from the horizon to the horizon, with the ends
// on the horizon.
void trace_limits(const BesselianElements& e, std::vector<RawCurve>& north, std::vector<RawCurve>& south,
                  std::vector<HorizonEnd>& ends)
{
    struct Side {
        std::vector<RawCurve>* curves;
        RawCurve open;
    };
    Side sides[2] = {{&north, {}}, {&south, {}}};
    const auto add_end = [&](Side& side, const RawPoint& near, bool at_start) {
        const std::optional<HorizonEnd> end = horizon_end(e, horizon_angle(plane_at(e, near.t), near.point), near.t);
        if (!end) return;
        ends.push_back(*end);
        const RawPoint p = horizon_raw(e, end->theta, end->t);
        side.open.insert(at_start ? side.open.begin() : side.open.end(), p);
    };
    const int steps = static_cast<int>(std::ceil((e.last - e.first) / LIMIT_STEP));
    for (int k = 0; k <= steps; ++k) {
        const Real t = std::fmin(e.first + k * LIMIT_STEP, e.last);
        const LimitPoints found = limits_at(e, t);
        for (int s = 0; s < 2; ++s) {
            Side& side = sides[s];
            const std::optional<Vec3>& point = s == 0 ? found.north : found.south;
            if (point) {
                const bool opening = side.open.empty();
                side.open.push_back({*point, t});
                if (opening && k > 0) add_end(side, side.open.front(), true);
            } else if (!side.open.empty()) {
                add_end(side, side.open.back(), false);
                side.curves->push_back(std::move(side.open));
                side.open.clear();
            }
        }
    }
    for (Side& side : sides)
        if (!side.open.empty()) side.curves->push_back(std::move(side.open));
}

// The curve of maximum on the horizon from one end of the limits to the next: the places of the
// horizon of each instant where the magnitude's rate is 0, followed from the end into the zone.
RawCurve trace_horizon(const BesselianElements& e, const HorizonEnd& start, std::vector<HorizonEnd>& ends)
{
    const auto rate = [&](Real theta, Real t) { return horizon_values(e, theta, t).rate; };
    // The gradient of the rate on the plane of (theta, s = HOUR_SCALE t).
    const auto gradient = [&](Real theta, Real t, Real& g_theta, Real& g_s) {
        const Real dt = DIFFERENCE_STEP / HOUR_SCALE;
        g_theta = (rate(theta + DIFFERENCE_STEP, t) - rate(theta - DIFFERENCE_STEP, t)) / (2 * DIFFERENCE_STEP);
        g_s = (rate(theta, t + dt) - rate(theta, t - dt)) / (2 * DIFFERENCE_STEP);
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
    for (int n = 0; n < HORIZON_STEP_LIMIT; ++n) {
        Real next_theta = theta + HORIZON_STEP * along_theta, next_t = t + HORIZON_STEP * along_s / HOUR_SCALE;
        for (int k = 0; k < 6; ++k) {
            const Real f = rate(next_theta, next_t);
            gradient(next_theta, next_t, g_theta, g_s);
            const Real g2 = g_theta * g_theta + g_s * g_s;
            if (!(g2 > 0)) return curve;
            next_theta -= f * g_theta / g2;
            next_t -= f * g_s / g2 / HOUR_SCALE;
        }
        if (next_t < e.first || next_t > e.last) return curve;
        if (!(horizon_values(e, next_theta, next_t).magnitude > 0)) {
            if (const std::optional<HorizonEnd> end = horizon_end(e, next_theta, next_t)) {
                curve.push_back(horizon_raw(e, end->theta, end->t));
                for (HorizonEnd& other : ends)
                    if (std::fabs(std::remainder(other.theta - end->theta, 2 * PI)) < SAME_END &&
                        std::fabs(other.t - end->t) < SAME_END)
                        other.used = true;
            }
            return curve;
        }
        curve.push_back(horizon_raw(e, next_theta, next_t));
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

// The distance of p from the segment a b, km (points in Earth radii of the elements).
Real distance_from_chord(const Vec3& p, const Vec3& a, const Vec3& b, Real unit_km)
{
    const Vec3 ab = difference(b, a), ap = difference(p, a);
    const Real span = dot(ab, ab);
    const Real f = span > 0 ? std::fmin(1, std::fmax(0, dot(ap, ab) / span)) : 0;
    return length(difference(ap, scaled(ab, f))) * unit_km;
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
    trace_limits(e, north, south, ends);
    // Each curve of maximum on the horizon from an end not yet reached, cut where the horizon
    // passes from the rising Sun (xi < 0, before the axis's meridian) to the setting one.
    std::vector<RawCurve> rising, setting;
    for (HorizonEnd& end : ends) {
        if (end.used) continue;
        end.used = true;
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
