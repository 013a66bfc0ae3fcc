#include "formats/eclipse_names.hpp"

namespace ephris {

namespace {

struct SolarName {
    SolarEclipseType type;
    const char* letters;
    const char* word;
};
constexpr SolarName SOLAR_NAMES[] = {
    {SolarEclipseType::PARTIAL, "P", "partial"},
    {SolarEclipseType::ANNULAR, "A", "annular"},
    {SolarEclipseType::TOTAL, "T", "total"},
    {SolarEclipseType::ANNULAR_TOTAL, "AT", "annular-total"},
};

const SolarName* solar_name(SolarEclipseType type)
{
    for (const SolarName& n : SOLAR_NAMES)
        if (n.type == type) return &n;
    return nullptr;
}

} // namespace

const char* solar_type_letters(SolarEclipseType type)
{
    const SolarName* n = solar_name(type);
    return n ? n->letters : "";
}

const char* solar_type_word(SolarEclipseType type)
{
    const SolarName* n = solar_name(type);
    return n ? n->word : "";
}

const char* solar_type_word(const SolarEclipse& e)
{
    return solar_type_word(e.non_central != SolarEclipseType::NONE ? e.non_central : e.type);
}

const char* lunar_type_letter(LunarEclipseType type)
{
    switch (type) {
    case LunarEclipseType::PENUMBRAL: return "N";
    case LunarEclipseType::PARTIAL: return "P";
    case LunarEclipseType::TOTAL: return "T";
    case LunarEclipseType::NONE: break;
    }
    return "";
}

const char* lunar_type_word(LunarEclipseType type)
{
    switch (type) {
    case LunarEclipseType::PENUMBRAL: return "penumbral";
    case LunarEclipseType::PARTIAL: return "partial";
    case LunarEclipseType::TOTAL: return "total";
    case LunarEclipseType::NONE: break;
    }
    return "";
}

const char* seen_type_word(SeenType type)
{
    switch (type) {
    case SeenType::TOTAL: return "total";
    case SeenType::ANNULAR: return "annular";
    case SeenType::PENUMBRAL: return "penumbral";
    case SeenType::PARTIAL: break;
    }
    return "partial";
}

} // namespace ephris
