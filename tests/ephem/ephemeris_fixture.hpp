// Synthetic ephemeris files with chosen coefficients, for the reader's tests and benchmarks.
#pragma once
#include <filesystem>
#include <functional>
#include <string>

#include "ephem/ephemeris.hpp"

namespace ephem_fixture {

// Value of value number v (2..745) of record r.
using CoefficientRule = std::function<double(int r, int v)>;

// Writes `records` records starting at start_jd (value 1 of record r is start_jd + 32 r), the
// other values from the rule, as little-endian binary64.
void write_ephemeris(const std::filesystem::path& file, double start_jd, int records, const CoefficientRule& rule);

// Every coefficient nonzero, so that evaluating a series costs its full length (benchmarks).
double dense_rule(int r, int v);

// A synthetic file "orbixp.bin" written by write_ephemeris in a fresh temporary folder (named
// from tag), removed with the object. Needs no test framework, so benchmarks use it too.
class SyntheticEphemeris {
public:
    SyntheticEphemeris(const std::string& tag, double start_jd, int records, const CoefficientRule& rule);
    ~SyntheticEphemeris();
    SyntheticEphemeris(const SyntheticEphemeris&) = delete;
    SyntheticEphemeris& operator=(const SyntheticEphemeris&) = delete;
    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path dir_, file_;
};

// Where value v sits in the body blocks: body, sub-interval k, component q (0..2), degree j.
// Returns false for value 1.
struct ValuePlace {
    BodyId body;
    int k, q, j;
};
bool locate_value(int v, ValuePlace& place);

// The tagging rule: every component is tag + tau with tag = 1000 r + the value number of its
// degree-0 coefficient, so a position tells which record, body, sub-interval and component
// were read and at which tau.
double tag_rule(int r, int v);

// Value number of the degree-0 coefficient of component q (0..2) in sub-interval k of a body.
int first_value(BodyId body, int k, int q);

} // namespace ephem_fixture
