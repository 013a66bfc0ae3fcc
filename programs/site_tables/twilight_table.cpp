#include "programs/site_tables/twilight_table.hpp"

#include <cmath>

#include "ephem/time_scales.hpp"
#include "programs/common/console.hpp"
#include "platform/number_format.hpp"
#include "programs/site_tables/site_csv.hpp"
#include "site/site_events.hpp"

namespace ephris {

namespace {

// Column headings of the table under each month's name.
constexpr const char* HEADINGS = "  day  twilight finish   twilight start    time between";
constexpr const char* UNITS = "            h   m             h   m           h  m  s";
// The table of an altitude that the Sun passes on no date of the span (polar day or night, or an
// altitude beyond the Sun's reach at the site).
constexpr const char* NEVER_REACHED = "  the Sun does not pass this altitude on any date of the table";

// Console echo of one event: hours, minutes and whole seconds.
std::string console_time(std::int16_t hours, const ClockTime& c)
{
    return fmt_int(hours, 6) + " h" + fmt_int(c.minutes, 4) + " m" +
           fmt_int(static_cast<long long>(std::trunc(c.seconds)), 4) + " s";
}

// The day line of one morning-evening pair, in the civil time in force at the middle of the
// light period (under a time zone each time in the zone's time at its instant); the middle also
// places the summer-time marks, under the month header of its date.
// The console text goes to the open console line. A pair whose morning event falls outside the
// table's dates writes nothing. The same pair goes to the CSV file as a row when there is one.
void write_day_line(TextFile& out, MonthHeaders& headers, std::string& console, const SiteSettings& st,
                    const SkyCycle& s, CsvFile* csv)
{
    const Real mid = s.rise + (s.set - s.rise) * 0.5L;
    const Real off = civil_offset(st, mid);
    const CivilPair night = civil_pair(st, s.rise, s.set, off);
    const Real morning_civil = night.first_civil;
    if (!in_table_span(st, morning_civil)) return;
    headed_date(out, headers, morning_civil);
    const ClockTime& morning = night.first;
    const ClockTime& evening = night.second;
    // An evening event after civil midnight keeps counting the hours of the same night.
    const std::int16_t evening_hours = evening.hours == 0 ? std::int16_t(24) : evening.hours;
    ClockTime between;
    seconds_to_hms(night.between_days * SECONDS_PER_DAY, between.hours, between.minutes, between.seconds);

    std::string line = fmt_int(morning.day, 5) + fmt_int(morning.hours, 7) + fmt_int(morning.minutes, 4) +
                       fmt_int(evening_hours, 14) + fmt_int(evening.minutes, 4) +
                       fmt_int(between.hours, 12) + fmt_int(between.minutes, 3) + fmt_real(between.seconds, 6, 2) +
                       fmt_text(WEEKDAY_NAMES[weekday_index(morning_civil)], 11);
    console += console_time(morning.hours, morning) + console_time(evening_hours, evening);

    const std::string marks = summer_time_mark(st, mid, mid, morning_civil, 1);
    console += marks;
    text_write_line(out, line + marks);
    if (csv)
        csv_write_row(*csv, {iso_date_text(morning_civil), csv_words(WEEKDAY_NAMES[weekday_index(morning_civil)]),
                             iso_civil_text(s.rise, night.first_offset), iso_civil_text(s.set, night.second_offset),
                             csv_real(night.between_days * SECONDS_PER_DAY, 3), csv_words(marks)});
}

} // namespace

void write_twilight_table(SiteRun& run, CsvFile* csv)
{
    const SiteSettings& st = run.settings;
    MonthHeaders headers{HEADINGS, UNITS};
    std::int16_t last_day = 0;
    std::string console;   // the open console line: a date and the times found on it
    // A date line for every UT date scanned.
    const auto on_step = [&](Real t) {
        const CalendarDate date = jd_to_date(t);
        if (date.day != last_day) {
            last_day = date.day;
            console_line(console);
            console = " date" + fmt_int(date.day, 4) + "." + fmt_int(date.month, 2) + "." + fmt_int(date.year, 4);
        }
    };
    for_each_twilight(run.eph, *run.conventions, st.site, st, st.sun_altitude, st.start_jd, st.finish_jd, on_step,
                      [&](const SkyCycle& c) { write_day_line(run.table, headers, console, st, c, csv); });
    console_line(console);
    // No month was headed: not one morning or evening passage in the span.
    if (headers.last_month == 0) {
        text_write_line(run.table, NEVER_REACHED);
        console_line(NEVER_REACHED);
    }
}

} // namespace ephris
