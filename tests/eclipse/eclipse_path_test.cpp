// The eclipse paths of eclmap: the ellipsoid geometry on exact configurations, the built-in land
// outlines against known places, then the paths of the generated ephemeris (1999-2031) against
// published points of greatest eclipse, the catalogue's central point and width, and the Sun on
// the horizon at the ends of each path.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "formats/eclipse_map_svg.hpp"
#include "eclipse/solar_eclipse.hpp"
#include "ephem/time_scales.hpp"
#include "platform/number_format.hpp"

using namespace ephris;

namespace {

constexpr Real POLAR_RATIO = 1 - EARTH_ELLIPSOID_FLATTENING;

// Angular distance in degrees between two places, on the sphere.
Real separation(const GroundPoint& a, const GroundPoint& b)
{
    const Real k = 1 / DEGREES_PER_RADIAN_ROUNDED;
    const Real c = std::sin(a.lat * k) * std::sin(b.lat * k) +
                   std::cos(a.lat * k) * std::cos(b.lat * k) * std::cos((a.lon - b.lon) * k);
    return std::acos(std::fmin(Real(1), c)) * DEGREES_PER_RADIAN_ROUNDED;
}

// Distance in degrees from a place to a polyline of places, each segment divided finely.
Real distance_to_line(const GroundPoint& p, const std::vector<GroundPoint>& line)
{
    Real best = 1000;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        GroundPoint a = line[i], b = line[i + 1];
        if (b.lon - a.lon > 180) b.lon -= 360;
        if (b.lon - a.lon < -180) b.lon += 360;
        for (int k = 0; k <= 100; ++k) {
            const Real f = k / Real(100);
            best = std::fmin(best, separation(p, {a.lon + f * (b.lon - a.lon), a.lat + f * (b.lat - a.lat)}));
        }
    }
    return best;
}

TEST(EllipsoidGeometry, AxisMeetsTheEllipsoidAtItsRadii)
{
    struct Case {
        Vec3 moon, direction, expected;
    };
    const Real polar = EARTH_ELLIPSOID_RADIUS * POLAR_RATIO;
    const Case cases[] = {
        {{400000, 0, 0}, {-1, 0, 0}, {EARTH_ELLIPSOID_RADIUS, 0, 0}},
        {{0, -380000, 0}, {0, 1, 0}, {0, -EARTH_ELLIPSOID_RADIUS, 0}},
        {{0, 0, 390000}, {0, 0, -1}, {0, 0, polar}},
        // Parallel to the z axis at 3000 km from it: z = polar sqrt(1 - (3000 / a)^2).
        {{3000, 0, 390000}, {0, 0, -1}, {3000, 0, polar * std::sqrt(1 - (3000 / EARTH_ELLIPSOID_RADIUS) * (3000 / EARTH_ELLIPSOID_RADIUS))}},
    };
    for (const Case& c : cases) {
        ShadowAxis axis{c.moon, c.direction, 380000};
        Vec3 p;
        ASSERT_TRUE(axis_meets_ellipsoid(axis, p));
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(static_cast<double>(p[i]), static_cast<double>(c.expected[i]), 1e-6);
    }
    ShadowAxis missing{{0, 0, 390000}, {0, 0, -1}, 380000};
    missing.moon_ef[0] = EARTH_ELLIPSOID_RADIUS + 1;
    Vec3 p;
    EXPECT_FALSE(axis_meets_ellipsoid(missing, p));
}

TEST(EllipsoidGeometry, GeodeticLatitudeOfSurfacePoints)
{
    // The surface point of geodetic latitude phi: (N cos phi, 0, N (1 - e^2) sin phi), N the
    // prime vertical radius.
    const Real e2 = 1 - POLAR_RATIO * POLAR_RATIO;
    for (Real phi_deg : {-89.0L, -45.0L, -10.0L, 0.0L, 30.0L, 45.0L, 60.0L, 89.5L}) {
        const Real phi = phi_deg / DEGREES_PER_RADIAN_ROUNDED;
        const Real n = EARTH_ELLIPSOID_RADIUS / std::sqrt(1 - e2 * std::sin(phi) * std::sin(phi));
        for (Real lon_deg : {-170.0L, -87.5L, 0.0L, 24.3L, 179.0L}) {
            const Real lon = lon_deg / DEGREES_PER_RADIAN_ROUNDED;
            const Vec3 p = {n * std::cos(phi) * std::cos(lon), n * std::cos(phi) * std::sin(lon), n * (1 - e2) * std::sin(phi)};
            const GroundPoint g = geodetic_point(p);
            EXPECT_NEAR(static_cast<double>(g.lat), static_cast<double>(phi_deg), 1e-9);
            EXPECT_NEAR(static_cast<double>(g.lon), static_cast<double>(lon_deg), 1e-9);
            // The normal points along the geodetic vertical.
            const Vec3 up = ellipsoid_normal(p);
            EXPECT_NEAR(static_cast<double>(up[2]), static_cast<double>(std::sin(phi)), 1e-12);
        }
    }
}

TEST(EllipsoidGeometry, DepthInShadowIsTheConeRadiusLessTheDistanceFromTheAxis)
{
    // Axis along -x from the Moon at 384400 km, vertex 374000 km beyond it: at x = 6378 the cone
    // radius is 1738 (374000 - 378022) / 374000 in magnitude (an antumbra, past the vertex).
    const ShadowAxis axis{{384400, 0, 0}, {-1, 0, 0}, 374000};
    const Real along = 384400 - 6378;
    const Real radius = std::fabs(374000 - along) * 1738 / 374000;
    EXPECT_NEAR(static_cast<double>(depth_in_shadow(axis, {6378, 0, 0})), static_cast<double>(radius), 1e-9);
    EXPECT_NEAR(static_cast<double>(depth_in_shadow(axis, {6378, 0, 10})), static_cast<double>(radius - 10), 1e-9);
    EXPECT_NEAR(static_cast<double>(depth_in_shadow(axis, {6378, -6, 8})), static_cast<double>(radius - 10), 1e-9);
}

// Whether a place lies on land by the built-in outlines: even-odd crossings over all rings, the
// place also taken a turn east and west since the rings' longitudes run on across 180 degrees.
bool on_land(const std::vector<std::vector<GroundPoint>>& rings, Real lon, Real lat)
{
    for (Real shift : {Real(0), Real(360), Real(-360)}) {
        bool inside = false;
        const Real x = lon + shift;
        for (const std::vector<GroundPoint>& ring : rings)
            for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
                const GroundPoint& a = ring[i];
                const GroundPoint& b = ring[j];
                if ((a.lat > lat) != (b.lat > lat) && x < a.lon + (lat - a.lat) * (b.lon - a.lon) / (b.lat - a.lat))
                    inside = !inside;
            }
        if (inside) return true;
    }
    return false;
}

TEST(LandOutlines, KnownPlacesOnLandAndAtSea)
{
    const std::vector<std::vector<GroundPoint>> rings = land_rings();
    ASSERT_GT(rings.size(), 100u);
    struct Place {
        const char* name;
        Real lon, lat;
        bool land;
    };
    const Place places[] = {
        {"Paris", 2.35L, 48.86L, true},           {"Nairobi", 36.82L, -1.29L, true},
        {"Chicago", -87.63L, 41.88L, true},       {"Sydney region", 150.5L, -33.5L, true},
        {"Chukotka east of 180", -175.0L, 66.0L, true}, {"Chukotka west of 180", 175.0L, 67.0L, true},
        {"South Pole", 0.0L, -89.9L, true},       {"Antarctica at 180", 180.0L, -85.0L, true},
        {"mid-Atlantic", -30.0L, 30.0L, false},   {"mid-Pacific", -150.0L, 0.0L, false},
        {"Indian Ocean", 80.0L, -30.0L, false},   {"Bering Strait south", -172.0L, 60.0L, false},
        {"North Pole", 0.0L, 89.9L, false},
    };
    for (const Place& p : places) EXPECT_EQ(on_land(rings, p.lon, p.lat), p.land) << p.name;
    for (const std::vector<GroundPoint>& ring : rings)
        for (const GroundPoint& g : ring) {
            ASSERT_LE(std::fabs(g.lat), 90);
            ASSERT_LE(std::fabs(g.lon), 540);
        }
}

// The central eclipses of the generated ephemeris and their paths, traced once.
struct TracedPaths {
    Ephemeris eph;
    EclipseContext ctx;
    std::vector<EclipsePath> paths;
};
TracedPaths& traced()
{
    static TracedPaths* t = [] {
        auto* t = new TracedPaths{eph_open(std::string(E2E_EPHEMERIS_DIR) + "/orbixp.bin"), {}, {}};
        t->ctx.eph = &t->eph;
        const Real a = t->eph.start_jd + 10, b = t->eph.end_jd - 10;
        for (const SolarEclipse& e : central_eclipses(t->ctx, a, b, year_of(a), year_of(b)))
            t->paths.push_back(trace_eclipse_path(t->ctx, e));
        return t;
    }();
    return *t;
}

const EclipsePath* path_on(int day, int month, int year)
{
    const Real jd = date_to_jd(day, month, year);
    for (const EclipsePath& p : traced().paths)
        if (p.eclipse.time >= jd && p.eclipse.time < jd + 1) return &p;
    return nullptr;
}

std::vector<GroundPoint> central_line(const EclipsePath& p)
{
    std::vector<GroundPoint> line;
    for (const PathInstant& i : p.instants) line.push_back(geodetic_point(i.central_ef));
    return line;
}

TEST(EclipsePath, CentralLinePassesThePublishedPointsOfGreatestEclipse)
{
    // Published points of greatest eclipse (geodetic), which lie on the central line.
    struct Published {
        int day, month, year;
        Real lat, lon;
    };
    const Published published[] = {
        {21, 8, 2017, 36 + 58 / 60.0L, -(87 + 40 / 60.0L)},
        {8, 4, 2024, 25 + 17 / 60.0L, -(104 + 8 / 60.0L)},
        {11, 8, 1999, 45 + 4 / 60.0L, 24 + 18 / 60.0L},
        {22, 7, 2009, 24 + 13 / 60.0L, 144 + 7 / 60.0L},
        {12, 8, 2026, 65 + 10 / 60.0L, -(25 + 13 / 60.0L)},
        {2, 8, 2027, 25 + 30 / 60.0L, 33 + 12 / 60.0L},
    };
    for (const Published& e : published) {
        const EclipsePath* p = path_on(e.day, e.month, e.year);
        ASSERT_NE(p, nullptr) << e.year << "-" << e.month << "-" << e.day;
        ASSERT_FALSE(p->instants.empty());
        const GroundPoint place{e.lon, e.lat};
        EXPECT_LT(distance_to_line(place, central_line(*p)), 0.2) << e.year << "-" << e.month << "-" << e.day;
        // The path's point of greatest eclipse (the catalogue's instant of largest phase, which
        // differs by up to a minute or two from the axis' closest approach that the published
        // points use) lies near the published one.
        EXPECT_LT(separation(place, geodetic_point(p->instants[p->greatest].central_ef)), 1.5);
    }
}

TEST(EclipsePath, CatalogueCentralPointLiesOnTheCentralLine)
{
    ASSERT_FALSE(traced().paths.empty());
    for (const EclipsePath& p : traced().paths) {
        if (p.instants.empty()) continue;
        const Real lat = std::atan(std::tan(p.eclipse.lat / DEGREES_PER_RADIAN_ROUNDED) / (POLAR_RATIO * POLAR_RATIO));
        const GroundPoint central{p.eclipse.lon > 180 ? p.eclipse.lon - 360 : p.eclipse.lon, lat * DEGREES_PER_RADIAN_ROUNDED};
        EXPECT_LT(distance_to_line(central, central_line(p)), 0.1) << static_cast<double>(p.eclipse.time);
    }
}

// Sun's altitude in radians at an Earth-fixed surface point, from the current geometry.
Real sun_altitude(const ShadowGeometry& g, const Vec3& point_ef)
{
    const Vec3 to_sun = difference(mat_apply(g.rot, g.sun), point_ef);
    return std::asin(dot(ellipsoid_normal(point_ef), to_sun) / length(to_sun));
}

TEST(EclipsePath, PathEndsWhereTheSunIsOnTheHorizon)
{
    TracedPaths& t = traced();
    for (const EclipsePath& p : t.paths) {
        if (p.instants.size() < 2) continue;
        for (const PathInstant* end : {&p.instants.front(), &p.instants.back()}) {
            sun_moon_of_date(t.ctx, end->time);
            const Real altitude = sun_altitude(t.ctx.geometry, end->central_ef);
            EXPECT_LT(std::fabs(altitude * DEGREES_PER_RADIAN_ROUNDED), 0.5) << static_cast<double>(end->time);
        }
    }
}

TEST(EclipsePath, WidthAtGreatestEclipseAgreesWithTheCatalogue)
{
    // The catalogue's width is the shadow's diameter across its axis at the central point; on the
    // ground the path is wider where the Sun stands lower, by up to 1 / sin(altitude).
    TracedPaths& t = traced();
    for (const EclipsePath& p : t.paths) {
        if (p.instants.empty()) continue;
        const PathInstant& g = p.instants[p.greatest];
        ASSERT_TRUE(g.has_limits) << static_cast<double>(p.eclipse.time);
        sun_moon_of_date(t.ctx, g.time);
        classify_solar(t.ctx.geometry);
        // A grazing path (2003-05-31) has one limit on the Earth's edge seen from the Sun (the
        // Sun on its horizon) even at greatest eclipse, where the shadow's edge leaves the ground.
        if (std::fabs(sun_altitude(t.ctx.geometry, g.left_ef)) < 0.002L || std::fabs(sun_altitude(t.ctx.geometry, g.right_ef)) < 0.002L)
            continue;
        const ShadowAxis axis = shadow_axis(t.ctx.geometry);
        const Vec3 across = difference(g.left_ef, g.right_ef);
        const Real along = dot(across, axis.direction_ef);
        const Real across_axis = std::sqrt(dot(across, across) - along * along);
        const double catalogue = static_cast<double>(p.eclipse.width);
        EXPECT_NEAR(static_cast<double>(across_axis), catalogue, 0.05 * catalogue) << static_cast<double>(p.eclipse.time);
        const Real ground = length(across);
        EXPECT_GT(ground, 0.95 * catalogue);
        EXPECT_LT(ground, 1.05 * catalogue / std::sin(sun_altitude(t.ctx.geometry, g.central_ef)));
        // The central line runs between the limits, the left one on the left of its track.
        const Vec3 to_left = difference(g.left_ef, g.central_ef);
        EXPECT_LT(dot(to_left, difference(g.right_ef, g.central_ef)), 0);
        const Vec3 track = difference(p.instants[p.greatest + 1].central_ef, p.instants[p.greatest - 1].central_ef);
        EXPECT_GT(dot(to_left, cross(ellipsoid_normal(g.central_ef), track)), 0);
    }
    // Total eclipse of 1999-08-11 (Sun 59 degrees high): published path width 112 km.
    const EclipsePath* p = path_on(11, 8, 1999);
    ASSERT_NE(p, nullptr);
    const PathInstant& g = p->instants[p->greatest];
    EXPECT_NEAR(static_cast<double>(length(difference(g.left_ef, g.right_ef))), 112, 0.1 * 112);
}

// Whether a closed ring is simple: no two of its edges meet but neighbours at their shared point.
bool ring_is_simple(const std::vector<GroundPoint>& ring)
{
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 2; j < n; ++j)
            if (!(i == 0 && j == n - 1) && segments_meet(ring[i], ring[i + 1], ring[j], ring[(j + 1) % n]))
                return false;
    return true;
}

Real total_area(const std::vector<std::vector<GroundPoint>>& rings)
{
    Real area = 0;
    for (const std::vector<GroundPoint>& r : rings) area += ring_double_area(r) / 2;
    return area;
}

TEST(PathOutline, RingsAndLinesSplitAtTheDateLineKeepTheirArea)
{
    // A square from 170 E to 190 E (170 W): two squares, 10 degrees wide each.
    const std::vector<GroundPoint> square = {{170, -5}, {190, -5}, {190, 5}, {170, 5}};
    const auto parts = split_ring_at_date_line(square);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_NEAR(static_cast<double>(total_area(parts)), 200, 1e-9);
    // A band round the north pole between 70 and 80 degrees, closed along the pole's line: the
    // cap north of 70 degrees, 360 x 20 square degrees.
    std::vector<GroundPoint> polar;
    for (int lon = -150; lon <= 210; lon += 30) polar.push_back({Real(lon), 70});
    polar.push_back({210, 90});
    polar.push_back({-150, 90});
    const auto cap = split_ring_at_date_line(polar);
    ASSERT_FALSE(cap.empty());
    EXPECT_NEAR(static_cast<double>(total_area(cap)), 360 * 20, 1e-9);
    for (const auto& ring : cap) {
        EXPECT_TRUE(ring_is_simple(ring));
        for (const GroundPoint& g : ring) {
            EXPECT_LE(std::fabs(g.lon), 180);
            EXPECT_LE(std::fabs(g.lat), 90);
        }
    }
    // A line from 170 E eastwards to 160 W crossing at 10 N: two parts meeting at the meridian.
    const auto line = split_line_at_date_line({{170, 0}, {200, 30}});
    ASSERT_EQ(line.size(), 2u);
    EXPECT_NEAR(static_cast<double>(line[0].back().lon), 180, 1e-12);
    EXPECT_NEAR(static_cast<double>(line[1].front().lon), -180, 1e-12);
    EXPECT_NEAR(static_cast<double>(line[0].back().lat), 10, 1e-12);
    EXPECT_NEAR(static_cast<double>(line[1].back().lon), -160, 1e-12);
}

TEST(PathOutline, EveryOutlineOfTheGeneratedSpanIsSimpleAndSplitsIntoSimpleRings)
{
    for (const EclipsePath& p : traced().paths) {
        SCOPED_TRACE(static_cast<double>(p.eclipse.time));
        const PathOutline outline = path_outline(p);
        ASSERT_GT(outline.ring.size(), 3u);
        EXPECT_TRUE(ring_is_simple(outline.ring));
        EXPECT_GT(ring_double_area(outline.ring), 0);   // anticlockwise
        const auto parts = split_ring_at_date_line(outline.ring);
        ASSERT_FALSE(parts.empty());
        for (const auto& ring : parts) {
            EXPECT_TRUE(ring_is_simple(ring));
            for (const GroundPoint& g : ring) EXPECT_LE(std::fabs(g.lon), 180);
        }
        // Splitting moves pieces by whole turns and adds no area (but for the strip along a pole's
        // line that closes a band round the pole, which is part of the band).
        EXPECT_NEAR(static_cast<double>(total_area(parts)), static_cast<double>(ring_double_area(outline.ring) / 2),
                    1e-6 * static_cast<double>(ring_double_area(outline.ring)));
    }
}

TEST(PathOutline, TracksRunningNorthSouthKeepABandOfTheCatalogueWidth)
{
    // Where the track turns north or south the limits of the left and the right side stay apart:
    // the band's area is about the path's length times its width. 2021-12-04 loops round
    // Antarctica, 2026-02-17 turns north over the Southern Ocean.
    for (const auto& [day, month, year] : {std::tuple{4, 12, 2021}, std::tuple{17, 2, 2026}}) {
        SCOPED_TRACE(year);
        const EclipsePath* p = path_on(day, month, year);
        ASSERT_NE(p, nullptr);
        const PathOutline outline = path_outline(*p);
        EXPECT_TRUE(ring_is_simple(outline.ring));
        Real length_km = 0;
        for (std::size_t i = 1; i < p->instants.size(); ++i)
            length_km += length(difference(p->instants[i].central_ef, p->instants[i - 1].central_ef));
        // Square degrees to km^2 on the sphere, at the path's latitudes.
        Real area_km2 = 0;
        for (const auto& ring : split_ring_at_date_line(outline.ring)) {
            for (std::size_t i = 0; i < ring.size(); ++i) {
                const GroundPoint &a = ring[i], &b = ring[(i + 1) % ring.size()];
                const Real k = EARTH_ELLIPSOID_RADIUS / DEGREES_PER_RADIAN_ROUNDED;
                area_km2 += (b.lon - a.lon) * k * (std::sin(a.lat / DEGREES_PER_RADIAN_ROUNDED) + std::sin(b.lat / DEGREES_PER_RADIAN_ROUNDED)) / 2 *
                            EARTH_ELLIPSOID_RADIUS;
            }
        }
        // The limits are the envelope of the moving shadow, which the low Sun of these paths
        // spreads over the ground to about three times the shadow's diameter across its axis
        // (2021-12-04: 419 km published at greatest eclipse against an axis diameter of 131 km),
        // and the limits run on beyond the ends of the central line to the Earth's edge.
        const Real mean_width = std::fabs(area_km2) / length_km;
        EXPECT_GT(mean_width, 0.6 * p->eclipse.width) << static_cast<double>(mean_width);
        EXPECT_LT(mean_width, 6.0 * p->eclipse.width) << static_cast<double>(mean_width);
    }
}

TEST(EclipseSummary, GammaAndSarosAgreeWithThePublishedCatalogue)
{
    // Five Millennium Canon (NASA): gamma and Saros series of the annular eclipse of 2012-05-20
    // and the total eclipse of 2017-08-21. Gamma with the almanac conventions is the catalogue's
    // own, at the least distance of the axis; with the classic ones it is taken at their greatest
    // eclipse, the largest phase, within a minute of the least distance, when gamma changes by
    // about 0.005.
    const struct {
        int day, month, year;
        double gamma;
        int saros;
    } cases[] = {{20, 5, 2012, 0.4828, 128}, {21, 8, 2017, 0.4367, 145}};
    for (const auto& [conventions, tolerance] : {std::pair{&CLASSIC, 0.01}, std::pair{&ALMANAC, 0.0002}}) {
        Ephemeris eph = eph_open(std::string(E2E_EPHEMERIS_DIR) + "/orbixp.bin");
        EclipseContext ctx;
        ctx.eph = &eph;
        ctx.conventions = conventions;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(conventions->name) + " " + std::to_string(c.year));
            const Real day = date_to_jd(c.day, c.month, c.year);
            const std::vector<SolarEclipse> found = central_eclipses(ctx, day - 20, day + 20, c.year, c.year);
            ASSERT_EQ(found.size(), 1u);
            const EclipseSummary s = eclipse_summary(central_eclipse(ctx, found[0]));
            EXPECT_NEAR(static_cast<double>(s.gamma), c.gamma, tolerance);
            EXPECT_EQ(s.saros, c.saros);
            EXPECT_EQ(s.date, fmt_int(c.year, 4) + "-" + (c.month < 10 ? "0" : "") + fmt_int(c.month, 0) + "-" +
                                  fmt_int(c.day, 0));
            EXPECT_EQ(s.greatest_ut.substr(0, 10), s.date);
            EXPECT_EQ(s.greatest_ut.size(), 20u);
        }
    }
}

} // namespace
