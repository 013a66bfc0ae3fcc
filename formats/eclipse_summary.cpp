#include "formats/eclipse_summary.hpp"

#include <cmath>

#include "ephem/time_scales.hpp"
#include "formats/eclipse_names.hpp"
#include "platform/number_format.hpp"

namespace ephris {

std::string duration_text(Real seconds)
{
    const long long whole = std::llround(seconds);
    return fmt_int(whole / 60, 0) + " min " + fmt_int(whole % 60, 0) + " s";
}

std::string clock_of(const std::string& iso_instant)
{
    const std::size_t t = iso_instant.find('T');
    return t == std::string::npos ? std::string() : iso_instant.substr(t + 1, 8);
}

const char* central_type_name(SolarEclipseType type)
{
    return solar_type_word(type);
}

EclipseSummary partial_eclipse_summary(const SolarEclipse& e, Real gamma, int saros)
{
    EclipseSummary s;
    s.greatest_ut = iso_ut_text(e.time, 0);
    s.date = s.greatest_ut.substr(0, s.greatest_ut.find('T'));
    s.type = "partial";
    s.saros = saros;
    s.gamma = gamma;
    return s;
}

EclipseSummary eclipse_summary(const CentralEclipse& c)
{
    const SolarEclipse& e = c.eclipse;
    EclipseSummary s;
    s.greatest_ut = iso_ut_text(e.time, 0);
    s.date = s.greatest_ut.substr(0, s.greatest_ut.find('T'));
    s.central = e.non_central == SolarEclipseType::NONE;
    s.type = central_type_name(s.central ? e.type : e.non_central);
    s.saros = c.saros;
    s.gamma = c.gamma;
    // A non-central eclipse has no central point, where these are taken.
    if (s.central) {
        s.duration_s = (e.central_end - e.central_start) * SECONDS_PER_DAY;
        s.width_km = e.width;
    }
    s.path_width_km = c.path_width_km;
    if (!c.path.instants.empty()) {
        s.path_start_ut = iso_ut_text(c.path.instants.front().time, 0);
        s.path_end_ut = iso_ut_text(c.path.instants.back().time, 0);
    }
    s.lon = c.greatest.lon;
    s.lat = c.greatest.lat;
    return s;
}

} // namespace ephris
