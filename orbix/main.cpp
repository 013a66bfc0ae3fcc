// orbix: integrates the Sun, the planets and the Moon from the initial state in "orbixp.ini" and
// writes the Chebyshev ephemeris "orbixp.bin" and the report "orbixr.txt".
#include "orbix/constants.hpp"
#include "orbix/driver.hpp"
#include "orbix/report.hpp"

int main()
{
    // The whole settings file is checked before any output file is touched.
    const GeneratorSettings settings = load_settings("orbixp.ini");

    TextFile report;
    text_create(report, "orbixr.txt");
    PhysicalConstants constants;
    init_constants(constants);
    init_zonal_harmonics(constants);
    console_line(body_count_line());
    for (const std::string& line : zonal_lines(constants)) console_line(line);

    ForceModel model;
    model.constants = &constants;
    RadauTables radau;
    radau.force = force_field(model);

    GeneratorRun run = start_run(settings);
    integrate_to_start(run, radau);
    begin_span(run, settings.run);

    RecordBuilder records;
    open_output(records, run.tb);
    build_node_tables(records);
    for (const std::string& line : run_header_lines(run.tb, run.te, run.h)) {
        console_line(line);
        text_write_line(report, line);
    }
    for (const std::string& line : zonal_lines(constants)) text_write_line(report, line);

    integrate_span(run, radau, records, constants, report);
    text_write_line(report, record_summary_line(records.records_written, last_fitted_start(records)));
    dump_state(report, run.tp, run.ys);

    close_output(records);
    text_close(report);
    return 0;
}
