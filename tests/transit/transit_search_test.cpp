// The transit test on hand-made positions, the report lines, and the two programs on
// synthetic ephemeris files whose planet crosses the Sun at known instants.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "ephem/time_scales.hpp"
#include "fixtures/ephemeris_fixture.hpp"
#include "tests/support/program_runner.hpp"
#include "programs/transit/transit_report.hpp"

using namespace ephris;

namespace {

using test_support::split_lines;

constexpr Real AU = 149597870;

// Sun at 1 AU from the Earth along `axis`; the planet at planet_distance, its line of sight
// passing the Sun's centre at miss (km, measured at the Sun's distance) towards `across`.
TransitGeometry make_geometry(Real planet_distance, Real miss, Real sign = 1)
{
    // A skew frame, so that all three components take part.
    const Vec3 axis{1.0L / 3, 2.0L / 3, 2.0L / 3};
    const Vec3 across{2.0L / 3, 1.0L / 3, -2.0L / 3};
    const Real sine = miss / AU;
    const Real cosine = std::sqrt(1 - sine * sine);
    TransitGeometry g;
    for (int q = 0; q < 3; ++q) {
        g.sun[q] = AU * axis[q];
        g.planet[q] = sign * planet_distance * (cosine * axis[q] + sine * across[q]);
    }
    return g;
}

TEST(TransitTest, PlanetInFrontOfTheInnerDisk)
{
    struct Case {
        const char* what;
        Real planet_distance;
        Real miss;
        Real sign;
        bool found;
    };
    const Case cases[] = {
        {"central, Venus distance", 0.28L * AU, 0, 1, true},
        {"central, Mercury distance", 0.55L * AU, 0, 1, true},
        {"just inside 0.9 radius", 0.28L * AU, 0.899L * SUN_RADIUS, 1, true},
        {"just outside 0.9 radius (grazing)", 0.28L * AU, 0.901L * SUN_RADIUS, 1, false},
        {"well off the disk", 0.28L * AU, 3 * SUN_RADIUS, 1, false},
        {"aligned but beyond 1 AU (behind the Sun)", 1.0001L * AU, 0, 1, false},
        {"aligned opposite the Sun", 0.28L * AU, 0, -1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(transit_test(make_geometry(c.planet_distance, c.miss, c.sign)), c.found) << c.what;
    }
}

// Places that are not numbers (from a damaged file) are no transit, however they arise: a NaN
// cosine must not pass as a line of sight through the centre.
TEST(TransitTest, PlacesThatAreNotNumbersAreNoTransit)
{
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    const Real inf = std::numeric_limits<Real>::infinity();
    TransitGeometry nan_sun = make_geometry(0.28L * AU, 0);
    nan_sun.sun[1] = nan;
    TransitGeometry nan_planet = make_geometry(0.28L * AU, 0);
    nan_planet.planet[0] = nan;
    TransitGeometry zero_planet = make_geometry(0.28L * AU, 0);
    zero_planet.planet = Vec3{0, 0, 0};   // 0/0 cosine
    TransitGeometry infinite_sun = make_geometry(0.28L * AU, 0);
    infinite_sun.sun = Vec3{inf, inf, inf};
    for (const TransitGeometry& g : {nan_sun, nan_planet, zero_planet, infinite_sun}) EXPECT_FALSE(transit_test(g));
}

TEST(TransitTest, ExactlyCentralWhenTheCosineRoundsAboveOne)
{
    // The Sun and the planet on one line, in a direction where the rounded cosine exceeds 1.
    const Vec3 direction{13.0L / 7, 2.0L + 13.0L / 3, 0.3L * 13};
    const Real scale = AU / std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
    TransitGeometry g;
    for (int q = 0; q < 3; ++q) {
        g.sun[q] = direction[q] * scale;
        g.planet[q] = direction[q] * scale * 0.28L;
    }
    Real dot = 0, sun2 = 0, planet2 = 0;
    for (int q = 0; q < 3; ++q) {
        dot += g.sun[q] * g.planet[q];
        sun2 += g.sun[q] * g.sun[q];
        planet2 += g.planet[q] * g.planet[q];
    }
    ASSERT_GT(dot / (std::sqrt(sun2) * std::sqrt(planet2)), 1) << "the case needs a cosine above 1";
    EXPECT_TRUE(transit_test(g));
}

TEST(TransitReport, LinesWithAndWithoutInterval)
{
    const Real june_8_2004 = 2453164.5L + 0.3L;   // 7h12m UT
    const Real june_5_2012 = 2456083.5L + 0.95L;
    // First transit of a run: no interval (the scan passes infinity).
    const Real none = std::numeric_limits<Real>::infinity();
    EXPECT_EQ(transit_console_text(june_8_2004, none), "   8      June   2004 year      2004  6  8");
    EXPECT_EQ(transit_file_text(june_8_2004, none), "   8      June   2004 year");
    EXPECT_EQ(transit_console_text(june_5_2012, 7.993702L), "   5      June   2012 year      2012  6  5     7.99370");
    EXPECT_EQ(transit_file_text(june_5_2012, 7.993706L), "   5      June   2012 year     7.99371");
    // Any finite interval is shown, however long (a file of ten thousand years).
    EXPECT_EQ(transit_file_text(june_5_2012, 2500.5L), "   5      June   2012 year  2500.50000");
    // The date is the UT date of the instant itself: a grid point just before 0h keeps the day before.
    EXPECT_EQ(transit_file_text(2458798.5L - 0.01L, 3.5L), "  10  November   2019 year     3.50000");
    EXPECT_EQ(transit_console_text(2458798.5L, 3.5L), "  11  November   2019 year      2019 11 11     3.50000");
}

// Synthetic ephemeris: the Sun at the origin, the Earth (Moon at zero) 1 AU away on -x, the
// planet 0.3 AU from the Earth towards the Sun, moving along y through the line to the Sun
// at the middle of each of its sub-intervals (Venus: every 32 days, Mercury: every 8 days);
// `offset` (km, along z) shifts its path sideways, `lead` (km, along y) moves the crossing earlier,
// `sweep` (km) is how far it moves on either side of the crossing within the sub-interval.
void write_crossing_ephemeris(const std::filesystem::path& file, double start_jd, int records, double offset,
                              double lead, double sweep)
{
    const double au = 149597870;
    ephem_fixture::write_ephemeris(file, start_jd, records, [=](int, int v) {
        ephem_fixture::ValuePlace place{};
        if (!ephem_fixture::locate_value(v, place)) return 0.0;
        const bool planet = place.body == BODY_VENUS || place.body == BODY_MERCURY;
        if (place.body == BODY_EARTH && place.q == 0 && place.j == 0) return -au;
        if (!planet) return 0.0;
        if (place.q == 0 && place.j == 0) return -0.7 * au;
        if (place.q == 1 && place.j == 0) return lead;
        if (place.q == 1 && place.j == 1) return sweep;   // y = lead + sweep * tau
        if (place.q == 2 && place.j == 0) return offset;
        return 0.0;
    });
}

// The line of sight passes the Sun's centre at 1/0.3 of the planet's sideways offset.
double offset_for_miss(Real fraction_of_radius) { return static_cast<double>(0.3L * fraction_of_radius * SUN_RADIUS); }

struct SyntheticRun {
    test_support::ProgramResult result;
    std::string report;
};

SyntheticRun run_on_synthetic(const std::string& program, const std::string& report_name, int records, double offset,
                              double lead = 0, double sweep = 1.6e6)
{
    test_support::TempDir dir("transit-synthetic");
    // 1 January 1999, 0h: the crossings of the first record fall at 0h.
    write_crossing_ephemeris(dir / "orbixp.bin", 2451179.5, records, offset, lead, sweep);
    SyntheticRun run{test_support::run_program(program, dir.path()), {}};
    run.report = test_support::read_file(dir / report_name);
    return run;
}

TEST(TransitProgram, ShortestFileScansTwelveDays)
{
    // One record of 32 days: the scan runs from day 10 to day 22 and meets the crossing at day 16.
    const SyntheticRun run = run_on_synthetic(VENUSTR_PATH, "venpas.txt", 1, 0);
    EXPECT_EQ(run.result.exit_code, 0);
    EXPECT_EQ(run.result.output, "  2451189.50\n  2451201.50\n  15   January   1999 year      1999  1 15\n");
    EXPECT_EQ(run.report, "\r\n  15   January   1999 year\r\n");
}

TEST(TransitProgram, GrazingPassageIsNotReported)
{
    // A chord just inside 0.9 of the radius is reported; one just outside, though well inside
    // the full disk, leaves the report with its empty line only.
    for (const Real fraction : {0.89L, 0.91L}) {
        const SyntheticRun run = run_on_synthetic(VENUSTR_PATH, "venpas.txt", 1, offset_for_miss(fraction));
        EXPECT_EQ(run.result.exit_code, 0);
        EXPECT_EQ(split_lines(run.report, "\r\n").size(), fraction < 0.9L ? 2u : 1u) << run.report;
    }
}

TEST(TransitProgram, PassageBetweenGridPointsIsReportedAtItsLeastAngle)
{
    // Mercury crosses 1.33e6 km a day at the Sun's distance; a chord at 0.897 of the radius
    // stays inside 0.9 of it for 0.08 day only. The crossing 0.05 day before 0h of 13 January
    // 1999 (lead 20000 km at 4e5 km a day) falls midway between two grid points, both outside:
    // found at the parabola's minimum and dated by it, 12 January. At 0.91 of the radius the
    // minimum too stays outside.
    constexpr double lead = 20000;
    const SyntheticRun inside = run_on_synthetic(MERCUTR_PATH, "merpas.txt", 1, offset_for_miss(0.897L), lead);
    EXPECT_EQ(inside.result.output, "  2451189.50\n  2451201.50\n  12   January   1999 year      1999  1 12\n");
    EXPECT_EQ(inside.report, "\r\n  12   January   1999 year\r\n");
    const SyntheticRun grazing = run_on_synthetic(MERCUTR_PATH, "merpas.txt", 1, offset_for_miss(0.91L), lead);
    EXPECT_EQ(grazing.report, "\r\n");
}

TEST(TransitProgram, FastPassageAfterFarGridPointsIsFoundAtItsLeastAngle)
{
    // The planet sweeps through the line to the Sun at 9 degrees a day, near the bound of the
    // faster planet's scan, from 32 (Mercury) and 72 (Venus) degrees away at the ends of its
    // sub-interval, so that the scan passes over many grid points on the way in. Its centre line
    // stays within 0.9 solar radii for 0.053 day only and crosses 0.07 day before 0h, between two
    // grid points that are both outside: it is found at the parabola's minimum, the day before.
    const Real rate = 9 * PI / 180;            // radians a day
    const Real speed = rate * 0.3L * AU;       // km a day across the line of sight
    const struct {
        const char* program;
        const char* report;
        int sub_interval_days;
        const char* date;
    } planets[] = {
        {MERCUTR_PATH, "merpas.txt", 8, "  12   January   1999 year"},   // crossing at 0h of 13 January
        {VENUSTR_PATH, "venpas.txt", 32, "  16   January   1999 year"},  // at 0h of 17 January
    };
    for (const auto& p : planets) {
        const double sweep = static_cast<double>(speed * p.sub_interval_days / 2);
        const double lead = static_cast<double>(0.07L * speed);
        const SyntheticRun run = run_on_synthetic(p.program, p.report, 1, 0, lead, sweep);
        EXPECT_EQ(run.result.exit_code, 0) << p.program;
        EXPECT_EQ(run.report, "\r\n" + std::string(p.date) + "\r\n") << p.program;
    }
}

TEST(TransitSearch, FarStepsNeverJumpOverARecordNorNearTheSun)
{
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    for (const TransitPlanet& body : {VENUS_TRANSITS, MERCURY_TRANSITS}) {
        // Within a degree of the Sun and for angles that are not numbers every point is evaluated.
        for (const Real angle : {Real(0), TRANSIT_NEAR_ANGLE, PI / 180, nan})
            EXPECT_EQ(transit_far_steps(body, angle), 0) << body.report_name << " " << static_cast<double>(angle);
        // Opposite the Sun (only a damaged file puts an inner planet there) the jump, the passed
        // points and the step after them, stays shorter than one record of the file.
        const int opposite = transit_far_steps(body, PI);
        EXPECT_GT(opposite, 0) << body.report_name;
        EXPECT_LT((opposite + 1) * TRANSIT_STEP_DAYS, RECORD_DAYS) << body.report_name;
    }
}

TEST(TransitSearch, FarStepsFromTheDistancePassMoreWhenThePlanetIsFarAndNeverLess)
{
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    for (const TransitPlanet& body : {VENUS_TRANSITS, MERCURY_TRANSITS}) {
        SCOPED_TRACE(body.report_name);
        for (const Real angle : {Real(0), TRANSIT_NEAR_ANGLE, PI / 180, 5 * PI / 180, PI / 6, PI, nan}) {
            int fewest = RECORD_DAYS * 10;
            for (const Real distance : {Real(0), 0.3L * AU_KM, Real(AU_KM), 2.5L * AU_KM, nan}) {
                const int steps = transit_far_steps(body, angle, distance);
                // Never fewer than the bound of the closest approach, never over one record, and
                // nothing passed within a degree of the Sun.
                EXPECT_GE(steps, transit_far_steps(body, angle));
                EXPECT_LT((steps + 1) * TRANSIT_STEP_DAYS, RECORD_DAYS);
                if (!(angle > PI / 180)) {
                    EXPECT_EQ(steps, 0);
                }
                fewest = std::min(fewest, steps);
            }
            if (angle > PI / 180 && angle < PI / 2) {
                // Beyond the Sun the planet's direction turns several times more slowly.
                EXPECT_GT(transit_far_steps(body, angle, 2.5L * AU_KM), 2 * std::max(fewest, 1));
            }
        }
    }
}

TEST(TransitSearch, ParabolaMinimumOfAnExactParabola)
{
    // f(x) = 3 (x - x0)^2 + 1 sampled at t - h, t, t + h.
    const struct {
        Real t, h, x0;
    } cases[] = {{2451190.0L, 0.1L, 2451190.037L}, {2451190.0L, 0.1L, 2451189.951L}, {100, 0.1L, 100}};
    for (const auto& c : cases) {
        const auto f = [&](Real x) { return 3 * (x - c.x0) * (x - c.x0) + 1; };
        EXPECT_NEAR(static_cast<double>(parabola_minimum(c.t, c.h, f(c.t - c.h), f(c.t), f(c.t + c.h)) - c.x0), 0, 1e-9);
    }
}

TEST(TransitSearch, AngleFromTheSunsCentre)
{
    // The miss at the Sun's distance over 1 AU, for small and for right angles.
    EXPECT_NEAR(static_cast<double>(transit_angle(make_geometry(0.3L * AU, 0.5L * SUN_RADIUS))),
                static_cast<double>(std::asin(0.5L * SUN_RADIUS / AU)), 1e-15);
    EXPECT_NEAR(static_cast<double>(transit_angle(make_geometry(0.3L * AU, 0))), 0, 1e-9);
    EXPECT_NEAR(static_cast<double>(transit_angle(make_geometry(0.3L * AU, 0, -1))), static_cast<double>(M_PIl), 1e-9);
}

// Years between consecutive report lines, taken from the interval column; every line after the
// first must carry it.
std::vector<double> reported_intervals(const std::string& report)
{
    std::vector<double> years;
    const auto lines = split_lines(report, "\r\n");
    EXPECT_EQ(lines.at(0), "");
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].size(), i == 1 ? 26u : 38u) << lines[i];
        if (i > 1) years.push_back(std::stod(lines[i].substr(26)));
    }
    return years;
}

TEST(TransitProgram, SkipAfterEachTransit)
{
    // 100 records (3200 days) with a crossing in every sub-interval of the planet. Venus jumps
    // 2520 days after each transit, so it reports the crossings of records 0 and 79 only;
    // Mercury jumps 100 days, so it takes the first crossing after each jump, one every
    // 104 days (13 sub-intervals of 8 days).
    const auto venus = reported_intervals(run_on_synthetic(VENUSTR_PATH, "venpas.txt", 100, 0).report);
    ASSERT_EQ(venus.size(), 1u);
    EXPECT_NEAR(venus[0], 79 * 32 / 365.25, 1e-5);

    const auto mercury = reported_intervals(run_on_synthetic(MERCUTR_PATH, "merpas.txt", 100, 0).report);
    ASSERT_EQ(mercury.size(), 30u);
    for (const double y : mercury) EXPECT_NEAR(y, 104 / 365.25, 0.15 / 365.25);
}

// No ephemeris: the message, exit status 2 ("file not found"), and the previous report kept.
TEST(TransitProgram, MissingEphemerisKeepsThePreviousReport)
{
    const struct {
        const char* program;
        const char* report;
    } programs[] = {{VENUSTR_PATH, "venpas.txt"}, {MERCUTR_PATH, "merpas.txt"}};
    for (const auto& p : programs) {
        test_support::TempDir dir("transit-missing");
        test_support::write_file(dir / p.report, "yesterday's report");
        const auto result = test_support::run_program(p.program, dir.path());
        EXPECT_EQ(result.exit_code, 2) << p.program;
        EXPECT_EQ(result.output, "there is no ephemeris DE200/LE200\n") << p.program;
        EXPECT_EQ(test_support::read_file(dir / p.report), "yesterday's report") << p.program;
        EXPECT_EQ(test_support::list_folder(dir.path()), (std::vector<std::string>{p.report})) << p.program;
    }
}

} // namespace
