#include "driver/hydrostrat.hpp"

#include <ctime>
#include <iostream>
#include <memory>
#include <string>

#include "boundary/surface_heat.hpp"
#include "state/check_state.hpp"
#include "control/read_control_file.hpp"
#include "control/read_dimensions.hpp"
#include "control/run_file_names.hpp"
#include "core/array.hpp"
#include "core/errors.hpp"
#include "core/number_format.hpp"
#include "core/records.hpp"
#include "hydrodynamics/hydrodynamics.hpp"
#include "hydrodynamics/stop_causes.hpp"
#include "hydrodynamics/structure_releases.hpp"
#include "output/output.hpp"
#include "setup/setup.hpp"
#include "step/step.hpp"

namespace hs {

namespace {

const char* const USAGE =
    "usage: hydrostrat [CASE_DIR]\n"
    "\n"
    "Runs the HYDROSTRAT case whose files lie in CASE_DIR (default: the current\n"
    "directory).  The control file hs_con.npt and every file it names are read\n"
    "from CASE_DIR, and the output files are written there.\n"
    "\n"
    "Exit status: 0 normal end, 1 fatal model condition (see hs.err),\n"
    "2 bad input or usage.\n";

double processor_seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// Start-up: the control file, the model state and the bathymetry.
void start_up(Model& model) {
    ModelState& s = model.state;
    s.run.CPU_TIME_START = processor_seconds();

    {
        RecordFile control(model.display_name("hs_con.npt"), model.case_file("hs_con.npt").string());
        READ_TITLE_AND_DIMENSIONS(control, s.dims);

        // The whole state, its named views, and the work arrays of the
        // routines that keep their own.
        ALLOCATE_MODEL_STATE(s);
        model.transport.TRANSPORT(s);
        model.kinetics.KINETICS(s);
        model.links.WATERBODY(s);
        model.pipes.OPEN_CHANNEL_INITIALIZE(s);
        model.pipes.PIPE_FLOW_INITIALIZE(s);
        model.hydro.HYDRODYNAMICS(s);

        READ_CONTROL_CARDS(control, s);
    }  // the control file is closed here
    READ_BATHYMETRY(s, model.case_dir);
}

// Set-up: from the graph file to the first records of the boundary files.
void set_up(Model& model) {
    ModelState& s = model.state;
    const std::filesystem::path& dir = model.case_dir;

    HAND_OUT_OUTPUT_UNITS(s);
    READ_GRAPH_FILE(s, dir);
    DECODE_INITIAL_CONDITIONS(s);
    READ_RESTART_FILE(model);  // a restart only
    RESUME_OUTPUT_SCHEDULES(s);        // a restart only: dates added for the continued run
    CHECK_CONTINUED_RESTART_NAMES(s);  // a restart only: the restart files it will write

    OPEN_WARNING_AND_ERROR_FILES(model.run_files, dir);
    WARN_SHORT_RESTART_FILE(model);
    RESET_STATE_AND_SET_FLAGS(s);  // also the ice season and the internal-weir cells

    SET_BRANCH_BOUNDARY_CLASSES(s);
    LABEL_KINETIC_FLUXES(s);
    CONVERT_DAILY_RATES(s);
    START_CLOCK_AND_SCHEDULES(s);

    LOCATE_STRUCTURES(s);
    BUILD_ACTIVE_LISTS(s);
    STAMP_RUN(s, local_date_time_now());

    DERIVE_GRID_GEOMETRY(s);
    model.transport.INTERPOLATION_COEFFICIENTS(s);

    INITIAL_CONDITIONS(s, dir);
    INITIAL_DENSITIES(s, [&s](Real t, Real x, Real ss) { return DENSITY(s, t, x, ss); });
    PREVIOUS_STEP_COPIES(s);
    GREGORIAN_DATE(s);
    model.boundary.NEXT_FREE_UNIT = s.run.NEXT_FREE_UNIT;
    model.boundary.TIME_VARYING_DATA(s);
    if (!model.boundary.input_warnings().empty() && model.run_files.warning.is_open()) {
        for (const std::string& w : model.boundary.input_warnings()) model.run_files.warning << w << '\n';
        model.run_files.warning.flush();
        s.run.WARNING_WRITTEN = true;
    }
    RESTORE_CARRIED_STATE(model);  // a restart only
    OPEN_OUTPUT_FILES(model);
    OPEN_RUN_WINDOWS(s, model.display);

    // Nothing that set-up computed may be carried on as NaN or infinity.
    CHECK_STATE_FINITE(s, "at the end of set-up");
}

// Closes hs.err and hs.wrn and removes hs.err, and hs.wrn too unless it is
// kept for the warnings written to it.
void close_run_files(Model& model, bool keep_warnings) {
    RunFiles& f = model.run_files;
    std::error_code ec;
    if (f.error.is_open()) {
        f.error.close();
        std::filesystem::remove(f.error_path, ec);
    }
    if (f.warning.is_open()) {
        f.warning.close();
        if (!keep_warnings) std::filesystem::remove(f.warning_path, ec);
    }
}

// The end of the run: hs.wrn stays only when a warning was written to it.
void end_of_run(Model& model) {
    END_OF_RUN(model, [&model](Integer jw, const std::string& message) { model.display.screen.FINISH_SCREEN(jw, message); });
    // The graph images show the last state the graphs were given.
    model.display.viewers.write_waiting_images();
}

// Input refused after set-up created hs.err and hs.wrn: both are removed, so
// that refused input leaves nothing behind.
void discard_run_files(Model& model) { close_run_files(model, false); }

// The time loop: one step per pass, until a completed step has reached the
// end day.
void time_loop(Model& model) {
    while (!model.state.run.RUN_FINISHED) TIME_STEP(model);
}

}  // namespace

void ACCEPTED_STEP(Model& model) {
    ModelState& s = model.state;
    LOOP_HEAD(model);  // boundary records, interpolation, timestep cut

    // Repeat point: the hydrodynamic half of the step, repeated with a
    // shorter timestep until the stability scan accepts it.
    for (;;) {
        OUTLETS_OF_BRANCHES(model);           // internal inflows, outlets, release lists
        STRUCTURE_RELEASES(model);            // pumps, pipes, spillways, gates
        SOURCES_AND_SINKS(model);             // evaporation, precipitation, tributaries, withdrawals, heads
        MOMENTUM_TERMS(model);                // boundary columns, wind, eddy viscosity, momentum, column sums
        WATER_SURFACE_AND_VELOCITIES(model);  // surface, surface layer, inflow placement, U, W
        if (STABILITY_SCAN(model) == AttemptOutcome::ACCEPTED) break;
    }
    CHECK_HYDRODYNAMICS_FINITE(s);

    // Completion of the accepted step.
    DEPTH_TABLES_AND_HEAT_BUDGET(model);        // depth tables, surface heat budget, boundary heat sources
    TEMPERATURE_AND_CONSTITUENT_PASSES(model);  // transport of heat and of every active constituent
    SURFACE_LAYER_AND_SEGMENT_CHANGES(model);   // layers and segments added and removed
    BRANCH_LINKS_AND_BALANCES(model);           // downstream-head links, balances
    END_OF_STEP_AND_CLOCK(model);               // copies, clock, RUN_FINISHED, next timestep
}

void STEP_OUTPUTS(Model& model) {
    OUTPUT_PASS(model, [&model] { model.display.screen.UPDATE_SCREEN(model.state); });
}

void TIME_STEP(Model& model) {
    ACCEPTED_STEP(model);
    STEP_OUTPUTS(model);  // the outputs of the step
}

void HYDROSTRAT(Model& model) {
    start_up(model);
    set_up(model);
    if (!model.set_up_only) time_loop(model);
    end_of_run(model);
}

int REPORT_FATAL_STOP(Model& model, const std::exception& e) {
    // A fatal condition of the model (ModelStop) or any other stop (an index
    // outside an array in a checked build, say): its message goes to hs.err,
    // which stays on disk with hs.wrn.
    const bool internal = dynamic_cast<const ModelStop*>(&e) == nullptr;
    std::string message = std::string(internal ? "Internal error: " : "") + e.what();
    // A cause the state shows (a segment drained by a withdrawal, a head
    // below the grid) is told after where the numbers broke down.
    if (!internal) {
        const std::string causes = KNOWN_CAUSES_OF_STOP(model.state);
        if (!causes.empty()) message += "\n" + causes;
    }
    RunFiles& f = model.run_files;
    if (!f.error.is_open()) f.error.open(model.case_file("hs.err"), std::ios::trunc);
    if (f.error.is_open()) {
        f.error << message << "\n";
        f.error.flush();
    }
    if (f.warning.is_open()) f.warning.flush();
    FINISH_SCREENS_ABNORMALLY(model.state, model.display);
    model.display.leave_terminal();
    std::cerr << "hydrostrat: error: " << (internal ? "internal error: " : "") << (internal ? e.what() : message.c_str())
              << "\n";
    return 1;
}

int run_main(int argc, char** argv) {
    std::filesystem::path case_dir = ".";
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        if (arg == "--help" || arg == "-h") {
            std::cout << USAGE;
            return 0;
        }
        if (!arg.empty() && arg[0] == '-') {
            std::cerr << "hydrostrat: error: unknown option " << arg << "\n" << USAGE;
            return 2;
        }
        if (a != 1 || argc > 2) {
            std::cerr << "hydrostrat: error: only one case directory may be given\n" << USAGE;
            return 2;
        }
        case_dir = arg;
    }
    if (!std::filesystem::is_directory(case_dir)) {
        std::cerr << "hydrostrat: error: " << case_dir.string() << ": not a directory\n";
        return 2;
    }

    auto model = std::make_unique<Model>(case_dir);
    model->display.draw_on_terminal();
    try {
        HYDROSTRAT(*model);
        model->display.leave_terminal();
    } catch (const InputError& e) {
        model->display.leave_terminal();
        discard_run_files(*model);
        std::cerr << "hydrostrat: error: " << e.what() << "\n";
        return 2;
    } catch (const AllocationError& e) {
        model->display.leave_terminal();
        discard_run_files(*model);
        std::cerr << "hydrostrat: error: " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        return REPORT_FATAL_STOP(*model, e);
    }
    // One line on the run: model days, steps, rejected attempts, mean
    // timestep and processor time.
    const ModelState& s = model->state;
    const Real days = s.run.JDAY - s.run.START_JDAY;
    const Real mean_dlt = s.run.NIT > 0 ? days * 86400.0 / s.run.NIT : 0.0;
    std::cout << "hydrostrat: " << model->display_name("hs_con.npt") << ": " << format_fixed_min(days, 3)
              << " days simulated in " << s.run.NIT << " steps, " << s.run.NV << " rejected, mean timestep "
              << format_fixed_min(mean_dlt, 1) << " s, " << format_fixed_min(processor_seconds() - s.run.CPU_TIME_START, 2)
              << " s of processor time\n";
    return 0;
}

}  // namespace hs
