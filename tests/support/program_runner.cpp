#include "tests/support/program_runner.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>

namespace test_support {

TempDir::TempDir(const std::string& tag)
{
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = std::filesystem::temp_directory_path() / (tag + "-" + std::to_string(rd()));
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

ProgramResult run_program(const std::string& program, const std::filesystem::path& dir, const std::string& shell_setup)
{
    const std::string command = "cd '" + dir.string() + "' && " + shell_setup + " '" + program + "' </dev/null 2>&1";
    ProgramResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("cannot start " + program);
    std::array<char, 65536> chunk{};
    std::size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) result.output.append(chunk.data(), got);
    const int status = ::pclose(pipe);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string read_file(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> list_folder(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string reference_data(const std::string& name)
{
    const std::filesystem::path file = std::filesystem::path(TEST_DATA_DIR) / name;
    if (!std::filesystem::is_regular_file(file)) throw std::runtime_error("reference data file missing: " + file.string());
    return read_file(file);
}

std::vector<std::string> reference_rows(const std::string& name)
{
    std::vector<std::string> rows;
    for (std::string& line : text_lines(reference_data(name)))
        if (!line.empty() && line[0] != '#') rows.push_back(std::move(line));
    return rows;
}

void write_file(const std::filesystem::path& file, const std::string& text)
{
    std::ofstream out(file, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

void copy_e2e_ephemeris(const std::filesystem::path& dir)
{
    std::filesystem::copy_file(std::filesystem::path(E2E_EPHEMERIS_DIR) / "orbixp.bin", dir / "orbixp.bin",
                               std::filesystem::copy_options::overwrite_existing);
}

void copy_full_ephemeris(const std::filesystem::path& dir)
{
    for (const char* name : {"orbixp.bin", "orbixr.txt"})
        std::filesystem::copy_file(std::filesystem::path(FULL_EPHEMERIS_DIR) / name, dir / name,
                                   std::filesystem::copy_options::overwrite_existing);
}

void copy_precise_ephemeris(const std::filesystem::path& dir)
{
    for (const char* name : {"orbixp.bin", "orbixr.txt"})
        std::filesystem::copy_file(std::filesystem::path(PRECISE_EPHEMERIS_DIR) / name, dir / name,
                                   std::filesystem::copy_options::overwrite_existing);
}

std::vector<std::string> split_lines(const std::string& text, const std::string& end)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t next = text.find(end, at);
        if (next == std::string::npos) {
            lines.push_back(text.substr(at));
            break;
        }
        lines.push_back(text.substr(at, next - at));
        at = next + end.size();
    }
    return lines;
}

std::vector<std::string> text_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

const std::string* line_of(const std::vector<std::string>& lines, int day, int month, int year)
{
    char key[16];
    std::snprintf(key, sizeof key, "%4d.%02d.%4d", day, month, year);
    for (const std::string& line : lines)
        if (line.compare(0, 12, key) == 0) return &line;
    return nullptr;
}

} // namespace test_support
