#include "programs/site_tables/sun_table.hpp"

#include <cmath>

#include "ephem/time_scales.hpp"
#include "programs/common/console.hpp"
#include "platform/number_format.hpp"
#include "programs/site_tables/site_csv.hpp"
#include "site/site_events.hpp"

namespace ephris {

namespace {

// Column headings of the table under each month's name.
constexpr const char* HEADINGS = "  day  Sun rise     Sun set  length of day     Culmination";
constexpr const char* UNITS = "          h   m       h   m      h  m  s         h  m  s";

// Console echo of one event: hours, minutes and whole seconds.
std::string console_time(const ClockTime& c)
{
    return fmt_int(c.hours, 4) + " h" + fmt_int(c.minutes, 4) + " m" +
           fmt_int(static_cast<long long>(std::trunc(c.seconds)), 4) + " s";
}

// The day line of one rise-set-culmination cycle, all columns in the civil time in force at
// the culmination (under a time zone each time in the zone's time at its instant), under the
// month header of its date; t is the scan time, which places the
// summer-time marks. A cycle whose sunrise falls outside the table's dates writes nothing. The
// same day goes to the CSV file as a row when there is one.
void write_day_line(TextFile& out, MonthHeaders& headers, const SiteSettings& st, const SkyCycle& s, CsvFile* csv)
{
    const Real off = civil_offset(st, s.culmination);
    const CivilPair day = civil_pair(st, s.rise, s.set, off);
    const Real rise_civil = day.first_civil;
    if (!in_table_span(st, rise_civil)) return;
    headed_date(out, headers, rise_civil);
    const ClockTime& rise = day.first;
    const ClockTime& set = day.second;
    const ClockTime culmination = clock_time(s.culmination + off);
    ClockTime length;
    seconds_to_hms(day.between_days * SECONDS_PER_DAY, length.hours, length.minutes, length.seconds);

    std::string line = fmt_int(rise.day, 5) + fmt_int(rise.hours, 5) + fmt_int(rise.minutes, 4) +
                       fmt_int(set.hours, 8) + fmt_int(set.minutes, 4) +
                       fmt_int(length.hours, 7) + fmt_int(length.minutes, 3) + fmt_real(length.seconds, 6, 2) +
                       fmt_int(culmination.hours, 7) + fmt_int(culmination.minutes, 3) +
                       fmt_real(culmination.seconds, 6, 2) +
                       fmt_text(WEEKDAY_NAMES[weekday_index(rise_civil)], 13);

    const std::string mark = summer_time_mark(st, s.scan_time, s.culmination, rise_civil, 2);
    line += mark;

    // The year keeps a blank before it also when it needs five characters or a minus sign.
    console_line(fmt_int(rise.day, 4) + fmt_int(rise.month, 3) + " " + fmt_int(rise.year, 4) + "  rise" +
                 console_time(rise) + "  set" + console_time(set));
    text_write_line(out, line);
    if (csv)
        csv_write_row(*csv, {iso_date_text(rise_civil), csv_words(WEEKDAY_NAMES[weekday_index(rise_civil)]),
                             iso_civil_text(s.rise, day.first_offset), iso_civil_text(s.set, day.second_offset),
                             csv_real(day.between_days * SECONDS_PER_DAY, 3), iso_civil_text(s.culmination, off),
                             csv_words(mark)});
}

} // namespace

void write_sun_table(SiteRun& run, CsvFile* csv)
{
    const SiteSettings& st = run.settings;
    MonthHeaders headers{HEADINGS, UNITS};
    for_each_sun_cycle(run.eph, *run.conventions, st.site, st, st.start_jd, st.finish_jd, [&](const SkyCycle& c) {
        // A culmination that could not be found leaves the day out rather than show a wrong time.
        if (c.culmination_found) write_day_line(run.table, headers, st, c, csv);
    });
}

} // namespace ephris
