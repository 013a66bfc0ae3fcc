#include "formats/eclipse_map_svg.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <sstream>

#include "formats/eclipse_summary.hpp"
#include "ephem/time_scales.hpp"
#include "formats/besselian_csv.hpp"
#include "platform/number_format.hpp"

namespace ephris {

extern const char* const LAND_OUTLINE_TEXT;

namespace {

// The drawing: 4 pixels per degree, the world in a frame with room for the graticule labels
// above and to the left, for the polar insets to the right and for the legend below.
constexpr Real PIXELS_PER_DEGREE = 4;
constexpr int MAP_LEFT = 40;
constexpr int MAP_TOP = 40;
constexpr int MAP_WIDTH = 1440;
constexpr int MAP_HEIGHT = 720;
// The polar insets right of the map: the caps beyond 60 degrees north and south in an azimuthal
// equidistant projection, 5 pixels per degree from the pole.
constexpr int INSET_CAP = 30;   // degrees from the pole
constexpr Real INSET_PIXELS_PER_DEGREE = 5;
constexpr int INSET_RADIUS = 150;
constexpr int INSET_CENTRE_X = MAP_LEFT + MAP_WIDTH + 30 + INSET_RADIUS;
constexpr int PICTURE_WIDTH = INSET_CENTRE_X + INSET_RADIUS + 20;
constexpr int PICTURE_HEIGHT = MAP_TOP + MAP_HEIGHT + 90;
constexpr int GRATICULE_STEP = 30;   // degrees
// The paths are drawn on the world map between these latitudes, north and south; nearer the
// poles, where the map stretches them along its edge, the polar insets show them.
constexpr int PATH_LATITUDE_LIMIT = 75;

// The colour of each central type; its name (the class of its paths) is central_type_name's.
struct TypeStyle {
    SolarEclipseType type;
    const char* colour;
};
const TypeStyle TYPE_STYLES[] = {
    {SolarEclipseType::TOTAL, "#d62728"},
    {SolarEclipseType::ANNULAR, "#1f77b4"},
    {SolarEclipseType::ANNULAR_TOTAL, "#8e44ad"},
};
const TypeStyle& type_style(SolarEclipseType type)
{
    for (const TypeStyle& s : TYPE_STYLES)
        if (s.type == type)
            return s;
    return TYPE_STYLES[0];
}
// The style of an eclipse: of its central type, or of its non-central one.
const TypeStyle& eclipse_style(const MappedEclipse& m)
{
    const SolarEclipse& e = m.path.eclipse;
    return type_style(e.non_central != SolarEclipseType::NONE ? e.non_central : e.type);
}

// A pixel coordinate with one decimal, rounded half away from zero (written from whole tenths:
// a map holds some hundred thousand of them).
std::string number(Real value)
{
    const long long tenths = std::llabs(std::llround(value * 10));
    std::string text = value < 0 && tenths != 0 ? "-" : "";
    text += std::to_string(tenths / 10);
    text += '.';
    text += static_cast<char>('0' + tenths % 10);
    return text;
}
Real map_x(Real lon) { return MAP_LEFT + (lon + 180) * PIXELS_PER_DEGREE; }
Real map_y(Real lat) { return MAP_TOP + (90 - lat) * PIXELS_PER_DEGREE; }
std::string map_xy(Real lon, Real lat) { return number(map_x(lon)) + "," + number(map_y(lat)); }

std::string svg_points(const std::vector<GroundPoint>& points, Real shift)
{
    std::string text;
    for (const GroundPoint& p : points) {
        if (!text.empty())
            text += " ";
        text += map_xy(p.lon + shift, p.lat);
    }
    return text;
}

// The whole turns by which a line continued past the 180-degree meridian is drawn again so
// that each of its parts shows inside the map (the frame's clip cuts it at the map's edges).
std::vector<Real> turn_shifts(const std::vector<GroundPoint>& points)
{
    std::vector<Real> shifts;
    if (points.empty())
        return shifts;
    Real lo = points[0].lon, hi = points[0].lon;
    for (const GroundPoint& p : points) {
        lo = std::min(lo, p.lon);
        hi = std::max(hi, p.lon);
    }
    for (Real shift : {Real(-360), Real(0), Real(360)})
        if (hi + shift > -180 && lo + shift < 180)
            shifts.push_back(shift);
    return shifts;
}

// "hh:mm" of an ISO instant "yyyy-mm-ddThh:mm:ssZ".
std::string hours_minutes(const std::string& iso) { return clock_of(iso).substr(0, 5); }

// The tooltip of a path: what the atlas table says of it.
std::string path_title(const EclipseSummary& s)
{
    std::string text = s.date + " " + s.type + ", greatest eclipse " + clock_of(s.greatest_ut) + " UT";
    if (!s.central)
        return text + ", non-central: the region its shadow covers with the Sun up, Saros " + fmt_int(s.saros, 0);
    if (!s.path_start_ut.empty())
        text += ", central line " + hours_minutes(s.path_start_ut) + " to " + hours_minutes(s.path_end_ut) + " UT";
    text += ", " + duration_text(s.duration_s) + ", path " + fmt_int(std::llround(s.path_width_km), 0) +
            " km wide, shadow " + fmt_int(std::llround(s.width_km), 0) + " km across its axis, Saros " + fmt_int(s.saros, 0);
    return text;
}

// The band is drawn with an outline as wide as MIN_BAND_WIDTH in its own colour, the whole at
// one opacity, so that a path narrower than that still shows as a band.
constexpr const char* MIN_BAND_WIDTH = "3";

std::string band_polygon(const std::string& points, const TypeStyle& style)
{
    return "<polygon points=\"" + points + "\" fill=\"" + style.colour + "\" stroke=\"" + style.colour +
           "\" stroke-width=\"" + MIN_BAND_WIDTH + "\" stroke-linejoin=\"round\" opacity=\"0.45\"/>";
}

// The region a non-central eclipse's shadow covers: filled as a band, with a dashed outline.
std::string region_polygon(const std::string& points, const TypeStyle& style)
{
    return "<polygon points=\"" + points + "\" fill=\"" + style.colour + "\" fill-opacity=\"0.3\" stroke=\"" + style.colour +
           "\" stroke-width=\"1.5\" stroke-dasharray=\"4,2\" stroke-linejoin=\"round\"/>";
}

void add_path(std::vector<std::string>& svg, const MappedEclipse& m)
{
    const TypeStyle& style = eclipse_style(m);
    svg.push_back("<g id=\"eclipse-" + m.summary.date + "\" class=\"" + m.summary.type +
                  (m.summary.central ? "" : " non-central") + "\">");
    svg.push_back("<title>" + path_title(m.summary) + "</title>");
    for (Real shift : turn_shifts(m.region)) svg.push_back(region_polygon(svg_points(m.region, shift), style));
    for (Real shift : turn_shifts(m.drawn.central)) {
        if (m.drawn.ring.size() > 2)
            svg.push_back(band_polygon(svg_points(m.drawn.ring, shift), style));
        svg.push_back("<polyline points=\"" + svg_points(m.drawn.central, shift) + "\" fill=\"none\" stroke=\"" +
                      style.colour + "\" stroke-width=\"1.2\"/>");
    }
    svg.push_back("</g>");
}

// The UT (hours and minutes) where the central line begins and where it ends, beside its ends.
void add_end_times(std::vector<std::string>& svg, const MappedEclipse& m)
{
    if (m.drawn.central.size() < 2)
        return;
    const auto label = [&](const GroundPoint& g, const std::string& iso) {
        const Real lon = g.lon - 360 * std::floor((g.lon + 180) / 360);
        const std::string at = "x=\"" + number(map_x(lon)) + "\" y=\"" + number(map_y(g.lat) + 3) + "\"";
        svg.push_back("<text " + at + " font-size=\"9\" stroke=\"white\" stroke-width=\"2.5\">" + hours_minutes(iso) + "</text>");
        svg.push_back("<text " + at + " font-size=\"9\">" + hours_minutes(iso) + "</text>");
    };
    label(m.drawn.central.front(), m.summary.path_start_ut);
    label(m.drawn.central.back(), m.summary.path_end_ut);
}

// The box a date label covers on the map, pixels.
struct LabelBox {
    Real left, top, right, bottom;
};
constexpr Real LABEL_WIDTH = 96;    // sixteen characters of the 11-pixel font
constexpr Real LABEL_HEIGHT = 11;

bool boxes_overlap(const LabelBox& a, const LabelBox& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The date and UT (hours and minutes) of greatest eclipse at its point (the catalogue's central
// point, with an open mark, when the axis misses the ellipsoid), on a white halo: above right of
// the point, or at the first of the other three corners where it covers no label placed before
// (placed grows).
void add_label(std::vector<std::string>& svg, const MappedEclipse& m, std::vector<LabelBox>& placed)
{
    const GroundPoint g{m.summary.lon, m.summary.lat};
    const bool on_path = !m.path.instants.empty();
    const Real x = map_x(g.lon), y = map_y(g.lat);
    struct Corner {
        Real dx, baseline;
        bool right_of_point;
    };
    const Corner corners[] = {{4, -4, true}, {4, 4 + LABEL_HEIGHT, true}, {-4, -4, false}, {-4, 4 + LABEL_HEIGHT, false}};
    const auto box_at = [&](const Corner& c) {
        const Real left = c.right_of_point ? x + c.dx : x + c.dx - LABEL_WIDTH;
        return LabelBox{left, y + c.baseline - LABEL_HEIGHT, left + LABEL_WIDTH, y + c.baseline};
    };
    const auto usable = [&](const Corner& c) {
        const LabelBox b = box_at(c);
        if (b.left < MAP_LEFT || b.right > MAP_LEFT + MAP_WIDTH || b.top < MAP_TOP || b.bottom > MAP_TOP + MAP_HEIGHT)
            return false;
        for (const LabelBox& other : placed)
            if (boxes_overlap(b, other))
                return false;
        return true;
    };
    const Corner* chosen = nullptr;
    for (const Corner& c : corners)
        if (chosen == nullptr && usable(c))
            chosen = &c;
    if (chosen == nullptr)
        chosen = x + LABEL_WIDTH > MAP_LEFT + MAP_WIDTH ? &corners[2] : &corners[0];
    placed.push_back(box_at(*chosen));

    const std::string at = "x=\"" + number(x + chosen->dx) + "\" y=\"" + number(y + chosen->baseline) + "\"" +
                           (chosen->right_of_point ? "" : " text-anchor=\"end\"");
    const std::string date = m.summary.date + " " + hours_minutes(m.summary.greatest_ut);
    svg.push_back("<circle cx=\"" + number(x) + "\" cy=\"" + number(y) + "\" r=\"2\"" +
                  (on_path ? " fill=\"black\"" : " fill=\"white\" stroke=\"black\"") + "/>");
    svg.push_back("<text " + at + " stroke=\"white\" stroke-width=\"3\" stroke-opacity=\"0.8\">" + date + "</text>");
    svg.push_back("<text " + at + ">" + date + "</text>");
}

void add_graticule(std::vector<std::string>& svg)
{
    for (int lon = -180 + GRATICULE_STEP; lon < 180; lon += GRATICULE_STEP)
        svg.push_back("<line x1=\"" + number(map_x(lon)) + "\" y1=\"" + fmt_int(MAP_TOP, 0) + "\" x2=\"" +
                      number(map_x(lon)) + "\" y2=\"" + fmt_int(MAP_TOP + MAP_HEIGHT, 0) + "\"/>");
    for (int lat = -90 + GRATICULE_STEP; lat < 90; lat += GRATICULE_STEP)
        svg.push_back("<line x1=\"" + fmt_int(MAP_LEFT, 0) + "\" y1=\"" + number(map_y(lat)) + "\" x2=\"" +
                      fmt_int(MAP_LEFT + MAP_WIDTH, 0) + "\" y2=\"" + number(map_y(lat)) + "\"/>");
}

void add_graticule_labels(std::vector<std::string>& svg)
{
    for (int lon = -180; lon <= 180; lon += GRATICULE_STEP) {
        const std::string text = lon == 0 ? "0" : fmt_int(std::abs(lon), 0) + (lon < 0 ? "W" : "E");
        svg.push_back("<text x=\"" + number(map_x(lon)) + "\" y=\"" + fmt_int(MAP_TOP - 6, 0) +
                      "\" text-anchor=\"middle\">" + text + "</text>");
    }
    for (int lat = -90; lat <= 90; lat += GRATICULE_STEP) {
        const std::string text = lat == 0 ? "0" : fmt_int(std::abs(lat), 0) + (lat < 0 ? "S" : "N");
        svg.push_back("<text x=\"" + fmt_int(MAP_LEFT - 4, 0) + "\" y=\"" + number(map_y(lat) + 4) +
                      "\" text-anchor=\"end\">" + text + "</text>");
    }
}

// One polar inset: its centre on the picture and its pole (+1 north, -1 south).
struct PolarInset {
    Real cx, cy;
    int pole;
    const char* id;
};
const PolarInset POLAR_INSETS[] = {
    {INSET_CENTRE_X, MAP_TOP + INSET_RADIUS + 20, 1, "north-cap"},
    {INSET_CENTRE_X, MAP_TOP + MAP_HEIGHT - INSET_RADIUS - 20, -1, "south-cap"},
};

// The pixel of a place on the inset: meridian 0 runs down from the north pole, up from the south one.
struct Pixel {
    Real x, y;
};
Pixel inset_pixel(const PolarInset& inset, const GroundPoint& g)
{
    const Real r = (90 - inset.pole * g.lat) * INSET_PIXELS_PER_DEGREE;
    const Real lon = g.lon / DEGREES_PER_RADIAN_ROUNDED;
    return {inset.cx + r * std::sin(lon), inset.cy + inset.pole * r * std::cos(lon)};
}
std::string inset_xy(const PolarInset& inset, const GroundPoint& g)
{
    const Pixel p = inset_pixel(inset, g);
    return number(p.x) + "," + number(p.y);
}

std::string inset_points(const PolarInset& inset, const std::vector<GroundPoint>& points)
{
    std::string text;
    for (const GroundPoint& g : points) {
        if (!text.empty())
            text += ' ';
        text += inset_xy(inset, g);
    }
    return text;
}

// The largest latitude towards the inset's pole that points reach, degrees.
Real reach_towards(const PolarInset& inset, const std::vector<GroundPoint>& points)
{
    Real reach = -90;
    for (const GroundPoint& g : points) reach = std::max(reach, inset.pole * g.lat);
    return reach;
}

// The caps beyond 60 degrees, where the equirectangular map stretches a path along its edge:
// the land, circles every 10 degrees, meridians every 30 degrees, and every path that reaches
// into the cap (a group of class inset-path with the path's tooltip).
void add_polar_insets(std::vector<std::string>& svg, const std::vector<MappedEclipse>& eclipses,
                      const std::vector<std::vector<GroundPoint>>& land)
{
    for (const PolarInset& inset : POLAR_INSETS) {
        const PolarInset opposite{inset.cx, inset.cy, -inset.pole, inset.id};
        const std::string circle = "cx=\"" + number(inset.cx) + "\" cy=\"" + number(inset.cy) + "\" r=\"" +
                                   fmt_int(INSET_RADIUS, 0) + "\"";
        svg.push_back("<defs><clipPath id=\"" + std::string(inset.id) + "\"><circle " + circle + "/></clipPath></defs>");
        svg.push_back("<circle " + circle + " fill=\"#e3eef8\"/>");
        svg.push_back("<g clip-path=\"url(#" + std::string(inset.id) + ")\">");
        std::string outline;
        for (const std::vector<GroundPoint>& ring : land)
            // A ring that reaches the other pole would wrap round the whole inset.
            if (reach_towards(inset, ring) > 90 - INSET_CAP - 10 && reach_towards(opposite, ring) < 85)
                outline += (outline.empty() ? "M" : " M") + inset_points(inset, ring) + "Z";
        svg.push_back("<path d=\"" + outline + "\" fill=\"#f3efe2\" stroke=\"#8f8b7a\" stroke-width=\"0.6\"/>");
        svg.push_back("<g fill=\"none\" stroke=\"#7f95a8\" stroke-width=\"0.5\" stroke-dasharray=\"3,3\">");
        for (int d = 10; d < INSET_CAP; d += 10)
            svg.push_back("<circle cx=\"" + number(inset.cx) + "\" cy=\"" + number(inset.cy) + "\" r=\"" +
                          number(d * INSET_PIXELS_PER_DEGREE) + "\"/>");
        for (int lon = -180; lon < 180; lon += GRATICULE_STEP) {
            const Pixel end = inset_pixel(inset, {Real(lon), Real(inset.pole * (90 - INSET_CAP))});
            svg.push_back("<line x1=\"" + number(inset.cx) + "\" y1=\"" + number(inset.cy) + "\" x2=\"" + number(end.x) +
                          "\" y2=\"" + number(end.y) + "\"/>");
        }
        svg.push_back("</g>");
        for (const MappedEclipse& m : eclipses) {
            if (std::max({reach_towards(inset, m.drawn.ring), reach_towards(inset, m.drawn.central),
                          reach_towards(inset, m.region)}) < 90 - INSET_CAP)
                continue;
            const TypeStyle& style = eclipse_style(m);
            svg.push_back("<g class=\"inset-path " + m.summary.type + (m.summary.central ? "" : " non-central") +
                          "\" data-date=\"" + m.summary.date + "\">");
            svg.push_back("<title>" + path_title(m.summary) + "</title>");
            if (!m.region.empty())
                svg.push_back(region_polygon(inset_points(inset, m.region), style));
            if (m.drawn.ring.size() > 2)
                svg.push_back(band_polygon(inset_points(inset, ring_about_pole(m.drawn)), style));
            if (!m.drawn.central.empty())
                svg.push_back("<polyline points=\"" + inset_points(inset, m.drawn.central) + "\" fill=\"none\" stroke=\"" +
                              style.colour + "\" stroke-width=\"1.2\"/>");
            svg.push_back("</g>");
        }
        svg.push_back("</g>");
        svg.push_back("<circle " + circle + " fill=\"none\" stroke=\"#333333\"/>");
        // The caption above the northern inset, below the southern one.
        const Real caption_y = inset.pole > 0 ? inset.cy - INSET_RADIUS - 6 : inset.cy + INSET_RADIUS + 16;
        svg.push_back("<text x=\"" + number(inset.cx) + "\" y=\"" + number(caption_y) + "\" text-anchor=\"middle\">" +
                      (inset.pole > 0 ? "north of " : "south of ") + fmt_int(90 - INSET_CAP, 0) +
                      (inset.pole > 0 ? "N" : "S") + "</text>");
    }
}

// The legend: the count of central eclipses, the types' colours, the open mark, and, on a map
// that draws one, the region of a non-central eclipse.
void add_legend(std::vector<std::string>& svg, int first_year, int last_year, std::size_t count, bool non_central,
                const std::string& conventions_label)
{
    int y = MAP_TOP + MAP_HEIGHT + 30;
    int x = MAP_LEFT;
    svg.push_back("<text x=\"" + fmt_int(x, 0) + "\" y=\"" + fmt_int(y + 10, 0) +
                  "\" font-size=\"14\">Central solar eclipses " + fmt_int(first_year, 0) + "-" +
                  fmt_int(last_year, 0) + " (" + fmt_int(static_cast<long long>(count), 0) +
                  "), UT date and time of greatest eclipse, UT at the ends of the central line; beyond " +
                  fmt_int(PATH_LATITUDE_LIMIT, 0) + " degrees see the insets</text>");
    y += 26;
    for (const TypeStyle& s : TYPE_STYLES) {
        svg.push_back("<rect x=\"" + fmt_int(x, 0) + "\" y=\"" + fmt_int(y, 0) + "\" width=\"28\" height=\"12\" fill=\"" +
                      s.colour + "\" stroke=\"" + s.colour + "\" stroke-width=\"" + MIN_BAND_WIDTH + "\" opacity=\"0.45\"/>");
        svg.push_back("<text x=\"" + fmt_int(x + 34, 0) + "\" y=\"" + fmt_int(y + 10, 0) + "\" font-size=\"14\">" +
                      central_type_name(s.type) + "</text>");
        x += 160;
    }
    svg.push_back("<circle cx=\"" + fmt_int(x + 14, 0) + "\" cy=\"" + fmt_int(y + 6, 0) +
                  "\" r=\"2\" fill=\"white\" stroke=\"black\"/>");
    svg.push_back("<text x=\"" + fmt_int(x + 34, 0) + "\" y=\"" + fmt_int(y + 10, 0) +
                  "\" font-size=\"14\">axis misses the Earth: no central line</text>");
    if (non_central) {
        x += 360;
        const TypeStyle grey{SolarEclipseType::NONE, "#555555"};
        svg.push_back(region_polygon(fmt_int(x, 0) + "," + fmt_int(y, 0) + " " + fmt_int(x + 28, 0) + "," + fmt_int(y, 0) + " " +
                                         fmt_int(x + 28, 0) + "," + fmt_int(y + 12, 0) + " " + fmt_int(x, 0) + "," +
                                         fmt_int(y + 12, 0),
                                     grey));
        svg.push_back("<text x=\"" + fmt_int(x + 34, 0) + "\" y=\"" + fmt_int(y + 10, 0) +
                      "\" font-size=\"14\">non-central: the shadow's region</text>");
    }
    svg.push_back("<text x=\"" + fmt_int(MAP_LEFT + MAP_WIDTH, 0) + "\" y=\"" + fmt_int(y + 10, 0) +
                  "\" font-size=\"14\" text-anchor=\"end\">" +
                  conventions_label + "</text>");
}


// The outline of a shadow's region as a ring of the map's plane: longitudes continued, each
// within half a turn of the one before, anticlockwise; empty when it winds round a pole.
std::vector<GroundPoint> region_ring(const ShadowRegion& region)
{
    std::vector<GroundPoint> ring;
    for (const Vec3& p : region.outline_ef) {
        GroundPoint g = geodetic_point(p);
        if (!ring.empty()) g.lon = ring.back().lon + std::remainder(g.lon - ring.back().lon, Real(360));
        ring.push_back(g);
    }
    if (ring.size() < 3 || std::fabs(ring.back().lon - ring.front().lon) > 180)
        return {};
    if (ring_double_area(ring) < 0)
        std::reverse(ring.begin(), ring.end());
    return ring;
}

} // namespace

std::vector<std::vector<GroundPoint>> land_rings()
{
    std::vector<std::vector<GroundPoint>> rings;
    std::istringstream text(LAND_OUTLINE_TEXT);
    std::string line;
    while (std::getline(text, line)) {
        std::istringstream values(line);
        std::vector<GroundPoint> ring;
        double lon, lat;
        while (values >> lon >> lat) ring.push_back({lon, lat});
        if (!ring.empty())
            rings.push_back(ring);
    }
    return rings;
}

MappedEclipse map_eclipse(const CentralEclipse& c, const ShadowRegion& region)
{
    MappedEclipse m;
    m.path = c.path;
    m.region = region_ring(region);
    m.outline = path_outline(m.path, GEOJSON_MIN_HALF_WIDTH_KM);
    m.drawn = path_outline(m.path, DRAWN_MIN_HALF_WIDTH_KM);
    m.summary = eclipse_summary(c);
    if (!region.outline_ef.empty()) {
        const GroundPoint greatest = geodetic_point(region.greatest_ef);
        m.summary.lon = greatest.lon;
        m.summary.lat = greatest.lat;
    }
    m.elements = c.elements;
    m.has_elements = c.has_elements;
    return m;
}

std::vector<std::string> eclipse_map_svg(const std::vector<MappedEclipse>& paths, int first_year, int last_year,
                                         const std::vector<std::vector<GroundPoint>>& land,
                                         const std::string& conventions_label)
{
    std::vector<std::string> svg;
    svg.push_back("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    svg.push_back("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + fmt_int(PICTURE_WIDTH, 0) + "\" height=\"" +
                  fmt_int(PICTURE_HEIGHT, 0) + "\" viewBox=\"0 0 " + fmt_int(PICTURE_WIDTH, 0) + " " +
                  fmt_int(PICTURE_HEIGHT, 0) + "\" font-family=\"sans-serif\" font-size=\"11\">");
    svg.push_back("<title>Central solar eclipses " + fmt_int(first_year, 0) + "-" + fmt_int(last_year, 0) + "</title>");
    const std::string frame = "x=\"" + fmt_int(MAP_LEFT, 0) + "\" y=\"" + fmt_int(MAP_TOP, 0) + "\" width=\"" +
                              fmt_int(MAP_WIDTH, 0) + "\" height=\"" + fmt_int(MAP_HEIGHT, 0) + "\"";
    svg.push_back("<defs><clipPath id=\"world\"><rect " + frame + "/></clipPath></defs>");
    svg.push_back("<rect width=\"100%\" height=\"100%\" fill=\"white\"/>");
    svg.push_back("<rect " + frame + " fill=\"#e3eef8\"/>");
    svg.push_back("<g clip-path=\"url(#world)\">");

    std::string outline;
    for (const std::vector<GroundPoint>& ring : land)
        for (Real shift : turn_shifts(ring))
            outline += (outline.empty() ? "M" : " M") + svg_points(ring, shift) + "Z";
    svg.push_back("<path d=\"" + outline + "\" fill=\"#f3efe2\" stroke=\"#8f8b7a\" stroke-width=\"0.6\"/>");

    svg.push_back("<g stroke=\"#7f95a8\" stroke-width=\"0.5\" stroke-dasharray=\"3,3\">");
    add_graticule(svg);
    svg.push_back("</g>");
    svg.push_back("<defs><clipPath id=\"paths\"><rect x=\"" + fmt_int(MAP_LEFT, 0) + "\" y=\"" +
                  number(map_y(PATH_LATITUDE_LIMIT)) + "\" width=\"" + fmt_int(MAP_WIDTH, 0) + "\" height=\"" +
                  number(map_y(-PATH_LATITUDE_LIMIT) - map_y(PATH_LATITUDE_LIMIT)) + "\"/></clipPath></defs>");
    svg.push_back("<g stroke=\"#7f95a8\" stroke-width=\"0.8\" stroke-dasharray=\"1,3\">");
    for (int lat : {PATH_LATITUDE_LIMIT, -PATH_LATITUDE_LIMIT})
        svg.push_back("<line x1=\"" + fmt_int(MAP_LEFT, 0) + "\" y1=\"" + number(map_y(lat)) + "\" x2=\"" +
                      fmt_int(MAP_LEFT + MAP_WIDTH, 0) + "\" y2=\"" + number(map_y(lat)) + "\"/>");
    svg.push_back("</g>");
    svg.push_back("<g clip-path=\"url(#paths)\">");
    for (const MappedEclipse& m : paths) add_path(svg, m);
    for (const MappedEclipse& m : paths) add_end_times(svg, m);
    svg.push_back("</g>");
    std::vector<LabelBox> placed;
    for (const MappedEclipse& m : paths) add_label(svg, m, placed);
    svg.push_back("</g>");

    svg.push_back("<rect " + frame + " fill=\"none\" stroke=\"#333333\"/>");
    add_graticule_labels(svg);
    add_polar_insets(svg, paths, land);
    const auto central = static_cast<std::size_t>(
        std::count_if(paths.begin(), paths.end(), [](const MappedEclipse& m) { return m.summary.central; }));
    add_legend(svg, first_year, last_year, central, central < paths.size(), conventions_label);
    svg.push_back("</svg>");
    return svg;
}

std::string map_file_name(int first_year)
{
    return "eclmap" + fmt_int(first_year, 0) + ".svg";
}

} // namespace ephris
