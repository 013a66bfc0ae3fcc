// The run of a site program (suntab, moontab, twilight): the check of the requested dates
// against the ephemeris file, the month headers of a table, the choice and creation of a fresh
// numbered table file, start-up and shut-down.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "ephem/ephemeris.hpp"
#include "ephem/time_scales.hpp"
#include "formats/csv_file.hpp"
#include "platform/file_replace.hpp"
#include "platform/real.hpp"
#include "platform/text_file.hpp"
#include "programs/site_tables/site_file.hpp"
#include "site/civil_time.hpp"
#include "site/site_events.hpp"

namespace ephris {

// Sets start_jd and finish_jd from the dates of s and corrects them to keep 5 days inside the
// ephemeris range [eph_start_jd, eph_end_jd], with the console messages. A span that has no
// date inside that range gets the messages, the line "no date of the span is covered by " and
// the file's name, and the program stops with exit code 1.
void check_date_range(SiteSettings& s, Real eph_start_jd, Real eph_end_jd,
                      const std::string& eph_file_name = "orbixp.bin");

// Month header of a table: a blank line, the month's name and year, a blank line, then the
// program's two column heading lines.
void write_month_header(TextFile& out, std::int16_t month, std::int16_t year, const std::string& headings,
                        const std::string& units);

// The month headers of a table: the program's column headings and the month and year headed
// last (0 before the first header).
struct MonthHeaders {
    std::string headings, units;
    std::int16_t last_month = 0, last_year = 0;
};

// Calendar date of the JD t, the date printed on the line about to be written; when its month
// is not the one headed last, the month header is written first. So every line stands under its
// own month, and no month header stands without a line.
CalendarDate headed_date(TextFile& out, MonthHeaders& headers, Real t);

// Whether the civil JD c falls on a date of the table, from the start date to the finish date.
bool in_table_span(const SiteSettings& s, Real c);

// The two events of a cycle (a sunrise and its sunset, the morning and evening of a twilight),
// JDs in UT, on the civil clock of a table line whose offset is line_offset (days): under a time
// zone each in the zone's time at its instant. between_days is the time that passes from one to
// the other: under a time zone the true interval, which a change of its clock between the two
// events would set apart from the difference of their clock times.
struct CivilPair {
    Real first_offset = 0, second_offset = 0;   // days
    Real first_civil = 0, second_civil = 0;     // civil JDs
    ClockTime first, second;
    Real between_days = 0;
};
CivilPair civil_pair(const SiteSettings& st, Real first, Real second, Real line_offset);

// Claims the table file under the first free name of the form EphS11.txt (kind 0), EphM11.txt
// (1), ephes11.txt (2), trying 11, 12, ... to 98 (each created exclusively, so a number is
// claimed by one run only), and opens table on its temporary: the numbered file holds the whole
// table once site_shut_down has replaced it, and is removed if the run stops before. When 11 to
// 98 are all taken, the program stops with run-time error 5 before it touches any file. A table
// file that cannot be created stops the program with the run-time error report, the system's
// reason first.
std::unique_ptr<ReplacedFile> choose_output_name(SiteKind kind, TextFile& table);

// Everything a site program holds for its run.
struct SiteRun {
    SiteSettings settings;
    TextFile table;                             // writing the temporary of table_file
    Ephemeris eph;
    std::unique_ptr<ReplacedFile> table_file;   // the numbered table file claimed
    const Conventions* conventions = &CLASSIC;   // of almanac.ini
};

// Start-up common to the site programs, in order: defaults, "ephris.ini", site vector, the
// table file claimed and created, header block, eph_open (a missing file stops the program there),
// date range check. In the run returned, settings.start_jd/finish_jd are the dates to compute.
SiteRun site_start_up(SiteKind kind);

// The event search of kind over the run's site, clock and dates (site_scan_start of
// site/site_events.hpp). The result points into run.
SiteScan site_scan_start(SiteRun& run, SiteKind kind);

// Shut-down: closes the table file and the CSV file beside it and replaces the claimed name and
// the CSV file as a pair (the ephemeris file closes with the run).
void site_shut_down(SiteRun& run, CsvFile& csv);

} // namespace ephris
