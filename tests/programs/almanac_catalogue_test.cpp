// eclsun and eclmoon with the almanac conventions (almanac.ini = 1) on the generated ephemeris
// (1999-2031): the well-documented eclipses of tests/data/known_events.txt, whose published
// times, central points and durations the almanac conventions must meet closely.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_runner.hpp"

namespace {

std::vector<std::string> run_with_almanac_conventions(const char* program, const char* report_name)
{
    test_support::TempDir dir("almanac-catalogue");
    test_support::copy_e2e_ephemeris(dir.path());
    test_support::write_file(dir / "almanac.ini", "1\n");
    const auto result = test_support::run_program(program, dir.path());
    EXPECT_EQ(result.exit_code, 0) << result.output;
    return test_support::text_lines(test_support::read_file(dir / report_name));
}

using test_support::line_of;

int field(const std::string& line, int first, int last) { return std::stoi(line.substr(first - 1, last - first + 1)); }
double real_field(const std::string& line, int first, int last) { return std::stod(line.substr(first - 1, last - first + 1)); }

TEST(AlmanacEclsun, KnownSolarEclipsesAtTheirPublishedTimesPointsAndDurations)
{
    const std::vector<std::string> report = run_with_almanac_conventions(ECLSUN_PATH, "epolis.txt");
    int compared = 0;
    for (const std::string& row : test_support::reference_rows("known_events.txt")) {
        if (row.compare(0, 5, "solar") != 0) continue;
        std::istringstream fields(row);
        std::string kind, date, time, type, duration;
        double lon = 0, lat = 0;
        fields >> kind >> date >> time >> type >> lon >> lat >> duration;
        int year, month, day, h, m, s, dm, ds;
        std::sscanf(date.c_str(), "%d-%d-%d", &year, &month, &day);
        std::sscanf(time.c_str(), "%d:%d:%d", &h, &m, &s);
        std::sscanf(duration.c_str(), "%dm%ds", &dm, &ds);
        SCOPED_TRACE(row);
        const std::string* line = line_of(report, day, month, year);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->substr(24, 5), "  " + type + std::string(3 - type.size(), ' '));
        // UT of the least axis distance; the Moon of the generated file runs 5 to 9 km behind
        // DE431 over these years, which puts every eclipse 5 to 9 s late.
        const int seconds = field(*line, 13, 17) * 3600 + field(*line, 18, 20) * 60 + field(*line, 21, 23);
        EXPECT_NEAR(seconds, h * 3600 + m * 60 + s, 20);
        EXPECT_NEAR(field(*line, 39, 44) * 60 + field(*line, 45, 47), dm * 60 + ds, 3);
        // The central point in east longitude and geodetic latitude, as published.
        EXPECT_NEAR(real_field(*line, 56, 63), lon, 0.1);
        EXPECT_NEAR(real_field(*line, 64, 70), lat, 0.1);
        ++compared;
    }
    EXPECT_EQ(compared, 6);
}

} // namespace

namespace {

// One row of tests/data/published_lunar_eclipses.txt.
struct PublishedLunar {
    int year = 0, month = 0, day = 0;
    std::string greatest, type, umbral, total;
};
std::vector<PublishedLunar> published_lunar_eclipses()
{
    std::vector<PublishedLunar> rows;
    for (const std::string& row : test_support::reference_rows("published_lunar_eclipses.txt")) {
        std::istringstream fields(row);
        std::string date;
        PublishedLunar e;
        fields >> date >> e.greatest >> e.type >> e.umbral >> e.total;
        std::sscanf(date.c_str(), "%d-%d-%d", &e.year, &e.month, &e.day);
        rows.push_back(e);
    }
    return rows;
}

// The non-central annular of 2014-04-29 (the antumbra touches Antarctica, the axis misses the
// Earth) is An as the canons type it, with its legend line; the partial of 2014-10-23 stays P.
TEST(AlmanacEclsun, NonCentralEclipsesHaveTheCanonsTypeWithTheMarkN)
{
    const std::vector<std::string> report = run_with_almanac_conventions(ECLSUN_PATH, "epolis.txt");
    const std::string* annular = line_of(report, 29, 4, 2014);
    ASSERT_NE(annular, nullptr);
    EXPECT_EQ(annular->substr(24, 5), "  An ");
    EXPECT_EQ(annular->size(), 38u);   // no central duration, width or point
    const std::string* partial = line_of(report, 23, 10, 2014);
    ASSERT_NE(partial, nullptr);
    EXPECT_EQ(partial->substr(24, 5), "  P  ");
    EXPECT_NE(std::find(report.begin(), report.end(), "  Tn An case eclipse  total, annular, non-central"), report.end());
}

TEST(AlmanacEclmoon, PublishedLunarEclipsesWithTheirTypesTimesAndDurations)
{
    // Over the generated file's years: the published type, greatest eclipse to the minute, the
    // umbral phase and totality within a minute. The line gives whole minutes, and the instant
    // its minute cut.
    const std::vector<std::string> report = run_with_almanac_conventions(ECLMOON_PATH, "epolim.txt");
    int compared = 0;
    for (const PublishedLunar& e : published_lunar_eclipses()) {
        if (e.year < 1999 || e.year > 2030) continue;
        SCOPED_TRACE(std::to_string(e.year) + "-" + std::to_string(e.month) + "-" + std::to_string(e.day));
        const std::string* line = line_of(report, e.day, e.month, e.year);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->substr(24, 3), " " + e.type + " ");
        if (e.greatest != "-") {
            int h, m, s;
            std::sscanf(e.greatest.c_str(), "%d:%d:%d", &h, &m, &s);
            EXPECT_NEAR(field(*line, 13, 20) * 60 + field(*line, 21, 24), h * 60 + m + s / 60.0, 1);
        }
        if (e.umbral != "-") {
            EXPECT_NEAR(field(*line, 38, 42), std::stod(e.umbral), 1);
        }
        if (e.total != "-") {
            EXPECT_NEAR(field(*line, 45, 49), std::stod(e.total), 1);
        }
        ++compared;
    }
    EXPECT_GE(compared, 8);
}

TEST(AlmanacEclmoon, PenumbralEclipsesAreListedWithTheirPenumbralMagnitude)
{
    // The penumbral eclipses of 2020 (all four of the year were penumbral): type N, the
    // penumbral magnitudes of the catalogue (0.896, 0.568, 0.355, 0.828), no umbral phase.
    const std::vector<std::string> report = run_with_almanac_conventions(ECLMOON_PATH, "epolim.txt");
    struct Case {
        int day, month;
        double magnitude;
    };
    for (const Case& c : {Case{10, 1, 0.896}, Case{5, 6, 0.568}, Case{5, 7, 0.355}, Case{30, 11, 0.828}}) {
        SCOPED_TRACE(c.day * 100 + c.month);
        const std::string* line = line_of(report, c.day, c.month, 2020);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->substr(24, 3), " N ");
        EXPECT_NEAR(real_field(*line, 28, 35), c.magnitude, 0.01);
        EXPECT_EQ(line->substr(37, 14), "   --     --  ");
    }
}

} // namespace
