#include "site/sun_table.hpp"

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
    text_write_line(out, "  day  Sun rise     Sun set  length of day     Culmination");
    text_write_line(out, "          h   m       h   m      h  m  s         h  m  s");
}

// Console echo of one event: hours, minutes and whole seconds.
std::string console_time(const ClockTime& c)
{
    return fmt_int(c.hours, 4) + " h" + fmt_int(c.minutes, 4) + " m" +
           fmt_int(static_cast<long long>(std::trunc(c.seconds)), 4) + " s";
}

// The day line of one rise-set-culmination cycle, all columns in the civil time in force at
// the culmination; t is the scan time, which places the summer-time marks.
void write_day_line(TextFile& out, const SiteSettings& st, const EventSearch& s)
{
    const Real off = civil_offset(st, s.culmination);
    const Real rise_civil = s.rise + off;
    const Real set_civil = s.set + off;
    const ClockTime rise = clock_time(rise_civil);
    const ClockTime set = clock_time(set_civil);
    const ClockTime culmination = clock_time(s.culmination + off);
    ClockTime length;
    seconds_to_hms((set_civil - rise_civil) * 86400, length.hours, length.minutes, length.seconds);

    std::string line = fmt_int(rise.day, 5) + fmt_int(rise.hours, 5) + fmt_int(rise.minutes, 4) +
                       fmt_int(set.hours, 8) + fmt_int(set.minutes, 4) +
                       fmt_int(length.hours, 7) + fmt_int(length.minutes, 3) + fmt_real(length.seconds, 6, 2) +
                       fmt_int(culmination.hours, 7) + fmt_int(culmination.minutes, 3) +
                       fmt_real(culmination.seconds, 6, 2) +
                       fmt_text(WEEKDAY_NAMES[weekday_index(rise_civil)], 13);

    std::int16_t day, month, year;
    Real seconds;
    jd_to_date(s.culmination, day, month, year, seconds);
    Real summer_start, summer_end;
    summer_time_window(year, summer_start, summer_end);
    if (0 < s.t - summer_start && s.t - summer_start < 1) line += "  Summer Time";
    if (0 < s.t - summer_end && s.t - summer_end < 1) line += "  Winter Time";

    console_line(fmt_int(rise.day, 4) + fmt_int(rise.month, 3) + fmt_int(rise.year, 5) + "  rise" +
                 console_time(rise) + "  set" + console_time(set));
    text_write_line(out, line);
}

} // namespace

void write_sun_table(SiteRun& run)
{
    const SiteSettings& st = run.settings;
    const EventParameters p = event_parameters(SITE_SUNTAB, st);
    SkyState sky;
    sky.eph = &run.eph;
    sky.site = st.site;
    EventSearch s;
    scan_start(s, p, sky, SITE_SUNTAB, st.start_jd);

    // Starts one below the start month as written (0 for January), so its header comes first.
    std::int16_t last_month = static_cast<std::int16_t>(st.start_month - 1);
    while (s.t < st.finish_jd) {
        scan_advance(s, p);
        std::int16_t day, month, year;
        Real seconds;
        jd_to_date(s.t, day, month, year, seconds);
        if (month != last_month) {
            last_month = month;
            write_month_header(run.table, month, year);
        }
        if (scan_events(s, p, sky)) {
            // A culmination that could not be found leaves the day out rather than show a wrong time.
            if (s.culmination_found) write_day_line(run.table, st, s);
            scan_line_written(s);
        }
    }
}
