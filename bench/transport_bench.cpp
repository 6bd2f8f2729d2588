// One temperature transport pass over a realistic branch: 100 segments of
// 60 layers, stepped bottoms, flow in both directions, dispersion and vertical
// diffusion.  Reported as cell updates per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "state/model_state.hpp"
#include "transport/transport.hpp"

namespace {

using hs::Real;

constexpr int kSegments = 100;
constexpr int kLayers = 60;

struct Branch {
    std::unique_ptr<hs::ModelState> state = std::make_unique<hs::ModelState>();
    hs::Transport transport;
    long cells = 0;

    Branch(bool upwind, bool ultimate) {
        hs::ModelState& s = *state;
        s.dims.NWATERBODIES = 1;
        s.dims.NBRANCHES = 1;
        s.dims.NSEGMENTS = kSegments + 2;  // a boundary segment at each end
        s.dims.NLAYERS = kLayers + 2;      // layer 1 above, a closed layer below
        hs::LAYOUT_CONSTITUENT_SLOTS(s.dims);
        hs::ALLOCATE_MODEL_STATE(s);
        transport.TRANSPORT(s);

        const int nl = s.dims.NLAYERS, ns = s.dims.NSEGMENTS;
        s.wbset.WATERBODY_FIRST_BRANCH(1) = 1;
        s.wbset.WATERBODY_LAST_BRANCH(1) = 1;
        s.wbset.VERTICAL_IMPLICIT_WEIGHT(1) = 0.55;
        s.wb.UPWIND_TRANSPORT(1) = upwind;
        s.wb.ULTIMATE_TRANSPORT(1) = ultimate;
        s.wb.KTWB(1) = 2;
        s.branch.BRANCH_UPSTREAM_SEGMENT(1) = 2;
        s.branch.BRANCH_DOWNSTREAM_SEGMENT(1) = ns - 1;
        s.branch.CUS(1) = 2;
        for (int k = 1; k <= nl; ++k) s.wb.LAYER_THICKNESS(k, 1) = 0.5 + 0.02 * k;
        for (int k = 1; k < nl; ++k)
            s.wb.LAYER_CENTRE_DISTANCE(k, 1) = (s.wb.LAYER_THICKNESS(k, 1) + s.wb.LAYER_THICKNESS(k + 1, 1)) / 2;
        for (int i = 1; i <= ns; ++i) {
            s.seg.SEGMENT_LENGTH(i) = 400.0 + 100.0 * std::sin(0.3 * i);
            // Mostly the full depth, with the bottom rising towards the ends.
            s.seg.BOTTOM_LAYER(i) = nl - 1 - (i < 10 ? 10 - i : 0) - (i > ns - 10 ? i - (ns - 10) : 0);
        }
        for (int i = 1; i < ns; ++i)
            s.seg.SEGMENT_CENTRE_DISTANCE(i) = (s.seg.SEGMENT_LENGTH(i) + s.seg.SEGMENT_LENGTH(i + 1)) / 2;
        for (int i = 1; i <= ns; ++i)
            for (int k = 1; k <= nl; ++k) {
                s.cell.CELL_WIDTH(k, i) = k < nl ? 80.0 - 0.8 * k : 0.0;
                s.cell.CELL_AREA(k, i) = s.cell.CELL_WIDTH(k, i) * s.wb.LAYER_THICKNESS(k, 1);
                s.cell.TEMPERATURE(k, i) = 10.0 + 8.0 * std::exp(-0.05 * k) + 0.5 * std::sin(0.1 * i);
                s.cell.U(k, i) = 0.3 * std::cos(0.05 * k) - 0.05;
                s.cell.VERTICAL_VELOCITY(k, i) = 1e-4 * std::sin(0.2 * i + 0.3 * k);
                s.cell.LONGITUDINAL_DISPERSION(k, i) = 1.0;
                s.cell.VERTICAL_DIFFUSIVITY(k, i) = 1e-4 * (1.0 + std::exp(-0.1 * k));
                s.cell.VERTICAL_DIFFUSIVITY_LIMITED(k, i) = s.cell.VERTICAL_DIFFUSIVITY(k, i);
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
        transport.INTERPOLATION_COEFFICIENTS(s);
        for (int i = 2; i <= ns - 1; ++i) cells += s.seg.BOTTOM_LAYER(i) - 1;
    }

    // The temperature pass of one branch, as step completion makes it.
    void pass() {
        hs::ModelState& s = *state;
        hs::RunScalars& run = s.run;
        run.IWATERBODY = 1;
        run.KT = s.wb.KTWB(1);
        run.IBRANCH = 1;
        run.IUPSTREAM_SEGMENT = s.branch.CUS(1);
        run.IDOWNSTREAM_SEGMENT = s.branch.BRANCH_DOWNSTREAM_SEGMENT(1);
        transport.bind_temperature_old(s);
        transport.HORIZONTAL_FLUXES(s);
        transport.VERTICAL_FLUXES(s);
        transport.bind_temperature_new(s);
        transport.EXPLICIT_UPDATE(s);
        transport.VERTICAL_IMPLICIT_COEFFICIENTS(s);
        transport.TRIDIAGONAL_SOLUTION(s);
    }
};

void BM_TemperaturePass(benchmark::State& bench, bool upwind, bool ultimate) {
    Branch b(upwind, ultimate);
    for (auto _ : bench) {
        b.pass();
        benchmark::DoNotOptimize(b.state->cell.T2.data());
        benchmark::ClobberMemory();
    }
    bench.counters["cell_updates"] =
        benchmark::Counter(static_cast<double>(b.cells), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK_CAPTURE(BM_TemperaturePass, upwind, true, false);
BENCHMARK_CAPTURE(BM_TemperaturePass, quickest, false, false);
BENCHMARK_CAPTURE(BM_TemperaturePass, ultimate, false, true);

}  // namespace
