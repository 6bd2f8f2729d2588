// One accepted time step without its outputs, and the output pass of a step
// on its own, on two cases, each with its constituents on or off:
//
//   reservoir   the bundled example reservoir (24 segments x 30 layers);
//   deep_lake   the reservoir's files on a deep, narrow grid: one branch of
//               15 segments of up to 140 layers of 1 m;
//   wide        the reservoir on a grid forty times as long (960 segments,
//               about 15,000 cells; spun up two days only).
//
//   BM_Step/<case>/<constituents>
//       an accepted step (loop head, hydrodynamics with its repeats,
//       completion), the stretches taken as the driver takes them, timed by
//       the thread's processor clock; the outputs of each step run untimed.
//       Counters in ns per cell-step (active cells at the start of the step):
//         step_ns                 the whole step
//         kinetics_ns             kinetics, boundary sources, kinetic flux sums
//         step_wo_kinetics_ns     the whole step less that
//         temperature_transport_ns  the temperature transport pass of the step
//         x_transport             step_wo_kinetics_ns / temperature_transport_ns
//         constituent_passes_ns   the constituents' transport and derived constituents
//         hydrodynamics_ns        the hydrodynamic half of the step (attempts, scan)
//         loop_head_ns            boundary records, interpolation, timestep cut
//         heat_budget_ns          depth tables, surface heat budget, boundary heat
//         layers_balances_ns      layers and segments added and removed, balances
//         end_of_step_ns          the finite guard, end-of-step copies, clock
//   BM_OutputPass/<case>/<constituents>
//       the output pass of a step (outputs that are due, run window, graph
//       refresh; images at most once a second), the step itself untimed.
//
// The model is spun up for a month first; when the run ends it starts again
// untimed.  Run on one core: taskset -c N step_bench.
#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "../tests/driver/case_text.hpp"
#include "bench_model.hpp"
#include "../tests/driver/wide_reservoir.hpp"
#include "driver/hydrostrat.hpp"
#include "driver/model.hpp"
#include "hydrodynamics/hydrodynamics.hpp"
#include "hydrodynamics/structure_releases.hpp"
#include "state/check_state.hpp"
#include "step/step.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path EXAMPLE = fs::path(HS_SOURCE_DIR) / "examples" / "reservoir";

double thread_seconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

using hs::testing::add_value_block;
using hs::testing::read_lines;
using hs::testing::real;
using hs::testing::write_lines;

// Replaces the data record that follows the caption of the card `label`.
void set_record(std::vector<std::string>& lines, const std::string& label, const std::string& record) {
    for (std::size_t k = 0; k + 1 < lines.size(); ++k)
        if (lines[k].rfind(label, 0) == 0 && lines[k + 1].rfind(label, 0) == 0) {
            lines[k + 1] = record;
            return;
        }
    throw std::runtime_error("step_bench: no card " + label);
}

// The deep lake: the reservoir's grid of 26 segments with one branch of
// segments 11 .. 25 (1 .. 9 lie in no waterbody and 10 is the branch's
// upstream boundary segment), 142 layers of 1 m (140 between the boundary layers),
// the surface at 239.5 m over a grid bottom at 100 m, the bed falling from
// 100 m of water at segment 11 to 140 m at the dam, the sections narrowing
// with depth; the outlet 40 m down.
void make_deep_lake(const fs::path& dir) {
    constexpr int NLAY = 142, US = 11, DS = 25;
    auto con = read_lines(dir / "hs_con.npt");
    set_record(con, "GRID    ", "GRID           1       1      26     142");
    set_record(con, "BRANCH  ", "BRANCH        11      25       0       0       0       0       2   0.000");
    set_record(con, "ESTR    ", "ESTR      200.00");
    set_record(con, "SNAPSEG ", "SNAPSEG       11      13      15      17      19      21      25");
    set_record(con, "PROFSEG ", "PROFSEG       13      19      25");
    write_lines(dir / "hs_con.npt", con);

    std::vector<std::string> b{"Bathymetry of a deep lake: 15 segments of 1200 m, 140 layers of 1 m"};
    auto block = [&](const std::string& title, const std::vector<std::string>& v) { add_value_block(b, title, v); };
    // The waterbody's segments: its branch with a boundary segment at each end.
    constexpr int FIRST = US - 1, LAST = DS + 1;
    auto per_segment = [&](double v, int d) { return std::vector<std::string>(LAST - FIRST + 1, real(v, d)); };
    block("Segment lengths (m)", per_segment(1200.0, 1));
    block("Initial water-surface elevations (m)", per_segment(239.5, 2));
    block("Segment orientations (rad)", per_segment(1.3, 3));
    block("Bottom friction (Manning's n)", per_segment(0.035, 3));
    block("Layer thicknesses (m)", std::vector<std::string>(NLAY, real(1.0, 2)));
    for (int i = FIRST; i <= LAST; ++i) {
        const int kb = i >= US && i <= DS ? 101 + (40 * (i - US)) / (DS - US) : 0;
        std::vector<std::string> w;
        for (int k = 1; k <= NLAY; ++k) w.push_back(real(k >= 2 && k <= kb ? 1400.0 - 8.0 * (k - 2) - 20.0 * (DS - i) : 0.0, 1));
        block("Cell widths of segment " + std::to_string(i) + " (m), layers 1-142", w);
    }
    write_lines(dir / "bth_wb1.npt", b);
}

// A copy of a case in a directory of its own, its constituents on or off.
enum Grid { RESERVOIR = 0, DEEP_LAKE = 1, WIDE = 2 };

fs::path copy_case(int grid, bool constituents) {
    const bool deep_lake = grid == DEEP_LAKE;
    const fs::path dir = fs::temp_directory_path() /
                         ("hydrostrat_step_bench_" + std::to_string(::getpid()) +
                          (deep_lake ? "_lake" : grid == WIDE ? "_wide" : "_res") + (constituents ? "_c" : "_t"));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& e : fs::directory_iterator(EXAMPLE))
        if (e.path().extension() == ".npt") fs::copy_file(e.path(), dir / e.path().filename());
    if (deep_lake) make_deep_lake(dir);
    if (grid == WIDE) hs::testing::make_wide_reservoir(dir, 40);
    if (!constituents) {
        auto lines = read_lines(dir / "hs_con.npt");
        for (std::size_t k = 0; k + 1 < lines.size(); ++k)
            if (lines[k].rfind("CST COMP", 0) == 0 && lines[k + 1].rfind("CST COMP", 0) == 0) {
                lines[k + 1].replace(8, 8, "     OFF");
                break;
            }
        write_lines(dir / "hs_con.npt", lines);
    }
    return dir;
}

using hs::bench::active_cells;
using hs::bench::set_up;

struct StepTimes {
    double whole = 0.0, kinetics = 0.0, temperature = 0.0, constituents = 0.0;  // s
    double loop_head = 0.0, heat_budget = 0.0, layers_and_balances = 0.0, end_of_step = 0.0;  // s
};

// An accepted step as the driver's ACCEPTED_STEP takes it, with the
// temperature pass and the kinetics timed apart.
void timed_step(hs::Model& model, StepTimes& t) {
    using namespace hs;
    const double t0 = thread_seconds();
    LOOP_HEAD(model);
    const double th = thread_seconds();
    for (;;) {
        OUTLETS_OF_BRANCHES(model);
        STRUCTURE_RELEASES(model);
        SOURCES_AND_SINKS(model);
        MOMENTUM_TERMS(model);
        WATER_SURFACE_AND_VELOCITIES(model);
        if (STABILITY_SCAN(model) == AttemptOutcome::ACCEPTED) break;
    }
    CHECK_HYDRODYNAMICS_FINITE(model.state);
    const double tb = thread_seconds();
    DEPTH_TABLES_AND_HEAT_BUDGET(model);
    const double t1 = thread_seconds();
    TEMPERATURE_PASSES(model);
    const double t2 = thread_seconds();
    double t3 = t2;
    if (model.state.run.CONSTITUENT_COMPUTATION_ON) {
        CONSTITUENT_KINETICS_AND_SOURCES(model);
        t3 = thread_seconds();
        CONSTITUENT_PASSES(model);
    }
    const double tl = thread_seconds();
    SURFACE_LAYER_AND_SEGMENT_CHANGES(model);
    BRANCH_LINKS_AND_BALANCES(model);
    const double t4 = thread_seconds();
    END_OF_STEP_AND_CLOCK(model);
    const double t5 = thread_seconds();
    t.whole += t5 - t0;
    t.temperature += t2 - t1;
    t.kinetics += t3 - t2;
    t.constituents += tl - t3;
    t.loop_head += th - t0;
    t.heat_budget += t1 - tb;
    t.layers_and_balances += t4 - tl;
    t.end_of_step += t5 - t4;
}

struct Running {
    fs::path dir;
    std::unique_ptr<hs::Model> model;
    double spin_up_end;
    Running(int grid, bool constituents)
        : dir(copy_case(grid, constituents)), spin_up_end(grid == WIDE ? 3.0 : 31.0) {
        restart();
    }
    ~Running() {
        model.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void restart() {
        model = set_up(dir);
        while (model->state.run.JDAY < spin_up_end) hs::TIME_STEP(*model);  // a month of spin-up
    }
    void restart_when_finished(benchmark::State& st) {
        if (!model->state.run.RUN_FINISHED) return;
        st.PauseTiming();
        restart();
        st.ResumeTiming();
    }
};

void label(benchmark::State& st, int grid, bool constituents) {
    st.SetLabel(std::string(grid == DEEP_LAKE ? "deep lake" : grid == WIDE ? "reservoir x40" : "reservoir") +
                (constituents ? ", constituents" : ", temperature only"));
}

void BM_Step(benchmark::State& st) {
    const int grid = static_cast<int>(st.range(0));
    const bool constituents = st.range(1) != 0;
    Running run(grid, constituents);
    StepTimes t;
    double cell_steps = 0.0;
    for (auto _ : st) {
        run.restart_when_finished(st);
        const double before = t.whole;
        cell_steps += static_cast<double>(active_cells(run.model->state));
        timed_step(*run.model, t);
        st.SetIterationTime(t.whole - before);
        hs::STEP_OUTPUTS(*run.model);  // untimed
    }
    auto per_cell = [&](double seconds) { return seconds / cell_steps * 1e9; };
    st.counters["cells"] = cell_steps / static_cast<double>(st.iterations());
    st.counters["step_ns"] = per_cell(t.whole);
    st.counters["kinetics_ns"] = per_cell(t.kinetics);
    st.counters["step_wo_kinetics_ns"] = per_cell(t.whole - t.kinetics);
    st.counters["temperature_transport_ns"] = per_cell(t.temperature);
    st.counters["x_transport"] = (t.whole - t.kinetics) / t.temperature;
    st.counters["constituent_passes_ns"] = per_cell(t.constituents);
    st.counters["hydrodynamics_ns"] =
        per_cell(t.whole - t.kinetics - t.temperature - t.constituents - t.loop_head - t.heat_budget -
                 t.layers_and_balances - t.end_of_step);
    st.counters["loop_head_ns"] = per_cell(t.loop_head);
    st.counters["heat_budget_ns"] = per_cell(t.heat_budget);
    st.counters["layers_balances_ns"] = per_cell(t.layers_and_balances);
    st.counters["end_of_step_ns"] = per_cell(t.end_of_step);
    label(st, grid, constituents);
}

void BM_OutputPass(benchmark::State& st) {
    const int grid = static_cast<int>(st.range(0));
    const bool constituents = st.range(1) != 0;
    Running run(grid, constituents);
    double outputs = 0.0, cell_steps = 0.0;
    for (auto _ : st) {
        run.restart_when_finished(st);
        cell_steps += static_cast<double>(active_cells(run.model->state));
        hs::ACCEPTED_STEP(*run.model);  // untimed
        const double t0 = thread_seconds();
        hs::STEP_OUTPUTS(*run.model);
        const double dt = thread_seconds() - t0;
        outputs += dt;
        st.SetIterationTime(dt);
    }
    st.counters["cells"] = cell_steps / static_cast<double>(st.iterations());
    st.counters["output_ns"] = outputs / cell_steps * 1e9;
    label(st, grid, constituents);
}

void cases(benchmark::internal::Benchmark* b) {
    b->ArgNames({"grid", "constituents"});
    for (int grid : {RESERVOIR, DEEP_LAKE, WIDE})
        for (int c : {0, 1}) b->Args({grid, c});
    b->UseManualTime()->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_Step)->Apply(cases);
BENCHMARK(BM_OutputPass)->Apply(cases);

}  // namespace
