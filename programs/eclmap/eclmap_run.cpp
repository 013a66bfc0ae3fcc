#include "programs/eclmap/eclmap_run.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "eclipse/besselian.hpp"
#include "eclipse/eclipse_path.hpp"
#include "eclipse/local_circumstances.hpp"
#include "eclipse/partial_zone.hpp"
#include "eclipse/saros.hpp"
#include "eclipse/shadow.hpp"
#include "eclipse/shadow_region.hpp"
#include "ephem/lunation.hpp"
#include "ephem/time_scales.hpp"
#include "formats/besselian_csv.hpp"
#include "formats/csv_file.hpp"
#include "formats/eclipse_atlas.hpp"
#include "formats/eclipse_geojson.hpp"
#include "formats/eclipse_kml.hpp"
#include "platform/file_replace.hpp"
#include "platform/number_format.hpp"
#include "platform/runtime_error.hpp"
#include "platform/text_file.hpp"
#include "programs/eclmap/atlas_page.hpp"
#include "programs/catalogue/catalogue_report.hpp"
#include "programs/common/almanac_settings.hpp"
#include "programs/common/console.hpp"
#include "programs/common/ephemeris_file.hpp"
#include "programs/common/program_stop.hpp"

namespace ephris {

namespace {

// Writes the lines as the new contents of the text file of that name, to its temporary, which
// joins the run's set of outputs (file_replace.hpp) that replace the old ones together at the end.
void write_lines(std::deque<ReplacedFile>& outputs, const std::string& file_name, const std::vector<std::string>& lines)
{
    ReplacedFile& file = outputs.emplace_back(file_name);
    TextFile text;
    replaced_text(text, file);
    for (const std::string& line : lines) text_write_line(text, line);
    text_close(text);
}

// The Besselian elements of the eclipses of one map, as the fields of their CSV rows.
std::vector<std::vector<std::string>> besselian_rows(const std::vector<MappedEclipse>& eclipses)
{
    std::vector<std::vector<std::string>> rows;
    for (const MappedEclipse& m : eclipses)
        if (m.has_elements)
            rows.push_back(besselian_csv_row(m.summary.date, m.summary.greatest_ut, m.summary.type, m.elements));
    return rows;
}

// The CSV lines of those rows: the header, one row each.
std::vector<std::string> besselian_csv_lines(const std::vector<std::vector<std::string>>& rows)
{
    std::vector<std::string> lines{csv_row(BESSELIAN_CSV_COLUMNS)};
    for (const std::vector<std::string>& row : rows) lines.push_back(csv_row(row));
    return lines;
}

// A lunar eclipse for the atlas: its contacts with the Moon's place at each.
AtlasLunarEclipse atlas_lunar_eclipse(EclipseContext& ctx, const LunarEclipse& e)
{
    AtlasLunarEclipse a;
    a.summary.greatest_ut = iso_ut_text(e.time, 0);
    a.summary.date = a.summary.greatest_ut.substr(0, a.summary.greatest_ut.find('T'));
    static const char* const TYPES[] = {"", "lunar-penumbral", "lunar-partial", "lunar-total"};
    a.summary.type = TYPES[static_cast<int>(e.type)];
    a.summary.saros = lunar_saros(lunation_number(e.time));
    LocalSky sky;
    sky.eph = ctx.eph;
    sky.conventions = ctx.conventions;
    set_eclipse_frame(sky, e.time);
    const auto add = [&](const char* name, Real t) {
        Vec3 sun, moon;
        if (t != 0 && geocentric_sun_moon(sky, t, sun, moon)) a.contacts.push_back({name, t, moon});
    };
    const int p = contact_index(LunarEclipseType::PENUMBRAL), u = contact_index(LunarEclipseType::PARTIAL),
              total = contact_index(LunarEclipseType::TOTAL);
    add("P1", e.contact_start[p]);
    add("U1", e.contact_start[u]);
    add("U2", e.contact_start[total]);
    add("max", e.time);
    add("U3", e.contact_end[total]);
    add("U4", e.contact_end[u]);
    add("P4", e.contact_end[p]);
    return a;
}

// The working state of the eclipse computations on that reader, in the file's frame.
EclipseContext eclipse_context(Ephemeris* eph, const Conventions& conventions)
{
    EclipseContext ctx;
    ctx.eph = eph;
    ctx.conventions = &conventions;
    ctx.reference_epoch = J2000;
    return ctx;
}

// A reader of the same ephemeris file as eph, of its own (for another thread).
Ephemeris another_reader(const Ephemeris& eph)
{
    Ephemeris reader = eph_open(eph.file_name);
    reader.earth_moon_mass_fraction = eph.earth_moon_mass_fraction;
    return reader;
}

// Jobs run on the machine's cores in the order they are added, while the caller adds more and
// takes the results of those that ended; a job may wait for the end of one added before it.
// Each core has its own reader of the ephemeris file and its own context: the computations keep
// their working state there, and none of their results depends on what that state held before.
// A job's failure is kept for the caller to rethrow where a run one job at a time would have
// stopped. Going away, the pool starts no more jobs and waits for those under way.
template <class Job>
class CorePool {
public:
    using Task = std::function<void(CorePool&, EclipseContext&, Job&)>;
    CorePool(const Ephemeris& eph, const Conventions& conventions, Task task) : task_(std::move(task))
    {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned k = 0; k < cores; ++k) threads_.emplace_back([this, &eph, &conventions] { work(eph, conventions); });
    }
    CorePool(const CorePool&) = delete;
    CorePool& operator=(const CorePool&) = delete;
    ~CorePool()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            closed_ = true;
            next_ = jobs_.size();
        }
        job_added_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

    // Adds a job; returns its number.
    std::size_t add(Job job)
    {
        std::size_t number = 0;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            number = jobs_.size();
            jobs_.push_back(std::move(job));
            failures_.emplace_back();
            ended_.push_back(0);
        }
        job_added_.notify_one();
        return number;
    }
    // No more jobs come: the cores stop once they are done.
    void close()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            closed_ = true;
        }
        job_added_.notify_all();
    }
    // Waits for the end of job i; rethrows its failure, or gives the job with its results.
    Job& wait(std::size_t i)
    {
        if (const std::exception_ptr failure = failure_of(i)) std::rethrow_exception(failure);
        return job(i);
    }
    // Waits for the end of job i; true when it succeeded.
    bool ended_well(std::size_t i) { return !failure_of(i); }
    Job& job(std::size_t i)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return jobs_[i];
    }

private:
    std::exception_ptr failure_of(std::size_t i)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        ended_signal_.wait(lock, [&] { return ended_[i] != 0; });
        return failures_[i];
    }

    void work(const Ephemeris& eph, const Conventions& conventions)
    {
        std::optional<Ephemeris> reader;
        std::exception_ptr open_failure;
        try {
            reader.emplace(another_reader(eph));
        } catch (...) {
            open_failure = std::current_exception();
        }
        EclipseContext ctx = eclipse_context(reader ? &*reader : nullptr, conventions);
        for (;;) {
            std::size_t i = 0;
            Job* job = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                job_added_.wait(lock, [&] { return next_ < jobs_.size() || closed_; });
                if (next_ >= jobs_.size()) return;
                i = next_++;
                job = &jobs_[i];   // a deque's elements stay where they are as it grows
            }
            std::exception_ptr failure = open_failure;
            if (!failure) {
                try {
                    task_(*this, ctx, *job);
                } catch (...) {
                    failure = std::current_exception();
                }
            }
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                failures_[i] = failure;
                ended_[i] = 1;
            }
            ended_signal_.notify_all();
        }
    }

    Task task_;
    // Under mutex_:
    std::mutex mutex_;
    std::condition_variable job_added_, ended_signal_;
    std::deque<Job> jobs_;
    std::deque<std::exception_ptr> failures_;
    std::deque<char> ended_;
    std::size_t next_ = 0;
    bool closed_ = false;
    std::vector<std::thread> threads_;
};

// The eclipse e as the maps show it: its path when it is central, the region its shadow covers
// when it is a non-central total or annular one.
MappedEclipse mapped_eclipse(EclipseContext& ctx, const SolarEclipse& e)
{
    const CentralEclipse c = central_eclipse(ctx, e);
    return e.non_central != SolarEclipseType::NONE ? map_eclipse(c, shadow_region(ctx, e)) : map_eclipse(c);
}

} // namespace

MapSettings read_map_settings(const std::string& file_name, const MapSettings& defaults)
{
    // Read as long and kept inside the defaults' span before they become int, so that no
    // number in the file can overflow the map loop.
    long first = defaults.first_year, last = defaults.last_year, per_map = defaults.years_per_map;
    TextFile f;
    const int code = text_try_open_read(f, file_name);
    if (code != 0 && code != IO_FILE_NOT_FOUND) open_failed(f.failure, "opening " + file_name);
    if (code == 0) {
        static const char* const FIELDS[] = {"first year", "last year", "years per map"};
        int k = 0;
        for (long* field : {&first, &last, &per_map}) {
            *field = text_read_int(f, FIELDS[k++]);
            text_skip_line(f);
        }
        text_close(f);
        const std::string span = std::to_string(first) + " to " + std::to_string(last);
        const std::string covered = std::to_string(defaults.first_year) + " to " + std::to_string(defaults.last_year);
        if (last < first)
            throw ProgramStop{1, {file_name + " line 2: the last year comes before the first year (" + span + "): no year to map"}, ""};
        if (last < defaults.first_year || first > defaults.last_year)
            throw ProgramStop{1, {file_name + " lines 1 and 2: the years " + span + " lie outside the years " + covered +
                                  " that the ephemeris file covers"}, ""};
        if (first < defaults.first_year || last > defaults.last_year)
            console_line(file_name + ": the maps cover " + std::to_string(std::max<long>(first, defaults.first_year)) + " to " +
                         std::to_string(std::min<long>(last, defaults.last_year)) + ", the years of " + span +
                         " inside the ephemeris file");
    }
    MapSettings s;
    s.first_year = static_cast<int>(std::clamp<long>(first, defaults.first_year, defaults.last_year));
    s.last_year = static_cast<int>(std::clamp<long>(last, defaults.first_year, defaults.last_year));
    const long span = std::max(1L, defaults.last_year - defaults.first_year + 1L);
    s.years_per_map = per_map < 1 ? defaults.years_per_map : static_cast<int>(std::min(per_map, span));
    return s;
}

void for_each_map_page(Ephemeris& eph, const Conventions& conventions, const MapSettings& s,
                       const std::function<void(const MapPage&)>& visit)
{
    EclipseContext ctx = eclipse_context(&eph, conventions);
    const std::vector<SolarEclipse> eclipses =
        central_eclipses(ctx, eph.start_jd + CATALOGUE_MARGIN, eph.end_jd - CATALOGUE_MARGIN, s.first_year, s.last_year);
    for (int first = s.first_year; first <= s.last_year; first += s.years_per_map) {
        MapPage page{first, std::min(first + s.years_per_map - 1, s.last_year), {}};
        for (const SolarEclipse& e : eclipses) {
            const int year = year_of(e.time);
            if (year >= page.first_year && year <= page.last_year) page.eclipses.push_back(map_eclipse(central_eclipse(ctx, e)));
        }
        visit(page);
    }
}

void write_map_files(Ephemeris& eph, const Conventions& conventions, const MapSettings& s, const std::string& folder,
                     bool with_kml, const std::function<void(const std::string&)>& tell)
{
    EclipseContext ctx = eclipse_context(&eph, conventions);
    const Real a = eph.start_jd + CATALOGUE_MARGIN;
    const Real b = eph.end_jd - CATALOGUE_MARGIN;
    const std::vector<std::vector<GroundPoint>> land = land_rings();
    // Every eclipse's map entry, partial zone and contacts are computed side by side on the
    // machine's cores (each depends on its eclipse alone) as the searches find the eclipses, then
    // each map's texts from them; the maps are written in their order as their texts are done.
    enum class JobKind { SHOWN, PARTIAL, LUNAR, MAP };
    struct PartialEntry {
        EclipseSummary summary;
        BesselianElements elements;
    };
    // The lines of one map's files and its part of the atlas's catalogue: those of the map and
    // its GeoJSON once its eclipses shown are computed, the atlas's once all its eclipses are.
    struct MapTexts {
        std::vector<std::string> svg, geojson, csv, kml, atlas_span;
        AtlasMap page_map;
        std::size_t central = 0, non_central = 0;
    };
    struct Job {
        JobKind kind = JobKind::MAP;
        SolarEclipse solar{};     // SHOWN, PARTIAL
        LunarEclipse lunar{};     // LUNAR
        std::size_t map = 0;      // MAP: the number of the map
        // The results.
        MappedEclipse mapped;                  // SHOWN
        std::optional<PartialEntry> partial_entry;   // PARTIAL, where it has elements
        PartialZoneCurves zone;                // SHOWN with elements, PARTIAL
        AtlasLunarEclipse lunar_entry;         // LUNAR
        MapTexts texts;                        // MAP
    };
    struct MapSpan {
        int first, last;
        std::vector<std::size_t> shown, partial, lunar;   // the jobs of its eclipses
    };
    std::vector<MapSpan> spans;
    for (int first = s.first_year; first <= s.last_year; first += s.years_per_map)
        spans.push_back({first, std::min(first + s.years_per_map - 1, s.last_year), {}, {}, {}});
    // The number of the map that shows the instant t; spans.size() for none.
    const auto map_of = [&](Real t) {
        const int year = year_of(t);
        if (year < s.first_year || year > s.last_year) return spans.size();
        return static_cast<std::size_t>((year - s.first_year) / s.years_per_map);
    };
    const std::string conventions_text = conventions_line(conventions).substr(2);
    using Pool = CorePool<Job>;
    // The map's jobs of one list, in order; false when one of them failed.
    const auto all_ended_well = [](Pool& pool, const std::vector<std::size_t>& list, const std::function<void(Job&)>& take) {
        for (const std::size_t j : list) {
            if (!pool.ended_well(j)) return false;
            take(pool.job(j));
        }
        return true;
    };
    const auto map_texts = [&](Pool& pool, const MapSpan& span, MapTexts& t) {
        const int first = span.first, last = span.last;
        std::vector<MappedEclipse> shown, central;
        // The partial zones of the map's eclipses: those of the eclipses shown, then those of
        // the partial ones.
        std::vector<AtlasZone> zones;
        if (!all_ended_well(pool, span.shown, [&](Job& job) {
                shown.push_back(std::move(job.mapped));
                if (shown.back().summary.central) central.push_back(shown.back());
                if (shown.back().has_elements) zones.push_back({shown.back().summary.date, std::move(job.zone)});
            }))
            return;
        t.page_map.first_year = first;
        for (const MappedEclipse& m : shown) t.page_map.eclipses.push_back(m.summary);
        t.svg = eclipse_map_svg(shown, first, last, land, conventions_text);
        t.geojson = eclipse_geojson(shown);
        const std::vector<std::vector<std::string>> elements = besselian_rows(shown);
        t.csv = besselian_csv_lines(elements);
        if (with_kml)
            t.kml = eclipse_kml(central, "Central solar eclipses " + std::to_string(first) + " to " + std::to_string(last));
        t.central = central.size();
        t.non_central = shown.size() - central.size();
        // The atlas also offers the partial eclipses of those years, with their elements, and
        // every solar eclipse's partial zone.
        std::vector<std::vector<std::string>> atlas_elements = elements;
        std::vector<AtlasLunarEclipse> lunar_shown;
        const bool all_computed =
            all_ended_well(pool, span.partial, [&](Job& job) {
                if (!job.partial_entry) return;
                const PartialEntry& entry = *job.partial_entry;
                atlas_elements.push_back(
                    besselian_csv_row(entry.summary.date, entry.summary.greatest_ut, entry.summary.type, entry.elements));
                t.page_map.eclipses.push_back(entry.summary);
                zones.push_back({entry.summary.date, std::move(job.zone)});
            }) &&
            all_ended_well(pool, span.lunar, [&](Job& job) {
                lunar_shown.push_back(std::move(job.lunar_entry));
                t.page_map.eclipses.push_back(lunar_shown.back().summary);
            });
        if (all_computed) t.atlas_span = atlas_span_script(first, t.geojson, atlas_elements, lunar_shown, zones);
    };
    Pool pool(eph, conventions, [&](Pool& p, EclipseContext& c, Job& job) {
        switch (job.kind) {
        case JobKind::SHOWN:
            job.mapped = mapped_eclipse(c, job.solar);
            if (job.mapped.has_elements) job.zone = partial_zone_curves(job.mapped.elements);
            break;
        case JobKind::PARTIAL: {
            PartialEntry entry;
            if (!besselian_elements(*c.eph, *c.conventions, job.solar.time, entry.elements)) break;
            entry.summary = partial_eclipse_summary(job.solar, eclipse_gamma(c, job.solar), solar_saros(lunation_number(job.solar.time)));
            job.zone = partial_zone_curves(entry.elements);
            job.partial_entry = std::move(entry);
            break;
        }
        case JobKind::LUNAR:
            job.lunar_entry = atlas_lunar_eclipse(c, job.lunar);
            break;
        case JobKind::MAP:
            map_texts(p, spans[job.map], job.texts);
            break;
        }
    });
    // The lunar eclipses are searched on a core of their own while the solar ones are.
    std::future<std::vector<LunarEclipse>> lunar_search = std::async(std::launch::async, [&] {
        Ephemeris reader = another_reader(eph);
        EclipseContext lunar_ctx = eclipse_context(&reader, conventions);
        return lunar_eclipses_of_years(lunar_ctx, a, b, s.first_year, s.last_year);
    });
    // The lunar eclipses' jobs come once their search is done, then the jobs of each map's texts
    // as soon as the solar search has passed the map's years: a map's texts wait for jobs added
    // before them only, and the maps' results do not pile up. A failure of the lunar search stops
    // the run after the solar search, as when the two ran one after the other.
    std::exception_ptr lunar_failure;
    bool lunar_added = false;
    const auto add_lunar = [&] {
        lunar_added = true;
        try {
            for (const LunarEclipse& e : lunar_search.get()) {
                const std::size_t k = map_of(e.time);
                if (k == spans.size()) continue;
                Job job;
                job.kind = JobKind::LUNAR;
                job.lunar = e;
                spans[k].lunar.push_back(pool.add(std::move(job)));
            }
        } catch (...) {
            lunar_failure = std::current_exception();
        }
    };
    std::vector<std::size_t> map_jobs;
    const auto add_maps_before = [&](std::size_t end) {
        while (map_jobs.size() < end) {
            Job job;
            job.map = map_jobs.size();
            map_jobs.push_back(pool.add(std::move(job)));
        }
    };
    // The maps show the central eclipses and the non-central total and annular ones (which the
    // almanac conventions tell from the partial ones).
    for_each_solar_eclipse_of_years(ctx, a, b, s.first_year, s.last_year, [&](const SolarEclipse& e) {
        const std::size_t k = map_of(e.time);
        if (k == spans.size()) return;
        if (!lunar_added && lunar_search.wait_for(std::chrono::seconds(0)) == std::future_status::ready) add_lunar();
        if (lunar_added && !lunar_failure) add_maps_before(k);
        Job job;
        job.solar = e;
        const bool shown = e.type > SolarEclipseType::PARTIAL || e.non_central != SolarEclipseType::NONE;
        job.kind = shown ? JobKind::SHOWN : JobKind::PARTIAL;
        (shown ? spans[k].shown : spans[k].partial).push_back(pool.add(std::move(job)));
    });
    if (!lunar_added) add_lunar();
    if (lunar_failure) std::rethrow_exception(lunar_failure);
    add_maps_before(spans.size());
    pool.close();
    // A failure stops the run where a run one eclipse at a time would have stopped: the map's
    // eclipses shown, its files, its partial and lunar eclipses, the atlas's part.
    const auto wait_for = [&](const std::vector<std::size_t>& list) {
        for (const std::size_t j : list) pool.wait(j);
    };
    std::vector<AtlasMap> atlas;
    // The maps, their GeoJSON and the atlas of one run are one set: the old set stays whole
    // until the new one is complete.
    std::deque<ReplacedFile> outputs;
    copy_atlas_page(ECLMAP_PAGE_DIR, folder, outputs);
    for (std::size_t k = 0; k < spans.size(); ++k) {
        const MapSpan& span = spans[k];
        const int first = span.first, last = span.last;
        wait_for(span.shown);
        MapTexts& t = pool.wait(map_jobs[k]).texts;
        write_lines(outputs, folder + map_file_name(first), t.svg);
        write_lines(outputs, folder + geojson_file_name(first), t.geojson);
        write_lines(outputs, folder + besselian_file_name(first), t.csv);
        if (with_kml) write_lines(outputs, folder + kml_file_name(first), t.kml);
        wait_for(span.partial);
        wait_for(span.lunar);
        write_lines(outputs, folder + atlas_span_file_name(first), t.atlas_span);
        tell(map_file_name(first) + fmt_int(first, 6) + " - " + fmt_int(last, 4) +
             fmt_int(static_cast<long long>(t.central), 5) + " central eclipses" +
             (t.non_central > 0 ? ", " + fmt_int(static_cast<long long>(t.non_central), 0) + " non-central" : ""));
        atlas.push_back(std::move(t.page_map));
        t = MapTexts{};
    }
    write_lines(outputs, folder + ATLAS_FOLDER + "/catalogue.js", atlas_catalogue_script(atlas));
    std::vector<ReplacedFile*> set;
    for (ReplacedFile& file : outputs) set.push_back(&file);
    finish_replacing_set(set);
}

MapSettings map_defaults(const Ephemeris& eph)
{
    MapSettings defaults;
    defaults.first_year = year_of(eph.start_jd + CATALOGUE_MARGIN);
    defaults.last_year = year_of(eph.end_jd - CATALOGUE_MARGIN);
    return defaults;
}

void run_eclipse_map()
{
    const Conventions& conventions = read_almanac_settings(ALMANAC);
    Ephemeris eph = open_ephemeris(EPHEMERIS_FILE_NAME, NO_EPHEMERIS_FILE_LINES);
    const MapSettings s = read_map_settings(MAP_SETTINGS_FILE, map_defaults(eph));
    console_line(conventions_line(conventions));
    if (const std::optional<std::string> model = model_line(eph)) console_line(*model);
    write_map_files(eph, conventions, s, "", false, [](const std::string& line) { console_line(line); });
}

} // namespace ephris
