// eclmap: world maps of the central solar eclipses. The central eclipses of the catalogue's
// lunation walk within a span of years, their paths (eclipse_path.hpp) and outlines
// (path_outline.hpp), and one SVG map per group of years: an equirectangular world with the land
// outlines, a 30-degree graticule, each path filled between its limits (at least a few pixels
// wide) with its central line, coloured by type, labelled with the date and UT of greatest
// eclipse and the UT at the ends of the central line, with a tooltip; the region that the shadow
// of a non-central total or annular eclipse covers (shadow_region.hpp), filled in its type's
// colour with a dashed outline; insets of the polar caps beyond 60 degrees; and a legend.
#pragma once
#include <string>
#include <vector>

#include "eclipse/besselian.hpp"
#include "eclipse/eclipse_path.hpp"
#include "eclipse/shadow_region.hpp"
#include "formats/eclipse_summary.hpp"
#include "formats/path_outline.hpp"

namespace ephris {

// The land outlines built into the program: rings of (lon, lat) degrees, the longitudes of a
// ring continued across the 180-degree meridian.
std::vector<std::vector<GroundPoint>> land_rings();

// One central eclipse as the maps show it: its path, the path's outline of the GeoJSON (at least
// GEOJSON_MIN_HALF_WIDTH_KM each side of the central line), the outline the SVG maps draw (at
// least DRAWN_MIN_HALF_WIDTH_KM), its summary and its Besselian elements (has_elements false
// when they could not be formed). A non-central eclipse has no path; `region` is the outline of
// the region its shadow covers, a closed simple ring of longitudes continued across the
// 180-degree meridian, anticlockwise (empty for a central eclipse, and where the region holds a
// pole, which none does from 1900 to 2100).
struct MappedEclipse {
    EclipsePath path;
    PathOutline outline;
    PathOutline drawn;
    std::vector<GroundPoint> region;
    EclipseSummary summary;
    BesselianElements elements;
    bool has_elements = false;
};

// Half the least width of a band on the SVG maps, km: about 0.2 pixel of the world map, more
// than the 0.05 pixel by which rounding moves a drawn point.
inline constexpr Real DRAWN_MIN_HALF_WIDTH_KM = 5;

// Half the least width of a path polygon of the GeoJSON, km: ten times the metre to which it
// rounds its coordinates, so that a hybrid path, whose limits meet where its width passes
// through zero, does not touch itself there once rounded (2050-05-20).
inline constexpr Real GEOJSON_MIN_HALF_WIDTH_KM = 0.01L;

// Outlines and summarises the traced central eclipse c, or the non-central one with the region
// its shadow covers (its greatest eclipse placed where the region gives it).
MappedEclipse map_eclipse(const CentralEclipse& c, const ShadowRegion& region = {});

// The lines of the SVG text of one map for the paths of the years first..last; the legend names
// the conventions they were computed with by conventions_label ("almanac conventions (almanac.ini)").
std::vector<std::string> eclipse_map_svg(const std::vector<MappedEclipse>& paths, int first_year, int last_year,
                                         const std::vector<std::vector<GroundPoint>>& land,
                                         const std::string& conventions_label);

// File name of the map that starts with the year: "eclmap1900.svg".
std::string map_file_name(int first_year);

} // namespace ephris
