// Accepted steps (outputs untimed) on several threads, by wall clock:
//
//   BM_ThreadedStep/wide:1/threads:N
//       the example reservoir on a grid forty times as long (960 segments,
//       about 15,000 active cells) with its water quality;
//   BM_ThreadedStep/wide:0/threads:N
//       the example reservoir itself (some 375 cells), which stays serial
//       below the size that pays for a parallel region.
//
// Counters: step_ns per cell-step (wall clock) and cells.  The model is
// spun up for two days (the small reservoir for a month) first.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "bench_model.hpp"
#include "driver/hydrostrat.hpp"
#include "driver/model.hpp"
#include "../tests/driver/wide_reservoir.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path EXAMPLE = fs::path(HS_SOURCE_DIR) / "examples" / "reservoir";

struct Running {
    fs::path dir;
    std::unique_ptr<hs::Model> model;
    double spin_up_days;
    explicit Running(bool wide) : spin_up_days(wide ? 2.0 : 31.0) {
        dir = fs::temp_directory_path() /
              ("hydrostrat_threads_bench_" + std::to_string(::getpid()) + (wide ? "_wide" : "_res"));
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const auto& e : fs::directory_iterator(EXAMPLE))
            if (e.path().extension() == ".npt") fs::copy_file(e.path(), dir / e.path().filename());
        if (wide) hs::testing::make_wide_reservoir(dir, 40);
        restart();
    }
    ~Running() {
        model.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void restart() {
        model = hs::bench::set_up(dir);
        const double end = model->state.run.JDAY + spin_up_days;
        while (model->state.run.JDAY < end) hs::TIME_STEP(*model);
    }
};

void BM_ThreadedStep(benchmark::State& st) {
    const bool wide = st.range(0) != 0;
    const int threads = static_cast<int>(st.range(1));
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    {
        Running run(wide);
        double cell_steps = 0.0, seconds = 0.0;
        for (auto _ : st) {
            if (run.model->state.run.RUN_FINISHED) {
                st.PauseTiming();
                run.restart();
                st.ResumeTiming();
            }
            cell_steps += static_cast<double>(hs::bench::active_cells(run.model->state));
            const auto t0 = std::chrono::steady_clock::now();
            hs::ACCEPTED_STEP(*run.model);
            const double dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            seconds += dt;
            st.SetIterationTime(dt);
            hs::STEP_OUTPUTS(*run.model);  // untimed
        }
        st.counters["cells"] = cell_steps / static_cast<double>(st.iterations());
        st.counters["step_ns"] = seconds / cell_steps * 1e9;
    }
    omp_set_num_threads(before);
    st.SetLabel(std::string(wide ? "reservoir x40" : "reservoir") + ", constituents, " + std::to_string(threads) +
                " thread(s)");
}

void cases(benchmark::internal::Benchmark* b) {
    b->ArgNames({"wide", "threads"});
    for (int wide : {1, 0})
        for (int n : {1, 2, 4}) b->Args({wide, n});
    b->UseManualTime()->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_ThreadedStep)->Apply(cases);

}  // namespace
