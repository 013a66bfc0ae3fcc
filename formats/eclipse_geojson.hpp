// The central paths of one map as GeoJSON (RFC 7946): a FeatureCollection in WGS 84 with
// longitude first, geodetic latitude, degrees. Per central eclipse a feature "central_line"
// (LineString, or MultiLineString when it crosses the 180-degree meridian) and a feature
// "path" (Polygon or MultiPolygon between the limits, cut at that meridian; every ring closed,
// simple, anticlockwise); an eclipse whose axis misses the ellipsoid has one Point feature
// "greatest_eclipse" instead, and a non-central total or annular one a feature "path" of the
// region its shadow covers with the Sun up (central false). Every feature carries the properties
// date, type, central, greatest_ut, saros, gamma, duration_s, width_km, path_width_km and
// feature (which of the three it is).
#pragma once
#include <string>
#include <vector>

#include "formats/eclipse_map_svg.hpp"

namespace ephris {

// The lines of the GeoJSON text for the eclipses of one map, one feature a line.
std::vector<std::string> eclipse_geojson(const std::vector<MappedEclipse>& eclipses);

// File name of the GeoJSON beside the map that starts with the year: "eclmap1900.geojson".
std::string geojson_file_name(int first_year);

} // namespace ephris
