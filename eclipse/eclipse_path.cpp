#include "eclipse/eclipse_path.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

#include "eclipse/lunar_eclipse.hpp"
#include "eclipse/saros.hpp"
#include "eclipse/shadow.hpp"
#include "eclipse/path_limits.hpp"
#include "eclipse/solar_eclipse.hpp"
#include "ephem/lunation.hpp"
#include "ephem/solvers.hpp"
#include "ephem/time_scales.hpp"

namespace ephris {

namespace {

constexpr Real ONE_MINUTE = ONE_MINUTE_DAYS;
// The axis sweeps the Earth in about 3 to 4 hours from end to end; 6 hours on either side of
// the greatest eclipse bound the walk.
constexpr int MINUTES_EACH_SIDE = 360;
// Beyond the ends of the central line the limits are taken every 10 seconds (the shadow runs
// fast over the low Sun's ground there), for at most an hour.
constexpr Real LIMITS_BEYOND_STEP = 10.0L / SECONDS_PER_DAY;
constexpr int LIMITS_BEYOND_STEPS = 360;
// Halvings of the last minute that place an end of the central line (to a millisecond), and the
// parts of the time from the last whole minute but one to it.
constexpr int END_HALVINGS = 16;
constexpr int END_SAMPLES = 16;
// How far across the path a limit is looked for, and the halvings that place it (to a metre or
// better: the first step is at most half the shadow's radius).
constexpr Real LIMIT_REACH = 4000;   // km
constexpr int LIMIT_HALVINGS = 24;

// The limits are the envelope of the shadow moving over the ground, its motion taken over
// this much time either side of each instant, days.
constexpr Real ENVELOPE_STEP = 5.0L / SECONDS_PER_DAY;
// Places of the line of greatest eclipse that close each end of the band.
constexpr int END_LINE_PLACES = 7;

// The axis and its meeting point at t; false when the axis misses the Earth or t is outside the file.
bool axis_at(EclipseContext& ctx, Real t, ShadowAxis& axis, Vec3& point_ef)
{
    if (!solar_geometry_at(ctx, t))
        return false;
    axis = shadow_axis(ctx.geometry);
    return axis_meets_ellipsoid(axis, point_ef);
}

struct AxisSample {
    Real time;
    ShadowAxis axis;
    Vec3 point_ef;
};

// Samples every minute from t in the direction step (+1 or -1 minute) while the axis meets the
// Earth, then the last instant at which it still does, found by halving the last minute; the
// samples after the last minute but one are replaced by END_SAMPLES from it to that last instant
// (the axis grazing the Earth's edge runs over the ground as the square root of the time left, so
// that they stand evenly along it).
void walk_to_path_end(EclipseContext& ctx, Real t, Real step, std::vector<AxisSample>& samples)
{
    const std::size_t first = samples.size();
    AxisSample s{};
    Real inside = t;
    for (int k = 1; k <= MINUTES_EACH_SIDE; ++k) {
        const Real u = t + k * step;
        if (!axis_at(ctx, u, s.axis, s.point_ef))
            break;
        s.time = u;
        samples.push_back(s);
        inside = u;
    }
    Real outside = inside + step;
    bisect(inside, outside, END_HALVINGS, [&](Real middle) { return axis_at(ctx, middle, s.axis, s.point_ef); });
    if (samples.size() >= first + 2) samples.pop_back();
    const Real from = samples.back().time;
    if (inside == from)
        return;
    for (int k = END_SAMPLES; k-- > 0;) {
        const Real f = Real(k) / END_SAMPLES;
        const Real u = inside - (inside - from) * f * f * f;
        if (axis_at(ctx, u, s.axis, s.point_ef) && u != samples.back().time) {
            s.time = u;
            samples.push_back(s);
        }
    }
}

// The limit of the shadow reached from the central point p along the surface direction dir:
// the first place where the depth in the shadow falls to zero; false when it stays positive
// within LIMIT_REACH.
bool shadow_limit(const ShadowAxis& axis, const Vec3& p, const Vec3& dir, Real radius, Vec3& limit)
{
    const Real step = std::max(radius / 2, Real(1));
    Real inside = 0;
    Real outside = -1;
    for (Real s = step; s <= LIMIT_REACH; s += step) {
        if (depth_in_shadow(axis, surface_under(sum(p, scaled(dir, s)))) < 0) {
            outside = s;
            break;
        }
        inside = s;
    }
    if (outside < 0)
        return false;
    bisect(inside, outside, LIMIT_HALVINGS,
           [&](Real middle) { return !(depth_in_shadow(axis, surface_under(sum(p, scaled(dir, middle)))) < 0); });
    limit = surface_under(sum(p, scaled(dir, inside)));
    return true;
}

// The shadow's axis at t, whether or not it meets the Earth; false outside the file.
bool axis_of(EclipseContext& ctx, Real t, ShadowAxis& axis)
{
    if (!solar_geometry_at(ctx, t))
        return false;
    axis = shadow_axis(ctx.geometry);
    return true;
}

// The limits at the instant of the axis and of instant.time into instant (the shadow's edge
// searched from the direction `across`); false where no place of the sunlit ground sees its
// greatest eclipse within the shadow then, and outside the file. `one_end` tells where that line's
// ends were found as one: the end of the path, or, where the line's end passes from the shadow's
// edge to the Earth's edge, a place between samples.
bool set_limits(EclipseContext& ctx, const ShadowAxis& axis, const Vec3& across, PathInstant& instant, bool& one_end)
{
    ShadowAxis before, after;
    if (!axis_of(ctx, instant.time - ENVELOPE_STEP, before) || !axis_of(ctx, instant.time + ENVELOPE_STEP, after))
        return false;
    const EnvelopeLimits limits = envelope_limits(before, axis, after, across);
    instant.left_ef = limits.left_ef;
    instant.right_ef = limits.right_ef;
    instant.has_limits = limits.has_limits;
    one_end = limits.one_end;
    return limits.has_limits;
}

// The limits at an end of the central line, where the axis grazes the Earth's edge: the central
// point is the end of the line of greatest eclipse on the side towards the open sky, the other
// limit that line's far end.
void set_end_limits(EclipseContext& ctx, const AxisSample& s, const Vec3& across, PathInstant& instant)
{
    bool one_end = false;
    if (!set_limits(ctx, s.axis, across, instant, one_end)) {
        instant.left_ef = instant.right_ef = s.point_ef;
        instant.has_limits = true;
        return;
    }
    // The limit nearer the central point is the central point.
    (length(difference(instant.left_ef, s.point_ef)) < length(difference(instant.right_ef, s.point_ef)) ? instant.left_ef
                                                                                                          : instant.right_ef) = s.point_ef;
}

// The limits beyond an end of the central line at time `end`, in the direction step, while any
// place of the sunlit ground sees its greatest eclipse within the shadow, into limits in the order
// of the walk. (The line of greatest eclipse shrinks to its last point within a small part of the
// step, where the shadow's edge runs over the low Sun's ground at hundreds of km a second.)
void walk_limits_beyond_end(EclipseContext& ctx, Real end, Real step, const Vec3& across, std::vector<PathInstant>& limits)
{
    // An instant whose line has one end is kept only as the walk's last.
    PathInstant one_ended;
    bool pending = false;
    for (int k = 1; k <= LIMITS_BEYOND_STEPS; ++k) {
        PathInstant instant;
        instant.time = end + k * step;
        ShadowAxis axis;
        bool one_end = false;
        if (!axis_of(ctx, instant.time, axis) || !set_limits(ctx, axis, across, instant, one_end))
            break;
        pending = one_end;
        if (one_end)
            one_ended = instant;
        else
            limits.push_back(instant);
    }
    if (pending) limits.push_back(one_ended);
}

} // namespace

bool path_width(EclipseContext& ctx, Real t, Real& width_km)
{
    // The track from the central points a little before and after t.
    AxisSample s{}, before{}, after{};
    if (!axis_at(ctx, t - ENVELOPE_STEP, before.axis, before.point_ef) ||
        !axis_at(ctx, t + ENVELOPE_STEP, after.axis, after.point_ef) || !axis_at(ctx, t, s.axis, s.point_ef))
        return false;
    s.time = t;
    Vec3 across = unit_vector(cross(ellipsoid_normal(s.point_ef), difference(after.point_ef, before.point_ef)));
    if (across[2] < 0)
        across = scaled(across, -1);
    ShadowAxis before_axis, after_axis;
    if (!axis_of(ctx, t - ENVELOPE_STEP, before_axis) || !axis_of(ctx, t + ENVELOPE_STEP, after_axis))
        return false;
    EnvelopeLimits limits = envelope_limits(before_axis, s.axis, after_axis, across);
    // Where a limit is not on the shadow's edge (a grazing path), the shadow's edge across the track.
    if (!limits.has_limits || !limits.left_on_edge || !limits.right_on_edge) {
        const Real radius = depth_in_shadow(s.axis, s.point_ef);
        if (!shadow_limit(s.axis, s.point_ef, across, radius, limits.left_ef) ||
            !shadow_limit(s.axis, s.point_ef, scaled(across, -1), radius, limits.right_ef))
            return false;
    }
    width_km = std::fabs(dot(difference(limits.left_ef, s.point_ef), across)) +
               std::fabs(dot(difference(limits.right_ef, s.point_ef), across));
    return true;
}

EclipsePath trace_eclipse_path(EclipseContext& ctx, const SolarEclipse& e)
{
    EclipsePath path;
    path.eclipse = e;
    AxisSample at_greatest{};
    if (!axis_at(ctx, e.time, at_greatest.axis, at_greatest.point_ef))
        return path;
    at_greatest.time = e.time;

    std::vector<AxisSample> before{at_greatest};
    walk_to_path_end(ctx, e.time, -ONE_MINUTE, before);
    std::vector<AxisSample> samples(before.rbegin(), before.rend());
    path.greatest = samples.size() - 1;
    walk_to_path_end(ctx, e.time, ONE_MINUTE, samples);

    // The shadow's edge is searched from the direction across the central line's track.
    const std::size_t n = samples.size();
    std::vector<Vec3> across_track(n);
    for (std::size_t i = 0; i < n; ++i) {
        const AxisSample& s = samples[i];
        const Vec3 track = difference(samples[std::min(i + 1, n - 1)].point_ef, samples[i > 0 ? i - 1 : 0].point_ef);
        across_track[i] = n > 1 ? unit_vector(cross(ellipsoid_normal(s.point_ef), track)) : Vec3{0, 0, 1};
        if (across_track[i][2] < 0)
            across_track[i] = scaled(across_track[i], -1);
        PathInstant instant;
        instant.time = s.time;
        instant.central_ef = s.point_ef;
        // Where the shadow's radius passes through zero (a hybrid path at its change) no place but
        // the central one sees its greatest eclipse within the shadow; an instant whose line has
        // one end has none.
        bool one_end = false;
        if (i == 0 || i + 1 == n)
            set_end_limits(ctx, s, across_track[i], instant);
        else if (!set_limits(ctx, s.axis, across_track[i], instant, one_end) && depth_in_shadow(s.axis, s.point_ef) < 1) {
            instant.left_ef = instant.right_ef = s.point_ef;
            instant.has_limits = true;
        } else if (one_end) {
            instant.has_limits = false;
        }
        path.instants.push_back(instant);
    }
    walk_limits_beyond_end(ctx, samples.front().time, -LIMITS_BEYOND_STEP, across_track.front(), path.limits_before);
    std::reverse(path.limits_before.begin(), path.limits_before.end());
    walk_limits_beyond_end(ctx, samples.back().time, LIMITS_BEYOND_STEP, across_track.back(), path.limits_after);
    const auto line_at = [&](const PathInstant& p, std::vector<Vec3>& line) {
        ShadowAxis before_axis, after_axis;
        if (p.has_limits && axis_of(ctx, p.time - ENVELOPE_STEP, before_axis) && axis_of(ctx, p.time + ENVELOPE_STEP, after_axis))
            line = greatest_eclipse_line(before_axis, after_axis, p.left_ef, p.right_ef, END_LINE_PLACES);
    };
    line_at(path.limits_before.empty() ? path.instants.front() : path.limits_before.front(), path.first_line);
    line_at(path.limits_after.empty() ? path.instants.back() : path.limits_after.back(), path.last_line);
    return path;
}

int year_of(Real jd) { return jd_to_date(jd).year; }

std::vector<SolarEclipse> central_eclipses(EclipseContext& ctx, Real a, Real b, int first_year, int last_year)
{
    std::vector<SolarEclipse> central;
    for (const SolarEclipse& e : solar_eclipses_of_years(ctx, a, b, first_year, last_year))
        if (e.type > SolarEclipseType::PARTIAL) central.push_back(e);
    return central;
}

namespace {

// The eclipses that check finds (its flag `found` and its result `result` on ctx) at the new or
// full Moons (phase) of eclsun's walk from a to b whose greatest eclipse falls in the years
// first..last, in time order; what it found before leaving the file.
template <class Eclipse>
void eclipses_of_years(EclipseContext& ctx, Real a, Real b, int first_year, int last_year, PhaseState phase,
                       void (*check)(EclipseContext&, Real), bool EclipseContext::*found, Eclipse EclipseContext::*result,
                       const std::function<void(const Eclipse&)>& found_one)
{
    // A day's margin keeps the eclipses of the span's first and last hours.
    const Real span_start = date_to_jd(1, 1, first_year) - 1;
    const Real span_end = date_to_jd(1, 1, last_year + 1) + 1;
    scan_lunations(*ctx.eph, *ctx.conventions, a, b, [&](PhaseState state, Real t) {
        if (state != phase || t < span_start)
            return true;
        if (t > span_end)
            return false;
        ctx.*found = false;
        check(ctx, t);
        if (!ctx.eph->in_range)
            return false;
        const int year = year_of((ctx.*result).time);
        if (ctx.*found && year >= first_year && year <= last_year)
            found_one(ctx.*result);
        return true;
    });
}

} // namespace

std::vector<LunarEclipse> lunar_eclipses_of_years(EclipseContext& ctx, Real a, Real b, int first_year, int last_year)
{
    std::vector<LunarEclipse> eclipses;
    eclipses_of_years<LunarEclipse>(ctx, a, b, first_year, last_year, PhaseState::FULL_MOON, check_lunar_eclipse,
                                    &EclipseContext::lunar_found, &EclipseContext::lunar,
                                    [&](const LunarEclipse& e) { eclipses.push_back(e); });
    return eclipses;
}

void for_each_solar_eclipse_of_years(EclipseContext& ctx, Real a, Real b, int first_year, int last_year,
                                     const std::function<void(const SolarEclipse&)>& found)
{
    eclipses_of_years<SolarEclipse>(ctx, a, b, first_year, last_year, PhaseState::NEW_MOON, check_solar_eclipse,
                                    &EclipseContext::solar_found, &EclipseContext::solar, found);
}

std::vector<SolarEclipse> solar_eclipses_of_years(EclipseContext& ctx, Real a, Real b, int first_year, int last_year)
{
    std::vector<SolarEclipse> eclipses;
    for_each_solar_eclipse_of_years(ctx, a, b, first_year, last_year, [&](const SolarEclipse& e) { eclipses.push_back(e); });
    return eclipses;
}

CentralEclipse central_eclipse(EclipseContext& ctx, const SolarEclipse& e)
{
    CentralEclipse c;
    c.eclipse = e;
    c.path = trace_eclipse_path(ctx, e);
    c.gamma = eclipse_gamma(ctx, e);
    if (!path_width(ctx, e.time, c.path_width_km)) c.path_width_km = 0;
    c.saros = solar_saros(lunation_number(e.time));
    if (!c.path.instants.empty()) {
        c.greatest = geodetic_point(c.path.instants[c.path.greatest].central_ef);
    } else {
        // The catalogue's central point: east longitude in [0, 360), the geodetic latitude when
        // the conventions place it on the ellipsoid and the geocentric one otherwise.
        c.greatest.lon = e.lon > 180 ? e.lon - 360 : e.lon;
        c.greatest.lat = e.lat;
        if (!ctx.conventions->central_on_ellipsoid) {
            const Real f = 1 - EARTH_ELLIPSOID_FLATTENING;
            c.greatest.lat = std::atan(std::tan(e.lat / DEGREES_PER_RADIAN_ROUNDED) / (f * f)) * DEGREES_PER_RADIAN_ROUNDED;
        }
    }
    c.has_elements = besselian_elements(*ctx.eph, *ctx.conventions, e.time, c.elements);
    return c;
}

} // namespace ephris
