#include "programs/eclmap/eclmap_run.hpp"

#include <algorithm>
#include <atomic>
#include <deque>
#include <thread>

#include "eclipse/besselian.hpp"
#include "eclipse/eclipse_path.hpp"
#include "eclipse/local_circumstances.hpp"
#include "eclipse/partial_zone.hpp"
#include "eclipse/saros.hpp"
#include "eclipse/shadow.hpp"
#include "eclipse/shadow_region.hpp"
#include "ephem/lunation.hpp"
#include "ephem/time_scales.hpp"
#include "formats/besselian_csv.hpp"
#include "formats/csv_file.hpp"
#include "formats/eclipse_atlas.hpp"
#include "formats/eclipse_geojson.hpp"
#include "formats/eclipse_kml.hpp"
#include "platform/file_replace.hpp"
#include "platform/number_format.hpp"
#include "platform/runtime_error.hpp"
#include "platform/text_file.hpp"
#include "programs/eclmap/atlas_page.hpp"
#include "programs/catalogue/catalogue_report.hpp"
#include "programs/common/almanac_settings.hpp"
#include "programs/common/console.hpp"
#include "programs/common/ephemeris_file.hpp"
#include "programs/common/program_stop.hpp"

namespace ephris {

namespace {

// Writes the lines as the new contents of the text file of that name, to its temporary, which
// joins the run's set of outputs (file_replace.hpp) that replace the old ones together at the end.
void write_lines(std::deque<ReplacedFile>& outputs, const std::string& file_name, const std::vector<std::string>& lines)
{
    ReplacedFile& file = outputs.emplace_back(file_name);
    TextFile text;
    replaced_text(text, file);
    for (const std::string& line : lines) text_write_line(text, line);
    text_close(text);
}

// The Besselian elements of the eclipses of one map, as the fields of their CSV rows.
std::vector<std::vector<std::string>> besselian_rows(const std::vector<MappedEclipse>& eclipses)
{
    std::vector<std::vector<std::string>> rows;
    for (const MappedEclipse& m : eclipses)
        if (m.has_elements)
            rows.push_back(besselian_csv_row(m.summary.date, m.summary.greatest_ut, m.summary.type, m.elements));
    return rows;
}

// The CSV lines of those rows: the header, one row each.
std::vector<std::string> besselian_csv_lines(const std::vector<std::vector<std::string>>& rows)
{
    std::vector<std::string> lines{csv_row(BESSELIAN_CSV_COLUMNS)};
    for (const std::vector<std::string>& row : rows) lines.push_back(csv_row(row));
    return lines;
}

// A lunar eclipse for the atlas: its contacts with the Moon's place at each.
AtlasLunarEclipse atlas_lunar_eclipse(EclipseContext& ctx, const LunarEclipse& e)
{
    AtlasLunarEclipse a;
    a.summary.greatest_ut = iso_ut_text(e.time, 0);
    a.summary.date = a.summary.greatest_ut.substr(0, a.summary.greatest_ut.find('T'));
    static const char* const TYPES[] = {"", "lunar-penumbral", "lunar-partial", "lunar-total"};
    a.summary.type = TYPES[static_cast<int>(e.type)];
    a.summary.saros = lunar_saros(lunation_number(e.time));
    LocalSky sky;
    sky.eph = ctx.eph;
    sky.conventions = ctx.conventions;
    set_eclipse_frame(sky, e.time);
    const auto add = [&](const char* name, Real t) {
        Vec3 sun, moon;
        if (t != 0 && geocentric_sun_moon(sky, t, sun, moon)) a.contacts.push_back({name, t, moon});
    };
    const int p = contact_index(LunarEclipseType::PENUMBRAL), u = contact_index(LunarEclipseType::PARTIAL),
              total = contact_index(LunarEclipseType::TOTAL);
    add("P1", e.contact_start[p]);
    add("U1", e.contact_start[u]);
    add("U2", e.contact_start[total]);
    add("max", e.time);
    add("U3", e.contact_end[total]);
    add("U4", e.contact_end[u]);
    add("P4", e.contact_end[p]);
    return a;
}

// The partial zones of the eclipses (date and elements), computed side by side on the machine's
// cores: each depends on its elements alone.
std::vector<AtlasZone> atlas_zones(const std::vector<std::pair<std::string, BesselianElements>>& eclipses)
{
    std::vector<AtlasZone> zones(eclipses.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < eclipses.size(); i = next++)
            zones[i] = {eclipses[i].first, partial_zone_curves(eclipses[i].second)};
    };
    const unsigned count = std::max(1u, std::min<unsigned>(std::thread::hardware_concurrency(), static_cast<unsigned>(eclipses.size())));
    std::vector<std::thread> threads;
    for (unsigned k = 0; k < count; ++k) threads.emplace_back(work);
    for (std::thread& t : threads) t.join();
    return zones;
}

// The eclipse e as the maps show it: its path when it is central, the region its shadow covers
// when it is a non-central total or annular one.
MappedEclipse mapped_eclipse(EclipseContext& ctx, const SolarEclipse& e)
{
    const CentralEclipse c = central_eclipse(ctx, e);
    return e.non_central != SolarEclipseType::NONE ? map_eclipse(c, shadow_region(ctx, e)) : map_eclipse(c);
}

} // namespace

MapSettings read_map_settings(const std::string& file_name, const MapSettings& defaults)
{
    // Read as long and kept inside the defaults' span before they become int, so that no
    // number in the file can overflow the map loop.
    long first = defaults.first_year, last = defaults.last_year, per_map = defaults.years_per_map;
    TextFile f;
    const int code = text_try_open_read(f, file_name);
    if (code != 0 && code != IO_FILE_NOT_FOUND) open_failed(f.failure, "opening " + file_name);
    if (code == 0) {
        static const char* const FIELDS[] = {"first year", "last year", "years per map"};
        int k = 0;
        for (long* field : {&first, &last, &per_map}) {
            *field = text_read_int(f, FIELDS[k++]);
            text_skip_line(f);
        }
        text_close(f);
        const std::string span = std::to_string(first) + " to " + std::to_string(last);
        const std::string covered = std::to_string(defaults.first_year) + " to " + std::to_string(defaults.last_year);
        if (last < first)
            throw ProgramStop{1, {file_name + " line 2: the last year comes before the first year (" + span + "): no year to map"}, ""};
        if (last < defaults.first_year || first > defaults.last_year)
            throw ProgramStop{1, {file_name + " lines 1 and 2: the years " + span + " lie outside the years " + covered +
                                  " that the ephemeris file covers"}, ""};
        if (first < defaults.first_year || last > defaults.last_year)
            console_line(file_name + ": the maps cover " + std::to_string(std::max<long>(first, defaults.first_year)) + " to " +
                         std::to_string(std::min<long>(last, defaults.last_year)) + ", the years of " + span +
                         " inside the ephemeris file");
    }
    MapSettings s;
    s.first_year = static_cast<int>(std::clamp<long>(first, defaults.first_year, defaults.last_year));
    s.last_year = static_cast<int>(std::clamp<long>(last, defaults.first_year, defaults.last_year));
    const long span = std::max(1L, defaults.last_year - defaults.first_year + 1L);
    s.years_per_map = per_map < 1 ? defaults.years_per_map : static_cast<int>(std::min(per_map, span));
    return s;
}

void for_each_map_page(Ephemeris& eph, const Conventions& conventions, const MapSettings& s,
                       const std::function<void(const MapPage&)>& visit)
{
    EclipseContext ctx;
    ctx.eph = &eph;
    ctx.conventions = &conventions;
    ctx.reference_epoch = J2000;
    const std::vector<SolarEclipse> eclipses =
        central_eclipses(ctx, eph.start_jd + CATALOGUE_MARGIN, eph.end_jd - CATALOGUE_MARGIN, s.first_year, s.last_year);
    for (int first = s.first_year; first <= s.last_year; first += s.years_per_map) {
        MapPage page{first, std::min(first + s.years_per_map - 1, s.last_year), {}};
        for (const SolarEclipse& e : eclipses) {
            const int year = year_of(e.time);
            if (year >= page.first_year && year <= page.last_year) page.eclipses.push_back(map_eclipse(central_eclipse(ctx, e)));
        }
        visit(page);
    }
}

void write_map_files(Ephemeris& eph, const Conventions& conventions, const MapSettings& s, const std::string& folder,
                     bool with_kml, const std::function<void(const std::string&)>& tell)
{
    EclipseContext ctx;
    ctx.eph = &eph;
    ctx.conventions = &conventions;
    ctx.reference_epoch = J2000;
    const Real a = eph.start_jd + CATALOGUE_MARGIN;
    const Real b = eph.end_jd - CATALOGUE_MARGIN;
    const std::vector<std::vector<GroundPoint>> land = land_rings();
    const std::vector<SolarEclipse> found = solar_eclipses_of_years(ctx, a, b, s.first_year, s.last_year);
    // The maps show the central eclipses and the non-central total and annular ones (which the
    // almanac conventions tell from the partial ones).
    std::vector<SolarEclipse> eclipses, partial;
    for (const SolarEclipse& e : found)
        (e.type > SolarEclipseType::PARTIAL || e.non_central != SolarEclipseType::NONE ? eclipses : partial).push_back(e);
    const std::vector<LunarEclipse> lunar = lunar_eclipses_of_years(ctx, a, b, s.first_year, s.last_year);
    std::vector<AtlasMap> atlas;
    // The maps, their GeoJSON and the atlas of one run are one set: the old set stays whole
    // until the new one is complete.
    std::deque<ReplacedFile> outputs;
    copy_atlas_page(ECLMAP_PAGE_DIR, folder, outputs);
    for (int first = s.first_year; first <= s.last_year; first += s.years_per_map) {
        const int last = std::min(first + s.years_per_map - 1, s.last_year);
        std::vector<MappedEclipse> shown, central;
        for (const SolarEclipse& e : eclipses) {
            const int year = year_of(e.time);
            if (year >= first && year <= last) {
                shown.push_back(mapped_eclipse(ctx, e));
                if (shown.back().summary.central) central.push_back(shown.back());
            }
        }
        AtlasMap page_map{first, {}};
        for (const MappedEclipse& m : shown) page_map.eclipses.push_back(m.summary);
        write_lines(outputs, folder + map_file_name(first),
                    eclipse_map_svg(shown, first, last, land, conventions_line(conventions).substr(2)));
        const std::vector<std::string> geojson = eclipse_geojson(shown);
        const std::vector<std::vector<std::string>> elements = besselian_rows(shown);
        write_lines(outputs, folder + geojson_file_name(first), geojson);
        write_lines(outputs, folder + besselian_file_name(first), besselian_csv_lines(elements));
        if (with_kml)
            write_lines(outputs, folder + kml_file_name(first),
                        eclipse_kml(central, "Central solar eclipses " + std::to_string(first) + " to " + std::to_string(last)));
        // The atlas also offers the partial eclipses of those years, with their elements, and
        // every solar eclipse's partial zone.
        std::vector<std::vector<std::string>> atlas_elements = elements;
        std::vector<std::pair<std::string, BesselianElements>> zone_elements;
        for (const MappedEclipse& m : shown)
            if (m.has_elements) zone_elements.emplace_back(m.summary.date, m.elements);
        for (const SolarEclipse& e : partial) {
            const int year = year_of(e.time);
            BesselianElements partial_elements;
            if (year < first || year > last || !besselian_elements(*ctx.eph, *ctx.conventions, e.time, partial_elements))
                continue;
            const EclipseSummary summary =
                partial_eclipse_summary(e, eclipse_gamma(ctx, e), solar_saros(lunation_number(e.time)));
            atlas_elements.push_back(besselian_csv_row(summary.date, summary.greatest_ut, summary.type, partial_elements));
            page_map.eclipses.push_back(summary);
            zone_elements.emplace_back(summary.date, partial_elements);
        }
        std::vector<AtlasLunarEclipse> lunar_shown;
        for (const LunarEclipse& e : lunar) {
            const int year = year_of(e.time);
            if (year < first || year > last) continue;
            lunar_shown.push_back(atlas_lunar_eclipse(ctx, e));
            page_map.eclipses.push_back(lunar_shown.back().summary);
        }
        write_lines(outputs, folder + atlas_span_file_name(first),
                    atlas_span_script(first, geojson, atlas_elements, lunar_shown, atlas_zones(zone_elements)));
        const std::size_t non_central = shown.size() - central.size();
        tell(map_file_name(first) + fmt_int(first, 6) + " - " + fmt_int(last, 4) +
             fmt_int(static_cast<long long>(central.size()), 5) + " central eclipses" +
             (non_central > 0 ? ", " + fmt_int(static_cast<long long>(non_central), 0) + " non-central" : ""));
        atlas.push_back(std::move(page_map));
    }
    write_lines(outputs, folder + ATLAS_FOLDER + "/catalogue.js", atlas_catalogue_script(atlas));
    std::vector<ReplacedFile*> set;
    for (ReplacedFile& file : outputs) set.push_back(&file);
    finish_replacing_set(set);
}

MapSettings map_defaults(const Ephemeris& eph)
{
    MapSettings defaults;
    defaults.first_year = year_of(eph.start_jd + CATALOGUE_MARGIN);
    defaults.last_year = year_of(eph.end_jd - CATALOGUE_MARGIN);
    return defaults;
}

void run_eclipse_map()
{
    const Conventions& conventions = read_almanac_settings(ALMANAC);
    Ephemeris eph = open_ephemeris(EPHEMERIS_FILE_NAME, NO_EPHEMERIS_FILE_LINES);
    const MapSettings s = read_map_settings(MAP_SETTINGS_FILE, map_defaults(eph));
    console_line(conventions_line(conventions));
    if (const std::optional<std::string> model = model_line(eph)) console_line(*model);
    write_map_files(eph, conventions, s, "", false, [](const std::string& line) { console_line(line); });
}

} // namespace ephris
