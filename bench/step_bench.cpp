// One whole accepted time step of the bundled reservoir, with and without the
// constituents, in cell-steps per second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "driver/hydrostrat.hpp"
#include "driver/model.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path EXAMPLE = fs::path(__FILE__).parent_path().parent_path() / "examples" / "reservoir";

// A copy of the reservoir in a directory of its own, its constituents on or off.
fs::path copy_case(bool constituents) {
    const fs::path dir = fs::temp_directory_path() /
                         ("hydrostrat_step_bench_" + std::to_string(::getpid()) + (constituents ? "_c" : "_t"));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& e : fs::directory_iterator(EXAMPLE))
        if (e.path().extension() == ".npt") fs::copy_file(e.path(), dir / e.path().filename());
    if (!constituents) {
        std::vector<std::string> lines;
        {
            std::ifstream in(dir / "hs_con.npt");
            for (std::string l; std::getline(in, l);) lines.push_back(l);
        }
        for (std::size_t k = 0; k + 1 < lines.size(); ++k)
            if (lines[k].rfind("CST COMP", 0) == 0 && lines[k + 1].rfind("CST COMP", 0) == 0) {
                lines[k + 1].replace(8, 8, "     OFF");
                break;
            }
        std::ofstream out(dir / "hs_con.npt", std::ios::trunc);
        for (const auto& l : lines) out << l << "\n";
    }
    return dir;
}

std::unique_ptr<hs::Model> set_up(const fs::path& dir) {
    auto m = std::make_unique<hs::Model>(dir);
    m->set_up_only = true;
    hs::HYDROSTRAT(*m);
    m->run_files.warning.open(dir / "hs.wrn", std::ios::app);
    m->run_files.error.open(dir / "hs.err", std::ios::app);
    return m;
}

long active_cells(const hs::ModelState& s) {
    long n = 0;
    for (int jw = 1; jw <= s.dims.NWATERBODIES; ++jw)
        for (int jb = s.wbset.WATERBODY_FIRST_BRANCH(jw); jb <= s.wbset.WATERBODY_LAST_BRANCH(jw); ++jb)
            for (int i = s.branch.CUS(jb); i <= s.branch.BRANCH_DOWNSTREAM_SEGMENT(jb); ++i)
                n += s.seg.BOTTOM_LAYER(i) - s.wb.KTWB(jw) + 1;
    return n;
}

void BM_ReservoirStep(benchmark::State& state) {
    const bool constituents = state.range(0) != 0;
    const fs::path dir = copy_case(constituents);
    auto model = set_up(dir);
    // A month of spin-up, so that the step is a typical one.
    while (model->state.run.JDAY < 31.0) hs::TIME_STEP(*model);
    long cell_steps = 0;
    for (auto _ : state) {
        if (model->state.run.RUN_FINISHED) {
            state.PauseTiming();
            model = set_up(dir);
            state.ResumeTiming();
        }
        cell_steps += active_cells(model->state);
        hs::TIME_STEP(*model);
    }
    state.counters["cell_steps_per_s"] = benchmark::Counter(static_cast<double>(cell_steps), benchmark::Counter::kIsRate);
    state.SetLabel(constituents ? "with constituents" : "temperature only");
    model.reset();
    fs::remove_all(dir);
}
BENCHMARK(BM_ReservoirStep)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
