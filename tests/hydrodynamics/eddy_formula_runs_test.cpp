// Whole runs with each of the five vertical eddy-viscosity formulas: the
// example lake (level, wind-driven, from rest) over its whole period and a
// sloped river in steady through-flow.  Each run ends with a finite state,
// a viscosity between its floor and its cap at every active interface, its
// water and heat balances closed, and temperatures inside the range of the
// waters and the weather that made them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "../driver/basin_case.hpp"
#include "driver/hydrostrat.hpp"
#include "driver/model.hpp"

namespace hs::testing {
namespace {

namespace fs = std::filesystem;

struct Formula {
    const char* name;
    const char* keyword;  // 8 characters, right-justified
};

const Formula FORMULAS[] = {{"nick", "    NICK"}, {"parab", "   PARAB"}, {"rng", "     RNG"},
                            {"hsn", "     HSN"}, {"mixing_length", "      W2"}};

// A formula, with the vertical viscosity solved implicitly or explicitly.
class EddyFormula : public ::testing::TestWithParam<std::tuple<Formula, bool>> {};

constexpr Real AZ_MIN = 1.4e-6;

// Every active interface of the waterbody: a finite viscosity at least the
// floor and at most the cap (the internal weirs, which close it, aside).
void expect_viscosity_in_bounds(ModelState& s, const std::string& what) {
    const Integer kt = s.wb.KTWB(1);
    const Real azmax = s.wbset.VERTICAL_EDDY_MAXIMUM(1);
    int checked = 0;
    for (Integer jb = s.wbset.WATERBODY_FIRST_BRANCH(1); jb <= s.wbset.WATERBODY_LAST_BRANCH(1); ++jb)
        for (Integer i = s.branch.CUS(jb); i <= s.branch.BRANCH_DOWNSTREAM_SEGMENT(jb) - 1; ++i)
            for (Integer k = kt; k <= s.seg.BOTTOM_LAYER_RIGHT_FACE(i) - 1; ++k) {
                const Real az = s.cell.VERTICAL_EDDY_VISCOSITY(k, i);
                ASSERT_TRUE(std::isfinite(az)) << what << " at (" << k << ", " << i << ")";
                EXPECT_GE(az, AZ_MIN) << what << " at (" << k << ", " << i << ")";
                EXPECT_LE(az, azmax * (1.0 + 1e-9)) << what << " at (" << k << ", " << i << ")";
                ++checked;
            }
    EXPECT_GT(checked, 0) << what;
}

// The coldest and warmest water of the waterbody's active cells.
std::pair<Real, Real> temperature_range(ModelState& s) {
    Real lo = 1e30, hi = -1e30;
    const Integer kt = s.wb.KTWB(1);
    for (Integer jb = s.wbset.WATERBODY_FIRST_BRANCH(1); jb <= s.wbset.WATERBODY_LAST_BRANCH(1); ++jb)
        for (Integer i = s.branch.CUS(jb); i <= s.branch.BRANCH_DOWNSTREAM_SEGMENT(jb); ++i)
            for (Integer k = kt; k <= s.seg.BOTTOM_LAYER(i); ++k) {
                lo = std::min(lo, s.cell.T2(k, i));
                hi = std::max(hi, s.cell.T2(k, i));
            }
    return {lo, hi};
}

Real mismatch(Real a, Real b) { return std::fabs(a - b) / std::fabs(a); }

// The example lake with the formula's keyword in place of its own.
void copy_lake(const fs::path& dir, const std::string& keyword, bool implicit) {
    for (const auto& e : fs::directory_iterator(fs::path(HS_SOURCE_DIR) / "examples" / "lake_temperature"))
        if (e.is_regular_file()) fs::copy_file(e.path(), dir / e.path().filename());
    std::ifstream in(dir / "hs_con.npt");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    in.close();
    bool done = false;
    for (std::size_t j = 0; j + 1 < lines.size() && !done; ++j)
        if (lines[j].rfind("EDDYVISC", 0) == 0 && lines[j + 1].rfind("EDDYVISC", 0) == 0) {
            lines[j + 1].replace(8, 8, keyword);
            lines[j + 1].replace(16, 8, implicit ? "     IMP" : "     EXP");
            done = true;
        }
    ASSERT_TRUE(done);
    std::ofstream out(dir / "hs_con.npt", std::ios::trunc);
    for (const auto& l : lines) out << l << "\n";
}

TEST_P(EddyFormula, RunsTheExampleLakeFromRestOverItsWholePeriod) {
    const auto& [f, implicit] = GetParam();
    ScratchDirectory dir(std::string("eddy_lake_") + f.name + (implicit ? "_imp" : "_exp"));
    copy_lake(dir.path, f.keyword, implicit);
    Model model(dir.path);
    HYDROSTRAT(model);
    ModelState& s = model.state;
    ASSERT_EQ(s.wbset.VERTICAL_EDDY_FORMULA(1), f.keyword);
    ASSERT_EQ(s.wb.IMPLICIT_VISCOSITY(1), implicit);
    EXPECT_TRUE(s.run.RUN_FINISHED);
    EXPECT_GE(s.run.JDAY, s.run.END_JDAY - 1e-6);
    expect_viscosity_in_bounds(s, f.name);
    EXPECT_LT(mismatch(s.branch.VOLSBR(1), s.branch.VOLTBR(1)), 1e-9);
    EXPECT_LT(mismatch(s.branch.ESBR(1), s.branch.ETBR(1)), 1e-9);
    // A spring lake mixed at 5 deg C under the sun: liquid water, warmed
    // at most to a summer's surface.
    const auto [lo, hi] = temperature_range(s);
    EXPECT_GT(lo, 0.0);
    EXPECT_LT(hi, 30.0);
    EXPECT_GT(hi, 5.0);
}

TEST_P(EddyFormula, RunsASlopedRiverInSteadyThroughFlow) {
    const auto& [f, implicit] = GetParam();
    BasinCase b;
    b.implicit_viscosity = implicit;
    b.end_day = 3.0;
    b.dlt_max = 300.0;
    b.eddy_formula = f.keyword;
    b.slope = "0.0002";
    b.inflow = b.outflow = 600.0;
    b.constituents = false;
    b.inflow_density_placement = false;
    b.temperature = 12.0;
    // The surface parallel to the bed, 10 m above it at the outlet.
    const double drop = std::sin(std::atan(0.0002)) * 1200.0;
    b.surface_of_segment = [=](int i) { return 140.0 + drop * (25 - std::min(i, 25)) - (i > 25 ? drop : 0.0); };
    BasinRun run(b, std::string("eddy_river_") + f.name + (implicit ? "_imp" : "_exp"));
    run.set_up();
    ModelState& s = run.state();
    ASSERT_EQ(s.wbset.VERTICAL_EDDY_FORMULA(1), f.keyword);
    ASSERT_EQ(s.wb.IMPLICIT_VISCOSITY(1), implicit);
    while (!s.run.RUN_FINISHED) take_step(*run.model);
    EXPECT_NEAR(s.run.JDAY, b.end_day, 1e-4);
    expect_viscosity_in_bounds(s, f.name);
    // The volume change of the branch as its water shows it and as its
    // flows sum it, beside the water that passed through it.
    EXPECT_LT(std::fabs(s.branch.VOLSBR(1) - s.branch.VOLTBR(1)), 1e-10 * b.inflow * 2.0 * 86400.0);
    // The river carries its inflow through every face, forward.
    const Integer kt = s.wb.KTWB(1);
    for (Integer i = 2; i <= 24; ++i) {
        Real q = 0.0;
        for (Integer k = kt; k <= s.seg.BOTTOM_LAYER_RIGHT_FACE(i); ++k)
            q += s.cell.U(k, i) * (k == kt ? s.seg.BHRKT1(i) : s.cell.BHR(k, i));
        EXPECT_NEAR(q / b.inflow, 1.0, 0.02) << f.name << " face " << i;
    }
    const auto [lo, hi] = temperature_range(s);
    EXPECT_NEAR(lo, 12.0, 1e-6);
    EXPECT_NEAR(hi, 12.0, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Formulas, EddyFormula, ::testing::Combine(::testing::ValuesIn(FORMULAS), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_implicit" : "_explicit");
                         });

}  // namespace
}  // namespace hs::testing
