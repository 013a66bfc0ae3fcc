// What the map's tooltips, the GeoJSON properties and the atlas table say of one central
// eclipse: its date, type, instants, Saros series, gamma, duration, width and the place of
// greatest eclipse, from the catalogue's result and the traced path.
#pragma once
#include <string>

#include "eclipse/eclipse_path.hpp"

namespace ephris {

struct EclipseSummary {
    std::string date;          // "yyyy-mm-dd", UT date of greatest eclipse (the year as iso_year_text writes it)
    std::string type;          // "total", "annular", "annular-total" ("partial" in the atlas's list)
    bool central = true;       // false for a non-central total or annular eclipse (its axis misses the Earth)
    std::string greatest_ut;   // "yyyy-mm-ddThh:mm:ssZ", rounded to the second (iso_ut_text)
    std::string path_start_ut, path_end_ut;   // the central line's ends, the same form; empty without a path
    int saros = 0;
    Real gamma = 0;            // Earth radii, positive when the axis passes north of the Earth's centre
    Real duration_s = 0;       // central phase at the central point
    Real width_km = 0;         // the shadow's diameter across its axis at the central point
    Real path_width_km = 0;    // the path's width on the ground across the central line (0: none)
    Real lon = 0, lat = 0;     // place of greatest eclipse: degrees east in (-180, 180], geodetic degrees north
};

// A duration as the tooltips and the atlas write it: "2 min 52 s" (rounded to the second).
std::string duration_text(Real seconds);

// "hh:mm:ss" of an ISO 8601 instant "DATEThh:mm:ssZ" (whatever the width of its year), or ""
// for an empty one.
std::string clock_of(const std::string& iso_instant);

// The name of a central type (2..4): "annular", "total", "annular-total".
const char* central_type_name(SolarEclipseType type);

// The summary of a traced central eclipse; of a non-central total or annular one (a partial
// eclipse by its central type, with its non-central type), that type with central false and no
// duration or width.
EclipseSummary eclipse_summary(const CentralEclipse& c);

// The summary of a partial eclipse e with its gamma and Saros series (type "partial"; no path, duration or width;
// the place is the Earth's centre's, 0 and 0), for the atlas's list.
EclipseSummary partial_eclipse_summary(const SolarEclipse& e, Real gamma, int saros);

} // namespace ephris
