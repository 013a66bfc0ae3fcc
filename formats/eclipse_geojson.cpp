#include "formats/eclipse_geojson.hpp"
#include "formats/degree_text.hpp"

#include <cmath>

#include "platform/number_format.hpp"

namespace ephris {

namespace {

std::string position(const GroundPoint& g)
{
    std::string text(1, '[');
    append_coordinate(text, g.lon);
    text += ',';
    append_coordinate(text, g.lat);
    text += ']';
    return text;
}

std::string positions(const std::vector<GroundPoint>& points)
{
    std::string text = "[";
    for (const GroundPoint& g : points) {
        if (text.size() > 1)
            text += ',';
        text += position(g);
    }
    return text + "]";
}

// A closed linear ring: the first position repeated at the end.
std::string linear_ring(std::vector<GroundPoint> ring)
{
    ring.push_back(ring.front());
    return positions(ring);
}

std::string properties(const EclipseSummary& s, const char* feature)
{
    return "{\"date\":\"" + s.date + "\",\"type\":\"" + s.type + "\",\"central\":" + (s.central ? "true" : "false") +
           ",\"greatest_ut\":\"" + s.greatest_ut +
           "\",\"saros\":" + fmt_int(s.saros, 0) + ",\"gamma\":" + fmt_real(s.gamma, 0, 4) +
           ",\"duration_s\":" + fmt_int(std::llround(s.duration_s), 0) +
           ",\"width_km\":" + fmt_real(s.width_km, 0, 1) + ",\"path_width_km\":" + fmt_real(s.path_width_km, 0, 1) +
           ",\"feature\":\"" + feature + "\"}";
}

std::string feature(const EclipseSummary& s, const char* name, const std::string& geometry)
{
    return "{\"type\":\"Feature\",\"properties\":" + properties(s, name) + ",\"geometry\":" + geometry + "}";
}

std::string line_geometry(const std::vector<std::vector<GroundPoint>>& parts)
{
    if (parts.size() == 1)
        return "{\"type\":\"LineString\",\"coordinates\":" + positions(parts[0]) + "}";
    std::string lines;
    for (const std::vector<GroundPoint>& part : parts) {
        if (!lines.empty())
            lines += ',';
        lines += positions(part);
    }
    return "{\"type\":\"MultiLineString\",\"coordinates\":[" + lines + "]}";
}

std::string polygon_geometry(const std::vector<std::vector<GroundPoint>>& rings)
{
    if (rings.size() == 1)
        return "{\"type\":\"Polygon\",\"coordinates\":[" + linear_ring(rings[0]) + "]}";
    std::string polygons;
    for (const std::vector<GroundPoint>& ring : rings) {
        if (!polygons.empty())
            polygons += ',';
        polygons += '[';
        polygons += linear_ring(ring);
        polygons += ']';
    }
    return "{\"type\":\"MultiPolygon\",\"coordinates\":[" + polygons + "]}";
}

} // namespace

std::vector<std::string> eclipse_geojson(const std::vector<MappedEclipse>& eclipses)
{
    std::vector<std::string> features;
    for (const MappedEclipse& m : eclipses) {
        if (!m.region.empty()) {
            features.push_back(feature(m.summary, "path", polygon_geometry(split_ring_at_date_line(m.region))));
            continue;
        }
        const std::vector<std::vector<GroundPoint>> rings = split_ring_at_date_line(m.outline.ring);
        if (m.outline.central.size() < 2 || rings.empty()) {
            features.push_back(feature(m.summary, "greatest_eclipse",
                                       "{\"type\":\"Point\",\"coordinates\":" +
                                           position({m.summary.lon, m.summary.lat}) + "}"));
            continue;
        }
        features.push_back(feature(m.summary, "central_line", line_geometry(split_line_at_date_line(m.outline.central))));
        features.push_back(feature(m.summary, "path", polygon_geometry(rings)));
    }
    std::vector<std::string> lines{"{\"type\":\"FeatureCollection\",\"features\":["};
    for (std::size_t i = 0; i < features.size(); ++i)
        lines.push_back(features[i] + (i + 1 < features.size() ? "," : ""));
    lines.push_back("]}");
    return lines;
}

std::string geojson_file_name(int first_year)
{
    return "eclmap" + fmt_int(first_year, 0) + ".geojson";
}

} // namespace ephris
