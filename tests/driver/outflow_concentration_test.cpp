// The water that leaves a branch carries the concentration of the cells it
// leaves from: with dissolved solids graded along and down a draining basin,
// the mass lost in a step is the sum over the outlet's layers of the layer's
// outflow times its cell's concentration at the start of the step times the
// timestep.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "basin_case.hpp"

namespace hs::testing {
namespace {

constexpr int IU = 2, ID = 25;

// Dissolved solids in the branch (g), from the start-of-step field.
double dissolved_mass(ModelState& s) {
    const int kt = s.wb.KTWB(1);
    double m = 0.0;
    for (int i = IU; i <= ID; ++i) {
        const double l = s.seg.SEGMENT_LENGTH(i);
        m += s.conc.CONCENTRATION_OLD(kt, i, 1) * s.seg.SURFACE_CELL_AREA(i) * l;
        for (int k = kt + 1; k <= s.seg.BOTTOM_LAYER(i); ++k)
            m += s.conc.CONCENTRATION_OLD(k, i, 1) * s.cell.CELL_AREA(k, i) * l;
    }
    return m;
}

TEST(Outflow, CarriesTheConcentrationOfTheCellsItLeavesFrom) {
    BasinCase b;
    b.end_day = 2.0;
    b.dlt_max = 300.0;
    b.outflow = 40.0;
    b.outlet_elevation = 134.0;
    BasinRun run(b, "outflow_concentration");
    run.set_up();
    ModelState& s = run.state();
    // Let the withdrawal settle into its layers first.
    for (int n = 0; n < 20; ++n) take_step(*run.model);

    // Grade the dissolved solids: 10 g/m^3 more per segment downstream, 3
    // more per layer down, so that a value read one cell off is visibly wrong.
    auto& c = s.conc;
    for (int i = 1; i <= s.dims.NSEGMENTS; ++i)
        for (int k = 1; k <= s.dims.NLAYERS; ++k) {
            const double v = 100.0 + 10.0 * i + 3.0 * k;
            c.CONCENTRATION_OLD(k, i, 1) = c.CONCENTRATION_NEW(k, i, 1) = c.CONCENTRATION(k, i, 1) = v;
        }
    for (int n = 0; n < 3; ++n) {
        std::vector<double> before(static_cast<std::size_t>(s.dims.NLAYERS) + 1);
        for (int k = 1; k <= s.dims.NLAYERS; ++k) before[k] = c.CONCENTRATION_OLD(k, ID, 1);
        const double mass = dissolved_mass(s), clock = s.run.CLOCK_SECONDS;
        take_step(*run.model);
        const double dlt = s.run.CLOCK_SECONDS - clock;
        double carried = 0.0, flow = 0.0;
        for (int k = 1; k <= s.dims.NLAYERS; ++k) {
            carried += s.branch.QOUT(k, 1) * before[k] * dlt;
            flow += s.branch.QOUT(k, 1);
        }
        ASSERT_NEAR(flow, 40.0, 1e-9);
        // The outflow spreads over several layers of different concentration.
        int layers = 0;
        for (int k = 1; k <= s.dims.NLAYERS; ++k) layers += s.branch.QOUT(k, 1) > 0.0;
        EXPECT_GE(layers, 3);
        EXPECT_NEAR((mass - dissolved_mass(s)) / carried, 1.0, 1e-10) << "step " << n;
    }
}

}  // namespace
}  // namespace hs::testing
