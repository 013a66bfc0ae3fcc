#include "tests/ephem/ephemeris_fixture.hpp"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace ephem_fixture {

namespace {

void put_double(std::vector<unsigned char>& bytes, int v, double value)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    for (int b = 0; b < 8; ++b) bytes[static_cast<std::size_t>(8 * (v - 1) + b)] = static_cast<unsigned char>(bits >> (8 * b));
}

} // namespace

void write_ephemeris(const std::filesystem::path& file, double start_jd, int records, const CoefficientRule& rule)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    std::vector<unsigned char> bytes(RECORD_BYTES);
    for (int r = 0; r < records; ++r) {
        put_double(bytes, 1, start_jd + RECORD_DAYS * r);
        for (int v = 2; v <= RECORD_VALUES; ++v) put_double(bytes, v, rule(r, v));
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

double dense_rule(int r, int v) { return 1e5 * std::sin(0.37 * v + 0.011 * r); }

SyntheticEphemeris::SyntheticEphemeris(const std::string& tag, double start_jd, int records, const CoefficientRule& rule)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (tag + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
    dir_ = pattern;
    file_ = dir_ / "orbixp.bin";
    write_ephemeris(file_, start_jd, records, rule);
}

SyntheticEphemeris::~SyntheticEphemeris()
{
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

bool locate_value(int v, ValuePlace& place)
{
    for (BodyId body = 1; body <= BODY_COUNT; ++body) {
        const BodyLayout& layout = BODY_LAYOUT[body];
        const int offset = v - layout.first;
        const int n = layout.coefficients;
        if (offset < 0 || offset >= 3 * n * (RECORD_DAYS / layout.sub_interval_days)) continue;
        place = {body, offset / (3 * n), offset / n % 3, offset % n};
        return true;
    }
    return false;
}

double tag_rule(int r, int v)
{
    ValuePlace place{};
    if (!locate_value(v, place)) return 0;
    if (place.j == 0) return 1000.0 * r + v;
    return place.j == 1 ? 1.0 : 0.0;
}

int first_value(BodyId body, int k, int q)
{
    const BodyLayout& layout = BODY_LAYOUT[body];
    return layout.first + 3 * layout.coefficients * k + layout.coefficients * q;
}

} // namespace ephem_fixture
