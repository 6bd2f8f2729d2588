// The stages of the hydrodynamic half of a step, each timed on its own, on
// the bundled reservoir with temperature only.
//
//   BM_HydrodynamicStages
//       Each iteration sets the reservoir up afresh, spins it up for a month
//       (untimed) and then takes the same 1000 accepted steps, the stages of
//       each taken as the driver takes them; the outputs of each step run
//       untimed.  Every iteration does the same work, so the minimum over
//       repetitions is a steady figure on a busy machine.  Counters in ns
//       per active cell-step:
//         loop_head, outlets_and_releases, sources_and_sinks
//         boundary_columns, wind_and_junctions, eddy_viscosity,
//         momentum_terms, surface_sums          (the first branch loop)
//         water_surface, inflow_placement, velocities  (the second)
//         stability_scan
//         hydrodynamics          the sum of the above
//         temperature_transport  the temperature transport pass, for scale
//
// Run on one core: taskset -c N hydrodynamics_bench.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "../tests/driver/case_text.hpp"
#include "bench_model.hpp"
#include "driver/hydrostrat.hpp"
#include "driver/model.hpp"
#include "hydrodynamics/hydrodynamics.hpp"
#include "hydrodynamics/structure_releases.hpp"
#include "state/current_indices.hpp"
#include "step/step.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path EXAMPLE = fs::path(HS_SOURCE_DIR) / "examples" / "reservoir";

enum Stage {
    LOOP_HEAD_STAGE,
    OUTLETS_AND_RELEASES,
    SOURCES,
    BOUNDARY_COLUMNS,
    WIND,
    EDDY,
    MOMENTUM,
    SURFACE_SUMS,
    WATER_SURFACE,
    INFLOW,
    VELOCITIES,
    STABILITY,
    TEMPERATURE,
    STAGES
};
const std::array<const char*, STAGES> STAGE_NAMES = {
    "loop_head",      "outlets_and_releases", "sources_and_sinks", "boundary_columns", "wind_and_junctions",
    "eddy_viscosity", "momentum_terms",       "surface_sums",      "water_surface",    "inflow_placement",
    "velocities",     "stability_scan",       "temperature_transport"};

constexpr int STEPS = 1000;

using Clock = std::chrono::steady_clock;

struct Timer {
    std::array<double, STAGES> seconds{};
    template <class F>
    void time(Stage st, F&& f) {
        const auto t0 = Clock::now();
        f();
        seconds[st] += std::chrono::duration<double>(Clock::now() - t0).count();
    }
};

fs::path copy_case() {
    const fs::path dir = fs::temp_directory_path() / ("hydrostrat_hydro_bench_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& e : fs::directory_iterator(EXAMPLE))
        if (e.path().extension() == ".npt") fs::copy_file(e.path(), dir / e.path().filename());
    auto lines = hs::testing::read_lines(dir / "hs_con.npt");
    for (std::size_t k = 0; k + 1 < lines.size(); ++k)
        if (lines[k].rfind("CST COMP", 0) == 0 && lines[k + 1].rfind("CST COMP", 0) == 0) {
            lines[k + 1].replace(8, 8, "     OFF");
            break;
        }
    hs::testing::write_lines(dir / "hs_con.npt", lines);
    return dir;
}

std::unique_ptr<hs::Model> spun_up(const fs::path& dir) {
    auto m = hs::bench::set_up(dir);
    while (m->state.run.JDAY < 31.0) hs::TIME_STEP(*m);
    return m;
}

using hs::bench::active_cells;

// An accepted step as the driver's ACCEPTED_STEP takes it, the branch loops
// of MOMENTUM_TERMS and WATER_SURFACE_AND_VELOCITIES spelt out stage by stage.
void timed_step(hs::Model& model, Timer& t) {
    using namespace hs;
    ModelState& s = model.state;
    t.time(LOOP_HEAD_STAGE, [&] { LOOP_HEAD(model); });
    for (;;) {
        t.time(OUTLETS_AND_RELEASES, [&] {
            OUTLETS_OF_BRANCHES(model);
            STRUCTURE_RELEASES(model);
        });
        t.time(SOURCES, [&] { SOURCES_AND_SINKS(model); });
        for_each_branch(s, [&] {
            t.time(BOUNDARY_COLUMNS, [&] { BOUNDARY_COLUMNS_AND_PRESSURE(model); });
            t.time(WIND, [&] { WIND_AND_JUNCTION_MOMENTUM(model); });
            t.time(EDDY, [&] { VERTICAL_EDDY_VISCOSITY_OF_BRANCH(model); });
            t.time(MOMENTUM, [&] { MOMENTUM_TERMS_OF_BRANCH(model); });
            t.time(SURFACE_SUMS, [&] { SURFACE_EQUATION_SUMS(s); });
        });
        for_each_branch(s, [&] {
            t.time(WATER_SURFACE, [&] { WATER_SURFACE_OF_BRANCH(model); });
            t.time(INFLOW, [&] { INFLOW_PLACEMENT(model); });
            t.time(VELOCITIES, [&] { VELOCITIES_OF_BRANCH(model); });
        });
        AttemptOutcome outcome;
        t.time(STABILITY, [&] { outcome = STABILITY_SCAN(model); });
        if (outcome == AttemptOutcome::ACCEPTED) break;
    }
    CHECK_HYDRODYNAMICS_FINITE(s);
    DEPTH_TABLES_AND_HEAT_BUDGET(model);
    t.time(TEMPERATURE, [&] { TEMPERATURE_PASSES(model); });
    if (s.run.CONSTITUENT_COMPUTATION_ON) {
        CONSTITUENT_KINETICS_AND_SOURCES(model);
        CONSTITUENT_PASSES(model);
    }
    SURFACE_LAYER_AND_SEGMENT_CHANGES(model);
    BRANCH_LINKS_AND_BALANCES(model);
    END_OF_STEP_AND_CLOCK(model);
}

void BM_HydrodynamicStages(benchmark::State& st) {
    const fs::path dir = copy_case();
    for (auto _ : st) {
        st.PauseTiming();
        auto model = spun_up(dir);
        st.ResumeTiming();
        Timer t;
        double cell_steps = 0.0;
        for (int n = 0; n < STEPS && !model->state.run.RUN_FINISHED; ++n) {
            cell_steps += static_cast<double>(active_cells(model->state));
            timed_step(*model, t);
            hs::STEP_OUTPUTS(*model);  // untimed
        }
        double hydro = 0.0;
        for (int k = 0; k < TEMPERATURE; ++k) hydro += t.seconds[k];
        st.SetIterationTime(hydro);
        for (int k = 0; k < STAGES; ++k) st.counters[STAGE_NAMES[k]] = t.seconds[k] / cell_steps * 1e9;
        st.counters["hydrodynamics"] = hydro / cell_steps * 1e9;
        st.counters["x_transport"] = hydro / t.seconds[TEMPERATURE];
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    st.SetLabel("reservoir, temperature only");
}
BENCHMARK(BM_HydrodynamicStages)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true);

}  // namespace
