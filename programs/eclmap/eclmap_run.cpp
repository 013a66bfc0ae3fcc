#include "programs/eclmap/eclmap_run.hpp"

#include <algorithm>
#include <atomic>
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

// Tasks 0 to count - 1 run on the machine's cores, taken in that order, while the caller takes
// their results as they end; a task may wait for the end of one before it. Each core has its own reader of the ephemeris file and its own
// context: the computations keep their working state there, and none of their results depends
// on what that state held before. A task's failure is kept for the caller to rethrow where a
// run one task at a time would have stopped. Going away, the pool starts no more tasks and
// waits for those under way.
class CorePool {
public:
    using Task = std::function<void(CorePool&, EclipseContext&, std::size_t)>;
    CorePool(const Ephemeris& eph, const Conventions& conventions, std::size_t count, Task task)
        : task_(std::move(task)), count_(count), ended_(count), failures_(count)
    {
        const unsigned cores = std::max(1u, std::min<unsigned>(std::thread::hardware_concurrency(), static_cast<unsigned>(count)));
        for (unsigned k = 0; k < cores; ++k) threads_.emplace_back([this, &eph, &conventions] { work(eph, conventions); });
    }
    CorePool(const CorePool&) = delete;
    CorePool& operator=(const CorePool&) = delete;
    ~CorePool()
    {
        next_ = count_;
        for (std::thread& t : threads_) t.join();
    }

    // Waits for the end of task i; rethrows its failure.
    void wait(std::size_t i)
    {
        if (const std::exception_ptr failure = failure_of(i)) std::rethrow_exception(failure);
    }
    // Waits for the end of task i; true when it succeeded.
    bool ended_well(std::size_t i) { return !failure_of(i); }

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
        for (std::size_t i = next_++; i < count_; i = next_++) {
            std::exception_ptr failure = open_failure;
            if (!failure) {
                try {
                    task_(*this, ctx, i);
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
    std::size_t count_;
    std::atomic<std::size_t> next_{0};
    std::mutex mutex_;
    std::condition_variable ended_signal_;
    std::vector<char> ended_;   // under mutex_
    std::vector<std::exception_ptr> failures_;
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
    // The lunar eclipses are searched on a core of their own while the solar ones are.
    std::future<std::vector<LunarEclipse>> lunar_search = std::async(std::launch::async, [&] {
        Ephemeris reader = another_reader(eph);
        EclipseContext lunar_ctx = eclipse_context(&reader, conventions);
        return lunar_eclipses_of_years(lunar_ctx, a, b, s.first_year, s.last_year);
    });
    const std::vector<SolarEclipse> found = solar_eclipses_of_years(ctx, a, b, s.first_year, s.last_year);
    // The maps show the central eclipses and the non-central total and annular ones (which the
    // almanac conventions tell from the partial ones).
    std::vector<SolarEclipse> eclipses, partial;
    for (const SolarEclipse& e : found)
        (e.type > SolarEclipseType::PARTIAL || e.non_central != SolarEclipseType::NONE ? eclipses : partial).push_back(e);
    const std::vector<LunarEclipse> lunar = lunar_search.get();
    // Every eclipse's map entry, partial zone and contacts are computed side by side on the
    // machine's cores (each depends on its eclipse alone), map by map, and then each map's texts
    // from them; the maps are written in their order as their texts are done.
    enum class JobKind { SHOWN, PARTIAL, LUNAR, MAP };
    struct Job {
        JobKind kind;
        std::size_t index;   // in eclipses, partial, lunar or the maps
    };
    struct MapSpan {
        int first, last;
        std::size_t jobs_begin, map_job;   // its eclipses' jobs, then that of its texts
    };
    std::vector<Job> jobs;
    std::vector<MapSpan> spans;
    for (int first = s.first_year; first <= s.last_year; first += s.years_per_map) {
        MapSpan span{first, std::min(first + s.years_per_map - 1, s.last_year), jobs.size(), 0};
        const auto add_jobs = [&](JobKind kind, std::size_t count, const auto& time_of) {
            for (std::size_t i = 0; i < count; ++i) {
                const int year = year_of(time_of(i));
                if (year >= span.first && year <= span.last) jobs.push_back({kind, i});
            }
        };
        add_jobs(JobKind::SHOWN, eclipses.size(), [&](std::size_t i) { return eclipses[i].time; });
        add_jobs(JobKind::PARTIAL, partial.size(), [&](std::size_t i) { return partial[i].time; });
        add_jobs(JobKind::LUNAR, lunar.size(), [&](std::size_t i) { return lunar[i].time; });
        span.map_job = jobs.size();
        jobs.push_back({JobKind::MAP, spans.size()});
        spans.push_back(span);
    }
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
    std::vector<MappedEclipse> mapped(eclipses.size());
    std::vector<std::optional<PartialEntry>> partial_entries(partial.size());
    std::vector<PartialZoneCurves> mapped_zones(eclipses.size()), partial_zones(partial.size());
    std::vector<AtlasLunarEclipse> lunar_entries(lunar.size());
    std::vector<MapTexts> texts(spans.size());
    const std::string conventions_text = conventions_line(conventions).substr(2);
    // The map's jobs of one kind, in order; false when one of them failed.
    const auto for_jobs = [&](const MapSpan& span, JobKind kind, const std::function<bool(std::size_t)>& job) {
        for (std::size_t j = span.jobs_begin; j < span.map_job; ++j)
            if (jobs[j].kind == kind && !job(j)) return false;
        return true;
    };
    const auto map_texts = [&](CorePool& pool, const MapSpan& span, MapTexts& t) {
        const int first = span.first, last = span.last;
        std::vector<MappedEclipse> shown, central;
        // The partial zones of the map's eclipses: those of the eclipses shown, then those of
        // the partial ones.
        std::vector<AtlasZone> zones;
        if (!for_jobs(span, JobKind::SHOWN, [&](std::size_t j) {
                if (!pool.ended_well(j)) return false;
                const std::size_t i = jobs[j].index;
                shown.push_back(std::move(mapped[i]));
                if (shown.back().summary.central) central.push_back(shown.back());
                if (shown.back().has_elements) zones.push_back({shown.back().summary.date, std::move(mapped_zones[i])});
                return true;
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
            for_jobs(span, JobKind::PARTIAL, [&](std::size_t j) {
                if (!pool.ended_well(j)) return false;
                const std::size_t i = jobs[j].index;
                if (!partial_entries[i]) return true;
                const PartialEntry& entry = *partial_entries[i];
                atlas_elements.push_back(
                    besselian_csv_row(entry.summary.date, entry.summary.greatest_ut, entry.summary.type, entry.elements));
                t.page_map.eclipses.push_back(entry.summary);
                zones.push_back({entry.summary.date, std::move(partial_zones[i])});
                return true;
            }) &&
            for_jobs(span, JobKind::LUNAR, [&](std::size_t j) {
                if (!pool.ended_well(j)) return false;
                lunar_shown.push_back(std::move(lunar_entries[jobs[j].index]));
                t.page_map.eclipses.push_back(lunar_shown.back().summary);
                return true;
            });
        if (all_computed) t.atlas_span = atlas_span_script(first, t.geojson, atlas_elements, lunar_shown, zones);
    };
    CorePool pool(eph, conventions, jobs.size(), [&](CorePool& p, EclipseContext& c, std::size_t j) {
        const std::size_t i = jobs[j].index;
        switch (jobs[j].kind) {
        case JobKind::SHOWN:
            mapped[i] = mapped_eclipse(c, eclipses[i]);
            if (mapped[i].has_elements) mapped_zones[i] = partial_zone_curves(mapped[i].elements);
            break;
        case JobKind::PARTIAL: {
            PartialEntry entry;
            if (!besselian_elements(*c.eph, *c.conventions, partial[i].time, entry.elements)) break;
            entry.summary =
                partial_eclipse_summary(partial[i], eclipse_gamma(c, partial[i]), solar_saros(lunation_number(partial[i].time)));
            partial_zones[i] = partial_zone_curves(entry.elements);
            partial_entries[i] = std::move(entry);
            break;
        }
        case JobKind::LUNAR:
            lunar_entries[i] = atlas_lunar_eclipse(c, lunar[i]);
            break;
        case JobKind::MAP:
            map_texts(p, spans[i], texts[i]);
            break;
        }
    });
    // A failure stops the run where a run one eclipse at a time would have stopped: the map's
    // eclipses shown, its files, its partial and lunar eclipses, the atlas's part.
    const auto wait_for = [&](const MapSpan& span, JobKind kind) {
        for_jobs(span, kind, [&](std::size_t j) {
            pool.wait(j);
            return true;
        });
    };
    std::vector<AtlasMap> atlas;
    // The maps, their GeoJSON and the atlas of one run are one set: the old set stays whole
    // until the new one is complete.
    std::deque<ReplacedFile> outputs;
    copy_atlas_page(ECLMAP_PAGE_DIR, folder, outputs);
    for (std::size_t k = 0; k < spans.size(); ++k) {
        const MapSpan& span = spans[k];
        const int first = span.first, last = span.last;
        wait_for(span, JobKind::SHOWN);
        pool.wait(span.map_job);
        MapTexts& t = texts[k];
        write_lines(outputs, folder + map_file_name(first), t.svg);
        write_lines(outputs, folder + geojson_file_name(first), t.geojson);
        write_lines(outputs, folder + besselian_file_name(first), t.csv);
        if (with_kml) write_lines(outputs, folder + kml_file_name(first), t.kml);
        wait_for(span, JobKind::PARTIAL);
        wait_for(span, JobKind::LUNAR);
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
