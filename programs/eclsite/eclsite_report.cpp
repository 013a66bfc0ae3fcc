#include "programs/eclsite/eclsite_report.hpp"
#include "programs/common/ephemeris_file.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "programs/catalogue/catalogue_report.hpp"
#include "programs/common/almanac_settings.hpp"
#include "ephem/constants.hpp"
#include "ephem/lunation.hpp"
#include "ephem/time_scales.hpp"
#include "programs/common/console.hpp"
#include "platform/file_open.hpp"
#include "formats/csv_file.hpp"
#include "formats/eclipse_names.hpp"
#include "platform/file_replace.hpp"
#include "platform/number_format.hpp"
#include "programs/common/program_stop.hpp"
#include "platform/runtime_error.hpp"
#include "platform/text_file.hpp"
#include "site/civil_time.hpp"

namespace ephris {

namespace {

int year_of(Real jd) { return jd_to_date(jd).year; }

std::string two_digits(long v)
{
    std::string text = std::to_string(v);
    if (text.size() < 2) text.insert(text.begin(), '0');
    return text;
}

// The ISO 8601 date of jd, rounded to the second (its year expanded outside 0000..9999), then
// "hh:mm:ss" after `between`.
std::string instant_text(Real jd, const char* between)
{
    std::string text = iso_ut_text(jd, 0);
    text.pop_back();   // the "Z"
    const std::size_t at = text.find('T');
    return at == std::string::npos ? text : text.substr(0, at) + between + text.substr(at + 1);
}

std::string date_text(Real jd)
{
    const std::string text = iso_ut_text(jd, 0);
    return text.substr(0, text.find('T'));
}

std::string civil_jd_text(const SiteSettings& s, Real t, const char* between)
{
    return instant_text(t + civil_offset(s, t), between);
}

// ISO 8601 UT with seconds, empty for an instant that does not exist.
std::string iso_ut(Real t) { return t == 0 ? "" : iso_ut_text(t, 0); }
// ISO 8601 civil time with milliseconds and the clock's offset, as the other CSV files write it;
// empty for an instant that does not exist.
std::string iso_civil(const SiteSettings& s, Real t) { return t == 0 ? "" : iso_civil_text(t, civil_offset(s, t)); }

std::string duration_text(Real seconds)
{
    const long s = std::lround(seconds);
    return std::to_string(s / 60) + "m" + two_digits(s % 60) + "s";
}

// One row of an eclipse's block: the instant's name, UT, civil time, apparent altitude (and
// azimuth, and for a solar contact the position angles of its point on the Sun's limb).
struct Row {
    Real t;
    std::string name;
    LocalPlace place;
    const ContactAngles* angles = nullptr;
};
std::string row_text(const Row& r, const SiteSettings& s, bool azimuth)
{
    std::string line = "  " + r.name + std::string(r.name.size() < 6 ? 6 - r.name.size() : 0, ' ') +
                       instant_text(r.t, " ") + "   " + civil_jd_text(s, r.t, " ") +
                       fmt_real(r.place.apparent_altitude, 9, 1);
    if (azimuth) line += fmt_real(r.place.azimuth, 8, 1);
    if (r.angles != nullptr) line += fmt_int(std::lround(r.angles->from_north), 6) + fmt_int(std::lround(r.angles->from_zenith), 6);
    return line;
}

void add_rows(std::vector<std::string>& lines, std::vector<Row> rows, const SiteSettings& s, bool solar)
{
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.t < b.t; });
    lines.push_back(solar ? "        UT                    civil time               Sun alt      az     P     V"
                          : "        UT                    civil time               Moon alt");
    for (const Row& r : rows) lines.push_back(row_text(r, s, solar));
}

// The line of the phase seen at a sunrise or a sunset.
std::string horizon_phase_line(const char* at, Real magnitude, Real obscuration)
{
    return std::string("  at ") + at + ": magnitude " + fmt_real(magnitude, 0, 4) + "   obscuration " +
           fmt_real(obscuration, 0, 4);
}

void solar_block(std::vector<std::string>& lines, const LocalSolarEclipse& e, const SiteSettings& s)
{
    std::string title = std::string(" ") + date_text(e.maximum) + "  solar eclipse, seen " + seen_type_word(e.type);
    lines.push_back(title);
    std::string numbers = "  magnitude " + fmt_real(e.magnitude, 0, 4) + "   obscuration " + fmt_real(e.obscuration, 0, 4);
    if (e.type == SeenType::TOTAL) numbers += "   totality " + duration_text(e.duration);
    if (e.type == SeenType::ANNULAR) numbers += "   annularity " + duration_text(e.duration);
    lines.push_back(numbers);
    if (e.central_below_horizon) lines.push_back("  the central phase falls while the Sun is below the horizon");
    std::vector<Row> rows;
    // Sunrise stands in for the contacts before it, sunset for those after it, when the Sun is
    // below the horizon at them; the maximum keeps its row, below the horizon too.
    const auto below = [&](Real t) { return (e.sunrise != 0 && t < e.sunrise) || (e.sunset != 0 && t > e.sunset); };
    const auto contact = [&](Real t, const char* name, const LocalPlace& p, const ContactAngles& angles) {
        if (t != 0 && !below(t)) rows.push_back({t, name, p, &angles});
    };
    rows.push_back({e.maximum, "max", e.at_maximum});
    contact(e.c1, "C1", e.at_c1, e.angles_c1);
    contact(e.c2, "C2", e.at_c2, e.angles_c2);
    contact(e.c3, "C3", e.at_c3, e.angles_c3);
    contact(e.c4, "C4", e.at_c4, e.angles_c4);
    if (e.sunrise != 0) {
        rows.push_back({e.sunrise, "rise", e.at_sunrise});
        lines.push_back("  in progress at sunrise: first contact " + instant_text(e.c1, " ") + " UT below the horizon");
        lines.push_back(horizon_phase_line("sunrise", e.sunrise_magnitude, e.sunrise_obscuration));
    }
    if (below(e.maximum)) lines.push_back("  the maximum comes while the Sun is below the horizon");
    if (e.sunset != 0) {
        rows.push_back({e.sunset, "set", e.at_sunset});
        lines.push_back("  in progress at sunset: last contact " + instant_text(e.c4, " ") + " UT below the horizon");
        lines.push_back(horizon_phase_line("sunset", e.sunset_magnitude, e.sunset_obscuration));
    }
    add_rows(lines, rows, s, true);
}

void lunar_block(std::vector<std::string>& lines, const LocalLunarEclipse& e, const SiteSettings& s)
{
    std::string title = std::string(" ") + date_text(e.maximum) + "  lunar eclipse, " + seen_type_word(e.type);
    if (e.type_seen != e.type) title += std::string(", seen ") + seen_type_word(e.type_seen);
    lines.push_back(title);
    lines.push_back("  umbral magnitude " + fmt_real(e.umbral_magnitude, 0, 4) + "   penumbral magnitude " +
                    fmt_real(e.penumbral_magnitude, 0, 4));
    std::vector<Row> rows;
    const auto contact = [&](Real t, const char* name, const LocalPlace& p) {
        if (t != 0) rows.push_back({t, name, p});
    };
    contact(e.p1, "P1", e.at_p1);
    contact(e.u1, "U1", e.at_u1);
    contact(e.u2, "U2", e.at_u2);
    contact(e.maximum, "max", e.at_maximum);
    contact(e.u3, "U3", e.at_u3);
    contact(e.u4, "U4", e.at_u4);
    contact(e.p4, "P4", e.at_p4);
    if (e.moonrise != 0) {
        rows.push_back({e.moonrise, "rise", e.at_moonrise});
        lines.push_back("  the Moon rises during the eclipse");
    }
    if (e.moonset != 0) {
        rows.push_back({e.moonset, "set", e.at_moonset});
        lines.push_back("  the Moon sets during the eclipse");
    }
    add_rows(lines, rows, s, false);
}

// A real for the table, empty when the quantity does not exist.
std::string table_real(Real v, int decimals, bool exists = true) { return exists ? fmt_real(v, 0, decimals) : ""; }

} // namespace

EclsiteSpan read_eclsite_span(const std::string& file_name, const EclsiteSpan& defaults)
{
    // Read as long and kept inside the defaults' span before they become int.
    long first = defaults.first_year, last = defaults.last_year;
    Real height = 0;
    TextFile f;
    const int code = text_try_open_read(f, file_name);
    if (code != 0 && code != IO_FILE_NOT_FOUND) open_failed(f.failure, "opening " + file_name);
    if (code == 0) {
        for (long* field : {&first, &last}) {
            *field = text_read_int(f);
            text_skip_line(f);
        }
        if (!text_seek_eof(f)) height = text_read_real(f, "the height in metres");
        text_close(f);
        const auto refuse = [&](const std::string& why) { throw ProgramStop{1, {file_name + ": " + why}, ""}; };
        if (first > last)
            refuse("the first year " + std::to_string(first) + " comes after the last year " + std::to_string(last));
        if (last < defaults.first_year || first > defaults.last_year)
            refuse("the years " + std::to_string(first) + " to " + std::to_string(last) + " lie outside the ephemeris file's " +
                   std::to_string(defaults.first_year) + " to " + std::to_string(defaults.last_year));
        if (!(height >= LOWEST_SITE_HEIGHT_M && height <= HIGHEST_SITE_HEIGHT_M))
            refuse("line 3: the height must be from " + fmt_int(static_cast<long>(LOWEST_SITE_HEIGHT_M), 0) + " to " +
                   fmt_int(static_cast<long>(HIGHEST_SITE_HEIGHT_M), 0) + " metres");
    }
    EclsiteSpan span;
    span.height_m = height;
    span.first_year = static_cast<int>(std::clamp<long>(first, defaults.first_year, defaults.last_year + 1L));
    span.last_year = static_cast<int>(std::clamp<long>(last, defaults.first_year - 1L, defaults.last_year));
    return span;
}

std::vector<LocalEclipse> site_eclipses(Ephemeris& eph, const Conventions& conventions, const LocalSite& site,
                                        const EclsiteSpan& span)
{
    if (span.first_year > span.last_year) return {};
    // A day's margin keeps the eclipses of the span's first and last hours.
    std::vector<LocalEclipse> found = local_eclipses(eph, conventions, site, date_to_jd(1, 1, span.first_year) - 1,
                                                     date_to_jd(1, 1, span.last_year + 1) + 1);
    const auto outside = [&](const LocalEclipse& e) {
        const int year = year_of(e.solar ? e.sun.maximum : e.moon.maximum);
        return year < span.first_year || year > span.last_year;
    };
    found.erase(std::remove_if(found.begin(), found.end(), outside), found.end());
    return found;
}

std::vector<std::string> eclsite_report_lines(const std::vector<LocalEclipse>& eclipses, const SiteSettings& s)
{
    std::vector<std::string> lines;
    if (eclipses.empty()) {
        lines.push_back("  no eclipse of the span is seen from this site");
        return lines;
    }
    for (const LocalEclipse& e : eclipses) {
        if (e.solar)
            solar_block(lines, e.sun, s);
        else
            lunar_block(lines, e.moon, s);
        lines.push_back("");
    }
    return lines;
}

std::string eclsite_table_heading()
{
    return csv_row({"kind", "date", "type_seen", "c1_ut", "c2_ut", "max_ut", "c3_ut", "c4_ut", "p1_ut", "u1_ut",
                    "u2_ut", "u3_ut", "u4_ut", "p4_ut", "max_civil", "magnitude", "obscuration",
                    "penumbral_magnitude", "duration_s", "sun_alt_c1", "sun_alt_max", "sun_az_max", "sun_alt_c4",
                    "moon_alt_p1", "moon_alt_max", "moon_alt_p4", "rise_ut", "set_ut", "c1_civil", "c2_civil",
                    "c3_civil", "c4_civil", "p1_civil", "u1_civil", "u2_civil", "u3_civil", "u4_civil", "p4_civil",
                    "rise_civil", "set_civil", "sun_app_alt_c1", "sun_app_alt_max", "sun_app_alt_c4",
                    "moon_app_alt_p1", "moon_app_alt_max", "moon_app_alt_p4", "rise_magnitude", "rise_obscuration",
                    "set_magnitude", "set_obscuration", "c1_p", "c1_v", "c2_p", "c2_v", "c3_p", "c3_v", "c4_p",
                    "c4_v", "site", "latitude", "longitude", "height_m"});
}

std::string eclsite_table_row(const LocalEclipse& e, const SiteSettings& s, Real height_m)
{
    std::vector<std::string> row;
    const auto fields = [&](std::initializer_list<std::string> texts) { row.insert(row.end(), texts); };
    const auto empty = [&](int count) { row.insert(row.end(), static_cast<std::size_t>(count), ""); };
    const auto civil = [&](std::initializer_list<Real> instants) {
        for (Real t : instants) row.push_back(iso_civil(s, t));
    };
    const auto reals = [&](std::initializer_list<Real> values, int decimals, bool exist) {
        for (Real v : values) row.push_back(table_real(v, decimals, exist));
    };
    if (e.solar) {
        const LocalSolarEclipse& x = e.sun;
        const bool central = x.type == SeenType::TOTAL || x.type == SeenType::ANNULAR;
        fields({"solar", date_text(x.maximum), seen_type_word(x.type), iso_ut(x.c1), iso_ut(x.c2), iso_ut(x.maximum),
                iso_ut(x.c3), iso_ut(x.c4)});
        empty(6);
        fields({iso_civil(s, x.maximum), table_real(x.magnitude, 4), table_real(x.obscuration, 4), "",
                table_real(x.duration, 1, central), table_real(x.at_c1.altitude, 2),
                table_real(x.at_maximum.altitude, 2), table_real(x.at_maximum.azimuth, 2),
                table_real(x.at_c4.altitude, 2)});
        empty(3);
        fields({iso_ut(x.sunrise), iso_ut(x.sunset)});
        // From c1_civil on: the civil instants, the apparent altitudes, the horizon's phase, the
        // position angles.
        civil({x.c1, x.c2, x.c3, x.c4});
        empty(6);
        civil({x.sunrise, x.sunset});
        reals({x.at_c1.apparent_altitude, x.at_maximum.apparent_altitude, x.at_c4.apparent_altitude}, 2, true);
        empty(3);
        reals({x.sunrise_magnitude, x.sunrise_obscuration}, 4, x.sunrise != 0);
        reals({x.sunset_magnitude, x.sunset_obscuration}, 4, x.sunset != 0);
        for (const auto& [t, angles] : {std::pair{x.c1, x.angles_c1}, std::pair{x.c2, x.angles_c2},
                                        std::pair{x.c3, x.angles_c3}, std::pair{x.c4, x.angles_c4}})
            reals({angles.from_north, angles.from_zenith}, 1, t != 0);
    } else {
        const LocalLunarEclipse& x = e.moon;
        fields({"lunar", date_text(x.maximum), seen_type_word(x.type_seen)});
        empty(2);
        fields({iso_ut(x.maximum)});
        empty(2);
        fields({iso_ut(x.p1), iso_ut(x.u1), iso_ut(x.u2), iso_ut(x.u3), iso_ut(x.u4), iso_ut(x.p4),
                iso_civil(s, x.maximum), table_real(x.umbral_magnitude, 4), "", table_real(x.penumbral_magnitude, 4)});
        empty(5);
        fields({table_real(x.at_p1.altitude, 2), table_real(x.at_maximum.altitude, 2), table_real(x.at_p4.altitude, 2),
                iso_ut(x.moonrise), iso_ut(x.moonset)});
        empty(4);
        civil({x.p1, x.u1, x.u2, x.u3, x.u4, x.p4, x.moonrise, x.moonset});
        empty(3);
        reals({x.at_p1.apparent_altitude, x.at_maximum.apparent_altitude, x.at_p4.apparent_altitude}, 2, true);
        empty(12);
    }
    row.push_back(s.site_name);
    reals({s.latitude * DEGREES_PER_RADIAN, s.longitude * DEGREES_PER_RADIAN}, 6, true);
    reals({height_m}, 1, true);
    return csv_row(row);
}

void run_eclsite()
{
    SiteSettings s = site_defaults(SITE_SUNTAB);
    read_site_file(s, SITE_SUNTAB);
    const Conventions& conventions = read_almanac_settings(ALMANAC);
    site_vector(s);
    Ephemeris eph = open_ephemeris(EPHEMERIS_FILE_NAME, NO_EPHEMERIS_FILE_LINES);
    const Real a = eph.start_jd + CATALOGUE_MARGIN;
    const Real b = eph.end_jd - CATALOGUE_MARGIN;
    const EclsiteSpan span = read_eclsite_span(ECLSITE_SETTINGS_FILE, {year_of(a), year_of(b)});
    console_line(conventions_line(conventions));
    const std::optional<std::string> model = model_line(eph);
    if (model) console_line(*model);

    const LocalSite site = local_site(s.latitude, s.longitude, span.height_m / 1000);
    const std::vector<LocalEclipse> eclipses = site_eclipses(eph, conventions, site, span);

    TextFile report;
    ReplacedFile report_file = begin_replacing(ECLSITE_REPORT_FILE);
    replaced_text(report, report_file);
    text_write_line(report, "");
    text_write_line(report, "  Eclipses seen from the site, " + fmt_int(span.first_year, 0) + " to " +
                                fmt_int(span.last_year, 0));
    // The header's standard time of a time zone is that of the span's first day (lines 5 and 6 of
    // the site file are the tables' dates, not eclsite's).
    s.start_day = 1, s.start_month = 1, s.start_year = static_cast<std::int16_t>(span.first_year);
    write_site_place(report, s, SITE_SUNTAB);
    if (span.height_m != 0) {
        text_write_line(report, "  the height above sea level is" + fmt_real(span.height_m, 8, 0) + "  in metre");
        text_write_line(report, "");
    }
    text_write_line(report, conventions_line(conventions));
    if (model) text_write_line(report, *model);
    text_write_line(report, "  instants in UT and in civil time; apparent altitude (refracted) and azimuth of the Sun or");
    text_write_line(report, "  the Moon in degrees; P and V: where a contact touches the Sun's limb, degrees");
    text_write_line(report, "  counter-clockwise from its north and its zenith point");
    text_write_line(report, "");
    for (const std::string& line : eclsite_report_lines(eclipses, s)) text_write_line(report, line);
    text_close(report);

    TextFile table;
    ReplacedFile table_file = begin_replacing(ECLSITE_TABLE_FILE);
    replaced_text(table, table_file);
    text_write_line(table, eclsite_table_heading());
    for (const LocalEclipse& e : eclipses) text_write_line(table, eclsite_table_row(e, s, span.height_m));
    text_close(table);

    long solar = 0;
    for (const LocalEclipse& e : eclipses) solar += e.solar ? 1 : 0;
    for (const LocalEclipse& e : eclipses)
        console_line(e.solar ? "  solar " + date_text(e.sun.maximum) + "  " + seen_type_word(e.sun.type)
                             : "  lunar " + date_text(e.moon.maximum) + "  " + seen_type_word(e.moon.type));
    finish_replacing_pair(report_file, table_file);
    console_line(std::string(ECLSITE_REPORT_FILE) + ", " + ECLSITE_TABLE_FILE + ": " + std::to_string(solar) +
                 " solar and " + std::to_string(static_cast<long>(eclipses.size()) - solar) + " lunar eclipses seen from " +
                 s.site_name + ", " + std::to_string(span.first_year) + " to " + std::to_string(span.last_year));
}

} // namespace ephris
