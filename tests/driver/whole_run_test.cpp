// Whole runs of small basins through the driver: a basin at rest stays at
// rest, a seiche has the period of a shallow-water wave, a steady wind tilts
// the surface, a steady through-flow carries the same flow through every
// face, and a rejected attempt leaves no trace.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <vector>

#include "basin_case.hpp"

namespace hs::testing {
namespace {

constexpr int IU = 2, ID = 25;  // computational segments of the branch

double max_abs_u(ModelState& s, bool vertical) {
    double m = 0.0;
    const auto& a = vertical ? s.cell.VERTICAL_VELOCITY : s.cell.U;
    for (int i = 1; i <= s.dims.NSEGMENTS; ++i)
        for (int k = 1; k <= s.dims.NLAYERS; ++k) m = std::max(m, std::fabs(a(k, i)));
    return m;
}

double surface_elevation(ModelState& s, int i) {
    return s.cell.LAYER_TOP_ELEVATION(s.wb.KTWB(1), i) - s.seg.Z(i) * s.branch.BRANCH_SLOPE_COSINE(1);
}

struct RestCase {
    const char* name;
    BasinCase basin;
    double u_limit;  // m/s
    friend void PrintTo(const RestCase& c, std::ostream* os) { *os << c.name; }
};

class LakeAtRest : public ::testing::TestWithParam<RestCase> {};

TEST_P(LakeAtRest, StaysAtRestWithTheLongestTimestep) {
    const RestCase& c = GetParam();
    BasinRun run(c.basin, c.name);
    run.set_up();
    ModelState& s = run.state();
    std::vector<double> elws0;
    for (int i = IU; i <= ID; ++i) elws0.push_back(surface_elevation(s, i));
    while (!s.run.RUN_FINISHED) take_step(*run.model);

    EXPECT_NEAR(s.run.JDAY, c.basin.end_day, 1e-9);
    EXPECT_EQ(s.run.NV, 0);
    EXPECT_EQ(s.run.MINDLT, c.basin.dlt_max);
    double dz = 0.0;
    for (int i = IU; i <= ID; ++i) dz = std::max(dz, std::fabs(surface_elevation(s, i) - elws0[i - IU]));
    EXPECT_LT(dz, c.u_limit) << "surface moved";
    EXPECT_LT(max_abs_u(s, false), c.u_limit);
    EXPECT_LT(max_abs_u(s, true), c.u_limit);
}

BasinCase stepped_bed() {
    BasinCase b;
    // The bed falls by one layer every third segment and rises again at the
    // middle of the basin, so that faces of every kind of step are present.
    b.bottom_layer = [](int i) { return i <= 13 ? 12 + (i - 2) / 3 : 20 - (i - 14) / 3; };
    b.manning = 0.02;
    return b;
}

BasinCase sloped_stepped_bed() {
    BasinCase b = stepped_bed();
    b.slope = "0.0002";
    return b;
}

// A sloped bed under a channel that widens and narrows every few segments:
// where the two columns of a face differ in width, the surface layer's
// pressure and its share of gravity along the slope must still balance, and
// gravity must carry the water's density as the pressure does (at 1000.2
// kg/m^3 an unweighted gravity drives 2e-5 m/s in the first step).  Five days.
BasinCase sloped_changing_width() {
    BasinCase b;
    b.end_day = 6.0;
    b.slope = "0.0002";
    b.manning = 0.02;
    b.width_of_segment = [](int i) { return (i / 3) % 2 == 0 ? 100.0 : 250.0; };
    return b;
}

// A basin 150 m wide over 225 m: a layer over a wider one has water, not
// bed, beneath its overhang, so its share of the bed perimeter is 0, not
// negative (a negative perimeter made the friction NaN at the first step).
BasinCase widening_with_depth() {
    BasinCase b;
    b.width_of_cell = [](int k, int) { return k <= 5 ? 150.0 : 225.0; };
    return b;
}

// A sloped branch between two external heads, with no flow in or out: the
// heads hold the boundary columns at the lake's level.  The head of a branch
// end is given at its end face and the boundary column lies half a segment
// beyond it, on a surface parallel to the bed: for a level lake the upstream
// head lies S DLX / 2 below the level and the downstream one as far above.
// An eight-column head file holds those to 1e-3 m, which leaves the two
// boundary columns 2.4e-9 m off the level: the frictionless head faces then
// gather about 1.4e-7 m/s a day in their bottom layer, hence the limit.
BasinCase sloped_between_heads() {
    BasinCase b;
    b.slope = "0.0002";
    b.manning = 0.02;
    const double half = std::sin(std::atan(0.0002)) * 1200.0 * 0.5;
    b.upstream_head = b.surface - half;
    b.downstream_head = b.surface + half;
    b.constituents = false;  // the heads carry a temperature profile only
    // The level lake over the sloped bed: the grid falls along the branch.
    return b;
}

// Layers of 1 m and 2 m in turn (the bed at 130 m and the top of layer 2 at
// 145 m, as on the equal grid): a thickness taken from the wrong layer
// anywhere in the step shows.
BasinCase uneven(BasinCase b) {
    b.thickness_of_layer = [](int k) { return k % 2 == 0 ? 1.0 : 2.0; };
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    Basins, LakeAtRest,
    ::testing::Values(RestCase{"level", BasinCase{}, 1e-12}, RestCase{"stepped", stepped_bed(), 1e-9},
                      RestCase{"sloped_stepped", sloped_stepped_bed(), 1e-9},
                      RestCase{"sloped_changing_width", sloped_changing_width(), 1e-9},
                      RestCase{"widening_with_depth", widening_with_depth(), 1e-12},
                      RestCase{"sloped_between_heads", sloped_between_heads(), 1e-6},
                      RestCase{"uneven_layers", uneven(BasinCase{}), 1e-12},
                      RestCase{"uneven_stepped", uneven(stepped_bed()), 1e-9},
                      RestCase{"uneven_sloped_changing_width", uneven(sloped_changing_width()), 1e-9}),
    [](const auto& info) { return std::string(info.param.name); });

// A surface tilted by a steady wind, released at once: the basin swings at
// the period of its first longitudinal mode, 2 L / sqrt(g H), while its mean
// level stays where it was.
struct GridCase {
    const char* name;
    BasinCase (*grid)(BasinCase);
    friend void PrintTo(const GridCase& c, std::ostream* os) { *os << c.name; }
};
BasinCase equal(BasinCase b) { return b; }
const auto GRIDS = ::testing::Values(GridCase{"equal_layers", equal}, GridCase{"uneven_layers", uneven});
auto grid_name = [](const auto& info) { return std::string(info.param.name); };

class Seiche : public ::testing::TestWithParam<GridCase> {};

TEST_P(Seiche, PeriodOfTheFirstModeAndAConstantMeanLevel) {
    BasinCase b = GetParam().grid(BasinCase{});
    b.end_day = 1.6;
    b.dlt_max = 40.0;
    b.manning = 0.012;
    b.wind = 15.0;
    b.constituents = false;
    BasinRun run(b, "seiche");
    // Wind for the first quarter day, then calm.
    {
        std::ofstream met(run.dir.path / "met.npt", std::ios::trunc);
        met << "seiche\nwind, then calm\n    JDAY    TAIR    TDEW    WIND     PHI   CLOUD\n"
            << "  1.0000    4.00    2.00   15.00  0.0000     5.0\n"
            << "  1.2500    4.00    2.00   15.00  0.0000     5.0\n"
            << "  1.2501    4.00    2.00    0.00  0.0000     5.0\n"
            << "  4.0000    4.00    2.00    0.00  0.0000     5.0\n";
    }
    run.set_up();
    ModelState& s = run.state();
    const double L = 24 * 1200.0, H = 10.0;
    const double expected = 2.0 * L / std::sqrt(9.81 * H);

    std::vector<double> crossings;
    double last = 0.0, last_t = 0.0, mean0 = 0.0;
    bool first = true;
    while (!s.run.RUN_FINISHED) {
        take_step(*run.model);
        if (s.run.JDAY < 1.26) continue;
        // The end segments move opposite to each other; their difference
        // crosses zero twice a period.
        const double d = surface_elevation(s, ID) - surface_elevation(s, IU);
        double mean = 0.0;
        for (int i = IU; i <= ID; ++i) mean += surface_elevation(s, i) / (ID - IU + 1);
        const double t = (s.run.JDAY - 1.0) * 86400.0;
        if (first) {
            mean0 = mean;
            first = false;
        } else {
            if ((last < 0.0) != (d < 0.0)) crossings.push_back(last_t + (t - last_t) * last / (last - d));
            EXPECT_NEAR(mean, mean0, 1e-6) << "day " << s.run.JDAY;
        }
        last = d;
        last_t = t;
    }
    ASSERT_GE(crossings.size(), 6u);
    const double period = 2.0 * (crossings.back() - crossings.front()) / (crossings.size() - 1);
    EXPECT_NEAR(period / expected, 1.0, 0.02) << "period " << period << " s, expected " << expected << " s";
}

INSTANTIATE_TEST_SUITE_P(Grids, Seiche, GRIDS, grid_name);

// A steady wind over a closed basin: the surface slope balances the wind
// stress over the depth, d(eta)/dx = tau / (g H), and the water returns
// upwind at depth.  The drag coefficient is 0.0026 from 15 m/s and
// 0.0005 sqrt(W) below; the vertical viscosity solved implicitly or
// explicitly.
struct WindCase {
    const char* name;
    double wind, drag;
    bool implicit_viscosity;
    double dlt_max;  // s
    friend void PrintTo(const WindCase& c, std::ostream* os) { *os << c.name; }
};

class WindSetUp : public ::testing::TestWithParam<WindCase> {};

TEST_P(WindSetUp, TiltBalancesTheStressWithAReturnFlowAtDepth) {
    const WindCase& c = GetParam();
    BasinCase b;
    b.end_day = 3.0;
    b.dlt_max = c.dlt_max;
    b.wind = c.wind;
    b.implicit_viscosity = c.implicit_viscosity;
    b.constituents = false;
    BasinRun run(b, std::string("wind_") + c.name);
    run.set_up();
    ModelState& s = run.state();
    while (!s.run.RUN_FINISHED) take_step(*run.model);

    const double tau = c.wind * c.wind * c.drag * 1.25 / 1000.0;  // m^2/s^2
    const double H = 10.0;
    const double expected = tau / (9.81 * H);
    // Least-squares slope of the surface over the inner segments.
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int n = 0;
    for (int i = IU + 2; i <= ID - 2; ++i, ++n) {
        const double x = (i - IU) * 1200.0, y = surface_elevation(s, i);
        sx += x, sy += y, sxx += x * x, sxy += x * y;
    }
    const double slope = -(n * sxy - sx * sy) / (n * sxx - sx * sx);  // falls downwind: eta rises
    EXPECT_NEAR(-slope / expected, 1.0, 0.10) << "slope " << -slope << ", expected " << expected;
    const int mid = 13, kt = s.wb.KTWB(1), kb = s.seg.BOTTOM_LAYER_RIGHT_FACE(mid);
    EXPECT_GT(s.cell.U(kt, mid), 0.0);
    EXPECT_LT(s.cell.U(kb, mid), 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Winds, WindSetUp,
    ::testing::Values(WindCase{"strong", 15.0, 0.0026, true, 120.0},
                      WindCase{"moderate", 8.0, 0.0005 * std::sqrt(8.0), true, 120.0},
                      WindCase{"strong_explicit_viscosity", 15.0, 0.0026, false, 120.0}),
    [](const auto& info) { return std::string(info.param.name); });

// A steady inflow and equal outflow: after the spin-up the flow through every
// face of the branch is the inflow.
class ThroughFlow : public ::testing::TestWithParam<GridCase> {};

TEST_P(ThroughFlow, EveryFaceCarriesTheInflow) {
    BasinCase b = GetParam().grid(BasinCase{});
    b.end_day = 6.0;
    b.dlt_max = 600.0;
    b.inflow = 40.0;
    b.outflow = 40.0;
    b.constituents = false;
    BasinRun run(b, "through");
    run.set_up();
    ModelState& s = run.state();
    if (b.thickness_of_layer) { ASSERT_EQ(s.wb.LAYER_THICKNESS(3, 1), 2.0); }
    while (!s.run.RUN_FINISHED) take_step(*run.model);
    const int kt = s.wb.KTWB(1);
    for (int i = IU - 1; i <= ID; ++i) {
        double q = 0.0;
        for (int k = kt; k <= s.seg.BOTTOM_LAYER_RIGHT_FACE(i == IU - 1 ? IU : i); ++k)
            q += s.cell.U(k, i) * (k == kt ? s.seg.BHRKT1(i) : s.cell.BHR(k, i));
        EXPECT_NEAR(q / 40.0, 1.0, 1e-9) << "face " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Grids, ThroughFlow, GRIDS, grid_name);

// An attempt rejected for its timestep is thrown away whole: the step taken
// after the cut equals the same step taken with the cut timestep at once.
TEST(StepRejection, RepeatedStepEqualsTheStepTakenWithItsTimestep) {
    BasinCase b;
    b.end_day = 2.0;
    b.dlt_max = 3600.0;
    b.inflow = 2000.0;
    b.outflow = 2000.0;
    b.manning = 0.02;
    BasinRun rejected(b, "rejected"), direct(b, "direct");
    rejected.set_up();
    direct.set_up();
    ModelState& a = rejected.state();
    ModelState& d = direct.state();
    const double day0 = a.run.JDAY;
    ASSERT_GE(take_step(*rejected.model), 1) << "the first attempt must be rejected";
    const double taken = std::round((a.run.JDAY - day0) * 86400.0);
    d.run.DLT = taken;
    ASSERT_EQ(take_step(*direct.model), 0);
    EXPECT_EQ(d.run.JDAY, a.run.JDAY);
    auto same = [](const auto& x, const auto& y, const char* what) {
        ASSERT_EQ(x.size(), y.size());
        for (std::size_t n = 0; n < x.size(); ++n)
            if (!(x.data()[n] == y.data()[n])) {
                ADD_FAILURE() << what << " differs at element " << n << ": " << x.data()[n] << " vs " << y.data()[n];
                return;
            }
    };
    same(a.seg.Z, d.seg.Z, "Z");
    same(a.cell.U, d.cell.U, "U");
    same(a.cell.VERTICAL_VELOCITY, d.cell.VERTICAL_VELOCITY, "VERTICAL_VELOCITY");
    same(a.cell.VERTICAL_EDDY_VISCOSITY, d.cell.VERTICAL_EDDY_VISCOSITY, "VERTICAL_EDDY_VISCOSITY");
    same(a.cell.T2, d.cell.T2, "T2");
    same(a.conc.CONCENTRATION, d.conc.CONCENTRATION, "CONCENTRATION");
    same(a.seg.SURFACE_LAYER_OF_SEGMENT, d.seg.SURFACE_LAYER_OF_SEGMENT, "SURFACE_LAYER_OF_SEGMENT");
    same(a.branch.UPSTREAM_HEAD_LAYER_FLOW, d.branch.UPSTREAM_HEAD_LAYER_FLOW, "UPSTREAM_HEAD_LAYER_FLOW");
}

// A basin drained faster than the shortest timestep allows: the run stops
// with status 1, its surface table in hs.err, and hs.wrn kept.
TEST(FatalStop, NegativeSurfaceAtTheTimestepFloorEndsTheRunWithStatusOne) {
    BasinCase b;
    b.dlt_max = 3600.0;
    b.dlt_floor = 3600.0;
    b.outflow = 20000.0;
    b.constituents = false;
    ScratchDirectory dir("fatal");
    write_basin_case(b, dir.path);
    std::string arg0 = "hydrostrat", arg1 = dir.path.string();
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    const int status = run_main(2, argv);
    ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1) << err;
    std::ifstream in(dir.path / "hs.err");
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "Unstable water surface elevation on day 1.000");
    EXPECT_TRUE(std::filesystem::exists(dir.path / "hs.wrn"));
}

}  // namespace
}  // namespace hs::testing
