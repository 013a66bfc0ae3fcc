// The path limits of eclmap, the ends of the line of greatest eclipse of the moving shadow, with
// the almanac conventions: every limit vertex of the central eclipses of the generated ephemeris
// (1999-2031) and, on the two-century file (label long), of the grazing ones of 1900-2100, against
// the limit found independently at that place, where the local circumstances of the Besselian
// elements (which agree with the direct local circumstances within 0.01 s, eclipse_besselian_test)
// stop showing a central phase with the Sun up at its maximum, across the limit; the published
// limits of 2026-08-12 in Spain; the published widths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "eclipse/besselian.hpp"
#include "eclipse/eclipse_path.hpp"
#include "eclipse/shadow.hpp"
#include "formats/path_outline.hpp"
#include "eclipse/solar_eclipse.hpp"
#include "ephem/ellipsoid.hpp"
#include "ephem/time_scales.hpp"
#include "tests/support/sun_above_horizon.hpp"
#include "tests/support/program_runner.hpp"

using namespace ephris;

namespace {

// An ephemeris file with the almanac conventions and its central eclipses.
struct Fixture {
    Ephemeris eph;
    EclipseContext ctx;
    std::vector<SolarEclipse> eclipses;
    explicit Fixture(const std::string& file) : eph(eph_open(file))
    {
        ctx.eph = &eph;
        ctx.conventions = &ALMANAC;
        const Real a = eph.start_jd + 10, b = eph.end_jd - 10;
        eclipses = central_eclipses(ctx, a, b, year_of(a), year_of(b));
    }
};
Fixture& fixture()
{
    static Fixture* f = new Fixture(std::string(E2E_EPHEMERIS_DIR) + "/orbixp.bin");
    return *f;
}

using test_support::sun_up;

// Whether the place sees a central phase with the Sun's centre above the horizon at its maximum
// (the path ends where the Sun stands on the horizon).
bool central_at(EclipseContext& ctx, const BesselianElements& e, const Vec3& place)
{
    const GroundPoint g = geodetic_point(place);
    BesselianLocal local;
    return besselian_local_circumstances(e, g.lat / DEGREES_PER_RADIAN, g.lon / DEGREES_PER_RADIAN, local) &&
           local.central && sun_up(ctx, place, local.maximum);
}

// Signed distance (km) along `outward` from the vertex to where the central phase ends, negative
// when the independent limit lies inside the vertex: from the vertex in steps doubling from 10 m
// to the first place where the phase changes, then halved to 10 m. False when it does not change
// within 80 km.
bool offset_to_limit(EclipseContext& ctx, const BesselianElements& e, const Vec3& vertex, const Vec3& outward, Real& offset)
{
    const auto central = [&](Real s) { return central_at(ctx, e, surface_under(sum(vertex, scaled(outward, s)))); };
    const bool at_vertex = central(0);
    Real same = 0, changed = 0;
    for (Real step = 0.01L; step <= 80; step *= 2) {
        const Real s = at_vertex ? step : -step;
        if (central(s) != at_vertex) {
            changed = s;
            break;
        }
        same = s;
    }
    if (changed == 0) return false;
    while (std::fabs(changed - same) > 0.01L) {
        const Real middle = (same + changed) / 2;
        (central(middle) == at_vertex ? same : changed) = middle;
    }
    offset = (same + changed) / 2;
    return true;
}

// The limit vertices of a path in the order of its outline: the left limits forwards, then the
// right ones backwards (the band lies on the right of that way round, seen from above).
std::vector<Vec3> outline_vertices(const EclipsePath& path)
{
    std::vector<const PathInstant*> all;
    for (const auto* part : {&path.limits_before, &path.instants, &path.limits_after})
        for (const PathInstant& p : *part)
            if (p.has_limits) all.push_back(&p);
    std::vector<Vec3> ring;
    for (const PathInstant* p : all) ring.push_back(p->left_ef);
    for (std::size_t i = all.size(); i-- > 0;) ring.push_back(all[i]->right_ef);
    return ring;
}

// The distance of every limit vertex from the independent limit (km) and the worst with its place.
struct Offsets {
    std::vector<double> sizes;
    double worst = 0;
    std::string worst_where;
    std::vector<std::string> unbracketed;
};

void measure_path(EclipseContext& ctx, const SolarEclipse& e, Offsets& offsets)
{
    BesselianElements elements;
    ASSERT_TRUE(besselian_elements(*ctx.eph, ALMANAC, e.time, elements));
    const std::vector<Vec3> ring = outline_vertices(trace_eclipse_path(ctx, e));
    const std::size_t n = ring.size();
    // The neighbours of a vertex along the ring that stand apart from it (the limits meet at the
    // ends of the path).
    const auto neighbour = [&](std::size_t i, std::size_t step) {
        for (std::size_t k = 1; k < n; ++k) {
            const Vec3& q = ring[(i + k * step) % n];
            if (length(difference(q, ring[i])) > 0.001L) return q;
        }
        return ring[i];
    };
    for (std::size_t i = 0; i < n; ++i) {
        const Vec3& v = ring[i];
        const Vec3 up = ellipsoid_normal(v);
        const Vec3 ahead = sum(unit_vector(difference(neighbour(i, 1), v)), unit_vector(difference(v, neighbour(i, n - 1))));
        const Vec3 outward = unit_vector(cross(up, ahead));
        const GroundPoint g = geodetic_point(v);
        const std::string where = iso_ut_text(e.time, 0) + " at " + std::to_string(static_cast<double>(g.lat)) + " " +
                                  std::to_string(static_cast<double>(g.lon));
        // The distance to the independent limit: the least along the lines from the vertex out
        // of the band within a right angle of the outline's normal, every 15 degrees (the normal
        // alone where the limit lies within 50 m along it), within 1 % of the distance.
        Real offset = 0;
        bool found = false;
        for (int k = 0; k <= 12; ++k) {
            const Real angle = (k % 2 ? 1 : -1) * ((k + 1) / 2) * PI / 12;
            const Vec3 line = sum(scaled(outward, std::cos(angle)), scaled(unit_vector(cross(up, outward)), std::sin(angle)));
            Real along;
            if (offset_to_limit(ctx, elements, v, line, along) && (!found || std::fabs(along) < std::fabs(offset))) {
                offset = along;
                found = true;
            }
            if (found && std::fabs(offset) < 0.05L) break;
        }
        if (!found) {
            offsets.unbracketed.push_back(where);
            continue;
        }
        const double size = std::fabs(static_cast<double>(offset));
        offsets.sizes.push_back(size);
        if (size > offsets.worst) {
            offsets.worst = size;
            offsets.worst_where = where + " (" + std::to_string(static_cast<double>(offset)) + " km)";
        }
    }
}

// Every limit vertex of the eclipses within 3 km of the independent limit at the 95th percentile
// and 10 km at worst.
void expect_on_the_independent_limits(EclipseContext& ctx, const std::vector<SolarEclipse>& eclipses)
{
    Offsets offsets;
    for (const SolarEclipse& e : eclipses) {
        SCOPED_TRACE(iso_ut_text(e.time));
        measure_path(ctx, e, offsets);
    }
    ASSERT_FALSE(offsets.sizes.empty());
    std::vector<double> sizes = offsets.sizes;
    std::sort(sizes.begin(), sizes.end());
    const double p95 = sizes[sizes.size() * 95 / 100];
    std::cout << eclipses.size() << " eclipses, " << sizes.size() << " vertices: median " << sizes[sizes.size() / 2]
              << " km, 95th percentile " << p95 << " km, worst " << offsets.worst << " km, " << offsets.worst_where << "\n";
    EXPECT_LT(p95, 3);
    EXPECT_LT(offsets.worst, 10) << offsets.worst_where;
    for (const std::string& where : offsets.unbracketed) ADD_FAILURE() << "no limit within 80 km of the vertex " << where;
}

} // namespace

// Every vertex of the limits of the central eclipses of 1999 to 2031, of every |gamma| (the
// grazing annular 2003-05-31, the polar 2021-12-04 among them), the ends of the paths and the
// places near the poles included.
TEST(PathLimits, VerticesLieOnTheIndependentLimits)
{
    Fixture& f = fixture();
    expect_on_the_independent_limits(f.ctx, f.eclipses);
}

// The same over the two-century file for the grazing paths of 1900 to 2100 (|gamma| above 0.9,
// 1932-03-07 among them).
TEST(PathLimitsLong, GrazingVerticesLieOnTheIndependentLimits)
{
    const test_support::TempDir dir("path-limits");
    test_support::copy_full_ephemeris(dir.path());
    Fixture f((dir / "orbixp.bin").string());
    std::vector<SolarEclipse> grazing;
    for (const SolarEclipse& e : f.eclipses)
        if (std::fabs(eclipse_gamma(f.ctx, e)) > 0.9L) grazing.push_back(e);
    ASSERT_TRUE(std::any_of(grazing.begin(), grazing.end(),
                            [](const SolarEclipse& e) { return iso_ut_text(e.time).rfind("1932-03-07", 0) == 0; }));
    expect_on_the_independent_limits(f.ctx, grazing);
}

// 2026-08-12 at 0.38 degree W, Valencia's meridian, where the southern limit runs on past the
// central line's end at sunset: the band's northern limit on the independent one (within 0.005
// degree) and on the published 42.13 degrees N (0.05); its southern limit on the independent one
// (0.05), which lies near the published 39.15 N (0.08: the generated ephemeris's Moon runs some
// 7 km behind DE431's here, which the low Sun stretches along the ground); Valencia (39.47 N)
// inside both.
TEST(PathLimits, SpainIn2026LiesBetweenThePublishedLimits)
{
    Fixture& f = fixture();
    const auto e = std::find_if(f.eclipses.begin(), f.eclipses.end(), [](const SolarEclipse& s) {
        return iso_ut_text(s.time).rfind("2026-08-12", 0) == 0;
    });
    ASSERT_NE(e, f.eclipses.end());
    const PathOutline outline = path_outline(trace_eclipse_path(f.ctx, *e));
    constexpr Real LON = -0.38L;
    Real band_north = -90, band_south = 90;
    for (std::size_t i = 0; i < outline.ring.size(); ++i) {
        const GroundPoint& a = outline.ring[i];
        const GroundPoint& b = outline.ring[(i + 1) % outline.ring.size()];
        // (The path also crosses the meridian in the Arctic, where it begins.)
        if ((a.lon - LON) * (b.lon - LON) < 0 && a.lat < 60) {
            const Real lat = a.lat + (LON - a.lon) / (b.lon - a.lon) * (b.lat - a.lat);
            band_north = std::max(band_north, lat);
            band_south = std::min(band_south, lat);
        }
    }
    BesselianElements elements;
    ASSERT_TRUE(besselian_elements(f.eph, ALMANAC, e->time, elements));
    const auto place = [](Real lat) { return local_site(lat / DEGREES_PER_RADIAN, LON / DEGREES_PER_RADIAN).position; };
    const auto limit = [&](Real inside, Real outside) {
        while (std::fabs(outside - inside) > 1e-4L) {
            const Real middle = (inside + outside) / 2;
            (central_at(f.ctx, elements, place(middle)) ? inside : outside) = middle;
        }
        return (inside + outside) / 2;
    };
    const Real south = limit(40.5L, 38.5L), north = limit(40.5L, 43);
    std::cout << "0.38 W: band from " << static_cast<double>(band_south) << " to " << static_cast<double>(band_north)
              << ", independent limits "
              << static_cast<double>(south) << " to " << static_cast<double>(north) << "\n";
    EXPECT_NEAR(static_cast<double>(band_north), static_cast<double>(north), 0.005);
    EXPECT_NEAR(static_cast<double>(band_north), 42.13, 0.05);
    EXPECT_NEAR(static_cast<double>(band_south), static_cast<double>(south), 0.05);
    EXPECT_NEAR(static_cast<double>(south), 39.15, 0.08);
    EXPECT_TRUE(central_at(f.ctx, elements, place(39.47L)));
    // Valencia inside the band's ring (a ray to the east crosses it an odd number of times).
    const GroundPoint valencia{-0.38L, 39.47L};
    bool inside = false;
    for (std::size_t i = 0; i < outline.ring.size(); ++i) {
        const GroundPoint& a = outline.ring[i];
        const GroundPoint& b = outline.ring[(i + 1) % outline.ring.size()];
        if ((a.lat > valencia.lat) != (b.lat > valencia.lat) &&
            valencia.lon < a.lon + (valencia.lat - a.lat) / (b.lat - a.lat) * (b.lon - a.lon))
            inside = !inside;
    }
    EXPECT_TRUE(inside);
}

// The width of the path on the ground across the central line at greatest eclipse against the
// published widths (NASA's eclipse pages and the Five Millennium Canon; 2019-07-02 as the
// encyclopedia gives it, to the kilometre): within 0.5 %, the published digits and the ephemeris.
TEST(PathLimits, PathWidthAgreesWithThePublishedOnes)
{
    Fixture& f = fixture();
    const struct {
        const char* date;
        double km;
    } published[] = {{"2017-08-21", 114.7}, {"2024-04-08", 197.5}, {"2019-07-02", 201}, {"2012-05-20", 236.9},
                     {"2016-03-09", 155.1}, {"2006-03-29", 183.5}, {"2010-07-11", 258.7}};
    for (const auto& p : published) {
        SCOPED_TRACE(p.date);
        const auto e = std::find_if(f.eclipses.begin(), f.eclipses.end(),
                                    [&](const SolarEclipse& s) { return iso_ut_text(s.time).rfind(p.date, 0) == 0; });
        ASSERT_NE(e, f.eclipses.end());
        Real width = 0;
        ASSERT_TRUE(path_width(f.ctx, e->time, width));
        EXPECT_NEAR(static_cast<double>(width), p.km, 0.005 * p.km);
        // The shadow's diameter across its axis is narrower wherever the Sun is not overhead.
        EXPECT_LT(e->width, width);
    }
}
