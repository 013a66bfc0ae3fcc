#include "programs/ephris/ephris_tables.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "eclipse/catalogue.hpp"
#include "ephem/constants.hpp"
#include "ephem/lunation.hpp"
#include "ephem/time_scales.hpp"
#include "platform/number_format.hpp"
#include "formats/eclipse_names.hpp"
#include "site/moon_events.hpp"
#include "site/site_events.hpp"
#include "site/true_altitude.hpp"

namespace ephris {

namespace {

std::string capitalized(std::string text)
{
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

// East longitude in (-180, 180].
Real signed_longitude(Real lon) { return lon > 180 ? lon - 360 : lon; }

// "3m51s" of a duration in seconds.
std::string duration_text(Real seconds)
{
    const long s = std::lround(seconds);
    return std::to_string(s / 60) + "m" + (s % 60 < 10 ? "0" : "") + std::to_string(s % 60) + "s";
}

// "12:45:15" of a span in seconds.
std::string hms_text(Real seconds)
{
    const long s = std::lround(seconds);
    const auto two = [](long v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    return two(s / 3600) + ":" + two(s / 60 % 60) + ":" + two(s % 60);
}

Real offset_at(const CommandSite& site, Real t) { return civil_offset(site.clock, t); }
EventCell site_instant(const CommandSite& site, Real t) { return instant_cell(t, t == 0 ? 0 : offset_at(site, t)); }

// The civil date (0h UT of it, as a date JD) and its ISO text of the UT instant t on the site's clock.
Real civil_date_jd(const CommandSite& site, Real t) { return std::floor(t + offset_at(site, t) - 0.5L) + 0.5L; }
std::string civil_date_text(const CommandSite& site, Real t) { return iso_date_text(t + offset_at(site, t)); }

// The site vector of the site tables (the sphere of the rise-and-set searches), km.
Vec3 sphere_site(const CommandSite& site)
{
    return site_position(site.latitude * RADIANS_PER_DEGREE, site.longitude * RADIANS_PER_DEGREE);
}

std::string site_heading(const std::string& what, const CommandSite& site, const Conventions& c)
{
    return what + " at " + fmt_real(site.latitude, 0, 4) + " " + fmt_real(site.longitude, 0, 4) + ", civil time " +
           (site.zone_name.empty() ? std::string("UT") : site.zone_name) + ", " + c.name + " conventions";
}

} // namespace

EventTable eclipse_table(Ephemeris& eph, const Conventions& c, Real from, Real to, bool solar, bool lunar)
{
    EventTable table;
    table.heading = {std::string("Eclipses, ") + c.name + " conventions; times UT; longitudes east, latitudes north"};
    table.columns = {"kind", "type", "greatest", "delta_t_s", "gamma", "saros", "magnitude", "penumbral_magnitude",
                     "width_km", "path_width_km", "central_duration_s", "latitude", "longitude", "p1", "u1", "u2", "u3", "u4", "p4"};
    std::vector<std::pair<Real, EventRow>> rows;
    if (solar)
        for (const SolarEclipseEntry& e : solar_eclipses(eph, c, from, to)) {
            const SolarEclipse& x = e.eclipse;
            if (x.time < from || x.time >= to) continue;
            const bool central = x.type != SolarEclipseType::PARTIAL;
            EventRow row{"solar_eclipse",
                         {text_cell("solar"), text_cell(solar_type_word(x)), instant_cell(x.time, 0),
                          number_cell((e.greatest_tt - x.time) * SECONDS_PER_DAY, 1), number_cell(e.gamma, 4),
                          number_cell(e.saros, 0), number_cell(x.phase, 4), empty_cell(),
                          central ? number_cell(x.width, 0) : empty_cell(),
                          e.has_path_width ? number_cell(e.path_width_km, 1) : empty_cell(),
                          central ? number_cell((x.central_end - x.central_start) * SECONDS_PER_DAY, 0) : empty_cell(),
                          central ? number_cell(x.lat, 2) : empty_cell(),
                          central ? number_cell(signed_longitude(x.lon), 2) : empty_cell()},
                         {}};
            rows.emplace_back(x.time, std::move(row));
        }
    if (lunar)
        for (const LunarEclipseEntry& e : lunar_eclipses(eph, c, from, to)) {
            const LunarEclipse& x = e.eclipse;
            if (x.time < from || x.time >= to) continue;
            const auto start = [&](LunarEclipseType k) { return instant_cell(x.contact_start[contact_index(k)], 0); };
            const auto end = [&](LunarEclipseType k) { return instant_cell(x.contact_end[contact_index(k)], 0); };
            EventRow row{"lunar_eclipse",
                         {text_cell("lunar"), text_cell(lunar_type_word(x.type)), instant_cell(x.time, 0),
                          number_cell((e.greatest_tt - x.time) * SECONDS_PER_DAY, 1), empty_cell(),
                          number_cell(e.saros, 0), number_cell(e.umbral_magnitude, 4),
                          number_cell(e.penumbral_magnitude, 4), empty_cell(), empty_cell(), empty_cell(), number_cell(x.lat, 2),
                          number_cell(signed_longitude(x.lon), 2), start(LunarEclipseType::PENUMBRAL),
                          start(LunarEclipseType::PARTIAL), start(LunarEclipseType::TOTAL), end(LunarEclipseType::TOTAL),
                          end(LunarEclipseType::PARTIAL), end(LunarEclipseType::PENUMBRAL)},
                         {}};
            rows.emplace_back(x.time, std::move(row));
        }
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [t, row] : rows) table.rows.push_back(std::move(row));
    return table;
}

EventTable local_eclipse_table(const std::vector<LocalEclipse>& eclipses, const CommandSite& site)
{
    EventTable table;
    table.columns = {"site", "kind", "type_seen", "magnitude", "obscuration", "penumbral_magnitude", "duration_s",
                     "c1", "c2", "maximum", "c3", "c4", "p1", "u1", "u2", "u3", "u4", "p4", "rise", "set",
                     "altitude_at_maximum", "azimuth_at_maximum"};
    const auto at = [&](Real t) { return site_instant(site, t); };
    for (const LocalEclipse& e : eclipses) {
        if (e.solar) {
            const LocalSolarEclipse& x = e.sun;
            const bool central = x.type == SeenType::TOTAL || x.type == SeenType::ANNULAR;
            EventRow row{"solar_eclipse",
                         {text_cell(site.name), text_cell("solar"), text_cell(seen_type_word(x.type)), number_cell(x.magnitude, 4),
                          number_cell(x.obscuration, 4), empty_cell(), central ? number_cell(x.duration, 1) : empty_cell(),
                          at(x.c1), at(x.c2), at(x.maximum), at(x.c3), at(x.c4), empty_cell(), empty_cell(),
                          empty_cell(), empty_cell(), empty_cell(), empty_cell(), at(x.sunrise), at(x.sunset),
                          number_cell(x.at_maximum.altitude, 2), number_cell(x.at_maximum.azimuth, 2)},
                         {}};
            std::string summary = capitalized(seen_type_word(x.type)) + " solar eclipse seen from " + site.name +
                                  ", magnitude " + fmt_real(x.magnitude, 0, 3);
            if (central) summary += (x.type == SeenType::TOTAL ? ", totality " : ", annularity ") + duration_text(x.duration);
            // The part of the eclipse above the horizon.
            row.calendar.push_back({x.sunrise != 0 ? x.sunrise : x.c1, x.sunset != 0 ? x.sunset : x.c4, summary});
            table.rows.push_back(std::move(row));
        } else {
            const LocalLunarEclipse& x = e.moon;
            EventRow row{"lunar_eclipse",
                         {text_cell(site.name), text_cell("lunar"), text_cell(seen_type_word(x.type_seen)), number_cell(x.umbral_magnitude, 4),
                          empty_cell(), number_cell(x.penumbral_magnitude, 4), empty_cell(), empty_cell(), empty_cell(),
                          at(x.maximum), empty_cell(), empty_cell(), at(x.p1), at(x.u1), at(x.u2), at(x.u3), at(x.u4),
                          at(x.p4), at(x.moonrise), at(x.moonset), number_cell(x.at_maximum.altitude, 2),
                          number_cell(x.at_maximum.azimuth, 2)},
                         {}};
            const std::string summary = capitalized(seen_type_word(x.type)) + " lunar eclipse seen " + seen_type_word(x.type_seen) +
                                        " from " + site.name + ", umbral magnitude " + fmt_real(x.umbral_magnitude, 0, 3);
            row.calendar.push_back({x.moonrise != 0 ? x.moonrise : x.p1, x.moonset != 0 ? x.moonset : x.p4, summary});
            table.rows.push_back(std::move(row));
        }
    }
    return table;
}

EventTable sun_table(Ephemeris& eph, const Conventions& c, const CommandSite& site, Real first_date, Real last_date)
{
    EventTable table;
    table.heading = {site_heading("Sunrise, culmination and sunset", site, c)};
    table.columns = {"date", "sunrise", "culmination", "sunset", "day_length"};
    for_each_sun_cycle(eph, c, sphere_site(site), site.clock, first_date, last_date, [&](const SkyCycle& cycle) {
        const Real date = civil_date_jd(site, cycle.rise);
        if (date < first_date || date > last_date) return;
        const Real length = (cycle.set - cycle.rise) * SECONDS_PER_DAY;
        EventRow row{"sun",
                     {text_cell(civil_date_text(site, cycle.rise)), site_instant(site, cycle.rise),
                      cycle.culmination_found ? site_instant(site, cycle.culmination) : empty_cell(),
                      site_instant(site, cycle.set), text_cell(hms_text(length))},
                     {}};
        row.calendar.push_back({cycle.rise, cycle.set, "Daylight " + hms_text(length) + " (sunrise to sunset)"});
        table.rows.push_back(std::move(row));
    });
    return table;
}

EventTable moon_table(Ephemeris& eph, const Conventions& c, const CommandSite& site, Real first_date, Real last_date)
{
    EventTable table;
    table.heading = {site_heading("Moonrise, culmination, moonset and the phases", site, c)};
    table.columns = {"what", "time", "illuminated_fraction"};
    std::vector<std::pair<Real, std::string>> events;   // UT instant, event
    const auto keep = [&](Real t, const char* name) {
        const Real date = civil_date_jd(site, t);
        if (t != 0 && date >= first_date && date <= last_date) events.emplace_back(t, name);
    };
    for_each_moon_event(eph, c, sphere_site(site), site.clock, first_date, last_date, [&](const MoonEvent& e) {
        keep(e.t, e.kind == MoonEventKind::RISE ? "moonrise" : e.kind == MoonEventKind::SET ? "moonset" : "moon_culmination");
    });
    // The phases of the nights of the dates too: a day before the first and after the last.
    for_each_moon_phase(eph, c, first_date - 1, last_date + 2, [&](PhaseState state, Real t) {
        static const char* const NAMES[] = {"", "new_moon", "first_quarter", "full_moon", "last_quarter"};
        keep(t, NAMES[phase_number(state)]);
    });
    std::stable_sort(events.begin(), events.end());
    events.erase(std::unique(events.begin(), events.end()), events.end());
    for (const auto& [t, name] : events) {
        Real cosine = 0;
        const bool known = phase_cosine(eph, c, t, cosine);
        EventRow row{name, {text_cell(name), site_instant(site, t), known ? number_cell((1 + cosine) / 2, 4) : empty_cell()}, {}};
        std::string summary = name;
        std::replace(summary.begin(), summary.end(), '_', ' ');
        summary = capitalized(summary);
        if (known) summary += ", illuminated " + fmt_real((1 + cosine) / 2 * 100, 0, 1) + "%";
        row.calendar.push_back({t, t, summary});
        table.rows.push_back(std::move(row));
    }
    return table;
}

EventTable twilight_table(Ephemeris& eph, const Conventions& c, const CommandSite& site, Real first_date,
                          Real last_date, const std::vector<TwilightAltitude>& altitudes)
{
    EventTable table;
    table.heading = {site_heading("Twilight (true altitude of the Sun's centre)", site, c)};
    table.columns = {"date"};
    std::map<Real, EventRow> rows;   // by civil date
    for (std::size_t i = 0; i < altitudes.size(); ++i) {
        const TwilightAltitude& a = altitudes[i];
        table.columns.push_back(a.name + "_dawn");
        table.columns.push_back(a.name + "_dusk");
        // "Civil dawn (Sun at -6.0 degrees)"; an altitude of --altitude has no name of its own.
        const bool named = a.name.rfind("altitude_", 0) != 0;
        const std::string prefix = named ? capitalized(a.name) + " " : "";
        const std::string degrees = " (Sun at " + fmt_real(a.altitude, 0, 1) + " degrees)";
        for_each_true_altitude_crossing(eph, c, sphere_site(site), site.clock, a.altitude, first_date, last_date,
                                        [&](const SkyCycle& cycle) {
            const Real date = civil_date_jd(site, cycle.rise);
            if (date < first_date || date > last_date) return;
            EventRow& row = rows[date];
            row.event = "twilight";
            row.cells.resize(1 + 2 * altitudes.size());
            row.cells[0] = text_cell(civil_date_text(site, cycle.rise));
            row.cells[1 + 2 * i] = site_instant(site, cycle.rise);
            row.cells[2 + 2 * i] = site_instant(site, cycle.set);
            row.calendar.push_back({cycle.rise, cycle.rise, prefix + (named ? "dawn" : "Dawn") + degrees});
            row.calendar.push_back({cycle.set, cycle.set, prefix + (named ? "dusk" : "Dusk") + degrees});
        });
    }
    for (auto& [date, row] : rows) table.rows.push_back(std::move(row));
    return table;
}

EventTable transit_table(Ephemeris& eph, const Conventions& c, Real from, Real to,
                         const std::vector<TransitPlanet>& planets)
{
    EventTable table;
    table.heading = {std::string("Transits across the Sun seen from the Earth's centre, ") + c.name + " conventions; times UT"};
    table.columns = {"planet", "reported", "least_separation_at", "least_separation_arcsec", "years_since_previous",
                     "contact_i", "contact_ii", "contact_iii", "contact_iv"};
    std::vector<std::pair<Real, EventRow>> rows;
    for (const TransitPlanet& planet : planets) {
        const std::string name = planet.planet == BODY_VENUS ? "venus" : "mercury";
        for (const Transit& t : transits(eph, c, planet, from, to)) {
            const Real arcsec = t.least_separation * DEGREES_PER_RADIAN * 3600;
            EventRow row{name + "_transit",
                         {text_cell(name), instant_cell(t.reported, 0), instant_cell(t.least_separation_at, 0),
                          number_cell(arcsec, 1),
                          std::isfinite(t.years_since_previous) ? number_cell(t.years_since_previous, 2) : empty_cell()},
                         {}};
            // A grazing transit has no inner contacts (0): its cells stay empty.
            for (const Real contact : {t.contact_i, t.contact_ii, t.contact_iii, t.contact_iv})
                row.cells.push_back(contact == 0 ? empty_cell() : instant_cell(contact, 0));
            row.calendar.push_back({t.contact_i, t.contact_iv,
                                    "Transit of " + capitalized(name) + ", least separation " + fmt_real(arcsec, 0, 1) +
                                        " arcseconds from the Sun's centre"});
            rows.emplace_back(t.least_separation_at, std::move(row));
        }
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [t, row] : rows) table.rows.push_back(std::move(row));
    return table;
}

} // namespace ephris
