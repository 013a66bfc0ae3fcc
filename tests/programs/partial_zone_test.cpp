// The limits of the partial eclipse and the curves of maximum at sunrise and sunset on the
// generated ephemeris (1999-2031): every point against the local circumstances from the same
// Besselian elements (magnitude 0 at the limits, the maximum at the curve's instant), the limits
// meeting the curves of maximum on the horizon, no wide gap between points (over the shipped two
// centuries too), and points
// of 2024-04-08 against Astronomy Engine (the partial eclipse seen just inside the limits and
// not just outside; the Sun's centre on the horizon at the maximum on the curves of sunrise and
// sunset).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "eclipse/partial_zone.hpp"
#include "eclipse/saros.hpp"
#include "eclipse/solar_eclipse.hpp"
#include "ephem/lunation.hpp"
#include "tests/programs/eclsite_run.hpp"

namespace {

constexpr double MINUTE = 1 / 1440.0;

// The solar eclipse at the new Moon nearest `near` (JD UT), if there is one.
bool elements_near(Ephemeris& eph, const Conventions& conventions, Real near, BesselianElements& e)
{
    EclipseContext ctx;
    ctx.eph = &eph;
    ctx.conventions = &conventions;
    find_syzygy(eph, conventions, near);
    check_solar_eclipse(ctx, near);
    return ctx.solar_found && besselian_elements(eph, conventions, ctx.solar.time, e);
}
BesselianElements elements_of(int year, int month, int day)
{
    static Ephemeris eph = eph_open(std::string(E2E_EPHEMERIS_DIR) + "/orbixp.bin");
    BesselianElements e;
    EXPECT_TRUE(elements_near(eph, ALMANAC, date_to_jd(day, month, year) - 1.5L, e));
    return e;
}

Real km_between(const GroundPoint& a, const GroundPoint& b)
{
    const Real la = a.lat / DEGREES_PER_RADIAN, lb = b.lat / DEGREES_PER_RADIAN;
    const Real dlat = lb - la, dlon = (b.lon - a.lon) / DEGREES_PER_RADIAN;
    const Real h = std::pow(std::sin(dlat / 2), 2) + std::cos(la) * std::cos(lb) * std::pow(std::sin(dlon / 2), 2);
    return 2 * EARTH_ELLIPSOID_RADIUS * std::asin(std::sqrt(std::fmin(1, h)));
}

// Each limit runs on until it meets a curve of maximum on the horizon (an end of one within
// MEET_KM), and no curve leaves more than GAP_KM between its points.
constexpr Real MEET_KM = 5, GAP_KM = 200;
void expect_closed(const PartialZoneCurves& z)
{
    for (const auto* limits : {&z.northern_limit, &z.southern_limit})
        for (const ZoneCurve& curve : *limits)
            for (const ZonePoint* end : {&curve.front(), &curve.back()}) {
                Real nearest = 1e9;
                for (const auto* horizon : {&z.maximum_at_sunrise, &z.maximum_at_sunset})
                    for (const ZoneCurve& h : *horizon)
                        nearest = std::fmin(nearest, std::fmin(km_between(end->place, h.front().place),
                                                               km_between(end->place, h.back().place)));
                EXPECT_LT(nearest, MEET_KM) << "limit's end " << end->place.lat << " " << end->place.lon;
            }
    for (const auto* kind : {&z.northern_limit, &z.southern_limit, &z.maximum_at_sunrise, &z.maximum_at_sunset})
        for (const ZoneCurve& curve : *kind)
            for (std::size_t k = 1; k < curve.size(); ++k)
                EXPECT_LT(km_between(curve[k - 1].place, curve[k].place), GAP_KM)
                    << "gap after " << curve[k - 1].place.lat << " " << curve[k - 1].place.lon;
}

Real radians_of(Real degrees) { return degrees / DEGREES_PER_RADIAN; }

struct Case {
    int year, month, day;
    int limits;   // how many of the two limits reach the ground
};

// A total, an annular, a hybrid, an Antarctic total, two partial eclipses (one far north, one
// far south), and a total whose southern limit folds back in time near the horizon at its west end.
const Case CASES[] = {{2024, 4, 8, 2}, {2023, 10, 14, 2}, {2023, 4, 20, 2}, {2021, 12, 4, 1},
                      {2022, 10, 25, 1}, {2022, 4, 30, 1}, {2006, 3, 29, 2}};

TEST(PartialZone, LimitsHaveMagnitudeZeroAtTheirMaximumAndMeetTheHorizonCurves)
{
    for (const Case& c : CASES) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day));
        const BesselianElements e = elements_of(c.year, c.month, c.day);
        const PartialZoneCurves z = partial_zone_curves(e);
        EXPECT_EQ(static_cast<int>(!z.northern_limit.empty()) + static_cast<int>(!z.southern_limit.empty()), c.limits);
        EXPECT_FALSE(z.maximum_at_sunrise.empty() && z.maximum_at_sunset.empty());
        for (const auto* limits : {&z.northern_limit, &z.southern_limit})
            for (const ZoneCurve& curve : *limits)
                for (const ZonePoint& p : curve) {
                    BesselianLocal local;
                    if (!besselian_local_circumstances(e, radians_of(p.place.lat), radians_of(p.place.lon), local)) continue;
                    EXPECT_LT(local.magnitude, 1e-5) << p.place.lat << " " << p.place.lon;
                    EXPECT_NEAR(static_cast<double>(local.maximum), static_cast<double>(p.maximum), MINUTE);
                }
        // The curves of maximum on the horizon: that maximum, at the curve's instant.
        for (const auto* horizon : {&z.maximum_at_sunrise, &z.maximum_at_sunset})
            for (const ZoneCurve& curve : *horizon)
                for (std::size_t k = 1; k + 1 < curve.size(); ++k) {
                    const ZonePoint& p = curve[k];
                    BesselianLocal local;
                    ASSERT_TRUE(besselian_local_circumstances(e, radians_of(p.place.lat), radians_of(p.place.lon), local))
                        << p.place.lat << " " << p.place.lon;
                    EXPECT_NEAR(static_cast<double>(local.maximum), static_cast<double>(p.maximum), 1.0 / 86400);
                }
        expect_closed(z);
    }
}

// Every solar eclipse of the shipped two centuries in both sets of conventions (the atlas's
// default and the almanacs'): its zone closed, without wide gaps.
TEST(PartialZoneLong, EveryZoneOfTwoCenturiesIsClosed)
{
    const test_support::TempDir dir("partial-zone");
    test_support::copy_full_ephemeris(dir.path());
    Ephemeris eph = eph_open((dir / "orbixp.bin").string());
    for (const Conventions* conventions : {&CLASSIC, &ALMANAC})
        for (Real near = eph.start_jd + 20; near < eph.end_jd - 20; near += MEAN_SYNODIC_MONTH) {
            BesselianElements e;
            if (!elements_near(eph, *conventions, near, e)) continue;
            SCOPED_TRACE(std::string(conventions->name) + " " + iso_ut_text(e.t0));
            expect_closed(partial_zone_curves(e));
        }
}

// Some points of each curve, spread along it.
std::vector<ZonePoint> some_points(const std::vector<ZoneCurve>& curves)
{
    std::vector<ZonePoint> points;
    for (const ZoneCurve& c : curves)
        for (std::size_t k = 0; k < c.size(); k += std::max<std::size_t>(1, c.size() / 6)) points.push_back(c[k]);
    return points;
}

TEST(PartialZone, LimitsAndHorizonAgainstAstronomyEngine)
{
    const BesselianElements e = elements_of(2024, 4, 8);
    const PartialZoneCurves z = partial_zone_curves(e);
    const double first = static_cast<double>(e.t0) - 0.3, last = static_cast<double>(e.t0) + 0.3;
    // Half a degree of latitude inside and outside the middle of each limit (where it runs east
    // and west): the engine sees a small partial eclipse inside and none outside.
    for (const auto& [limits, inward] : {std::pair{&z.northern_limit, -0.5}, std::pair{&z.southern_limit, 0.5}}) {
        ASSERT_EQ(limits->size(), 1u);
        const ZoneCurve& curve = limits->front();
        for (double f : {0.35, 0.5, 0.65}) {
            const ZonePoint& p = curve[static_cast<std::size_t>(f * (curve.size() - 1))];
            const double lat = static_cast<double>(p.place.lat), lon = static_cast<double>(p.place.lon);
            SCOPED_TRACE(std::to_string(lat) + " " + std::to_string(lon));
            const auto inside = eclsite_run::oracle_eclipses({"inside", lat + inward, lon}, first, last);
            ASSERT_EQ(inside.size(), 1u);
            EXPECT_GT(inside[0].obscuration, 0);
            EXPECT_LT(inside[0].obscuration, 0.02);
            EXPECT_TRUE(eclsite_run::oracle_eclipses({"outside", lat - inward, lon}, first, last).empty());
        }
    }
    // On the curves of maximum at sunrise and sunset: the engine's maximum within 30 s of the
    // curve's instant, with the Sun's centre (geometric) within 0.05 degrees of the horizon.
    ASSERT_FALSE(z.maximum_at_sunrise.empty());
    ASSERT_FALSE(z.maximum_at_sunset.empty());
    for (const auto* horizon : {&z.maximum_at_sunrise, &z.maximum_at_sunset})
        for (const ZonePoint& p : some_points(*horizon)) {
            const double lat = static_cast<double>(p.place.lat), lon = static_cast<double>(p.place.lon);
            SCOPED_TRACE(std::to_string(lat) + " " + std::to_string(lon));
            const auto seen = eclsite_run::oracle_eclipses({"horizon", lat, lon}, first, last);
            if (seen.empty()) continue;   // the engine's magnitude 0 at an end of the curve
            EXPECT_NEAR(seen[0].maximum, static_cast<double>(p.maximum), 30.0 / 86400);
            EXPECT_NEAR(seen[0].alt_max, 0, 0.05);
        }
}

} // namespace
