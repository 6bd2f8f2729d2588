// The momentum terms keep values from one pass to the next (the Manning
// power of each face cell's radius, the power of each segment's wind fetch):
// once an input of them changes, the terms must be those of a pass that
// kept nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "../driver/basin_case.hpp"
#include "hydrodynamics/hydrodynamics.hpp"

namespace hs::testing {
namespace {

struct Change {
    const char* name;
    std::function<void(ModelState&)> apply;
    // The field the change must move, so that the comparison is not idle.
    const char* moved;
};

std::vector<double> field(ModelState& s, const std::string& name) {
    const Array2<Real>& a = name == "BED_FRICTION_COEFFICIENT" ? s.cell.BED_FRICTION_COEFFICIENT : s.cell.WIND_SHEAR_DECAY;
    return {a.begin(), a.end()};
}

// Every field the momentum terms write that the kept values feed.
std::vector<double> outcome(ModelState& s) {
    std::vector<double> v;
    auto add = [&](const auto& a) { v.insert(v.end(), a.begin(), a.end()); };
    add(s.cell.BED_FRICTION_COEFFICIENT);
    add(s.cell.SHEAR_STRESS_BOTTOM);
    add(s.cell.WIND_SHEAR_DECAY);
    add(s.cell.VERTICAL_EDDY_VISCOSITY);
    add(s.cell.VERTICAL_DIFFUSIVITY);
    add(s.seg.SURFACE_EQUATION_MOMENTUM_SUM);
    return v;
}

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

TEST(MomentumKeptValues, AChangedInputGivesTheTermsOfAPassThatKeptNothing) {
    const Change changes[] = {
        {"a wider face cell below the surface",
         [](ModelState& s) { s.cell.BHR(s.run.KT + 3, 12) *= 1.25; }, "BED_FRICTION_COEFFICIENT"},
        {"the face at the bottom of a column",
         [](ModelState& s) { s.cell.BHR(s.seg.BOTTOM_LAYER_RIGHT_FACE(8), 8) *= 0.8; }, "BED_FRICTION_COEFFICIENT"},
        {"a rougher bed", [](ModelState& s) { s.seg.BOTTOM_FRICTION(15) = 0.06; }, "BED_FRICTION_COEFFICIENT"},
        {"the wind from the other end", [](ModelState& s) { s.wb.PHI(1) += PI; }, "WIND_SHEAR_DECAY"},
        {"a longer fetch", [](ModelState& s) {
             for (Integer i = 1; i <= s.dims.NSEGMENTS; ++i) {
                 s.branch.FETCH_FROM_UPSTREAM_END(i, 1) *= 3.0;
                 s.branch.FETCH_FROM_DOWNSTREAM_END(i, 1) *= 3.0;
             }
         }, "WIND_SHEAR_DECAY"},
    };
    BasinCase c;
    c.wind = 6.0;
    c.phi = 0.4;
    c.inflow = c.outflow = 20.0;
    c.constituents = false;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        BasinRun run(c, "momentum_kept_values");
        run.set_up();
        Model& m = *run.model;
        ModelState& s = m.state;
        for (int n = 0; n < 20; ++n) take_step(m);

        MOMENTUM_TERMS(m);  // the kept values are those of this state
        const std::vector<double> before = field(s, change.moved);
        change.apply(s);
        MOMENTUM_TERMS(m);
        const std::vector<double> kept = outcome(s);
        EXPECT_FALSE(same_bits(field(s, change.moved), before)) << change.moved << " did not move";

        m.hydro.MANNING_RADIUS.fill(std::numeric_limits<Real>::quiet_NaN());
        m.hydro.WAVE_FETCH.fill(std::numeric_limits<Real>::quiet_NaN());
        MOMENTUM_TERMS(m);
        EXPECT_TRUE(same_bits(outcome(s), kept));
    }
}

}  // namespace
}  // namespace hs::testing
