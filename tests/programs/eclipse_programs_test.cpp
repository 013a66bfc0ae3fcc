// eclsun and eclmoon end to end: run on the generated ephemeris (1999-2031) in a temporary
// folder, their reports checked line by line and against well-documented eclipses. eclmap shares
// their cases of a missing or damaged ephemeris and of a refused console.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "ephem/ephemeris.hpp"
#include "fixtures/ephemeris_fixture.hpp"
#include "tests/support/program_runner.hpp"

using namespace ephris;

namespace {

using test_support::TempDir;

// Lines of a report; each must end with CR LF.
std::vector<std::string> report_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        EXPECT_NE(end, std::string::npos) << "unterminated last line";
        if (end == std::string::npos) break;
        EXPECT_TRUE(end > start && text[end - 1] == '\r') << "line without CR LF: " << text.substr(start, end - start);
        lines.push_back(text.substr(start, end - start - 1));
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> console_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

using test_support::line_of;

struct Catalogue {
    int exit_code;
    std::vector<std::string> report;
    std::vector<std::string> console;
};

Catalogue run_catalogue(const char* program, const char* report_name)
{
    TempDir dir("eclipse");
    test_support::copy_e2e_ephemeris(dir.path());
    const auto result = test_support::run_program(program, dir.path());
    return {result.exit_code, report_lines(test_support::read_file(dir / report_name)), console_lines(result.output)};
}

const Catalogue& solar_catalogue()
{
    static const Catalogue c = run_catalogue(ECLSUN_PATH, "epolis.txt");
    return c;
}

const Catalogue& lunar_catalogue()
{
    static const Catalogue c = run_catalogue(ECLMOON_PATH, "epolim.txt");
    return c;
}

// Events of tests/data/known_events.txt: "solar date time type lon lat duration" or
// "lunar date time type umbral_minutes total_minutes".
struct KnownEvent {
    std::string kind;
    int year, month, day;
    int h, m, s;
    std::string type;
    double lon = 0, lat = 0;
    int duration_s = 0;
    int umbral = 0, total = -1;
};

std::vector<KnownEvent> known_events(const std::string& kind)
{
    std::vector<KnownEvent> events;
    for (const std::string& line : test_support::reference_rows("known_events.txt")) {
        if (line.compare(0, kind.size(), kind) != 0) continue;
        std::istringstream ss(line);
        KnownEvent e;
        std::string date, time;
        ss >> e.kind >> date >> time >> e.type;
        std::sscanf(date.c_str(), "%d-%d-%d", &e.year, &e.month, &e.day);
        e.s = 0;
        std::sscanf(time.c_str(), "%d:%d:%d", &e.h, &e.m, &e.s);
        if (kind == "solar") {
            std::string duration;
            ss >> e.lon >> e.lat >> duration;
            int dm = 0, ds = 0;
            std::sscanf(duration.c_str(), "%dm%ds", &dm, &ds);
            e.duration_s = 60 * dm + ds;
        } else {
            std::string total;
            ss >> e.umbral >> total;
            e.total = total == "-" ? -1 : std::stoi(total);
        }
        events.push_back(e);
    }
    return events;
}

int field(const std::string& line, int first, int last) { return std::stoi(line.substr(first - 1, last - first + 1)); }
double real_field(const std::string& line, int first, int last) { return std::stod(line.substr(first - 1, last - first + 1)); }

// The head of a report: empty line, title, from and to lines, legend, header, empty line.
void expect_head(const std::vector<std::string>& report, const std::vector<std::string>& head)
{
    ASSERT_GT(report.size(), head.size());
    for (std::size_t i = 0; i < head.size(); ++i) EXPECT_EQ(report[i], head[i]) << "line " << i + 1;
}

const std::string FROM_LINE = "  from  2451189.00  10   January  1999";
const std::string TO_LINE = "    to  2462881.00  14   January  2031";

TEST(Eclsun, ReportHeadAndConsoleEcho)
{
    const Catalogue& c = solar_catalogue();
    EXPECT_EQ(c.exit_code, 0);
    expect_head(c.report, {"", "  about the eclipses of the Sun", FROM_LINE, TO_LINE, "", "  P   case eclipse  partial",
                           "  A   case eclipse  annular", "  T   case eclipse  total", "  AT  case eclipse  annular+total", "",
                           "        date     h  m  s         phase      m  s     km  longi-  lati-tude", ""});
    ASSERT_GE(c.console.size(), 2u);
    EXPECT_EQ(c.console[0], "  2451189.00  10  1 1999");
    EXPECT_EQ(c.console[1], "  2462881.00  14  1 2031");
    // One console echo per eclipse line.
    EXPECT_EQ(c.console.size() - 2, c.report.size() - 12);
}

TEST(Eclsun, EclipseLinesHaveTheirColumns)
{
    const Catalogue& c = solar_catalogue();
    int partial = 0, central = 0;
    for (std::size_t i = 12; i < c.report.size(); ++i) {
        const std::string& line = c.report[i];
        SCOPED_TRACE(line);
        ASSERT_GE(line.size(), 38u);
        EXPECT_EQ(line[4], '.');
        EXPECT_EQ(line[7], '.');
        const std::string code = line.substr(24, 5);
        if (code == "  P  ") {
            ++partial;
            EXPECT_EQ(line.size(), 38u);   // ends after the phase
        } else {
            ++central;
            EXPECT_TRUE(code == "  A  " || code == "  T  " || code == "  AT ");
            EXPECT_EQ(line.size(), 70u);
            const double lon = real_field(line, 56, 63);
            EXPECT_GE(lon, 0);
            EXPECT_LT(lon, 360);
            EXPECT_GT(field(line, 39, 44) * 60 + field(line, 45, 47), 0) << "a central eclipse has a central phase";
        }
    }
    // About 2.4 solar eclipses a year over the 32 years.
    EXPECT_GT(partial, 20);
    EXPECT_GT(central, 40);
    EXPECT_GT(partial + central, 70);
    EXPECT_LT(partial + central, 85);
}

// The console echo of each eclipse carries the report's values in its own layout: type code
// first, "h", "m", "s  ph" between the fields, the central duration as "m" and "s", " km".
TEST(Eclsun, ConsoleEchoMirrorsEachReportLine)
{
    const Catalogue& c = solar_catalogue();
    ASSERT_EQ(c.console.size() - 2, c.report.size() - 12);
    for (std::size_t i = 12; i < c.report.size(); ++i) {
        const std::string& line = c.report[i];
        SCOPED_TRACE(line);
        char echo[96];
        std::snprintf(echo, sizeof echo, "%s%s%5dh%2dm%2ds  ph%s", line.substr(24, 5).c_str(), line.substr(0, 12).c_str(),
                      field(line, 13, 17), field(line, 18, 20), field(line, 21, 23), line.substr(29, 9).c_str());
        std::string expected = echo;
        if (line.size() > 38) {
            std::snprintf(echo, sizeof echo, "%6dm%2ds%s km", field(line, 39, 44), field(line, 45, 47),
                          line.substr(47, 8).c_str());
            expected += echo;
        }
        EXPECT_EQ(c.console[i - 10], expected);
    }
    EXPECT_EQ(c.console[3], "  T    11.08.1999   11h 3m51s  ph  1.01542     2m34s     105 km");
}

TEST(Eclsun, FindsTheKnownSolarEclipses)
{
    const Catalogue& c = solar_catalogue();
    for (const KnownEvent& e : known_events("solar")) {
        SCOPED_TRACE(e.year * 10000 + e.month * 100 + e.day);
        const std::string* line = line_of(c.report, e.day, e.month, e.year);
        ASSERT_NE(line, nullptr);
        // The hybrid of 2023 is annular only for seconds at the ends of its path, between the last
        // half-hourly sample and the instant at which the axis leaves the Earth.
        EXPECT_EQ(line->substr(24, 5), "  " + e.type + std::string(3 - e.type.size(), ' '));
        const int seconds = field(*line, 13, 17) * 3600 + field(*line, 18, 20) * 60 + field(*line, 21, 23);
        // Greatest eclipse is the largest phase here, which can lie a minute or more from the
        // instant of least axis distance that the published times give.
        EXPECT_NEAR(seconds, e.h * 3600 + e.m * 60 + e.s, 90);
        const int duration = field(*line, 39, 44) * 60 + field(*line, 45, 47);
        EXPECT_NEAR(duration, e.duration_s, 20);
        // Geocentric latitude here, geodetic in the published data (up to 0.19 degree apart).
        EXPECT_NEAR(real_field(*line, 56, 63), e.lon, 1.0);
        EXPECT_NEAR(real_field(*line, 64, 70), e.lat, 1.0);
    }
}

TEST(Eclmoon, ReportHeadAndLines)
{
    const Catalogue& c = lunar_catalogue();
    EXPECT_EQ(c.exit_code, 0);
    expect_head(c.report, {"", "  about the eclipses of the Moon", FROM_LINE, TO_LINE, "",
                           "  Pmin  case eclipse partial in minute", "  Tmin  case eclipse total   in minute", "",
                           "        date        h   m     phase   Pmin   Tmin    longi-  lati-tude", ""});
    ASSERT_GE(c.console.size(), 2u);
    EXPECT_EQ(c.console[0], "  2451189.00  10  1 1999");
    EXPECT_EQ(c.console[1], "  2462881.00  14  1 2031");
    EXPECT_EQ(c.console.size() - 2, 2 * (c.report.size() - 10));   // two console lines per eclipse
    int partial = 0, total = 0;
    for (std::size_t i = 10; i < c.report.size(); ++i) {
        const std::string& line = c.report[i];
        SCOPED_TRACE(line);
        ASSERT_EQ(line.size(), 66u);
        const double magnitude = real_field(line, 28, 35);
        if (line.substr(44, 7) == "   --  ") {
            ++partial;
            EXPECT_GT(magnitude, 0);
            EXPECT_LT(magnitude, 1.03);
        } else {
            ++total;
            EXPECT_GT(magnitude, 1);
            EXPECT_GT(field(line, 38, 42), field(line, 45, 49));   // the umbral phase holds totality
        }
    }
    EXPECT_GT(partial, 10);
    EXPECT_GT(total, 15);
}

// Each lunar eclipse gives two console lines: the magnitude in 7 with 3, the Pmin and Tmin
// columns as in the report, longitude and latitude without decimals; then the date.
TEST(Eclmoon, ConsoleEchoMirrorsEachReportLine)
{
    const Catalogue& c = lunar_catalogue();
    ASSERT_EQ(c.console.size() - 2, 2 * (c.report.size() - 10));
    for (std::size_t i = 10; i < c.report.size(); ++i) {
        const std::string& line = c.report[i];
        SCOPED_TRACE(line);
        const std::string& echo = c.console[2 * (i - 10) + 2];
        ASSERT_EQ(echo.size(), 39u) << echo;
        EXPECT_EQ(echo.substr(0, 23), line.substr(28, 23));   // magnitude, Pmin, Tmin or "--"
        EXPECT_NEAR(std::stod(echo.substr(23, 8)), real_field(line, 52, 59), 0.5 + 1e-9);
        EXPECT_NEAR(std::stod(echo.substr(31, 8)), real_field(line, 60, 66), 0.5 + 1e-9);
        EXPECT_EQ(c.console[2 * (i - 10) + 3], line.substr(0, 12));
    }
    EXPECT_EQ(c.console[2], "  0.402    140     --       188     -18");
    EXPECT_EQ(c.console[3], "  28.07.1999");
}

TEST(Eclmoon, FindsTheKnownLunarEclipses)
{
    const Catalogue& c = lunar_catalogue();
    for (const KnownEvent& e : known_events("lunar")) {
        SCOPED_TRACE(e.year * 10000 + e.month * 100 + e.day);
        const std::string* line = line_of(c.report, e.day, e.month, e.year);
        ASSERT_NE(line, nullptr);
        const int minutes = field(*line, 13, 20) * 60 + field(*line, 21, 24);
        EXPECT_NEAR(minutes, e.h * 60 + e.m, 5);
        EXPECT_NEAR(field(*line, 38, 42), e.umbral, 4);
        if (e.total < 0) {
            EXPECT_EQ(line->substr(44, 7), "   --  ");
        } else {
            EXPECT_NEAR(field(*line, 45, 49), e.total, 4);
        }
    }
}

// No ephemeris (or a damaged one): the message, a failure status, and yesterday's catalogue kept.
TEST(EclipsePrograms, MissingEphemerisFileKeepsThePreviousCatalogue)
{
    for (const char* program : {ECLSUN_PATH, ECLMOON_PATH, ECLMAP_PATH}) {
        SCOPED_TRACE(program);
        TempDir dir("eclipse");
        test_support::write_file(dir / "epolis.txt", "yesterday's solar catalogue");
        test_support::write_file(dir / "epolim.txt", "yesterday's lunar catalogue");
        const auto result = test_support::run_program(program, dir.path());
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_EQ(test_support::read_file(dir / "epolis.txt"), "yesterday's solar catalogue");
        EXPECT_EQ(test_support::read_file(dir / "epolim.txt"), "yesterday's lunar catalogue");
        EXPECT_EQ(test_support::list_folder(dir.path()), (std::vector<std::string>{"epolim.txt", "epolis.txt"}));
        EXPECT_EQ(result.output, "there is no ephemeris file orbixp.bin\nplease run in this folder simple program orbix.exe\n");
    }
}

// A console that refuses the echo lines (standard output on a full device) stops the catalogue
// with the write error instead of ending with success.
TEST(EclipsePrograms, RefusedConsoleIsAWriteError)
{
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    for (const char* program : {ECLSUN_PATH, ECLMOON_PATH, ECLMAP_PATH}) {
        SCOPED_TRACE(program);
        TempDir dir("eclipse");
        test_support::copy_e2e_ephemeris(dir.path());
        const std::string command = "cd '" + dir.path().string() + "' && '" + program + "' >/dev/full 2>/dev/null </dev/null";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 101);
    }
}

// A damaged file: the Moon's coefficients of some records are not numbers. The catalogue (and
// eclmap, which walks the lunations the same way) must stop with an explanation naming the
// record and a non-zero status rather than print events computed from them.
TEST(EclipsePrograms, DamagedEphemerisStopsTheCatalogue)
{
    for (const char* program : {ECLSUN_PATH, ECLMOON_PATH, ECLMAP_PATH}) {
        SCOPED_TRACE(program);
        TempDir dir("eclipse");
        test_support::copy_e2e_ephemeris(dir.path());
        {
            std::fstream file(dir / "orbixp.bin", std::ios::in | std::ios::out | std::ios::binary);
            const auto nan = std::bit_cast<std::uint64_t>(std::numeric_limits<double>::quiet_NaN());
            const int first = BODY_LAYOUT[BODY_MOON].first;
            for (int r = 120; r < 124; ++r)
                for (int v = first; v < first + 288; ++v) {
                    file.seekp(static_cast<std::streamoff>(r * RECORD_BYTES + 8 * (v - 1)));
                    for (int b = 0; b < 8; ++b) file.put(static_cast<char>(nan >> (8 * b)));
                }
            ASSERT_TRUE(file.good());
        }
        const auto result = test_support::run_program(program, dir.path());
        EXPECT_EQ(result.exit_code, 207);
        EXPECT_NE(result.output.find("the ephemeris file orbixp.bin is damaged: record 120 value "), std::string::npos)
            << result.output;
        EXPECT_NE(result.output.find("Runtime error 207 at reading orbixp.bin record 120."), std::string::npos) << result.output;
        EXPECT_EQ(result.output.find("nan"), std::string::npos) << result.output;
        EXPECT_EQ(result.output.find("NAN"), std::string::npos) << result.output;
    }
}

} // namespace

namespace {

// The whitespace-separated fields of a line.
std::vector<std::string> fields_of(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> fields;
    for (std::string field; in >> field;) fields.push_back(field);
    return fields;
}

} // namespace

// The range lines at the first record of a file far from today (AD 10000, 1001 BC): the year
// keeps a blank before it, on the console and in the report, whatever its width.
TEST(EclipsePrograms, RangeLinesKeepTheYearApartForEveryYear)
{
    const struct {
        double start_jd;     // 0h UT of 1 January of the year, about
        const char* year;
    } cases[] = {{5373484.5, "10000"}, {1355817.5, "-1000"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        TempDir dir("eclipse-years");
        ephem_fixture::write_ephemeris(dir / "orbixp.bin", c.start_jd, 3, [](int, int v) { return 1000.0 * v; });
        const auto console = test_support::run_program(ECLSUN_PATH, dir.path()).output;
        const std::vector<std::string> first = fields_of(test_support::text_lines(console).at(0));
        ASSERT_EQ(first.size(), 4u) << console;
        EXPECT_EQ(first[3], c.year) << console;
    }
}
