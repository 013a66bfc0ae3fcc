#include "eclipse/solar_eclipse.hpp"

#include <cmath>

#include "eclipse/path_limits.hpp"
#include "ephem/solvers.hpp"

namespace ephris {

namespace {

// Spacings of the parabolic steps to the least axis distance, seconds.
constexpr Real LEAST_DISTANCE_SPACINGS[] = {600, 60, 6};
// The greatest eclipse lies within a few minutes of the new Moon, in which the axis moves by
// less than this (km): an axis farther from the Earth than the penumbra's reach plus this at the
// new Moon gives no eclipse.
constexpr Real NEW_MOON_REACH = 2000;

// The squared axis distance at u; false outside the file.
bool squared_axis_distance(EclipseContext& ctx, Real u, Real& f)
{
    if (!solar_geometry_at(ctx, u))
        return false;
    f = ctx.geometry.rho * ctx.geometry.rho;
    return true;
}

constexpr Real ONE_SECOND = 0.000011574074074074L;     // day
constexpr Real TEN_SECONDS = 0.00011574074074074L;
constexpr Real TWELVE_SECONDS = 0.00013888888888889L;
constexpr Real THIRTY_SECONDS = 0.00034722222222222L;
constexpr Real THREE_MINUTES = 0.0020833333333333L;
constexpr Real TEN_MINUTES = 0.0069444444444444L;
// The hybrid check samples the central path every half hour out to 5 hours on each side of the
// greatest eclipse, longer than the shadow axis takes to cross the Earth; and it brackets the
// instant at which the axis leaves the Earth this closely.
constexpr Real PATH_SAMPLE_STEP = (1.0L / 24) / 2;   // day
constexpr Real PATH_HALF_SPAN = 5.0L / 24;           // day
constexpr Real PATH_END_TOLERANCE = 2 * ONE_SECOND;

// Geometry and phase at u: the evaluation of the climbs. Returns the phase value, which keeps
// its previous content when the instant has no eclipse.
Real phase_at(EclipseContext& ctx, Real u)
{
    sun_moon_of_date(ctx, u);
    classify_solar(ctx.geometry);
    solar_phase(ctx.geometry, ctx.phase_value);
    return ctx.phase_value;
}

// One climb to the largest phase from t with step h inside the window (lo, hi); t in/out,
// best out. When the window end stops the climb, t keeps its entry value and the function
// answers true: the geometry then belongs to the window end, not to t.
bool climb(EclipseContext& ctx, Real& t, Real lo, Real hi, Real h, Real& best)
{
    best = phase_at(ctx, t);
    Real v = phase_at(ctx, t - h);
    Real u = t;
    if (best < v) {
        while (lo < u) {
            u = u - h;
            v = phase_at(ctx, u);
            if (!(best < v)) {
                t = u + h;
                return false;
            }
            best = v;
        }
    } else {
        while (u < hi) {
            u = u + h;
            v = phase_at(ctx, u);
            if (!(best < v)) {
                t = u - h;
                return false;
            }
            best = v;
        }
    }
    return true;
}

// Steps t by h until the fixed site leaves the central phase or t passes bound; t ends on the
// last instant still inside (or, outside the file, on the instant that left it).
void step_to_edge(EclipseContext& ctx, Real& t, Real h, Real bound)
{
    bool inside = true;
    bool go_on = true;
    while (inside && go_on) {
        t = t + h;
        if (!solar_geometry_at(ctx, t))
            return;
        inside = site_in_central_phase(ctx.geometry);
        go_on = h < 0 ? t > bound : bound > t;
    }
    t = t - h;
}

} // namespace

void find_greatest_solar(EclipseContext& ctx, Real& t)
{
    Real best = 0;
    climb(ctx, t, t - THREE_MINUTES, t + THREE_MINUTES, TEN_SECONDS, best);
    if (climb(ctx, t, t - THIRTY_SECONDS, t + THIRTY_SECONDS, ONE_SECOND, best)) {
        // The phase still grew at the window end (a flat phase curve, common in annular eclipses
        // with a diameter ratio near 1), so the last geometry lies 30 s or more from t. The
        // central point and duration that follow must belong to t: take the geometry of t.
        sun_moon_of_date(ctx, t);
        classify_solar(ctx.geometry);
    }
    ctx.solar.phase = best;
}

void central_duration(EclipseContext& ctx, Real t)
{
    central_point(ctx.geometry);
    ctx.solar.width = 2 * ctx.geometry.shadow_radius;
    Real s = t;
    step_to_edge(ctx, s, -TWELVE_SECONDS, t - TEN_MINUTES);
    step_to_edge(ctx, s, -ONE_SECOND, t - TEN_MINUTES);
    ctx.solar.central_start = s;
    s = t;
    step_to_edge(ctx, s, TWELVE_SECONDS, t + TEN_MINUTES);
    step_to_edge(ctx, s, ONE_SECOND, t + TEN_MINUTES);
    ctx.solar.central_end = s;
}

void set_catalogue_central_point(EclipseContext& ctx, Real t)
{
    ShadowGeometry& g = ctx.geometry;
    if (!solar_geometry_at(ctx, t))
        return;
    central_point(g);
    central_point_position(g, ctx.solar.lon, ctx.solar.lat);
}

void check_hybrid_path(EclipseContext& ctx, Real t)
{
    const SolarEclipseType base = ctx.solar.type;
    ShadowGeometry& g = ctx.geometry;

    // Samples u; returns false outside the file, else classifies u and notes a lower central type.
    const auto sample = [&](Real u) {
        if (!solar_geometry_at(ctx, u))
            return false;
        if (g.solar_type > SolarEclipseType::PARTIAL && g.solar_type < base)
            ctx.solar.hybrid = true;
        return true;
    };

    if (!sample(t) || g.solar_type <= SolarEclipseType::PARTIAL)
        return;

    // Half-hour samples from t in the direction of step (negative backwards) up to bound; at
    // the first sample whose axis misses the Earth, the end of the path itself: the annular ends
    // of a hybrid path can lie between the last central sample and the instant at which the axis
    // leaves the Earth. Bisection finds that instant to a few seconds; the type is taken there
    // and just inside it. Answers false when an instant is outside the file.
    const auto walk = [&](Real step, Real bound) {
        Real u = t;
        while (step < 0 ? u > bound : u < bound) {
            u = u + step;
            if (!sample(u))
                return false;
            if (g.solar_type <= SolarEclipseType::PARTIAL) {
                Real inside = u - step;
                Real outside = u;
                while (std::fabs(outside - inside) > PATH_END_TOLERANCE) {
                    const Real middle = (inside + outside) / 2;
                    if (!sample(middle))
                        return false;
                    (g.solar_type > SolarEclipseType::PARTIAL ? inside : outside) = middle;
                }
                const Real inward = step < 0 ? PATH_END_TOLERANCE : -PATH_END_TOLERANCE;
                return sample(inside) && sample(inside + inward);
            }
        }
        return true;
    };
    if (walk(-PATH_SAMPLE_STEP, t - PATH_HALF_SPAN))
        walk(PATH_SAMPLE_STEP, t + PATH_HALF_SPAN);
}

void check_solar_eclipse(EclipseContext& ctx, Real t0)
{
    if (ctx.conventions->greatest_eclipse == GreatestEclipse::LEAST_AXIS_DISTANCE) {
        check_solar_eclipse_at_least_distance(ctx, t0);
        return;
    }
    if (!solar_geometry_at(ctx, t0))
        return;
    ctx.solar.type = ctx.geometry.solar_type;
    if (ctx.solar.type == SolarEclipseType::NONE)
        return;
    Real t = t0;
    find_greatest_solar(ctx, t);
    complete_solar_eclipse(ctx, t);
}

void complete_solar_eclipse(EclipseContext& ctx, Real t)
{
    if (ctx.solar.type > SolarEclipseType::PARTIAL)
        central_duration(ctx, t);
    ctx.solar.hybrid = false;
    if (ctx.solar.type > SolarEclipseType::PARTIAL) {
        set_catalogue_central_point(ctx, t);
        check_hybrid_path(ctx, t);
    } else {
        // The central point belongs to central eclipses: none of an earlier one stays behind.
        ctx.solar.lon = ctx.solar.lat = 0;
    }
    if (ctx.solar.hybrid)
        ctx.solar.type = SolarEclipseType::ANNULAR_TOTAL;
    ctx.solar.time = t;
    ctx.solar_found = true;
}

SolarEclipseType non_central_type(const ShadowGeometry& g)
{
    const ShadowAxis axis = axis_of_date(g);
    // The cone's lines on the Earth's side of the axis: before the vertex the one towards the
    // centre, beyond it the one from the other side, which crosses the axis at the vertex.
    const Vec3 foot = difference(g.moon, scaled(axis.direction_ef, dot(g.moon, axis.direction_ef)));
    for (Real theta : {Real(0), PI}) {
        Vec3 p{};
        if (shadow_edge_point(axis, scaled(foot, -1), theta, p))
            return dot(difference(p, g.moon), axis.direction_ef) < g.umbra_length ? SolarEclipseType::TOTAL
                                                                                  : SolarEclipseType::ANNULAR;
    }
    return SolarEclipseType::NONE;
}

bool find_least_axis_distance(EclipseContext& ctx, Real& t)
{
    return least_distance(t, LEAST_DISTANCE_SPACINGS, [&](Real u, Real& f) { return squared_axis_distance(ctx, u, f); });
}

void check_solar_eclipse_at_least_distance(EclipseContext& ctx, Real t0)
{
    ShadowGeometry& g = ctx.geometry;
    if (!solar_geometry_at(ctx, t0))
        return;
    if (g.rho > g.radii.earth + g.penumbra_radius + NEW_MOON_REACH)
        return;
    Real t = t0;
    if (!find_least_axis_distance(ctx, t))
        return;
    if (!solar_geometry_at(ctx, t))
        return;
    ctx.solar.type = g.solar_type;
    ctx.solar.non_central = SolarEclipseType::NONE;
    if (ctx.solar.type == SolarEclipseType::NONE)
        return;
    if (ctx.solar.type == SolarEclipseType::PARTIAL)
        ctx.solar.non_central = non_central_type(g);
    ctx.solar.gamma = axis_gamma(g);
    solar_phase(g, ctx.phase_value);
    ctx.solar.phase = ctx.phase_value;
    complete_solar_eclipse(ctx, t);
}

} // namespace ephris
