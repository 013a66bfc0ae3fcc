// eclmap: the span of eclmap.ini and the whole run that writes the maps, their GeoJSON and the
// atlas page.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "ephem/conventions.hpp"
#include "ephem/ephemeris.hpp"
#include "formats/eclipse_map_svg.hpp"

namespace ephris {

// The span of the maps and how many years each map holds.
struct MapSettings {
    int first_year = 0;
    int last_year = 0;
    int years_per_map = 20;
};

inline constexpr const char* MAP_SETTINGS_FILE = "eclmap.ini";

// Reads first year, last year and years per map, one number at the start of each of three
// lines (the rest of a line is a comment), from file_name; without the file the defaults stand
// (a file that exists but cannot be read stops with the run-time error report). A malformed
// number stops with run-time error 106. A span that is empty (last year before first) or lies
// wholly outside the defaults' span stops the program with a message naming the file and the
// lines, exit code 1; one that reaches beyond it is cut to it, with a console line saying which
// years the maps cover. A count of years per map below 1 takes the default's, and one above
// the span's years becomes that number.
MapSettings read_map_settings(const std::string& file_name, const MapSettings& defaults);

// The central eclipses of one map: its years and each eclipse's path, outlines and summary.
struct MapPage {
    int first_year = 0;
    int last_year = 0;
    std::vector<MappedEclipse> eclipses;
};

// The defaults of the maps' span: the years of the ephemeris file less CATALOGUE_MARGIN at
// each end, 20 years a map.
MapSettings map_defaults(const Ephemeris& eph);

// The central eclipses of each map of s, traced on the open ephemeris with the conventions, each
// page handed to visit as soon as its paths are traced.
void for_each_map_page(Ephemeris& eph, const Conventions& conventions, const MapSettings& s,
                       const std::function<void(const MapPage&)>& visit);

// Writes, into folder (empty, or a name ending in "/"), the SVG map, the GeoJSON and the Besselian
// elements of each page of s (and, with_kml, the KML of its central paths) as soon as it is
// traced, the atlas page with the data of each page (its partial and lunar eclipses too) and its
// catalogue, every file to its temporary first, all of them replacing the old ones together at
// the end; tell receives the line of each map. The maps, the GeoJSON and the atlas also show the
// region that the shadow of each non-central total or annular eclipse covers (shadow_region.hpp).
void write_map_files(Ephemeris& eph, const Conventions& conventions, const MapSettings& s, const std::string& folder,
                     bool with_kml, const std::function<void(const std::string&)>& tell);

// The whole program: reads almanac.ini (the almanac conventions without it), opens "orbixp.bin"
// (a missing file stops it with the missing-file messages and status 2), reads eclmap.ini,
// walks the lunations, traces the paths and writes the maps, the GeoJSON and the Besselian
// elements beside each (eclipse_geojson.hpp, besselian_csv.hpp) and the atlas page eclmap.html
// (eclipse_atlas.hpp), each to its
// temporary; they replace the files of the run before all together at the end, so a run that
// stops on the way leaves the earlier set whole.
void run_eclipse_map();

} // namespace ephris
