// The region that the shadow of a non-central eclipse covers with the Sun up, against the local
// circumstances from the eclipse's Besselian elements (which agree with the direct ones within
// 0.01 s, eclipse_besselian_test): a place 2 km inside its outline sees a central phase with the
// Sun's centre above its horizon, one 2 km outside does not, all round it but at its corners.
// The annular eclipse of 2014-04-29 on the generated ephemeris (1999-2031), also by NASA's
// published elements; with the label long, the total one of 1957-10-23 and the annular one of
// 2043-10-03 on the shipped two centuries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "eclipse/besselian.hpp"
#include "eclipse/eclipse_path.hpp"
#include "eclipse/shadow_region.hpp"
#include "ephem/time_scales.hpp"
#include "tests/support/sun_above_horizon.hpp"

using namespace ephris;

namespace {

using test_support::sun_up;

// A central phase at the place with the Sun's centre above the horizon at some moment of it (the
// Sun's altitude, which changes monotonically over a few minutes, at its ends and its maximum).
bool central_with_sun_up(EclipseContext& ctx, const BesselianElements& elements, const Vec3& place)
{
    const GroundPoint g = geodetic_point(place);
    BesselianLocal local;
    if (!besselian_local_circumstances(elements, g.lat / DEGREES_PER_RADIAN, g.lon / DEGREES_PER_RADIAN, local) ||
        !local.central)
        return false;
    return sun_up(ctx, place, local.c2) || sun_up(ctx, place, local.maximum) || sun_up(ctx, place, local.c3);
}

// How far inside and outside the outline the places are checked, km.
constexpr Real OFFSET_KM = 2;
// The same by published elements of another ephemeris: the shadow grazes the Earth, so that the
// envelope of its edge moves on the ground some ten times as far as the shadow on the
// fundamental plane (2014-04-29: NASA's limit lies up to 12.7 km inside, from a shadow 0.9 km
// farther from the Earth's centre, gamma -1.0000 against -0.99986), km.
constexpr Real PUBLISHED_OFFSET_KM = 15;
// Vertices this near a corner of the outline (a turn of more than CORNER_DEGREES), where the
// line square to the outline is not defined, are left out, km.
constexpr Real CORNER_REACH_KM = 40;
constexpr Real CORNER_DEGREES = 15;

// Checks the region of the eclipse of that date on the ephemeris file, whose non-central type is
// `type`; with `published` elements, also a place PUBLISHED_OFFSET_KM inside and one as far
// outside by them.
void check_region(const std::string& ephemeris_file, const char* date, SolarEclipseType type,
                  const BesselianElements* published = nullptr)
{
    SCOPED_TRACE(date);
    Ephemeris eph = eph_open(ephemeris_file);
    EclipseContext ctx;
    ctx.eph = &eph;
    ctx.conventions = &ALMANAC;
    const int year = std::stoi(std::string(date, 4));
    const std::vector<SolarEclipse> eclipses = solar_eclipses_of_years(ctx, eph.start_jd + 10, eph.end_jd - 10, year, year);
    const auto e = std::find_if(eclipses.begin(), eclipses.end(),
                                [&](const SolarEclipse& s) { return iso_ut_text(s.time).rfind(date, 0) == 0; });
    ASSERT_NE(e, eclipses.end());
    ASSERT_EQ(e->non_central, type);
    BesselianElements elements;
    ASSERT_TRUE(besselian_elements(eph, ALMANAC, e->time, elements));
    const std::vector<Vec3> ring = shadow_region(ctx, *e).outline_ef;
    ASSERT_GT(ring.size(), 50u);

    const std::size_t n = ring.size();
    const auto at = [&](std::size_t i) -> const Vec3& { return ring[(i + n) % n]; };
    Vec3 centre{};
    for (const Vec3& p : ring) centre = sum(centre, scaled(p, Real(1) / n));
    const Vec3 up = ellipsoid_normal(surface_under(centre));
    // +1 when the outline runs anticlockwise seen from above.
    Real turning = 0;
    for (std::size_t i = 0; i < n; ++i) turning += dot(cross(difference(at(i), centre), difference(at(i + 1), centre)), up);
    const Real sense = turning > 0 ? 1 : -1;
    std::vector<Vec3> corners;
    for (std::size_t i = 0; i < n; ++i) {
        const Vec3 in = unit_vector(difference(at(i), at(i - 1))), out = unit_vector(difference(at(i + 1), at(i)));
        if (std::acos(std::clamp(dot(in, out), Real(-1), Real(1))) * DEGREES_PER_RADIAN > CORNER_DEGREES)
            corners.push_back(at(i));
    }
    int checked = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Vec3& p = at(i);
        if (std::any_of(corners.begin(), corners.end(),
                        [&](const Vec3& c) { return length(difference(c, p)) < CORNER_REACH_KM; }))
            continue;
        const Vec3 outward = scaled(unit_vector(cross(difference(at(i + 1), at(i - 1)), ellipsoid_normal(p))), sense);
        const GroundPoint g = geodetic_point(p);
        SCOPED_TRACE(std::to_string(static_cast<double>(g.lat)) + " " + std::to_string(static_cast<double>(g.lon)));
        EXPECT_TRUE(central_with_sun_up(ctx, elements, surface_under(sum(p, scaled(outward, -OFFSET_KM)))));
        EXPECT_FALSE(central_with_sun_up(ctx, elements, surface_under(sum(p, scaled(outward, OFFSET_KM)))));
        if (published) {
            EXPECT_TRUE(central_with_sun_up(ctx, *published, surface_under(sum(p, scaled(outward, -PUBLISHED_OFFSET_KM)))));
            EXPECT_FALSE(central_with_sun_up(ctx, *published, surface_under(sum(p, scaled(outward, PUBLISHED_OFFSET_KM)))));
        }
        ++checked;
    }
    EXPECT_GT(checked, static_cast<int>(n / 2));
}

// NASA's polynomial Besselian elements of 2014-04-29 (F. Espenak, eclipse.gsfc.nasa.gov,
// SE2014Apr29Abeselm): t0 06:00 TT, Delta T 67.3 s.
BesselianElements nasa_elements_2014()
{
    BesselianElements e;
    e.t0 = 2456776.75L;
    e.delta_t = 67.3L;
    e.first = -3;
    e.last = 3;
    e.x = {0.185158L, 0.5282668L, -0.000005L, -0.0000072L};
    e.y = {-0.983525L, 0.1221127L, -0.0000473L, -0.0000016L};
    e.d = {14.44979L, 0.012658L, -0.000003L, 0};
    e.l1 = {0.550556L, 0.0001187L, -0.0000111L, 0};
    e.l2 = {0.004377L, 0.0001181L, -0.0000111L, 0};
    e.mu = {270.65601L, 15.002755L, 0, 0};
    e.tan_f1 = 0.0046433L;
    e.tan_f2 = 0.0046202L;
    e.k1 = 0.272488L;
    e.k2 = 0.272281L;
    e.earth_radius = 6378.137L;
    return e;
}

} // namespace

TEST(ShadowRegion, AnnularOf2014LiesInsideItsOutline)
{
    const BesselianElements nasa = nasa_elements_2014();
    check_region(std::string(E2E_EPHEMERIS_DIR) + "/orbixp.bin", "2014-04-29", SolarEclipseType::ANNULAR, &nasa);
}

TEST(ShadowRegionTwoCenturies, TotalAndAnnularLieInsideTheirOutlines)
{
    const std::string file = std::string(FULL_EPHEMERIS_DIR) + "/orbixp.bin";
    check_region(file, "1957-10-23", SolarEclipseType::TOTAL);
    check_region(file, "2043-10-03", SolarEclipseType::ANNULAR);
}
