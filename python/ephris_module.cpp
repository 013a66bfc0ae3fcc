// _ephris: the compiled half of the Python package ephris, over the library's front doors.
//
// It takes and gives plain values: instants as microseconds of POSIX time (ephem/unix_time.hpp),
// None for an instant that does not exist, angles in degrees, lengths in km or metres as named;
// results as dicts, which the package (python/ephris) turns into its result classes and datetimes.
// Every computation runs without the GIL, on a reader of the ephemeris file that no other thread
// uses at the same time (ReaderPool), so that threads computing different sites run side by side.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "eclipse/catalogue.hpp"
#include "eclipse/local_circumstances.hpp"
#include "ephem/constants.hpp"
#include "ephem/conventions.hpp"
#include "ephem/ephemeris_location.hpp"
#include "ephem/ephemeris.hpp"
#include "ephem/time_scales.hpp"
#include "ephem/unix_time.hpp"
#include "formats/eclipse_names.hpp"
#include "platform/runtime_error.hpp"
#include "site/civil_time.hpp"
#include "site/moon_events.hpp"
#include "site/site_events.hpp"
#include "site/true_altitude.hpp"
#include "transit/transit_search.hpp"

namespace py = pybind11;
using namespace ephris;

namespace {

// The readers of one ephemeris file: each call borrows one that no other call uses, opening a new
// one when all are busy, and gives it back when done.
class ReaderPool {
public:
    explicit ReaderPool(std::string path) : path_(std::move(path))
    {
        py::gil_scoped_release unlocked;
        auto first = std::make_unique<Ephemeris>(eph_open(path_));
        start_jd_ = first->start_jd;
        end_jd_ = first->end_jd;
        idle_.push_back(std::move(first));
    }
    const std::string& path() const { return path_; }
    Real start_jd() const { return start_jd_; }
    Real end_jd() const { return end_jd_; }

    class Lease {
    public:
        explicit Lease(ReaderPool& pool) : pool_(pool), reader_(pool.take()) {}
        ~Lease() { pool_.give_back(std::move(reader_)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Ephemeris& operator*() { return *reader_; }

    private:
        ReaderPool& pool_;
        std::unique_ptr<Ephemeris> reader_;
    };

private:
    std::unique_ptr<Ephemeris> take()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!idle_.empty()) {
                auto reader = std::move(idle_.back());
                idle_.pop_back();
                return reader;
            }
        }
        return std::make_unique<Ephemeris>(eph_open(path_));
    }
    void give_back(std::unique_ptr<Ephemeris> reader)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        idle_.push_back(std::move(reader));
    }

    std::string path_;
    Real start_jd_ = 0, end_jd_ = 0;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Ephemeris>> idle_;
};

// Runs compute on a reader of the pool with the GIL released, and returns its result.
template <class Compute>
auto without_gil(ReaderPool& pool, Compute compute)
{
    py::gil_scoped_release unlocked;
    ReaderPool::Lease eph(pool);
    return compute(*eph);
}

const Conventions& conventions_named(const std::string& name)
{
    if (name == ALMANAC.name) return ALMANAC;
    if (name == CLASSIC.name) return CLASSIC;
    throw py::value_error("conventions must be \"almanac\" or \"classic\", not \"" + name + "\"");
}

// An instant for Python: microseconds of POSIX time, None for 0 (an instant that does not exist).
py::object instant(Real jd) { return jd == 0 ? py::object(py::none()) : py::object(py::int_(unix_microseconds(jd))); }
py::float_ real(Real x) { return py::float_(static_cast<double>(x)); }

// The span [from, to) of a call, JD UT, kept margin days inside the file; None: the file's end.
struct Span {
    Real from, to;
};
Span clamp_span(const ReaderPool& pool, std::optional<std::int64_t> from, std::optional<std::int64_t> to, Real margin)
{
    const Real first = pool.start_jd() + margin, last = pool.end_jd() - margin;
    Span span{from ? std::max(first, jd_from_unix_microseconds(*from)) : first,
              to ? std::min(last, jd_from_unix_microseconds(*to)) : last};
    if (!(span.from < span.to))
        throw py::value_error("no date of the span is covered by " + pool.path() + " (it covers " +
                              iso_ut_text(first, 0) + " to " + iso_ut_text(last, 0) + ")");
    return span;
}

py::list solar_eclipses_of(ReaderPool& pool, const std::string& conventions_name, std::optional<std::int64_t> from,
                           std::optional<std::int64_t> to)
{
    const Conventions& conventions = conventions_named(conventions_name);
    const Span span = clamp_span(pool, from, to, CATALOGUE_MARGIN);
    const std::vector<SolarEclipseEntry> found = without_gil(pool, [&](Ephemeris& eph) {
        return solar_eclipses(eph, conventions, span.from, span.to);
    });
    py::list out;
    for (const SolarEclipseEntry& e : found) {
        const SolarEclipse& s = e.eclipse;
        const bool central = s.type > SolarEclipseType::PARTIAL;
        py::dict d;
        d["greatest"] = instant(s.time);
        d["type"] = solar_type_word(s);
        d["central"] = central;
        d["phase"] = real(s.phase);
        d["gamma"] = real(e.gamma);
        d["delta_t_s"] = real((e.greatest_tt - s.time) * SECONDS_PER_DAY);
        d["saros"] = e.saros;
        d["lunation"] = e.lunation;
        d["duration_s"] = central ? py::object(real((s.central_end - s.central_start) * SECONDS_PER_DAY)) : py::none();
        d["width_km"] = central ? py::object(real(s.width)) : py::none();
        d["path_width_km"] = e.has_path_width ? py::object(real(e.path_width_km)) : py::none();
        d["longitude"] = central ? py::object(real(s.lon)) : py::none();
        d["latitude"] = central ? py::object(real(s.lat)) : py::none();
        out.append(d);
    }
    return out;
}

py::list lunar_eclipses_of(ReaderPool& pool, const std::string& conventions_name, std::optional<std::int64_t> from,
                           std::optional<std::int64_t> to)
{
    const Conventions& conventions = conventions_named(conventions_name);
    const Span span = clamp_span(pool, from, to, CATALOGUE_MARGIN);
    const std::vector<LunarEclipseEntry> found = without_gil(pool, [&](Ephemeris& eph) {
        return lunar_eclipses(eph, conventions, span.from, span.to);
    });
    py::list out;
    for (const LunarEclipseEntry& e : found) {
        const LunarEclipse& l = e.eclipse;
        py::dict d;
        d["greatest"] = instant(l.time);
        d["type"] = lunar_type_word(l.type);
        d["phase"] = real(l.phase);
        d["umbral_magnitude"] = real(e.umbral_magnitude);
        d["penumbral_magnitude"] = real(e.penumbral_magnitude);
        d["delta_t_s"] = real((e.greatest_tt - l.time) * SECONDS_PER_DAY);
        // P1, U1, U2 start the penumbral, partial and total phases; U3, U4, P4 end them.
        const char* starts[] = {"", "p1", "u1", "u2"};
        const char* ends[] = {"", "p4", "u4", "u3"};
        for (const LunarEclipseType k : {LunarEclipseType::PENUMBRAL, LunarEclipseType::PARTIAL, LunarEclipseType::TOTAL}) {
            const int i = contact_index(k);
            d[starts[i]] = k <= l.type ? instant(l.contact_start[i]) : py::none();
            d[ends[i]] = k <= l.type ? instant(l.contact_end[i]) : py::none();
        }
        d["longitude"] = real(l.lon);
        d["latitude"] = real(l.lat);
        d["saros"] = e.saros;
        d["lunation"] = e.lunation;
        out.append(d);
    }
    return out;
}

py::list transits_of(ReaderPool& pool, const std::string& conventions_name, const std::string& planet,
                     std::optional<std::int64_t> from, std::optional<std::int64_t> to)
{
    const Conventions& conventions = conventions_named(conventions_name);
    if (planet != "venus" && planet != "mercury")
        throw py::value_error("planet must be \"venus\" or \"mercury\", not \"" + planet + "\"");
    const TransitPlanet& body = planet == "venus" ? VENUS_TRANSITS : MERCURY_TRANSITS;
    const Span span = clamp_span(pool, from, to, TRANSIT_MARGIN_DAYS);
    const std::vector<Transit> found = without_gil(pool, [&](Ephemeris& eph) {
        return transits(eph, conventions, body, span.from, span.to);
    });
    py::list out;
    for (const Transit& t : found) {
        py::dict d;
        d["reported"] = instant(t.reported);
        d["years_since_previous"] = std::isfinite(t.years_since_previous) ? py::object(real(t.years_since_previous)) : py::none();
        d["least_separation_at"] = instant(t.least_separation_at);
        d["least_separation_arcsec"] = real(t.least_separation * DEGREES_PER_RADIAN * 3600);
        d["contact_i"] = instant(t.contact_i);
        d["contact_ii"] = instant(t.contact_ii);
        d["contact_iii"] = instant(t.contact_iii);
        d["contact_iv"] = instant(t.contact_iv);
        out.append(d);
    }
    return out;
}

void check_site(double latitude, double longitude)
{
    if (!(std::fabs(latitude) <= 90)) throw py::value_error("the latitude must be from -90 to 90 degrees");
    if (!(std::fabs(longitude) <= 180)) throw py::value_error("the longitude must be from -180 to 180 degrees");
}

py::list local_eclipses_of(ReaderPool& pool, const std::string& conventions_name, double latitude, double longitude,
                           double height_m, std::optional<std::int64_t> from, std::optional<std::int64_t> to)
{
    const Conventions& conventions = conventions_named(conventions_name);
    check_site(latitude, longitude);
    if (!(height_m >= -500 && height_m <= 10000)) throw py::value_error("the height must be from -500 to 10000 metres");
    const Span span = clamp_span(pool, from, to, CATALOGUE_MARGIN);
    const std::vector<LocalEclipse> found = without_gil(pool, [&](Ephemeris& eph) {
        const LocalSite site = local_site(latitude * RADIANS_PER_DEGREE, longitude * RADIANS_PER_DEGREE, height_m / 1000);
        return local_eclipses(eph, conventions, site, span.from, span.to);
    });
    py::list out;
    for (const LocalEclipse& e : found) {
        py::dict d;
        const auto place = [&d](const char* name, const LocalPlace& p) {
            d[(std::string(name) + "_altitude").c_str()] = real(p.altitude);
            d[(std::string(name) + "_apparent_altitude").c_str()] = real(p.apparent_altitude);
            d[(std::string(name) + "_azimuth").c_str()] = real(p.azimuth);
        };
        if (e.solar) {
            const LocalSolarEclipse& x = e.sun;
            d["kind"] = "solar";
            d["type_seen"] = seen_type_word(x.type);
            for (const auto& [name, t] : {std::pair{"c1", x.c1}, std::pair{"c2", x.c2}, std::pair{"maximum", x.maximum},
                                          std::pair{"c3", x.c3}, std::pair{"c4", x.c4}, std::pair{"sunrise", x.sunrise},
                                          std::pair{"sunset", x.sunset}})
                d[name] = instant(t);
            d["magnitude"] = real(x.magnitude);
            d["obscuration"] = real(x.obscuration);
            d["duration_s"] = real(x.duration);
            place("c1", x.at_c1);
            place("maximum", x.at_maximum);
            place("c4", x.at_c4);
        } else {
            const LocalLunarEclipse& x = e.moon;
            d["kind"] = "lunar";
            d["type"] = seen_type_word(x.type);
            d["type_seen"] = seen_type_word(x.type_seen);
            for (const auto& [name, t] : {std::pair{"p1", x.p1}, std::pair{"u1", x.u1}, std::pair{"u2", x.u2},
                                          std::pair{"maximum", x.maximum}, std::pair{"u3", x.u3}, std::pair{"u4", x.u4},
                                          std::pair{"p4", x.p4}, std::pair{"moonrise", x.moonrise},
                                          std::pair{"moonset", x.moonset}})
                d[name] = instant(t);
            d["umbral_magnitude"] = real(x.umbral_magnitude);
            d["penumbral_magnitude"] = real(x.penumbral_magnitude);
            place("p1", x.at_p1);
            place("maximum", x.at_maximum);
            place("p4", x.at_p4);
        }
        out.append(d);
    }
    return out;
}

// The site's clock: the named zone of the system's time-zone database, or UT.
SiteClock site_clock(const std::string& zone_name)
{
    SiteClock clock;
    if (zone_name.empty()) return clock;
    switch (find_time_zone(zone_name, clock.time_zone)) {
    case ZoneLookup::FOUND: return clock;
    case ZoneLookup::UNKNOWN_NAME: throw py::value_error("the time-zone database has no zone " + zone_name);
    case ZoneLookup::NO_DATABASE: throw py::value_error("there is no time-zone database on this system");
    default: throw py::value_error("the time-zone database's file of " + zone_name + " is damaged");
    }
}

// The civil dates first and last (JD of their 0h UT) of a site table, kept 5 days inside the file
// as the site programs keep them.
Span table_dates(const ReaderPool& pool, std::int64_t first_date_us, std::int64_t last_date_us)
{
    const Real first = pool.start_jd() + 5, last = pool.end_jd() - 5;
    Span dates{std::max(first, jd_from_unix_microseconds(first_date_us)),
               std::min(last, jd_from_unix_microseconds(last_date_us))};
    if (!(dates.from <= dates.to))
        throw py::value_error("no date of the span is covered by " + pool.path() + " (it covers " +
                              iso_date_text(first) + " to " + iso_date_text(last) + ")");
    return dates;
}

py::list cycles_list(const std::vector<SkyCycle>& cycles)
{
    py::list out;
    for (const SkyCycle& c : cycles)
        out.append(py::make_tuple(instant(c.rise), instant(c.set), c.culmination_found ? instant(c.culmination) : py::none()));
    return out;
}

// What a site table's search takes: the conventions, the site on the sphere, its clock and the
// civil dates, checked.
struct SiteTable {
    const Conventions& conventions;
    Vec3 site;
    SiteClock clock;
    Span dates;
};
SiteTable site_table(const ReaderPool& pool, const std::string& conventions_name, double latitude, double longitude,
                     const std::string& zone, std::int64_t first_date, std::int64_t last_date)
{
    const Conventions& conventions = conventions_named(conventions_name);
    check_site(latitude, longitude);
    return {conventions, site_position(latitude * RADIANS_PER_DEGREE, longitude * RADIANS_PER_DEGREE),
            site_clock(zone), table_dates(pool, first_date, last_date)};
}

py::list sun_cycles_of(ReaderPool& pool, const std::string& conventions_name, double latitude, double longitude,
                       const std::string& zone, std::int64_t first_date, std::int64_t last_date)
{
    const SiteTable t = site_table(pool, conventions_name, latitude, longitude, zone, first_date, last_date);
    return cycles_list(without_gil(pool, [&](Ephemeris& eph) {
        std::vector<SkyCycle> cycles;
        for_each_sun_cycle(eph, t.conventions, t.site, t.clock, t.dates.from, t.dates.to,
                           [&](const SkyCycle& c) { cycles.push_back(c); });
        return cycles;
    }));
}

// The Sun's centre passing -depression degrees: of true altitude (the twilights of the almanacs
// and of ephris twilight), or counted from the rising and setting altitude (twilight's).
py::list twilight_cycles_of(ReaderPool& pool, const std::string& conventions_name, double latitude, double longitude,
                            double depression, bool from_rising, const std::string& zone, std::int64_t first_date,
                            std::int64_t last_date)
{
    if (!(std::fabs(depression) <= 90)) throw py::value_error("the depression must be from -90 to 90 degrees");
    const SiteTable t = site_table(pool, conventions_name, latitude, longitude, zone, first_date, last_date);
    const Real altitude = -static_cast<Real>(depression);
    return cycles_list(without_gil(pool, [&](Ephemeris& eph) {
        std::vector<SkyCycle> cycles;
        const auto keep = [&](const SkyCycle& c) { cycles.push_back(c); };
        if (from_rising)
            for_each_twilight(eph, t.conventions, t.site, t.clock, altitude, t.dates.from, t.dates.to, [](Real) {}, keep);
        else
            for_each_true_altitude_crossing(eph, t.conventions, t.site, t.clock, altitude, t.dates.from, t.dates.to, keep);
        return cycles;
    }));
}

py::list moon_events_of(ReaderPool& pool, const std::string& conventions_name, double latitude, double longitude,
                        const std::string& zone, std::int64_t first_date, std::int64_t last_date)
{
    const SiteTable t = site_table(pool, conventions_name, latitude, longitude, zone, first_date, last_date);
    const std::vector<MoonEvent> events = without_gil(pool, [&](Ephemeris& eph) {
        std::vector<MoonEvent> events;
        for_each_moon_event(eph, t.conventions, t.site, t.clock, t.dates.from, t.dates.to,
                            [&](const MoonEvent& e) { events.push_back(e); });
        return events;
    });
    static const char* const names[3] = {"moonrise", "moonset", "culmination"};
    py::list out;
    for (const MoonEvent& e : events) out.append(py::make_tuple(names[static_cast<int>(e.kind)], instant(e.t)));
    return out;
}

py::list moon_phases_of(ReaderPool& pool, const std::string& conventions_name, std::optional<std::int64_t> from,
                        std::optional<std::int64_t> to)
{
    const Conventions& conventions = conventions_named(conventions_name);
    const Span span = clamp_span(pool, from, to, 5);
    const std::vector<std::pair<PhaseState, Real>> phases = without_gil(pool, [&](Ephemeris& eph) {
        std::vector<std::pair<PhaseState, Real>> phases;
        for_each_moon_phase(eph, conventions, span.from, span.to,
                            [&](PhaseState state, Real t) { phases.emplace_back(state, t); });
        return phases;
    });
    static const char* const names[5] = {"", "new_moon", "first_quarter", "full_moon", "last_quarter"};
    py::list out;
    for (const auto& [state, t] : phases) out.append(py::make_tuple(names[phase_number(state)], instant(t)));
    return out;
}

} // namespace

PYBIND11_MODULE(_ephris, m)
{
    m.doc() = "The compiled half of ephris: the library's computations over plain values (see the package ephris).";

    // The library's Error: an OSError of the package (ephris.EphemerisError, or
    // EphemerisNotFoundError for a missing file), its message the library's line, with the
    // classic code and the location as attributes.
    static py::exception<Error> ephemeris_error(m, "EphemerisError", PyExc_OSError);
    static py::handle not_found_error = [] {
        py::tuple bases = py::make_tuple(ephemeris_error, py::handle(PyExc_FileNotFoundError));
        return py::handle(PyErr_NewException("ephris.EphemerisNotFoundError", bases.ptr(), nullptr));
    }();
    m.attr("EphemerisNotFoundError") = not_found_error;
    py::register_exception_translator([](std::exception_ptr thrown) {
        try {
            if (thrown) std::rethrow_exception(thrown);
        } catch (const Error& error) {
            const std::string why = *error.what() ? error.what()
                                                  : "Runtime error " + std::to_string(error.code) + " at " + error.location + ".";
            py::object type = py::reinterpret_borrow<py::object>(error.code == 2 ? not_found_error : ephemeris_error);
            py::object value = type(why);
            value.attr("code") = error.code;
            value.attr("location") = error.location;
            PyErr_SetObject(type.ptr(), value.ptr());
        }
    });

    py::class_<ReaderPool, std::shared_ptr<ReaderPool>>(m, "Reader")
        .def(py::init<std::string>(), py::arg("path"))
        .def_property_readonly("path", &ReaderPool::path)
        .def_property_readonly("start", [](const ReaderPool& p) { return unix_microseconds(p.start_jd()); })
        .def_property_readonly("end", [](const ReaderPool& p) { return unix_microseconds(p.end_jd()); });

    // The installed copy under the prefix this build was configured for.
    m.attr("CONFIGURED_EPHEMERIS") = EPHRIS_CONFIGURED_EPHEMERIS;
    m.def("default_ephemeris_path", &default_ephemeris_path, py::arg("installed_file"));
    m.def("solar_eclipses", &solar_eclipses_of);
    m.def("lunar_eclipses", &lunar_eclipses_of);
    m.def("transits", &transits_of);
    m.def("local_eclipses", &local_eclipses_of);
    m.def("sun_cycles", &sun_cycles_of);
    m.def("twilight_cycles", &twilight_cycles_of);
    m.def("moon_events", &moon_events_of);
    m.def("moon_phases", &moon_phases_of);
}
