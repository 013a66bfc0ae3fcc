// eclmap end to end on the generated ephemeris (1999-2031): the maps it writes, checked as XML
// (xmllint) and as pictures (rsvg-convert), every central eclipse of eclsun's catalogue drawn
// once with its type, paths split at the 180-degree meridian, and the settings file eclmap.ini.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_runner.hpp"

namespace {

using test_support::TempDir;

// Runs a shell command in dir; answers its exit status.
int run_command(const std::filesystem::path& dir, const std::string& command)
{
    const std::string line = "cd '" + dir.string() + "' && " + command + " >/dev/null 2>&1 </dev/null";
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> svg_files(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".svg") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The central eclipses of an epolis.txt: "yyyy-mm-dd" -> the map's class of its type.
std::map<std::string, std::string> central_eclipses(const std::string& report, int first_year, int last_year)
{
    static const std::map<std::string, std::string> classes = {
        {"  A  ", "annular"}, {"  T  ", "total"}, {"  AT ", "annular-total"}};
    std::map<std::string, std::string> found;
    for (const std::string& line : test_support::text_lines(report)) {
        if (line.size() < 70 || line[4] != '.' || line[7] != '.') continue;
        const auto type = classes.find(line.substr(24, 5));
        if (type == classes.end()) continue;
        const int year = std::stoi(line.substr(8, 4));
        if (year < first_year || year > last_year) continue;
        const std::string day = line.substr(0, 4);
        const std::string date = line.substr(8, 4) + "-" + line.substr(5, 2) + "-" + (day[2] == ' ' ? "0" : "") +
                                 day.substr(day[2] == ' ' ? 3 : 2);
        found[date] = type->second;
    }
    return found;
}

// The eclipse groups of a map: "yyyy-mm-dd" -> class, counting repeats.
std::multimap<std::string, std::string> drawn_eclipses(const std::string& svg)
{
    std::multimap<std::string, std::string> drawn;
    static const std::regex group("<g id=\"eclipse-([0-9-]+)\" class=\"([a-z-]+)\">");
    for (std::sregex_iterator it(svg.begin(), svg.end(), group), end; it != end; ++it)
        drawn.emplace((*it)[1].str(), (*it)[2].str());
    return drawn;
}

// One default run of eclmap and a run of eclsun with the same (almanac) conventions in the same
// folder, kept for the tests.
struct DefaultRun {
    TempDir dir{"eclmap"};
    test_support::ProgramResult map_run, catalogue_run;
};
const DefaultRun& default_run()
{
    static const DefaultRun* run = [] {
        auto* r = new DefaultRun;
        test_support::copy_e2e_ephemeris(r->dir.path());
        r->map_run = test_support::run_program(ECLMAP_PATH, r->dir.path());
        test_support::write_file(r->dir / "almanac.ini", "1\n");
        r->catalogue_run = test_support::run_program(ECLSUN_PATH, r->dir.path());
        return r;
    }();
    return *run;
}

TEST(Eclmap, DefaultRunDrawsEveryCentralEclipseOfTheCatalogueOnce)
{
    const DefaultRun& run = default_run();
    ASSERT_EQ(run.map_run.exit_code, 0) << run.map_run.output;
    EXPECT_EQ(run.map_run.output,
              "  almanac conventions (almanac.ini)\n"
              "eclmap1999.svg  1999 - 2018   27 central eclipses, 1 non-central\n"
              "eclmap2019.svg  2019 - 2031   18 central eclipses\n");
    ASSERT_EQ(svg_files(run.dir.path()), (std::vector<std::string>{"eclmap1999.svg", "eclmap2019.svg"}));

    const std::string report = test_support::read_file(run.dir / "epolis.txt");
    const struct {
        const char* file;
        int first, last;
    } maps[] = {{"eclmap1999.svg", 1999, 2018}, {"eclmap2019.svg", 2019, 2031}};
    for (const auto& m : maps) {
        SCOPED_TRACE(m.file);
        const std::map<std::string, std::string> expected = central_eclipses(report, m.first, m.last);
        const std::multimap<std::string, std::string> drawn = drawn_eclipses(test_support::read_file(run.dir / m.file));
        EXPECT_EQ(drawn.size(), expected.size());
        for (const auto& [date, type] : expected) {
            EXPECT_EQ(drawn.count(date), 1u) << date;
            const auto it = drawn.find(date);
            if (it != drawn.end()) {
                EXPECT_EQ(it->second, type) << date;
            }
        }
    }
    // The well-known ones are among them.
    const std::string first = test_support::read_file(run.dir / "eclmap1999.svg");
    // The non-central annular eclipse of 2014-04-29 (epolis.txt's "An") with the region its shadow covers.
    for (const char* id : {"eclipse-1999-08-11\" class=\"total", "eclipse-2017-08-21\" class=\"total",
                           "eclipse-2012-05-20\" class=\"annular", "eclipse-2014-04-29\" class=\"annular non-central\""})
        EXPECT_NE(first.find(id), std::string::npos) << id;
    EXPECT_NE(test_support::read_file(run.dir / "eclmap2019.svg").find("eclipse-2024-04-08\" class=\"total"), std::string::npos);
}

TEST(Eclmap, DefaultRunWritesGeojsonBesideEachMapAndASelfContainedAtlas)
{
    const DefaultRun& run = default_run();
    for (const char* name : {"eclmap1999.geojson", "eclmap2019.geojson"}) {
        const std::string text = test_support::read_file(run.dir / name);
        EXPECT_EQ(text.rfind("{\"type\":\"FeatureCollection\",\"features\":[\r\n", 0), 0u) << name;
    }
    // The page refers to nothing outside its folder: every script and style sheet it names lies
    // in eclmap_files/ beside it, and nothing names another host.
    const std::string page = test_support::read_file(run.dir / "eclmap.html");
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_EQ(page.find("http"), std::string::npos);
    std::size_t referred = 0;
    for (const char* attribute : {"src=\"", "href=\""})
        for (std::size_t at = page.find(attribute); at != std::string::npos; at = page.find(attribute, at + 1)) {
            const std::size_t from = at + std::string(attribute).size();
            const std::string name = page.substr(from, page.find('"', from) - from);
            EXPECT_EQ(name.rfind("eclmap_files/", 0), 0u) << name;
            EXPECT_TRUE(std::filesystem::is_regular_file(run.dir / name)) << name;
            ++referred;
        }
    EXPECT_GE(referred, 7u);
    // The catalogue: one entry per central eclipse of the two maps (and the non-central annular
    // one of 2014-04-29, which says so) and one per partial solar and
    // per lunar eclipse of their years, each naming its map, whose data file holds its paths and its Besselian
    // elements.
    const std::string catalogue = test_support::read_file(run.dir / "eclmap_files" / "catalogue.js");
    std::size_t central = 0, partial = 0, lunar = 0;
    for (std::size_t at = catalogue.find("{\"date\":"); at != std::string::npos; at = catalogue.find("{\"date\":", at + 1))
        ++(catalogue.compare(at + 21, 16, "\"type\":\"partial\"") == 0 ? partial
           : catalogue.compare(at + 21, 13, "\"type\":\"lunar") == 0 ? lunar : central);
    EXPECT_EQ(central, 27u + 18u + 1u);
    EXPECT_NE(catalogue.find("{\"date\":\"2014-04-29\",\"type\":\"annular\",\"central\":false,"), std::string::npos);
    EXPECT_GT(partial, 20u);
    EXPECT_GT(lunar, 50u);
    EXPECT_NE(catalogue.find("{\"date\":\"2022-11-08\",\"type\":\"lunar-total\""), std::string::npos);
    EXPECT_NE(catalogue.find("{\"date\":\"2022-10-25\",\"type\":\"partial\""), std::string::npos);
    EXPECT_NE(catalogue.find("{\"date\":\"2024-04-08\",\"type\":\"total\""), std::string::npos);
    const std::string span = test_support::read_file(run.dir / "eclmap_files" / "eclipses2019.js");
    EXPECT_EQ(span.rfind("atlasSpan(2019,\r\n{\"type\":\"FeatureCollection\"", 0), 0u);
    EXPECT_NE(span.find("[\"2024-04-08\",\"2024-04-08T"), std::string::npos);
}

TEST(Eclmap, MapsAreWellFormedXmlAndRender)
{
    const DefaultRun& run = default_run();
    for (const std::string& name : svg_files(run.dir.path())) {
        SCOPED_TRACE(name);
        EXPECT_EQ(run_command(run.dir.path(), "xmllint --noout '" + name + "'"), 0);
        const std::string png = name + ".png";
        ASSERT_EQ(run_command(run.dir.path(), "rsvg-convert -o '" + png + "' '" + name + "'"), 0);
        const std::string picture = test_support::read_file(run.dir / png);
        ASSERT_GT(picture.size(), 24u);
        EXPECT_EQ(picture.substr(1, 3), "PNG");
        // Width and height from the IHDR chunk: the picture's size, 1830 x 850 (the world, the
        // polar insets to its right, the legend below).
        const auto big_endian = [&](std::size_t at) {
            return (static_cast<unsigned char>(picture[at]) << 24) | (static_cast<unsigned char>(picture[at + 1]) << 16) |
                   (static_cast<unsigned char>(picture[at + 2]) << 8) | static_cast<unsigned char>(picture[at + 3]);
        };
        EXPECT_EQ(big_endian(16), 1830);
        EXPECT_EQ(big_endian(20), 850);
        // A blank picture of that size compresses to a few kilobytes; coastlines, paths and
        // labels take far more.
        EXPECT_GT(picture.size(), 100000u);
    }
}

// The points (x, y pixels) of every polyline and polygon of a map, one list each.
std::vector<std::vector<std::pair<double, double>>> drawn_lines(const std::string& svg)
{
    std::vector<std::vector<std::pair<double, double>>> lines;
    // (Found without a regular expression over the list: std::regex recurses once per character
    // matched, more than the stack holds for a long band under the sanitizers.)
    static const std::regex point("(-?[0-9.]+),(-?[0-9.]+)");
    const std::string points_start = " points=\"";
    for (std::size_t at = svg.find(points_start); at != std::string::npos; at = svg.find(points_start, at + 1)) {
        const std::size_t tag = svg.rfind('<', at);
        const std::string name = svg.substr(tag + 1, at - tag - 1);
        if (name != "polyline" && name != "polygon") continue;
        const std::size_t from = at + points_start.size();
        const std::string points = svg.substr(from, svg.find('"', from) - from);
        std::vector<std::pair<double, double>> line;
        for (std::sregex_iterator p(points.begin(), points.end(), point), end; p != end; ++p)
            line.emplace_back(std::stod((*p)[1].str()), std::stod((*p)[2].str()));
        lines.push_back(line);
    }
    return lines;
}

TEST(Eclmap, PathsCrossingTheDateLineAreSplitNotDrawnAcross)
{
    const DefaultRun& run = default_run();
    // No step of a line spans half the map (720 pixels) but along a pole's line of the map (y 40
    // or 760), which closes a band around that pole (2021-06-10 passes the north pole).
    const auto on_pole_line = [](double y) { return y == 40 || y == 760; };
    for (const std::string& name : svg_files(run.dir.path())) {
        SCOPED_TRACE(name);
        for (const auto& line : drawn_lines(test_support::read_file(run.dir / name)))
            for (std::size_t i = 1; i < line.size(); ++i) {
                if (!(on_pole_line(line[i].second) && line[i].second == line[i - 1].second)) {
                    ASSERT_LT(std::abs(line[i].first - line[i - 1].first), 720);
                }
            }
    }
    // The total eclipse of 2016-03-09 runs from Sumatra across the Pacific past 180 degrees: its
    // central line is drawn twice, once ending at the map's eastern edge, once starting at the western one.
    const std::string svg = test_support::read_file(run.dir / "eclmap1999.svg");
    const std::size_t start = svg.find("<g id=\"eclipse-2016-03-09\"");
    ASSERT_NE(start, std::string::npos);
    const std::string group = svg.substr(start, svg.find("</g>", start) - start);
    const auto central = drawn_lines(group);
    ASSERT_EQ(central.size(), 4u);   // polygon and polyline, twice
    const auto by_x = [](const auto& a, const auto& b) { return a.first < b.first; };
    const auto [lo0, hi0] = std::minmax_element(central[1].begin(), central[1].end(), by_x);
    const auto [lo1, hi1] = std::minmax_element(central[3].begin(), central[3].end(), by_x);
    EXPECT_TRUE((lo0->first < 40 && hi1->first > 1480) || (lo1->first < 40 && hi0->first > 1480))
        << lo0->first << " " << hi0->first << " " << lo1->first << " " << hi1->first;
}

TEST(Eclmap, SettingsFileChoosesTheSpanAndTheYearsPerMap)
{
    const std::string report = test_support::read_file(default_run().dir / "epolis.txt");
    for (const char* end : {"\r\n", "\n"}) {
        SCOPED_TRACE(end == std::string("\n") ? "LF" : "CR LF");
        TempDir dir("eclmap");
        test_support::copy_e2e_ephemeris(dir.path());
        test_support::write_file(dir / "eclmap.ini", std::string("2017   first year") + end + "2024 last year" + end +
                                                         "4 years in each map" + end);
        const auto result = test_support::run_program(ECLMAP_PATH, dir.path());
        ASSERT_EQ(result.exit_code, 0) << result.output;
        ASSERT_EQ(svg_files(dir.path()), (std::vector<std::string>{"eclmap2017.svg", "eclmap2021.svg"}));
        EXPECT_EQ(drawn_eclipses(test_support::read_file(dir / "eclmap2017.svg")).size(),
                  central_eclipses(report, 2017, 2020).size());
        EXPECT_EQ(drawn_eclipses(test_support::read_file(dir / "eclmap2021.svg")).size(),
                  central_eclipses(report, 2021, 2024).size());
        EXPECT_NE(result.output.find("eclmap2021.svg  2021 - 2024"), std::string::npos) << result.output;
    }
}

TEST(Eclmap, SettingsOutsideTheFileAreBroughtInsideOrRefused)
{
    // Years beyond the file's range are cut to it, and the console says which years are drawn;
    // a span that is empty or wholly outside the file is refused before any map. No years per
    // map means the default 20, more years than the span one map.
    const struct {
        const char* settings;
        std::vector<std::string> maps;
        int exit_code;
        const char* message;
    } cases[] = {
        {"1800\r\n2500\r\n0\r\n", {"eclmap1999.svg", "eclmap2019.svg"}, 0,
         "eclmap.ini: the maps cover 1999 to 2031, the years of 1800 to 2500 inside the ephemeris file\n"},
        {"2017\r\n2024\r\n99999999999 years\r\n", {"eclmap2017.svg"}, 0, "eclmap2017.svg  2017 - 2024"},
        {"-99999999999\r\n99999999999\r\n-5\r\n", {"eclmap1999.svg", "eclmap2019.svg"}, 0, "the maps cover 1999 to 2031"},
        {"2017\r\n2010\r\n5\r\n", {}, 1,
         "eclmap.ini line 2: the last year comes before the first year (2017 to 2010): no year to map\n"},
        {"2200\r\n2300\r\n5\r\n", {}, 1,
         "eclmap.ini lines 1 and 2: the years 2200 to 2300 lie outside the years 1999 to 2031 that the ephemeris file covers\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        TempDir dir("eclmap");
        test_support::copy_e2e_ephemeris(dir.path());
        test_support::write_file(dir / "eclmap.ini", c.settings);
        const auto result = test_support::run_program(ECLMAP_PATH, dir.path());
        EXPECT_EQ(result.exit_code, c.exit_code) << result.output;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
        EXPECT_EQ(svg_files(dir.path()), c.maps);
    }
}

// The points (lon, lat degrees) of the central line of one eclipse's group in a map: its first
// polyline (the map draws the line again a turn away where it crosses 180 degrees).
std::vector<std::pair<double, double>> central_line_of(const std::string& svg, const std::string& date)
{
    std::vector<std::pair<double, double>> line;
    const std::size_t start = svg.find("<g id=\"eclipse-" + date + "\"");
    if (start == std::string::npos) return line;
    const std::string group = svg.substr(start, svg.find("</g>", start) - start);
    const std::size_t at = group.find("<polyline points=\"");
    if (at == std::string::npos) return line;
    const std::string points = group.substr(at + 18, group.find('"', at + 18) - at - 18);
    static const std::regex point("(-?[0-9.]+),(-?[0-9.]+)");
    // 4 pixels to the degree, the map's corner (40, 40) at 180 W, 90 N.
    for (std::sregex_iterator p(points.begin(), points.end(), point), end; p != end; ++p)
        line.emplace_back((std::stod((*p)[1].str()) - 40) / 4 - 180, 90 - (std::stod((*p)[2].str()) - 40) / 4);
    return line;
}

// Least angular distance (degrees) from a place to a polyline of places, segments divided finely.
double distance_to(const std::vector<std::pair<double, double>>& line, double lon, double lat)
{
    const double k = M_PI / 180;
    double best = 1000;
    for (std::size_t i = 0; i + 1 < line.size(); ++i)
        for (int step = 0; step <= 200; ++step) {
            const double f = step / 200.0;
            const double plon = line[i].first + f * (line[i + 1].first - line[i].first);
            const double plat = line[i].second + f * (line[i + 1].second - line[i].second);
            const double c = std::sin(lat * k) * std::sin(plat * k) + std::cos(lat * k) * std::cos(plat * k) * std::cos((lon - plon) * k);
            best = std::min(best, std::acos(std::min(1.0, c)) / k);
        }
    return best;
}

TEST(Eclmap, CentralLinesPassThePublishedPointsOfGreatestEclipse)
{
    // Published points of greatest eclipse (NASA, geodetic latitude), which lie on the central
    // line: the default (almanac) map's line passes within 0.05 degree of each.
    struct Published {
        const char* date;
        const char* map;
        double lat, lon;
    };
    const Published published[] = {
        {"1999-08-11", "eclmap1999.svg", 45 + 4 / 60.0, 24 + 18 / 60.0},
        {"2009-07-22", "eclmap1999.svg", 24 + 13 / 60.0, 144 + 7 / 60.0},
        {"2017-08-21", "eclmap1999.svg", 36 + 58 / 60.0, -(87 + 40 / 60.0)},
        {"2024-04-08", "eclmap2019.svg", 25 + 17 / 60.0, -(104 + 8 / 60.0)},
        {"2026-08-12", "eclmap2019.svg", 65 + 10 / 60.0, -(25 + 13 / 60.0)},
        {"2027-08-02", "eclmap2019.svg", 25 + 30 / 60.0, 33 + 12 / 60.0},
    };
    const DefaultRun& run = default_run();
    for (const Published& p : published) {
        SCOPED_TRACE(p.date);
        const auto line = central_line_of(test_support::read_file(run.dir / p.map), p.date);
        ASSERT_GT(line.size(), 10u);
        EXPECT_LT(distance_to(line, p.lon, p.lat), 0.05);
    }
}

TEST(Eclmap, ClassicConventionsOnRequestAreNamedOnTheConsoleAndTheMap)
{
    TempDir dir("eclmap");
    test_support::copy_e2e_ephemeris(dir.path());
    test_support::write_file(dir / "almanac.ini", "0\n");
    const auto result = test_support::run_program(ECLMAP_PATH, dir.path());
    ASSERT_EQ(result.exit_code, 0) << result.output;
    EXPECT_EQ(result.output.rfind("  classic conventions (almanac.ini)\n", 0), 0u) << result.output;
    EXPECT_NE(test_support::read_file(dir / "eclmap1999.svg").find(">classic conventions (almanac.ini)</text>"),
              std::string::npos);
    EXPECT_NE(test_support::read_file(default_run().dir / "eclmap1999.svg").find(">almanac conventions (almanac.ini)</text>"),
              std::string::npos);
}

TEST(Eclmap, MalformedSettingsStopWithError106)
{
    TempDir dir("eclmap");
    test_support::copy_e2e_ephemeris(dir.path());
    test_support::write_file(dir / "eclmap.ini", "2017\r\n20x4\r\n4\r\n");
    const auto result = test_support::run_program(ECLMAP_PATH, dir.path());
    EXPECT_EQ(result.exit_code, 106);
    EXPECT_EQ(result.output, "eclmap.ini line 2: \"20x4\" is not a whole number\nRuntime error 106 at reading eclmap.ini line 2.\n");
    EXPECT_TRUE(svg_files(dir.path()).empty());
}

} // namespace

// The Besselian elements beside each map: one row per eclipse it draws, the published header,
// and the 2017-08-21 row near NASA's elements (within the ephemeris difference of 0.0025 radii
// for x0 and y0, and 1e-4 for their rates; eclipse_besselian_test compares them fully).
TEST(Eclmap, DefaultRunWritesTheBesselianElementsOfEveryEclipseItDraws)
{
    const DefaultRun& run = default_run();
    // (1999 to 2018: 27 central eclipses and the non-central one of 2014-04-29.)
    for (const auto& [name, eclipses] : {std::pair{"eclmap1999-besselian.csv", 28u}, std::pair{"eclmap2019-besselian.csv", 18u}}) {
        SCOPED_TRACE(name);
        const std::vector<std::string> rows = test_support::split_lines(test_support::read_file(run.dir / name), "\r\n");
        ASSERT_EQ(rows.size(), eclipses + 1);
        EXPECT_EQ(rows[0].rfind("date,greatest_ut,type,t0_tt,delta_t_s,first_h,last_h,x0,x1,x2,x3,y0,", 0), 0u);
        EXPECT_NE(rows[0].find(",mu0,mu1,mu2,mu3,tan_f1,tan_f2,k1,k2,earth_radius_km"), std::string::npos);
    }
    const std::vector<std::string> rows =
        test_support::split_lines(test_support::read_file(run.dir / "eclmap1999-besselian.csv"), "\r\n");
    const auto row = std::find_if(rows.begin(), rows.end(), [](const std::string& r) { return r.rfind("2017-08-21,", 0) == 0; });
    ASSERT_NE(row, rows.end());
    std::vector<std::string> fields;
    std::istringstream in(*row);
    for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
    ASSERT_EQ(fields.size(), 36u);
    EXPECT_EQ(fields[2], "total");
    EXPECT_EQ(fields[3], "2017-08-21T18:00:00.000");
    EXPECT_NEAR(std::stod(fields[7]), -0.129571, 0.0025);    // x0
    EXPECT_NEAR(std::stod(fields[8]), 0.5406426, 1e-4);      // x1
    EXPECT_NEAR(std::stod(fields[11]), 0.485416, 0.0025);    // y0
    EXPECT_NEAR(std::stod(fields[15]), 11.86696, 1e-3);      // d0
    EXPECT_NEAR(std::stod(fields[23]), -0.004025, 1e-4);     // l2_0
    EXPECT_NEAR(std::stod(fields[27]), 89.24543, 1e-3);      // mu0
    EXPECT_NEAR(std::stod(fields[28]), 15.003937, 1e-4);     // mu1
}
