// Transport passes over one realistic branch: stepped bottoms, uneven
// segments and layers, flow in both directions, dispersion and vertical
// diffusion, a surface cell thinner than its nominal layer.
//
//   BM_TemperaturePass/<scheme>/<segments>/<layers>
//       one temperature pass (five operations) of the branch, block of
//       columns by block as the step makes it; <scheme>_staged: the five
//       operations one after the other over the whole branch;
//   BM_StepTransport/<scheme>/<constituents>/<segments>/<layers>
//       a step's transport (100 x 60 where the grid reads 0/0): the
//       temperature pass, then one pass per constituent, timed apart;
//       <scheme>_together: the constituents in one pass of all the slots;
//   BM_Triad/<bytes>
//       the triad a(i) = b(i) + s c(i) over three arrays of that total size.
//
// Every pass reports ns per cell update and, from a triad measured in the
// same program, the time the triad needs to move the reference traffic of a
// cell update (420 bytes for QUICKEST and ULTIMATE, 256 for upwind) from
// main memory and from a working set of the pass's own size, with the pass
// time as a multiple of each.  Bandwidth counts the 24 bytes a triad element
// names, as STREAM does.  Run on one core: taskset -c N transport_bench.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "state/model_state.hpp"
#include "transport/transport.hpp"

namespace {

using hs::Real;
// The time this thread has run: on a shared machine the wall clock also
// counts the time the thread waited for the core.
struct Clock {
    using time_point = double;  // s
    static double now() {
        timespec t;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
    }
};

// ---------------------------------------------------------------------------
// Triad

// Seconds per triad sweep over three arrays of n doubles: the best of
// several timed runs of at least 20 ms each.
double triad_seconds(std::size_t n) {
    std::vector<double> a(n, 0.0), b(n, 1.0), c(n, 2.0);
    const double s = 3.0;
    double best = 1e30;
    for (int rep = 0; rep < 7; ++rep) {
        long sweeps = 0;
        const auto t0 = Clock::now();
        double elapsed = 0.0;
        do {
            double* pa = a.data();
            const double* pb = b.data();
            const double* pc = c.data();
            for (std::size_t i = 0; i < n; ++i) pa[i] = pb[i] + s * pc[i];
            benchmark::DoNotOptimize(pa);
            benchmark::ClobberMemory();
            ++sweeps;
            elapsed = (Clock::now() - t0);
        } while (elapsed < 0.02);
        best = std::min(best, elapsed / static_cast<double>(sweeps));
    }
    return best;
}

// Bytes per second of the triad at a working set of `bytes` (three arrays),
// measured once per size and program run.
double triad_bandwidth(std::size_t bytes) {
    static std::map<std::size_t, double> measured;
    auto it = measured.find(bytes);
    if (it != measured.end()) return it->second;
    const std::size_t n = std::max<std::size_t>(bytes / 24, 1024);
    const double bw = 24.0 * static_cast<double>(n) / triad_seconds(n);
    measured[bytes] = bw;
    return bw;
}

constexpr std::size_t kMainMemoryBytes = std::size_t(768) << 20;  // far beyond the last-level cache

void BM_Triad(benchmark::State& bench) {
    const std::size_t n = static_cast<std::size_t>(bench.range(0)) / 24;
    std::vector<double> a(n, 0.0), b(n, 1.0), c(n, 2.0);
    for (auto _ : bench) {
        double* pa = a.data();
        for (std::size_t i = 0; i < n; ++i) pa[i] = b[i] + 3.0 * c[i];
        benchmark::DoNotOptimize(pa);
        benchmark::ClobberMemory();
    }
    bench.SetBytesProcessed(static_cast<long>(bench.iterations()) * static_cast<long>(24 * n));
}
BENCHMARK(BM_Triad)->Arg(1 << 20)->Arg(4 << 20)->Arg(32 << 20)->Arg(kMainMemoryBytes);

// ---------------------------------------------------------------------------
// The branch

struct Branch {
    std::unique_ptr<hs::ModelState> state = std::make_unique<hs::ModelState>();
    hs::Transport transport;
    long cells = 0;              // active cells of the branch
    std::size_t field_bytes = 0;  // bytes of one layer x segment field

    Branch(int segments, int layers, bool upwind, bool ultimate, int constituents = 0) {
        hs::ModelState& s = *state;
        s.dims.NWATERBODIES = 1;
        s.dims.NBRANCHES = 1;
        s.dims.NSEGMENTS = segments + 2;  // a boundary segment at each end
        s.dims.NLAYERS = layers + 2;      // layer 1 above, a closed layer below
        s.dims.NGENERIC_CONSTITUENTS = constituents;
        hs::LAYOUT_CONSTITUENT_SLOTS(s.dims);
        hs::ALLOCATE_MODEL_STATE(s);
        transport.TRANSPORT(s);

        const int nl = s.dims.NLAYERS, ns = s.dims.NSEGMENTS;
        field_bytes = sizeof(Real) * static_cast<std::size_t>(nl) * static_cast<std::size_t>(ns);
        s.wbset.WATERBODY_FIRST_BRANCH(1) = 1;
        s.wbset.WATERBODY_LAST_BRANCH(1) = 1;
        s.wbset.VERTICAL_IMPLICIT_WEIGHT(1) = 0.55;
        s.wb.UPWIND_TRANSPORT(1) = upwind;
        s.wb.ULTIMATE_TRANSPORT(1) = ultimate;
        s.wb.KTWB(1) = 2;
        s.branch.BRANCH_UPSTREAM_SEGMENT(1) = 2;
        s.branch.BRANCH_DOWNSTREAM_SEGMENT(1) = ns - 1;
        s.branch.CUS(1) = 2;
        const Real depth_scale = 60.0 / layers;
        for (int k = 1; k <= nl; ++k) s.wb.LAYER_THICKNESS(k, 1) = (0.5 + 0.02 * k * depth_scale) * depth_scale;
        for (int k = 1; k < nl; ++k)
            s.wb.LAYER_CENTRE_DISTANCE(k, 1) = (s.wb.LAYER_THICKNESS(k, 1) + s.wb.LAYER_THICKNESS(k + 1, 1)) / 2;
        const int ramp = std::max(2, segments / 10);
        for (int i = 1; i <= ns; ++i) {
            s.seg.SEGMENT_LENGTH(i) = 400.0 + 100.0 * std::sin(0.3 * i);
            // Mostly the full depth, with the bottom rising towards the ends.
            s.seg.BOTTOM_LAYER(i) = nl - 1 - (i < ramp ? ramp - i : 0) - (i > ns - ramp ? i - (ns - ramp) : 0);
        }
        for (int i = 1; i < ns; ++i)
            s.seg.SEGMENT_CENTRE_DISTANCE(i) = (s.seg.SEGMENT_LENGTH(i) + s.seg.SEGMENT_LENGTH(i + 1)) / 2;
        for (int i = 1; i <= ns; ++i)
            for (int k = 1; k <= nl; ++k) {
                const Real z = k * depth_scale;  // depth in layers of the 60-layer grid
                s.cell.CELL_WIDTH(k, i) = k < nl ? 80.0 - 0.8 * z : 0.0;
                s.cell.CELL_AREA(k, i) = s.cell.CELL_WIDTH(k, i) * s.wb.LAYER_THICKNESS(k, 1);
                s.cell.TEMPERATURE(k, i) = 10.0 + 8.0 * std::exp(-0.05 * z) + 0.5 * std::sin(0.1 * i);
                s.cell.U(k, i) = 0.3 * std::cos(0.05 * z) - 0.05 + 0.02 * std::sin(0.7 * i + 0.3 * k);
                s.cell.VERTICAL_VELOCITY(k, i) = 1e-4 * std::sin(0.2 * i + 0.3 * z);
                s.cell.LONGITUDINAL_DISPERSION(k, i) = 1.0;
                s.cell.VERTICAL_DIFFUSIVITY(k, i) = 1e-4 * (1.0 + std::exp(-0.1 * z));
                s.cell.VERTICAL_DIFFUSIVITY_LIMITED(k, i) = s.cell.VERTICAL_DIFFUSIVITY(k, i);
                for (int jc = 1; jc <= constituents; ++jc) {
                    s.conc.CONCENTRATION_OLD(k, i, jc) = jc + std::exp(-0.03 * z * jc) + 0.1 * std::cos(0.2 * i);
                    s.conc.CONSTITUENT_KINETIC_SOURCE_SINK(k, i, jc) = 1e-7 * std::sin(0.1 * k + jc);
                }
            }
        for (int i = 1; i <= ns; ++i)
            for (int k = 1; k <= nl; ++k) {
                s.cell.BHR(k, i) = i < ns ? (s.cell.CELL_AREA(k, i) + s.cell.CELL_AREA(k, i + 1)) / 2 : 0.0;
                s.cell.CELL_WIDTH_BOTTOM_FACE(k, i) =
                    k < nl ? (s.cell.CELL_WIDTH(k, i) + s.cell.CELL_WIDTH(k + 1, i)) / 2 : 0.0;
            }
        for (int i = 1; i <= ns; ++i) {
            const Real hs = 0.9 * s.wb.LAYER_THICKNESS(2, 1);
            s.seg.SURFACE_LAYER_THICKNESS(i) = hs;
            s.seg.SURFACE_CELL_AREA(i) = s.cell.CELL_WIDTH(2, i) * hs;
            s.seg.SURFACE_CELL_AREA_OLD(i) = s.seg.SURFACE_CELL_AREA(i);
            s.seg.SURFACE_LAYER_CENTRE_DISTANCE(i) = (hs + s.wb.LAYER_THICKNESS(3, 1)) / 2;
            s.seg.SINGLE_LAYER_SEGMENT(i) = s.seg.BOTTOM_LAYER(i) == 2;
        }
        for (int i = 1; i < ns; ++i) s.seg.BHRKT1(i) = (s.seg.SURFACE_CELL_AREA(i) + s.seg.SURFACE_CELL_AREA(i + 1)) / 2;
        s.run.DLT = 60.0;
        s.run.CONSTITUENT_COMPUTATION_ON = constituents > 0;
        s.param.NACTIVE_CONSTITUENTS = constituents;
        for (int jc = 1; jc <= constituents; ++jc) s.param.ACTIVE_CONSTITUENT_LIST(jc) = jc;
        transport.INTERPOLATION_COEFFICIENTS(s);
        for (int i = 2; i <= ns - 1; ++i) cells += s.seg.BOTTOM_LAYER(i) - 1;
    }

    void set_branch() {
        hs::ModelState& s = *state;
        hs::RunScalars& run = s.run;
        run.IWATERBODY = 1;
        run.KT = s.wb.KTWB(1);
        run.IBRANCH = 1;
        run.IUPSTREAM_SEGMENT = s.branch.CUS(1);
        run.IDOWNSTREAM_SEGMENT = s.branch.BRANCH_DOWNSTREAM_SEGMENT(1);
    }

    // The temperature pass of the branch, as step completion makes it:
    // block of columns by block.
    void temperature_pass() {
        set_branch();
        transport.TEMPERATURE_PASS(*state);
    }

    // The same pass as five operations over the whole branch, one after
    // the other.
    void staged_temperature_pass() {
        hs::ModelState& s = *state;
        set_branch();
        transport.bind_temperature_old(s);
        transport.HORIZONTAL_FLUXES(s);
        transport.VERTICAL_FLUXES(s);
        transport.bind_temperature_new(s);
        transport.EXPLICIT_UPDATE(s);
        transport.VERTICAL_IMPLICIT_COEFFICIENTS(s);
        transport.TRIDIAGONAL_SOLUTION(s);
    }

    // The pass of constituent slot jc of the branch, as step completion
    // makes it.
    void constituent_pass(int jc) {
        hs::ModelState& s = *state;
        set_branch();
        s.run.ICONSTITUENT = jc;
        transport.CONSTITUENT_PASS(s, jc);
    }

    // The passes of every constituent slot of the branch together, as
    // step completion makes them.
    void constituent_passes() {
        set_branch();
        transport.ACTIVE_CONSTITUENT_PASSES(*state);
    }
};

double reference_traffic(bool upwind) { return upwind ? 256.0 : 420.0; }

// The working set of a pass: the layer x segment arrays it reads and writes.
std::size_t working_set(const Branch& b, bool upwind) {
    return b.field_bytes * (upwind ? 20 : 32);
}

void BM_TemperaturePass(benchmark::State& bench, bool upwind, bool ultimate, bool staged = false) {
    const int segments = static_cast<int>(bench.range(0)), layers = static_cast<int>(bench.range(1));
    Branch b(segments, layers, upwind, ultimate);
    const std::size_t ws = working_set(b, upwind);
    triad_bandwidth(kMainMemoryBytes);
    triad_bandwidth(ws);
    double elapsed_s = 0.0;
    for (auto _ : bench) {
        const auto t0 = Clock::now();
        if (staged)
            b.staged_temperature_pass();
        else
            b.temperature_pass();
        benchmark::DoNotOptimize(b.state->cell.T2.data());
        benchmark::ClobberMemory();
        elapsed_s += (Clock::now() - t0);
    }
    const double ns_per_cell = elapsed_s / static_cast<double>(bench.iterations()) / static_cast<double>(b.cells) * 1e9;
    const double memory_ns = reference_traffic(upwind) / triad_bandwidth(kMainMemoryBytes) * 1e9;
    const double cache_ns = reference_traffic(upwind) / triad_bandwidth(ws) * 1e9;
    bench.counters["cells"] = static_cast<double>(b.cells);
    bench.counters["ns_per_cell"] = ns_per_cell;
    bench.counters["triad_mem_ns"] = memory_ns;
    bench.counters["triad_ws_ns"] = cache_ns;
    bench.counters["x_triad_mem"] = ns_per_cell / memory_ns;
    bench.counters["x_triad_ws"] = ns_per_cell / cache_ns;
}

void grids(benchmark::internal::Benchmark* b) {
    b->Args({100, 60})->Args({400, 240})->Unit(benchmark::kMicrosecond);
}
BENCHMARK_CAPTURE(BM_TemperaturePass, upwind, true, false)->Apply(grids);
BENCHMARK_CAPTURE(BM_TemperaturePass, quickest, false, false)->Apply(grids);
BENCHMARK_CAPTURE(BM_TemperaturePass, ultimate, false, true)->Apply(grids);
BENCHMARK_CAPTURE(BM_TemperaturePass, quickest_staged, false, false, true)->Apply(grids);
BENCHMARK_CAPTURE(BM_TemperaturePass, ultimate_staged, false, true, true)->Apply(grids);

// A step's transport at 100 x 60 with n constituents: the temperature pass
// and the constituent passes timed apart, each reported per cell update, and
// the cost of a constituent pass as a share of the temperature pass.
void BM_StepTransport(benchmark::State& bench, bool upwind, bool ultimate, bool together = false) {
    const int n = static_cast<int>(bench.range(0));
    const int segments = bench.range(1) ? static_cast<int>(bench.range(1)) : 100;
    const int layers = bench.range(2) ? static_cast<int>(bench.range(2)) : 60;
    Branch b(segments, layers, upwind, ultimate, n);
    const std::size_t ws = working_set(b, upwind);
    double temperature_s = 0.0, constituents_s = 0.0;
    for (auto _ : bench) {
        const auto t0 = Clock::now();
        b.temperature_pass();
        const auto t1 = Clock::now();
        if (together)
            b.constituent_passes();
        else
            for (int jc = 1; jc <= n; ++jc) b.constituent_pass(jc);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(b.state->conc.CONCENTRATION_NEW.data());
        benchmark::ClobberMemory();
        temperature_s += (t1 - t0);
        constituents_s += (t2 - t1);
    }
    const double iterations = static_cast<double>(bench.iterations());
    const double cells = static_cast<double>(b.cells);
    const double t_ns = temperature_s / iterations / cells * 1e9;
    const double c_ns = constituents_s / iterations / cells / n * 1e9;
    bench.counters["temperature_ns_per_cell"] = t_ns;
    bench.counters["constituent_ns_per_cell"] = c_ns;
    bench.counters["constituent_over_temperature"] = c_ns / t_ns;
    const double memory_ns = reference_traffic(upwind) / triad_bandwidth(kMainMemoryBytes) * 1e9;
    bench.counters["triad_mem_ns"] = memory_ns;
    bench.counters["triad_ws_ns"] = reference_traffic(upwind) / triad_bandwidth(ws) * 1e9;
    bench.counters["step_ns_per_cell"] = (temperature_s + constituents_s) / iterations / cells * 1e9;
}

void constituent_counts(benchmark::internal::Benchmark* b) {
    b->Args({1, 0, 0})->Args({4, 0, 0})->Args({16, 0, 0})->Unit(benchmark::kMicrosecond);
}
BENCHMARK_CAPTURE(BM_StepTransport, upwind, true, false)->Apply(constituent_counts);
BENCHMARK_CAPTURE(BM_StepTransport, quickest, false, false)->Apply(constituent_counts);
BENCHMARK_CAPTURE(BM_StepTransport, ultimate, false, true)->Apply(constituent_counts);

// The same with the constituent slots carried together
// (ACTIVE_CONSTITUENT_PASSES), at 100 x 60 and on a branch of the bundled
// reservoir's size (24 segments of some 15 layers, 14 constituents), where
// each slot on its own passes the same against the one-by-one passes:
//   BM_StepTransport/<scheme>[_together]/<constituents>/<segments>/<layers>
void small_branch(benchmark::internal::Benchmark* b) { b->Args({14, 24, 16})->Unit(benchmark::kMicrosecond); }
BENCHMARK_CAPTURE(BM_StepTransport, quickest_together, false, false, true)->Apply(constituent_counts);
BENCHMARK_CAPTURE(BM_StepTransport, ultimate_together, false, true, true)->Apply(constituent_counts);
BENCHMARK_CAPTURE(BM_StepTransport, quickest, false, false)->Apply(small_branch);
BENCHMARK_CAPTURE(BM_StepTransport, ultimate, false, true)->Apply(small_branch);
BENCHMARK_CAPTURE(BM_StepTransport, quickest_together, false, false, true)->Apply(small_branch);
BENCHMARK_CAPTURE(BM_StepTransport, ultimate_together, false, true, true)->Apply(small_branch);

}  // namespace
