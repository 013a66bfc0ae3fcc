#include "programs/site_tables/site_run.hpp"
#include "programs/common/ephemeris_file.hpp"

#include <cerrno>
#include <cmath>

#include "programs/common/almanac_settings.hpp"
#include "programs/common/console.hpp"
#include "platform/number_format.hpp"
#include "programs/common/program_stop.hpp"
#include "platform/runtime_error.hpp"

namespace ephris {

namespace {

// The calendar date of jd as "day.month.year" in the fields of the date-range messages.
std::string date_text(Real jd)
{
    const CalendarDate date = jd_to_date(jd);
    return fmt_int(date.day, 4) + "." + fmt_int(date.month, 2) + "." + fmt_int(date.year, 4);
}

} // namespace

void check_date_range(SiteSettings& s, Real eph_start_jd, Real eph_end_jd, const std::string& eph_file_name)
{
    // 5 days of margin keep every fetched record inside the file.
    const Real first = eph_start_jd + 5;
    const Real last = eph_end_jd - 5;
    s.start_jd = date_to_jd(s.start_day, s.start_month, s.start_year);
    s.finish_jd = date_to_jd(s.finish_day, s.finish_month, s.finish_year);
    // A start after the file or a span ending before it: no date can be computed.
    if (s.start_jd > last || (s.start_jd <= s.finish_jd && s.finish_jd < first)) {
        throw ProgramStop{1,
                          {"no ephemeris for this Date", "start  date may be " + date_text(first),
                           "finish date may be " + date_text(last), "no date of the span is covered by " + eph_file_name},
                          ""};
    }
    if (s.start_jd < first) {
        console_line("no ephemeris for this Date");
        s.start_jd = first;
        console_line("start  date may be " + date_text(s.start_jd));
    }
    if (s.start_jd > s.finish_jd) {
        s.finish_jd = s.start_jd + 35;
        console_line("finish date may be " + date_text(s.finish_jd));
    }
    if (s.finish_jd > last) {
        console_line("no ephemeris for this Date");
        s.finish_jd = last;
        console_line("finish date may be " + date_text(s.finish_jd));
    }
}

void write_month_header(TextFile& out, std::int16_t month, std::int16_t year, const std::string& headings,
                        const std::string& units)
{
    text_write_line(out, "");
    text_write_line(out, fmt_text(MONTH_NAMES[month], 13) + fmt_int(year, 6) + " year");
    text_write_line(out, "");
    text_write_line(out, headings);
    text_write_line(out, units);
}

CalendarDate headed_date(TextFile& out, MonthHeaders& headers, Real t)
{
    const CalendarDate d = jd_to_date(t);
    if (d.month != headers.last_month || d.year != headers.last_year) {
        headers.last_month = d.month;
        headers.last_year = d.year;
        write_month_header(out, d.month, d.year, headers.headings, headers.units);
    }
    return d;
}

bool in_table_span(const SiteSettings& s, Real c)
{
    const Real date = std::floor(c + 0.5L) - 0.5L;   // 0h of the date of c
    return s.start_jd <= date && date <= s.finish_jd;
}

CivilPair civil_pair(const SiteSettings& st, Real first, Real second, Real line_offset)
{
    CivilPair p;
    p.first_offset = event_offset(st, first, line_offset);
    p.second_offset = event_offset(st, second, line_offset);
    p.first_civil = first + p.first_offset;
    p.second_civil = second + p.second_offset;
    p.first = clock_time(p.first_civil);
    p.second = clock_time(p.second_civil);
    p.between_days = st.time_zone ? second - first : p.second_civil - p.first_civil;
    return p;
}

std::unique_ptr<ReplacedFile> choose_output_name(SiteKind kind, TextFile& table)
{
    static const char* const PREFIX[] = {"EphS", "EphM", "ephes"};
    const std::string prefix = PREFIX[kind];
    // A name is taken when anything stands at it; creating the file exclusively claims the
    // number, so runs started together get different numbers. Number 99 is never handed out.
    for (int n = 11; n < 99; ++n) {
        std::unique_ptr<ReplacedFile> file = claim_new_file(prefix + fmt_int(n, 2) + ".txt");
        if (!file) continue;
        replaced_text(table, *file);
        return file;
    }
    // Emptying a table that is there would lose it, or cut one that another run is writing.
    run_time_error(IO_ACCESS_DENIED, "choosing the table file",
                   "no free table number: " + prefix + "11.txt to " + prefix +
                       "98.txt are all taken; move or remove some of them");
}

SiteRun site_start_up(SiteKind kind)
{
    SiteSettings settings = site_defaults(kind);
    read_site_file(settings, kind);
    const Conventions& conventions = read_almanac_settings(CLASSIC);
    site_vector(settings);
    TextFile table;
    std::unique_ptr<ReplacedFile> table_file = choose_output_name(kind, table);
    write_site_header(table, settings, kind);
    if (!is_classic(conventions)) {
        console_line(conventions_line(conventions));
        text_write_line(table, conventions_line(conventions));
        text_write_line(table, "");
    }
    SiteRun run{settings, table, open_ephemeris(EPHEMERIS_FILE_NAME, NO_EPHEMERIS_FILE_LINES), std::move(table_file)};
    if (const std::optional<std::string> model = model_line(run.eph)) {
        console_line(*model);
        text_write_line(run.table, *model);
        text_write_line(run.table, "");
    }
    run.conventions = &conventions;
    check_date_range(run.settings, run.eph.start_jd, run.eph.end_jd, run.eph.file_name);
    return run;
}

SiteScan site_scan_start(SiteRun& run, SiteKind kind)
{
    return site_scan_start(run.eph, *run.conventions, run.settings.site, run.settings, kind, run.settings.sun_altitude,
                           run.settings.start_jd);
}

void site_shut_down(SiteRun& run, CsvFile& csv)
{
    text_close(run.table);
    text_close(csv.text);
    finish_replacing_pair(*run.table_file, csv.replaced);
}

} // namespace ephris
