#include "site/twilight_table.hpp"

#include <cmath>

#include "ephem/time_scales.hpp"
#include "platform/number_format.hpp"
#include "site/site_events.hpp"

namespace {

// Month header of the table, written when the scan enters a new UT month.
void write_month_header(TextFile& out, std::int16_t month, std::int16_t year)
{
    text_write_line(out, "");
    text_write_line(out, fmt_text(MONTH_NAMES[month], 13) + fmt_int(year, 6) + " year");
    text_write_line(out, "");
    text_write_line(out, "  day  twilight finish   twilight start    time between");
    text_write_line(out, "            h   m             h   m           h  m  s");
}

// Console echo of one event: hours, minutes and whole seconds.
std::string console_time(std::int16_t hours, const ClockTime& c)
{
    return fmt_int(hours, 6) + " h" + fmt_int(c.minutes, 4) + " m" +
           fmt_int(static_cast<long long>(std::trunc(c.seconds)), 4) + " s";
}

// The day line of one morning-evening pair, in the civil time in force at the middle of the
// light period, which also places the summer-time marks. The console text goes to the open
// console line.
void write_day_line(TextFile& out, std::string& console, const SiteSettings& st, const EventSearch& s)
{
    const Real mid = s.rise + (s.set - s.rise) * 0.5L;
    const Real off = civil_offset(st, mid);
    const Real morning_civil = s.rise + off;
    const Real evening_civil = s.set + off;
    const ClockTime morning = clock_time(morning_civil);
    const ClockTime evening = clock_time(evening_civil);
    // An evening event after civil midnight keeps counting the hours of the same night.
    const std::int16_t evening_hours = evening.hours == 0 ? std::int16_t(24) : evening.hours;
    ClockTime between;
    seconds_to_hms((evening_civil - morning_civil) * 86400, between.hours, between.minutes, between.seconds);

    std::string line = fmt_int(morning.day, 5) + fmt_int(morning.hours, 7) + fmt_int(morning.minutes, 4) +
                       fmt_int(evening_hours, 14) + fmt_int(evening.minutes, 4) +
                       fmt_int(between.hours, 12) + fmt_int(between.minutes, 3) + fmt_real(between.seconds, 6, 2) +
                       fmt_text(WEEKDAY_NAMES[weekday_index(morning_civil)], 11);
    console += console_time(morning.hours, morning) + console_time(evening_hours, evening);

    std::int16_t day, month, year;
    Real seconds;
    jd_to_date(mid, day, month, year, seconds);
    Real summer_start, summer_end;
    summer_time_window(year, summer_start, summer_end);
    std::string marks;
    if (0 < mid - summer_start && mid - summer_start < 1) marks += " Summer Time";
    if (0 < mid - summer_end && mid - summer_end < 1) marks += " Winter Time";
    console += marks;
    text_write_line(out, line + marks);
}

} // namespace

void write_twilight_table(SiteRun& run)
{
    const SiteSettings& st = run.settings;
    const EventParameters p = event_parameters(SITE_TWILIGHT, st);
    SkyState sky;
    sky.eph = &run.eph;
    sky.site = st.site;
    EventSearch s;
    scan_start(s, p, sky, SITE_TWILIGHT, st.start_jd);

    std::int16_t last_month = 0, last_day = 0;
    std::string console;   // the open console line: a date and the times found on it
    while (s.t < st.finish_jd) {
        scan_advance(s, p);
        std::int16_t day, month, year;
        Real seconds;
        jd_to_date(s.t, day, month, year, seconds);
        if (month != last_month) {
            last_month = month;
            write_month_header(run.table, month, year);
        }
        if (day != last_day) {
            last_day = day;
            console_line(console);
            console = " date" + fmt_int(day, 4) + "." + fmt_int(month, 2) + "." + fmt_int(year, 4);
        }
        if (scan_events(s, p, sky)) {
            write_day_line(run.table, console, st, s);
            scan_line_written(s);
        }
    }
    console_line(console);
}
