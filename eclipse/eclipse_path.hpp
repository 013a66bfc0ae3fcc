// The central path of a solar eclipse on the Earth's ellipsoid: the central line, where the
// shadow axis meets the surface, and the limits of the path (path_limits.hpp) on the left and the
// right of the shadow's motion at the same instants: every whole minute from the greatest eclipse
// out to the first and the last instant at which the axis meets the ellipsoid (both included),
// then beyond them to the ends of the path, where the places within the shadow see their greatest
// eclipse at sunrise or sunset. Points are Earth-fixed; the map takes east longitudes and
// geodetic latitudes from them.
#pragma once
#include <functional>
#include <vector>

#include "eclipse/besselian.hpp"
#include "eclipse/shadow.hpp"
#include "ephem/ellipsoid.hpp"

namespace ephris {

// The path at one instant: the central point (none beyond the central line's ends) and the limits
// left and right of the shadow's motion seen from above; at the central line's ends the axis
// grazes the Earth's edge and one limit is the central point itself.
struct PathInstant {
    Real time = 0;                // JD (UT)
    Vec3 central_ef{};            // Earth-fixed, km
    Vec3 left_ef{}, right_ef{};
    bool has_limits = false;      // false where the limits could not be found (outside the file)
};

struct EclipsePath {
    SolarEclipse eclipse{};             // the catalogue's result
    std::vector<PathInstant> instants;  // in time order; empty when the axis misses the ellipsoid
    std::size_t greatest = 0;           // index of the instant of greatest eclipse
    // The limits before the central line's first instant and after its last, in time order,
    // every 10 seconds while any place of the sunlit ground sees its greatest eclipse within the
    // shadow; no central point.
    std::vector<PathInstant> limits_before, limits_after;
    // Places of the line of greatest eclipse at the path's first and last instants between their
    // limits, from the left to the right (the ends of the band, greatest_eclipse_line).
    std::vector<Vec3> first_line, last_line;
};

// The width of the path on the ground across the central line at the instant t (JD UT), as the
// almanacs give it at greatest eclipse: the distances of the two limits (path_limits.hpp) from
// the central point across its track, km; where a limit is not on the shadow's edge (a grazing
// path), the shadow's cross-section across the track instead. False when the axis
// misses the ellipsoid at t or the cross-section leaves it.
bool path_width(EclipseContext& ctx, Real t, Real& width_km);

// The path of the central eclipse e (type 2..4) from the open ephemeris of ctx.
EclipsePath trace_eclipse_path(EclipseContext& ctx, const SolarEclipse& e);

// The calendar year of a JD (UT).
int year_of(Real jd);

// The central eclipses (annular, total, annular-total) of eclsun's walk from a to b whose
// greatest eclipse falls in the years first..last, in time order. Answers with what it found
// before leaving the file.
std::vector<SolarEclipse> central_eclipses(EclipseContext& ctx, Real a, Real b, int first_year, int last_year);
// Every solar eclipse of that walk in those years, the partial ones too, in time order.
std::vector<SolarEclipse> solar_eclipses_of_years(EclipseContext& ctx, Real a, Real b, int first_year, int last_year);
// The same eclipses, each given to `found` as the walk comes to it.
void for_each_solar_eclipse_of_years(EclipseContext& ctx, Real a, Real b, int first_year, int last_year,
                                     const std::function<void(const SolarEclipse&)>& found);
// The lunar eclipses (those of eclmoon with the conventions of ctx) of the walk in those years,
// in time order.
std::vector<LunarEclipse> lunar_eclipses_of_years(EclipseContext& ctx, Real a, Real b, int first_year, int last_year);

// A central eclipse as the maps show it: the catalogue's result, its path, gamma (eclipse_gamma
// of eclipse/shadow.hpp), its Saros series and the place of greatest eclipse (degrees east in
// (-180, 180], geodetic degrees north: on the path's central line, or the catalogue's central
// point where the axis misses the ellipsoid).
struct CentralEclipse {
    SolarEclipse eclipse;
    EclipsePath path;
    Real gamma = 0;
    int saros = 0;
    GroundPoint greatest;
    Real path_width_km = 0;            // path_width at the greatest eclipse; 0 when there is none
    BesselianElements elements;        // besselian_elements of the eclipse
    bool has_elements = false;         // false when they could not be formed
};

// Traces the central eclipse e on ctx and completes it: the map data of one eclipse.
CentralEclipse central_eclipse(EclipseContext& ctx, const SolarEclipse& e);

} // namespace ephris
