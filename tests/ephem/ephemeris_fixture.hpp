// Synthetic ephemeris files with chosen coefficients, for the reader's tests and benchmarks.
#pragma once
#include <filesystem>
#include <functional>

#include "ephem/ephemeris.hpp"

namespace ephem_fixture {

// Value of value number v (2..745) of record r.
using CoefficientRule = std::function<double(int r, int v)>;

// Writes `records` records starting at start_jd (value 1 of record r is start_jd + 32 r), the
// other values from the rule, as little-endian binary64.
void write_ephemeris(const std::filesystem::path& file, double start_jd, int records, const CoefficientRule& rule);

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
