// Helpers for tests that run the real programs in a temporary folder.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

// A fresh empty folder under the system's temporary folder, removed when the object dies.
class TempDir {
public:
    explicit TempDir(const std::string& tag = "suite");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

struct ProgramResult {
    int exit_code = -1;
    std::string output;   // standard output and standard error together
};

// Runs a program with no arguments and no standard input in folder dir; shell_setup (shell
// commands ending with ";", such as a file-size limit) runs in the same shell just before it.
ProgramResult run_program(const std::string& program, const std::filesystem::path& dir, const std::string& shell_setup = "");

std::string read_file(const std::filesystem::path& file);
// The names in folder dir, sorted.
std::vector<std::string> list_folder(const std::filesystem::path& dir);

// The whole text of a reference data file of tests/data; throws, naming the file, when it is
// missing or unreadable, so a test without its reference data fails instead of passing empty.
std::string reference_data(const std::string& name);
// The data rows of a reference data file: its lines (CR LF or LF) less blank and '#' comment lines.
std::vector<std::string> reference_rows(const std::string& name);
void write_file(const std::filesystem::path& file, const std::string& text);

// The pieces of text that each end with `end` (e.g. "\r\n" for a report, "\n" for the
// console), without it; an unterminated last piece is kept, so a missing line end shows.
std::vector<std::string> split_lines(const std::string& text, const std::string& end);

// Lines of text split at LF, a CR before the LF dropped: the same for a report and the console.
std::vector<std::string> text_lines(const std::string& text);

// The line of an eclipse catalogue report for a date ("dd.mm.yyyy" as the reports write it, the
// day in 4 characters), or null when the report has none.
const std::string* line_of(const std::vector<std::string>& lines, int day, int month, int year);

// The generated ephemeris of the end-to-end fixture, copied into dir as "orbixp.bin".
void copy_e2e_ephemeris(const std::filesystem::path& dir);

// The shipped two-century ephemeris (1900 to 2100) of the full_ephemeris fixture and its report
// orbixr.txt, copied into dir.
void copy_full_ephemeris(const std::filesystem::path& dir);
// The same for the precise two-century ephemeris (fixture precise_ephemeris), whose report names
// its model.
void copy_precise_ephemeris(const std::filesystem::path& dir);

} // namespace test_support
