// The names of the eclipse types, one table for each kind, as every report, table and page of
// the suite writes them: the letter codes of the catalogues and their CSV rows ("P", "A", "T",
// "AT"; lunar "N", "P", "T") and the words of the maps, the atlas and eclsite ("partial",
// "annular", "total", "annular-total", "penumbral").
#pragma once
#include "eclipse/eclipse_state.hpp"
#include "eclipse/local_circumstances.hpp"

namespace ephris {

// "P", "A", "T", "AT" (NONE: "").
const char* solar_type_letters(SolarEclipseType type);
// "partial", "annular", "total", "annular-total" (NONE: "").
const char* solar_type_word(SolarEclipseType type);
// The word of the eclipse's type as the canons give it: a non-central total or annular eclipse
// (typed so under the almanac conventions) by its non-central type, not "partial".
const char* solar_type_word(const SolarEclipse& e);
// "N", "P", "T" (NONE: "").
const char* lunar_type_letter(LunarEclipseType type);
// "penumbral", "partial", "total" (NONE: "").
const char* lunar_type_word(LunarEclipseType type);
// "partial", "annular", "total", "penumbral".
const char* seen_type_word(SeenType type);

} // namespace ephris
