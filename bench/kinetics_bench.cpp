// The water-quality kinetics of one kinetics step over the bundled
// reservoir's grid with every constituent computed, the carbonate system
// and the sediment on: rates, every constituent's sources, the compartments
// and the derived constituents.  Reported as cell updates per second.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "driver/hydrostrat.hpp"

namespace {

namespace fs = std::filesystem;

// Sets the example case up in a scratch directory, then overrides its switches in memory so that
// the full kinetics run whatever the case's own files select. The constructor also counts the
// active cells, the figure that turns iterations into a rate. kinetics_step walks waterbodies and
// branches as a driver would, passing the current position through the shared run scalars, and the
// benchmark repeats it on the same model without advancing the clock itself.
struct Reservoir {
    fs::path dir;
    std::unique_ptr<hs::Model> model;
    long cells = 0;

    Reservoir() {
        dir = fs::temp_directory_path() / ("hs_kinetics_bench_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // The example beside this file's directory in the source tree.
        const fs::path src = fs::path(__FILE__).parent_path().parent_path() / "examples" / "reservoir";
        // Only the .npt inputs are taken. Overwriting lets a directory left under the same process
        // id be reused instead of making the copy throw.
        for (const auto& e : fs::directory_iterator(src))
            if (e.path().extension() == ".npt") fs::copy_file(e.path(), dir / e.path().filename(),
                                                              fs::copy_options::overwrite_existing);
        model = std::make_unique<hs::Model>(dir);
        // Has to be set before HYDROSTRAT is called, since that call does the set-up.
        model->set_up_only = true;
        hs::HYDROSTRAT(*model);

        hs::ModelState& s = model->state;
        // Every constituent computed, in a summer light.
        s.param.NACTIVE_CONSTITUENTS = s.dims.NCONSTITUENTS;
        // An identity list: entry jc names constituent jc, so the active count above must equal
        // the full count.
        for (int jc = 1; jc <= s.dims.NCONSTITUENTS; ++jc) s.param.ACTIVE_CONSTITUENT_LIST(jc) = jc;
        s.run.KINETIC_RATES_ON = true;
        s.run.KINETICS_THIS_STEP = true;
        s.run.DLT = 1450.0;
        for (int jw = 1; jw <= s.dims.NWATERBODIES; ++jw) {
            s.wb.CARBONATE_EQUILIBRIUM_ON(jw) = true;
            s.wb.SEDIMENT_ON(jw) = true;
            s.wb.SRON(jw) = 400.0;
        }
        // Both ends count, hence the + 1: surface layer 2 over bottom layer 20 adds 19 cells.
        for (int jw = 1; jw <= s.dims.NWATERBODIES; ++jw)
            for (int ib = s.wbset.WATERBODY_FIRST_BRANCH(jw); ib <= s.wbset.WATERBODY_LAST_BRANCH(jw); ++ib)
                for (int i = s.branch.CUS(ib); i <= s.branch.BRANCH_DOWNSTREAM_SEGMENT(ib); ++i)
                    cells += s.seg.BOTTOM_LAYER(i) - s.wb.KTWB(jw) + 1;
    }
    ~Reservoir() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    void kinetics_step() {
        hs::ModelState& s = model->state;
        hs::RunScalars& r = s.run;
        // The loop counter is the run scalar itself, because BRANCH_KINETICS receives only the
        // state. KT and the three branch scalars must likewise be set before each call.
        for (r.IWATERBODY = 1; r.IWATERBODY <= s.dims.NWATERBODIES; ++r.IWATERBODY) {
            const int jw = r.IWATERBODY;
            r.KT = s.wb.KTWB(jw);
            for (int ib = s.wbset.WATERBODY_FIRST_BRANCH(jw); ib <= s.wbset.WATERBODY_LAST_BRANCH(jw); ++ib) {
                r.IBRANCH = ib;
                r.IUPSTREAM_SEGMENT = s.branch.CUS(ib);
                r.IDOWNSTREAM_SEGMENT = s.branch.BRANCH_DOWNSTREAM_SEGMENT(ib);
                model->kinetics.BRANCH_KINETICS(s);
            }
        }
        model->kinetics.DERIVED_CONSTITUENTS(s);
    }
};

void BM_KineticsStepOfTheReservoir(benchmark::State& bench) {
    Reservoir res;
    for (auto _ : bench) {
        res.kinetics_step();
        benchmark::DoNotOptimize(res.model->state.conc.CONSTITUENT_KINETIC_SOURCE_SINK.data());
    }
    bench.counters["cells"] = static_cast<double>(res.cells);
    // The library multiplies this by the iterations and divides by the time: 500 cells over 1000
    // iterations in 0.5 s give 1,000,000 updates per second.
    bench.counters["cell_updates_per_s"] =
        benchmark::Counter(static_cast<double>(res.cells), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_KineticsStepOfTheReservoir)->Unit(benchmark::kMicrosecond);

}  // namespace
