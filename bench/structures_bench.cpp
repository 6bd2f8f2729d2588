// The hydraulic structures' numerical kernels: one culvert sub-step (a
// seven-equation LU solve), one critical-depth search, and the pipe flows of
// one model step of 300 s with velocity-limited sub-steps.  Reported as
// calls per second.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "state/model_state.hpp"
#include "structures/pipe_section.hpp"
#include "structures/structure_flows.hpp"

namespace {

namespace fs = std::filesystem;

// One waterbody of two level branches, six 1 m layers, one pipe from the
// first branch's last segment to the second branch's first.
struct PipeCase {
    hs::ModelState s;
    hs::PipeFlows pipes;
    // The path given to the pipes is spelt out again below to create the directory, so the two
    // expressions must stay the same.
    PipeCase() : pipes(fs::temp_directory_path() / ("hs_structures_bench_" + std::to_string(::getpid()))) {
        fs::create_directories(fs::temp_directory_path() / ("hs_structures_bench_" + std::to_string(::getpid())));
        // The dimensions come first: the slot layout and the allocation both work from them, and
        // the arrays filled below exist only after the allocation.
        hs::Dimensions& d = s.dims;
        d.NWATERBODIES = 1;
        d.NBRANCHES = 2;
        d.NSEGMENTS = 8;
        d.NLAYERS = 6;
        d.NPIPES = 1;
        hs::LAYOUT_CONSTITUENT_SLOTS(d);
        hs::ALLOCATE_MODEL_STATE(s);
        s.wbset.WATERBODY_FIRST_BRANCH(1) = 1;
        s.wbset.WATERBODY_LAST_BRANCH(1) = 2;
        s.wb.KTWB(1) = 2;
        // Branch 1 holds segments 2 and 3, branch 2 holds 6 and 7. Segments 1, 4, 5 and 8 belong
        // to neither.
        const int first[] = {2, 6}, last[] = {3, 7};
        for (int jb = 1; jb <= 2; ++jb) {
            s.branch.BRANCH_UPSTREAM_SEGMENT(jb) = first[jb - 1];
            s.branch.BRANCH_DOWNSTREAM_SEGMENT(jb) = last[jb - 1];
            s.branch.CUS(jb) = first[jb - 1];
            s.branch.BRANCH_SLOPE_COSINE(jb) = 1.0;
        }
        for (int i = 1; i <= d.NSEGMENTS; ++i) {
            s.seg.SEGMENT_LENGTH(i) = 1000.0;
            s.seg.BOTTOM_LAYER(i) = 5;
            for (int k = 1; k <= d.NLAYERS; ++k) s.cell.LAYER_TOP_ELEVATION(k, i) = 10.0 - (k - 1);
        }
        // Z is measured downward from the top of surface layer 2, at 9.0 m: 9.0 - 2.0 = 7.0 and
        // 9.0 - 2.8 = 6.2. The 0.8 m difference is the head across the pipe.
        s.seg.Z(3) = 2.0;  // level 7.0 m
        s.seg.Z(6) = 2.8;  // level 6.2 m
        auto& st = s.struc;
        st.PIPE_UPSTREAM_SEGMENT(1) = 3;
        st.PIPE_DOWNSTREAM_SEGMENT(1) = 6;
        st.PIPE_UPSTREAM_BRANCH(1) = 1;
        st.PIPE_DOWNSTREAM_BRANCH(1) = 2;
        st.PIPE_UPSTREAM_WATERBODY(1) = st.PIPE_DOWNSTREAM_WATERBODY(1) = 1;
        st.PIPE_LATERAL(1) = true;
        st.PIPE_DIAMETER(1) = 1.0;
        st.PIPE_LENGTH(1) = 30.0;
        st.PIPE_FRICTION(1) = 0.015;
        st.PIPE_MINOR_LOSS(1) = 0.5;
        // Against these inverts the water stands 1.0 m deep at the upstream end, equal to the
        // diameter, and 0.4 m at the downstream end.
        st.PIPE_UPSTREAM_INVERT(1) = 6.0;
        st.PIPE_DOWNSTREAM_INVERT(1) = 5.8;
        s.run.DLT = 300.0;
        pipes.OPEN_CHANNEL_INITIALIZE(s);
        pipes.PIPE_FLOW_INITIALIZE(s);
        // One untimed call as step 0, after both initialisers, so that the benchmarks start from
        // pipes that have already run once.
        pipes.PIPE_FLOW(s, 0, 100.0);
    }
};

void BM_CulvertSubStep(benchmark::State& state) {
    PipeCase c;
    // The same six values as the constructor gives pipe 1; the levels 7.0 and 6.2 passed below
    // also repeat that case, so a change there has to be made here too.
    c.pipes.current = {1.0, 30.0, 0.015, 0.5, 6.0, 5.8};
    double q = 0.0;
    for (auto _ : state) {
        c.pipes.culvert.OPEN_CHANNEL(c.s, c.pipes.flags, c.pipes.current, 7.0, 6.2, q, 1, 2.0, 100.0);
        benchmark::DoNotOptimize(q);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CulvertSubStep);

void BM_CriticalDepth(benchmark::State& state) {
    double q = 0.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(hs::DEPTHCRIT(q, 1.0));
        // Sweeps about 150 values from 0.5 to 2.0 and starts over, so the timing averages over the
        // range instead of resting on one search.
        q = q < 2.0 ? q + 0.01 : 0.5;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CriticalDepth);

void BM_PipeFlowOfOneStep(benchmark::State& state) {
    PipeCase c;
    hs::Integer nit = 1;
    for (auto _ : state) {
        // The step number rises with each call and starts at 1, following the constructor's 0, so
        // no call repeats an earlier step.
        c.pipes.PIPE_FLOW(c.s, nit++, 100.0);
        benchmark::DoNotOptimize(c.s.struc.PIPE_DISCHARGE(1));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PipeFlowOfOneStep);

}  // namespace
