#include "eclipse/besselian.hpp"

#include <cmath>
#include <vector>

#include "eclipse/sun_moon.hpp"
#include "ephem/solvers.hpp"
#include "ephem/constants.hpp"
#include "ephem/earth_orientation.hpp"
#include "ephem/time_scales.hpp"

namespace ephris {

namespace {

constexpr Real HOURS_PER_DAY = 24;
// Samples of the fit, hours apart, and the reach of the scan for the ends of the eclipse.
constexpr Real SAMPLE_STEP = 5.0L / 60;
constexpr Real LONGEST_HALF_SPAN = 5;   // hours: no penumbra stays on the Earth longer either side
// The penumbra's edge is on the Earth while the axis lies within l1 + 1 of its centre on the
// fundamental plane; a margin keeps the ellipsoid's ends and the fit's edge samples inside.
constexpr Real SPAN_MARGIN = 0.1L;
// Local circumstances: the scan's step and the tolerance of the refinements, hours.
constexpr Real LOCAL_STEP = 1.0L / 60;
constexpr Real LOCAL_TOLERANCE = 1e-9L;
constexpr int REFINE_STEP_LIMIT = 200;

Real degrees(Real radians) { return radians * DEGREES_PER_RADIAN; }
Real radians(Real degrees) { return degrees / DEGREES_PER_RADIAN; }

// Least-squares polynomial of degree BESSELIAN_TERMS - 1 through (t, v), in powers of t. The fit
// runs in s = t / scale, which keeps the normal equations well conditioned.
BesselianPolynomial fit_polynomial(const std::vector<Real>& t, const std::vector<Real>& v, Real scale)
{
    constexpr int n = BESSELIAN_TERMS;
    Real a[n][n + 1] = {};
    for (std::size_t i = 0; i < t.size(); ++i) {
        Real powers[n];
        powers[0] = 1;
        for (int k = 1; k < n; ++k) powers[k] = powers[k - 1] * (t[i] / scale);
        for (int r = 0; r < n; ++r) {
            for (int c = 0; c < n; ++c) a[r][c] += powers[r] * powers[c];
            a[r][n] += powers[r] * v[i];
        }
    }
    // Gaussian elimination with partial pivoting.
    for (int c = 0; c < n; ++c) {
        int pivot = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        for (int k = 0; k <= n; ++k) std::swap(a[c][k], a[pivot][k]);
        for (int r = c + 1; r < n; ++r) {
            const Real f = a[r][c] / a[c][c];
            for (int k = c; k <= n; ++k) a[r][k] -= f * a[c][k];
        }
    }
    BesselianPolynomial p{};
    for (int r = n - 1; r >= 0; --r) {
        Real s = a[r][n];
        for (int k = r + 1; k < n; ++k) s -= a[r][k] * p[k];
        p[r] = s / a[r][r];
    }
    Real power = 1;
    for (int k = 0; k < n; ++k, power *= scale) p[k] /= power;
    return p;
}

// The site's geocentric place on the axes of the fundamental plane at t hours from t0.
struct SitePlane {
    Real xi, eta, zeta;
};
SitePlane site_on_plane(const BesselianElements& e, Real rho_cos, Real rho_sin, Real longitude, Real t)
{
    const Real h = radians(besselian_value(e.mu, t) - BESSELIAN_ROTATION_DEGREES_PER_SECOND * e.delta_t) + longitude;
    const Real d = radians(besselian_value(e.d, t));
    return {rho_cos * std::sin(h), rho_sin * std::cos(d) - rho_cos * std::cos(h) * std::sin(d),
            rho_sin * std::sin(d) + rho_cos * std::cos(h) * std::cos(d)};
}

// What the site sees at t: its distance from the axis, and the penumbra's and the umbra's radii
// at its height above the plane.
struct SiteShadow {
    Real distance, penumbra, umbra;
};

// The first zero of f stepping from `from` (f negative there) by `step` hours, not beyond
// `limit`; NaN when there is none.
template <class F>
Real zero_from(F f, Real from, Real step, Real limit)
{
    Real inside = from;
    for (Real t = from;;) {
        const bool at_limit = step < 0 ? t + step <= limit : t + step >= limit;
        t = at_limit ? limit : t + step;
        if (f(t) >= 0) {
            Real outside = t;
            while (std::fabs(outside - inside) > LOCAL_TOLERANCE) {
                const Real middle = (inside + outside) / 2;
                (f(middle) >= 0 ? outside : inside) = middle;
            }
            return (inside + outside) / 2;
        }
        if (at_limit) return std::nan("");
        inside = t;
    }
}

} // namespace

BesselianInstant besselian_instant(const Vec3& sun, const Vec3& moon, Real gast, const ShadowRadii& radii)
{
    BesselianInstant b;
    const Vec3 axis = difference(sun, moon);
    const Real g = length(axis);
    const Real a = std::atan2(axis[1], axis[0]);
    const Real d = std::asin(axis[2] / g);
    // The Moon on the axes of the fundamental plane: x east, y north, z towards the Sun.
    const Vec3 m = scaled(moon, 1 / radii.earth);
    const Real ca = std::cos(a), sa = std::sin(a), cd = std::cos(d), sd = std::sin(d);
    const Real along = m[0] * ca + m[1] * sa;   // r cos(dec) cos(ra - a)
    b.x = -m[0] * sa + m[1] * ca;
    b.y = m[2] * cd - along * sd;
    b.z = m[2] * sd + along * cd;
    b.d = degrees(d);
    b.mu = std::remainder(degrees(gast - a), Real(360));
    if (b.mu < 0) b.mu += 360;
    const Real k1 = radii.moon_penumbra / radii.earth, k2 = radii.moon_umbra / radii.earth;
    const Real sin_f1 = (radii.sun + radii.moon_penumbra) / g;
    const Real sin_f2 = (radii.sun - radii.moon_umbra) / g;
    b.tan_f1 = sin_f1 / std::sqrt(1 - sin_f1 * sin_f1);
    b.tan_f2 = sin_f2 / std::sqrt(1 - sin_f2 * sin_f2);
    // The penumbral vertex lies towards the Sun from the Moon, the umbral one towards the Earth.
    b.l1 = (b.z + k1 / sin_f1) * b.tan_f1;
    b.l2 = (b.z - k2 / sin_f2) * b.tan_f2;
    return b;
}

Real besselian_value(const BesselianPolynomial& p, Real t)
{
    Real v = 0;
    for (int k = BESSELIAN_TERMS - 1; k >= 0; --k) v = v * t + p[k];
    return v;
}

bool besselian_elements(Ephemeris& eph, const Conventions& conventions, Real greatest, BesselianElements& e)
{
    const ShadowRadii& radii = conventions.radii;
    LocalSky sky;
    sky.eph = &eph;
    sky.conventions = &conventions;
    set_eclipse_frame(sky, greatest);
    Real delta_t_days = ut_to_tt(greatest, conventions) - greatest;
    e = BesselianElements{};
    // A JD counts days from noon: its whole hours are those of (JD - 0.5) * 24.
    e.t0 = std::round((greatest + delta_t_days - 0.5L) * HOURS_PER_DAY) / HOURS_PER_DAY + 0.5L;
    delta_t_days = ut_to_tt(e.t0 - delta_t_days, conventions) - (e.t0 - delta_t_days);
    e.delta_t = delta_t_days * SECONDS_PER_DAY;
    e.earth_radius = radii.earth;
    e.k1 = radii.moon_penumbra / radii.earth;
    e.k2 = radii.moon_umbra / radii.earth;

    // The elements at t hours of TT from t0.
    const auto sample = [&](Real t, BesselianInstant& b) {
        const Real ut = e.t0 + t / HOURS_PER_DAY - delta_t_days;
        Vec3 sun, moon;
        if (!apparent_sun_moon(eph, conventions, ut, sky.np, sun, moon)) return false;
        b = besselian_instant(sun, moon, sidereal_time(ut) + sky.equation_of_equinoxes, radii);
        b.mu += BESSELIAN_ROTATION_DEGREES_PER_SECOND * e.delta_t;
        return true;
    };
    const auto on_earth = [](const BesselianInstant& b) {
        return std::hypot(b.x, b.y) < b.l1 + 1 + SPAN_MARGIN;
    };
    const Real greatest_hours = (greatest + delta_t_days - e.t0) * HOURS_PER_DAY;
    BesselianInstant b;
    if (!sample(greatest_hours, b)) return false;
    if (!on_earth(b)) return false;
    e.tan_f1 = b.tan_f1;
    e.tan_f2 = b.tan_f2;
    Real first = greatest_hours, last = greatest_hours;
    for (; first > greatest_hours - LONGEST_HALF_SPAN; first -= SAMPLE_STEP) {
        if (!sample(first, b)) return false;
        if (!on_earth(b)) break;
    }
    for (; last < greatest_hours + LONGEST_HALF_SPAN; last += SAMPLE_STEP) {
        if (!sample(last, b)) return false;
        if (!on_earth(b)) break;
    }
    const int count = static_cast<int>(std::ceil((last - first) / SAMPLE_STEP));
    std::vector<Real> t, x, y, d, l1, l2, mu;
    for (int i = 0; i <= count; ++i) {
        const Real u = first + (last - first) * i / count;
        if (!sample(u, b)) return false;
        // mu continued from the sample before (it grows by 15 degrees an hour).
        Real m = b.mu;
        if (!mu.empty()) m = mu.back() + std::remainder(m - mu.back(), Real(360));
        t.push_back(u), x.push_back(b.x), y.push_back(b.y), d.push_back(b.d);
        l1.push_back(b.l1), l2.push_back(b.l2), mu.push_back(m);
    }
    const Real scale = std::fmax(std::fabs(first), std::fabs(last));
    e.first = first;
    e.last = last;
    e.x = fit_polynomial(t, x, scale);
    e.y = fit_polynomial(t, y, scale);
    e.d = fit_polynomial(t, d, scale);
    e.l1 = fit_polynomial(t, l1, scale);
    e.l2 = fit_polynomial(t, l2, scale);
    e.mu = fit_polynomial(t, mu, scale);
    return true;
}

bool besselian_local_circumstances(const BesselianElements& e, Real latitude, Real longitude, BesselianLocal& local)
{
    const LocalSite site = local_site(latitude, longitude);
    const Real rho_cos = std::hypot(site.position[0], site.position[1]) / e.earth_radius;
    const Real rho_sin = site.position[2] / e.earth_radius;
    const auto shadow = [&](Real t) {
        const SitePlane p = site_on_plane(e, rho_cos, rho_sin, longitude, t);
        const Real u = besselian_value(e.x, t) - p.xi, v = besselian_value(e.y, t) - p.eta;
        return SiteShadow{std::hypot(u, v), besselian_value(e.l1, t) - p.zeta * e.tan_f1,
                          besselian_value(e.l2, t) - p.zeta * e.tan_f2};
    };
    // The fraction of the Sun's diameter covered: in the plane of the site, the Sun's diameter
    // spans l1 + l2 widened by the difference of the Moon's two radii (k1 - k2).
    const auto magnitude = [&](Real t) {
        const SiteShadow s = shadow(t);
        return (s.penumbra - s.distance) / (s.penumbra + s.umbra + e.k2 - e.k1);
    };
    // The maximum: the largest magnitude at one-minute samples, then refined.
    Real best = e.first, best_value = magnitude(best);
    for (Real t = e.first; t <= e.last; t += LOCAL_STEP)
        if (magnitude(t) > best_value) best = t, best_value = magnitude(t);
    const Real maximum = golden_section_minimum([&](Real t) { return -magnitude(t); }, std::fmax(e.first, best - LOCAL_STEP),
                                              std::fmin(e.last, best + LOCAL_STEP), LOCAL_TOLERANCE, REFINE_STEP_LIMIT);
    if (!(magnitude(maximum) > 0)) return false;
    const auto outer = [&](Real t) {
        const SiteShadow s = shadow(t);
        return s.distance - s.penumbra;
    };
    const auto inner = [&](Real t) {
        const SiteShadow s = shadow(t);
        return s.distance - std::fabs(s.umbra);
    };
    const Real c1 = zero_from(outer, maximum, -LOCAL_STEP, e.first);
    const Real c4 = zero_from(outer, maximum, LOCAL_STEP, e.last);
    if (!std::isfinite(c1) || !std::isfinite(c4)) return false;
    const Real offset = e.t0 - e.delta_t / SECONDS_PER_DAY;
    const auto ut = [&](Real t) { return offset + t / HOURS_PER_DAY; };
    local = BesselianLocal{};
    local.c1 = ut(c1);
    local.c4 = ut(c4);
    local.maximum = ut(maximum);
    local.magnitude = magnitude(maximum);
    local.central = inner(maximum) < 0;
    if (local.central) {
        const Real c2 = zero_from(inner, maximum, -LOCAL_STEP / 8, c1);
        const Real c3 = zero_from(inner, maximum, LOCAL_STEP / 8, c4);
        if (!std::isfinite(c2) || !std::isfinite(c3)) return false;
        local.c2 = ut(c2);
        local.c3 = ut(c3);
    }
    return true;
}

} // namespace ephris
