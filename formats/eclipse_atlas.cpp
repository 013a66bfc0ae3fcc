#include "formats/eclipse_atlas.hpp"

#include "formats/besselian_csv.hpp"
#include "ephem/time_scales.hpp"
#include "platform/number_format.hpp"
#include "platform/text_file.hpp"

namespace ephris {

namespace {

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string catalogue_entry(const EclipseSummary& s, int first_year)
{
    // Only a non-central eclipse carries "central" (false): an entry without it is central.
    return "{\"date\":" + quoted(s.date) + ",\"type\":" + quoted(s.type) + (s.central ? "" : ",\"central\":false") +
           ",\"greatest_ut\":" + quoted(s.greatest_ut) +
           ",\"saros\":" + fmt_int(s.saros, 0) + ",\"gamma\":" + fmt_real(s.gamma, 0, 4) +
           ",\"duration_s\":" + fmt_real(s.duration_s, 0, 1) + ",\"width_km\":" + fmt_real(s.width_km, 0, 1) +
           ",\"path_width_km\":" + fmt_real(s.path_width_km, 0, 1) +
           ",\"lat\":" + fmt_real(s.lat, 0, 4) + ",\"lon\":" + fmt_real(s.lon, 0, 4) +
           ",\"map\":" + fmt_int(first_year, 0) + "}";
}

// [[[lat,lon],...],...]: the curves of one kind.
std::string curves_text(const std::vector<ZoneCurve>& curves)
{
    std::string text = "[";
    for (const ZoneCurve& c : curves) {
        text.append(&c == &curves.front() ? "[" : ",[");
        for (const ZonePoint& p : c)
            text.append(&p == &c.front() ? "[" : ",[").append(fmt_real(p.place.lat, 0, 3)).append(",")
                .append(fmt_real(p.place.lon, 0, 3)).append("]");
        text.append("]");
    }
    return text + "]";
}

} // namespace

std::string atlas_span_file_name(int first_year)
{
    return std::string(ATLAS_FOLDER) + "/eclipses" + fmt_int(first_year, 0) + ".js";
}

std::vector<std::string> atlas_catalogue_script(const std::vector<AtlasMap>& maps)
{
    std::vector<std::string> lines{"atlasCatalogue(["};
    for (const AtlasMap& m : maps)
        for (const EclipseSummary& s : m.eclipses)
            lines.push_back(std::string(lines.size() > 1 ? "," : "").append(catalogue_entry(s, m.first_year)));
    lines.push_back("]);");
    return lines;
}

std::vector<std::string> atlas_span_script(int first_year, const std::vector<std::string>& geojson,
                                           const std::vector<std::vector<std::string>>& besselian_rows,
                                           const std::vector<AtlasLunarEclipse>& lunar,
                                           const std::vector<AtlasZone>& zones)
{
    std::vector<std::string> lines{"atlasSpan(" + fmt_int(first_year, 0) + ","};
    lines.insert(lines.end(), geojson.begin(), geojson.end());
    std::string columns;
    for (const std::string& c : BESSELIAN_CSV_COLUMNS) columns.append(columns.empty() ? "" : ",").append(quoted(c));
    lines.push_back(",{\"columns\":[" + columns + "],\"rows\":[");
    for (const std::vector<std::string>& row : besselian_rows) {
        std::string values;
        for (const std::string& v : row) values.append(values.empty() ? "" : ",").append(quoted(v));
        lines.push_back(std::string(&row == &besselian_rows.front() ? "[" : ",[").append(values).append("]"));
    }
    lines.push_back("]},[");
    for (const AtlasLunarEclipse& e : lunar) {
        std::string contacts;
        for (const AtlasLunarContact& c : e.contacts)
            contacts.append(contacts.empty() ? "[" : ",[").append(quoted(c.name)).append(",")
                .append(quoted(iso_ut_text(c.time, 3))).append(",").append(fmt_real(c.moon[0], 0, 3)).append(",")
                .append(fmt_real(c.moon[1], 0, 3)).append(",").append(fmt_real(c.moon[2], 0, 3)).append("]");
        lines.push_back(std::string(&e == &lunar.front() ? "" : ",").append("{\"date\":").append(quoted(e.summary.date))
                            .append(",\"contacts\":[").append(contacts).append("]}"));
    }
    lines.push_back("],[");
    for (const AtlasZone& z : zones)
        lines.push_back(std::string(&z == &zones.front() ? "" : ",").append("{\"date\":").append(quoted(z.date))
                            .append(",\"northern_limit\":").append(curves_text(z.curves.northern_limit))
                            .append(",\"southern_limit\":").append(curves_text(z.curves.southern_limit))
                            .append(",\"maximum_at_sunrise\":").append(curves_text(z.curves.maximum_at_sunrise))
                            .append(",\"maximum_at_sunset\":").append(curves_text(z.curves.maximum_at_sunset)).append("}"));
    lines.push_back("]);");
    return lines;
}

} // namespace ephris
