// eclmap.html, the eclipse atlas: one offline page (atlas/ of the source tree: Leaflet, the
// Natural Earth borders, the gazetteer and the page's own code, assembled by the build into
// ECLMAP_PAGE_DIR) copied beside the maps, with the data of the run as scripts in its folder
// eclmap_files/: the catalogue of the central eclipses (catalogue.js) and, per map, their paths
// as GeoJSON, their Besselian elements and the curves of their partial zones (eclipsesYYYY.js),
// which the page loads when an
// eclipse of that map is chosen. Scripts, not JSON files, because a page opened from disk may
// load scripts beside it but not read files.
#pragma once
#include <string>
#include <vector>

#include "eclipse/partial_zone.hpp"
#include "ephem/vec.hpp"
#include "formats/eclipse_map_svg.hpp"

namespace ephris {

inline constexpr const char* ATLAS_FILE = "eclmap.html";
inline constexpr const char* ATLAS_FOLDER = "eclmap_files";

// One map of the atlas: its first year and its eclipses.
struct AtlasMap {
    int first_year = 0;
    std::vector<EclipseSummary> eclipses;
};

// A lunar eclipse for the atlas: its summary (type "lunar-penumbral", "lunar-partial" or
// "lunar-total", the lunar Saros series) and, at each contact and at the maximum, the Moon's
// geocentric place on the Earth-fixed axes, from which the page tells who sees the Moon then.
struct AtlasLunarContact {
    std::string name;   // "P1", "U1", "U2", "max", "U3", "U4", "P4"
    Real time = 0;      // JD (UT)
    Vec3 moon{};        // km, Earth-fixed (x to longitude 0 on the equator, z to the north pole)
};
struct AtlasLunarEclipse {
    EclipseSummary summary;
    std::vector<AtlasLunarContact> contacts;
};

// A solar eclipse's partial zone for the atlas: the limits and the curves of maximum at
// sunrise and sunset.
struct AtlasZone {
    std::string date;
    PartialZoneCurves curves;
};

// "eclmap_files/eclipses1900.js": the data of the map that starts with the year.
std::string atlas_span_file_name(int first_year);

// The lines of catalogue.js: every central eclipse of the run, with the file of its map.
std::vector<std::string> atlas_catalogue_script(const std::vector<AtlasMap>& maps);

// The lines of the data of one map: its GeoJSON text, its Besselian elements (the rows of the
// Besselian CSV, under its column names), its lunar eclipses and its solar eclipses' partial
// zones ({"date", "northern_limit", "southern_limit", "maximum_at_sunrise", "maximum_at_sunset"},
// each a list of curves of [latitude, longitude] in degrees to 0.001).
std::vector<std::string> atlas_span_script(int first_year, const std::vector<std::string>& geojson,
                                           const std::vector<std::vector<std::string>>& besselian_rows,
                                           const std::vector<AtlasLunarEclipse>& lunar,
                                           const std::vector<AtlasZone>& zones);

} // namespace ephris
