// Dates of years outside 1000..9999 in every text eclmap and eclsite write, and in the eclipse
// catalogue's CSV file: ISO 8601 expanded years ("-1504-04-30", "+10005-05-23", "0795-07-29"),
// never cut to ten characters nor padded with blanks. The ephemeris is the generated one with
// its records moved by a whole number of days: the same motions, other dates.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/program_runner.hpp"

namespace {

using test_support::read_file;
using test_support::TempDir;
using test_support::text_lines;

constexpr std::size_t RECORD_BYTES = 5960;

// The generated ephemeris copied into dir as "orbixp.bin", every record's start moved by days.
void copy_moved_ephemeris(const TempDir& dir, double days)
{
    std::string file = read_file(std::filesystem::path(E2E_EPHEMERIS_DIR) / "orbixp.bin");
    for (std::size_t at = 0; at + RECORD_BYTES <= file.size(); at += RECORD_BYTES) {
        std::uint64_t bits = 0;
        for (int b = 7; b >= 0; --b) bits = (bits << 8) | static_cast<unsigned char>(file[at + static_cast<std::size_t>(b)]);
        bits = std::bit_cast<std::uint64_t>(std::bit_cast<double>(bits) + days);
        for (int b = 0; b < 8; ++b) file[at + static_cast<std::size_t>(b)] = static_cast<char>(bits >> (8 * b));
    }
    test_support::write_file(dir / "orbixp.bin", file);
}

// An ISO 8601 date with the year as the suite writes it: four digits, or a sign and four or more.
const std::string DATE = "(?:[0-9]{4}|[+-][0-9]{4,})-[0-9]{2}-[0-9]{2}";
const std::string CLOCK = "[0-9]{2}:[0-9]{2}:[0-9]{2}";

bool whole(const std::string& text, const std::string& pattern) { return std::regex_match(text, std::regex(pattern)); }

// Every capture of pattern's group 1 in text.
std::vector<std::string> captures(const std::string& text, const std::string& pattern)
{
    std::vector<std::string> found;
    const std::regex re(pattern);
    for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it) found.push_back((*it)[1].str());
    return found;
}

std::vector<std::string> csv_fields(const std::string& row)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t comma; (comma = row.find(',', start)) != std::string::npos; start = comma + 1)
        fields.push_back(row.substr(start, comma - start));
    fields.push_back(row.substr(start));
    return fields;
}

} // namespace

TEST(FarYears, EclmapEclsiteAndTheCatalogueWriteExpandedYears)
{
    const struct {
        double days;        // the records moved by
        const char* year;   // a year of the moved span, as its dates write it
    } cases[] = {{-1279470, "-1504"}, {2924054, "+10005"}, {-439761, "0795"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        TempDir dir("far-years");
        copy_moved_ephemeris(dir, c.days);
        test_support::write_file(dir / "ephris.ini", "Moscow\r\n55 42 0\r\n37 32 39\r\n3\r\n1 5 2001\r\n3 5 2001\r\n-7\r\n");
        const test_support::ProgramResult site = test_support::run_program(ECLSITE_PATH, dir.path());
        ASSERT_EQ(site.exit_code, 0) << site.output;
        const test_support::ProgramResult map = test_support::run_program(ECLMAP_PATH, dir.path());
        ASSERT_EQ(map.exit_code, 0) << map.output;
        ASSERT_EQ(test_support::run_program(ECLSUN_PATH, dir.path()).exit_code, 0);

        // eclsite's console, report and table.
        std::size_t seen = 0;
        for (const std::string& line : text_lines(site.output)) {
            if (line.rfind("  solar ", 0) != 0 && line.rfind("  lunar ", 0) != 0) continue;
            EXPECT_TRUE(whole(line, "  (solar|lunar) " + DATE + "  [a-z]+")) << line;
            seen += line.find(std::string(" ") + c.year + "-") != std::string::npos ? 1 : 0;
        }
        EXPECT_GT(seen, 0u) << site.output;
        for (const std::string& line : text_lines(read_file(dir / "eclsite.txt"))) {
            // The title of an eclipse's block is the one line with a single blank before its text.
            if (line.size() > 1 && line[0] == ' ' && line[1] != ' ') {
                EXPECT_TRUE(whole(line, " " + DATE + "  (solar|lunar) eclipse, .*")) << line;
            }
            if (whole(line, "  (P1|U1|U2|max|U3|U4|P4|C1|C2|C3|C4|rise|set) .*")) {
                EXPECT_TRUE(whole(line, "  [A-Za-z0-9]+ +" + DATE + " " + CLOCK + "   " + DATE + " " + CLOCK + " .*")) << line;
            }
        }
        const std::vector<std::string> rows = text_lines(read_file(dir / "eclsite.csv"));
        ASSERT_GT(rows.size(), 2u);
        // Every instant by its column's name: "*_ut" in UT, "*_civil" on the site's clock.
        const std::vector<std::string> columns = csv_fields(rows[0]);
        for (std::size_t r = 1; r < rows.size(); ++r) {
            if (rows[r].empty()) continue;
            const std::vector<std::string> fields = csv_fields(rows[r]);
            ASSERT_EQ(fields.size(), columns.size()) << rows[r];
            EXPECT_TRUE(whole(fields[1], DATE)) << rows[r];
            for (std::size_t k = 0; k < columns.size(); ++k) {
                if (fields[k].empty()) continue;
                if (columns[k].ends_with("_ut")) {
                    EXPECT_TRUE(whole(fields[k], DATE + "T" + CLOCK + "Z")) << rows[r];
                }
                if (columns[k].ends_with("_civil")) {
                    EXPECT_TRUE(whole(fields[k], DATE + "T" + CLOCK + ".*")) << rows[r];
                }
            }
        }

        // eclmap's GeoJSON, atlas page and map labels.
        std::string geojson, svg;
        for (const std::string& name : test_support::list_folder(dir.path())) {
            if (name.ends_with(".geojson")) geojson += read_file(dir / name);
            if (name.ends_with(".svg")) svg += read_file(dir / name);
        }
        const std::vector<std::string> dates = captures(geojson, "\"date\":\"([^\"]*)\"");
        ASSERT_FALSE(dates.empty());
        for (const std::string& d : dates) EXPECT_TRUE(whole(d, DATE)) << d;
        for (const std::string& t : captures(geojson, "_ut\":\"([^\"]*)\"")) {
            if (!t.empty()) {
                EXPECT_TRUE(whole(t, DATE + "T" + CLOCK + "Z")) << t;
            }
        }
        const std::string atlas = read_file(dir / "eclmap_files" / "catalogue.js");
        const std::vector<std::string> atlas_dates = captures(atlas, "\"date\":\"([^\"]*)\"");
        EXPECT_FALSE(atlas_dates.empty());
        for (const std::string& d : atlas_dates) EXPECT_TRUE(whole(d, DATE)) << d;
        for (const std::string& t : captures(atlas, "\"greatest_ut\":\"([^\"]*)\""))
            EXPECT_TRUE(whole(t, DATE + "T" + CLOCK + "Z")) << t;
        const std::vector<std::string> labels = captures(svg, "<text [^>]*>([^<]*-[0-9]{2} [0-9]{2}:[0-9]{2})</text>");
        ASSERT_FALSE(labels.empty());
        for (const std::string& l : labels) EXPECT_TRUE(whole(l, DATE + " [0-9]{2}:[0-9]{2}")) << l;
        EXPECT_NE(svg.find(std::string("<g id=\"eclipse-") + c.year + "-"), std::string::npos);

        // The catalogue's CSV, whose routine the others share.
        const std::vector<std::string> catalogue = text_lines(read_file(dir / "epolis.csv"));
        ASSERT_GT(catalogue.size(), 2u);
        for (std::size_t r = 1; r < catalogue.size(); ++r) {
            if (!catalogue[r].empty()) {
                EXPECT_TRUE(whole(csv_fields(catalogue[r])[0], DATE)) << catalogue[r];
            }
        }
    }
}
