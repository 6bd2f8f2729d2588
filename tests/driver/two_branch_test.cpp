// Whole runs of one waterbody of two branches: a side arm (branch 1,
// segments 2-10) whose downstream end is an internal head on the side of a
// main basin (branch 2, segments 13-25) at segment 19.  What the head passes
// out of the arm in one step enters the joined segment in the next; in
// between, the head holds it.  With that volume in passage, the water of
// the waterbody changes by inflow minus outflow to round-off; the head's
// sink in the arm equals its source in the basin; the water crosses the
// basin's faces downstream of the joined segment and not upstream of it;
// and the arm ends at the level of the joined segment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "basin_case.hpp"

namespace hs::testing {
namespace {

constexpr int ARM_US = 2, ARM_DS = 10, MAIN_US = 13, MAIN_DS = 25, JUNCTION = 19;
// Every cell of the water is WIDTH wide, over a bed at BED (the bottom of
// layer 11) in both branches.
constexpr double WIDTH = 200.0, LENGTH = 1200.0, BED = 130.0;  // m

struct JunctionCase {
    const char* name;
    double inflow;       // m^3/s into the arm's upstream end
    double outflow;      // m^3/s out of the basin's outlet
    double surface;      // m, initial level of the basin
    double arm_surface;  // m, initial level of the arm
    int surface_layers;  // layers the surface layer moves by in the run (minus: up)
    double level_spread; // m, largest departure of a segment's level from the mean at the end
    friend void PrintTo(const JunctionCase& c, std::ostream* os) { *os << c.name; }
};

class TwoBranchWaterbody : public ::testing::TestWithParam<JunctionCase> {};

// Water over the bed of segments a .. b, from their surfaces.
double volume(const ModelState& s, int a, int b) {
    double v = 0.0;
    for (int i = a; i <= b; ++i) v += WIDTH * LENGTH * (s.seg.ELWS(i) - BED);
    return v;
}

double face_flow(const ModelState& s, int i) {
    const int kt = s.wb.KTWB(1);
    double q = 0.0;
    for (int k = kt; k <= s.seg.BOTTOM_LAYER_RIGHT_FACE(i); ++k)
        q += s.cell.U(k, i) * (k == kt ? s.seg.BHRKT1(i) : s.cell.BHR(k, i));
    return q;
}

TEST_P(TwoBranchWaterbody, TheHeadPassesTheArmsWaterToTheJoinedSegment) {
    const JunctionCase& jc = GetParam();
    BasinCase b;
    b.end_day = 4.0;
    // A longest step that does not divide the day: the step before each
    // daily input record is cut, so that the head's volume is carried over
    // steps of unequal length.
    b.dlt_max = 2500.0;
    b.second_branch = MAIN_US;
    b.junction_segment = JUNCTION;
    b.inflow = jc.inflow;
    b.outflow = jc.outflow;
    b.inflow_temperature = 8.0;  // the arm warms, and the head carries its heat
    b.constituents = false;
    b.surface = jc.surface;
    b.surface_of_segment = [&](int i) { return i <= ARM_DS + 1 ? jc.arm_surface : jc.surface; };
    BasinRun run(b, std::string("two_branch_") + jc.name);
    run.set_up();
    ModelState& s = run.state();
    BranchArrays& br = s.branch;
    ASSERT_TRUE(br.DOWNSTREAM_INTERNAL_HEAD(1));
    ASSERT_EQ(br.DOWNSTREAM_HEAD_BRANCH(1), 2);
    ASSERT_EQ(br.CURRENT_DOWNSTREAM_HEAD_SEGMENT(1), JUNCTION);
    ASSERT_TRUE(br.UPSTREAM_FLOW_BOUNDARY(2) && br.DOWNSTREAM_FLOW_BOUNDARY(2));
    const int kt0 = s.wb.KTWB(1);

    const double arm0 = volume(s, ARM_US, ARM_DS), main0 = volume(s, MAIN_US, MAIN_DS), total0 = arm0 + main0;
    const double tol = 1e-10 * total0;
    // What the last step passed through the head: water and heat.
    auto in_passage = [&](const Array2<Real>& x) {
        double v = 0.0;
        for (int k = s.wb.KTWB(1); k <= s.seg.BOTTOM_LAYER(ARM_DS + 1); ++k) v += x(k, 1);
        return v;
    };
    // Coldest and warmest water of the run.
    double coldest = 1e30, warmest = -1e30;
    // Volumes through the arm's head face and the basin's faces on either
    // side of the joined segment over the last day.
    double head_face = 0.0, above = 0.0, below = 0.0, last_day = 0.0;
    while (!s.run.RUN_FINISHED) {
        const double day = s.run.JDAY, joined_level = s.seg.ELWS(JUNCTION);
        take_step(*run.model);
        const std::string when = "at day " + std::to_string(s.run.JDAY);
        const double t = (s.run.JDAY - 1.0) * 86400.0;
        const double arm = volume(s, ARM_US, ARM_DS), main = volume(s, MAIN_US, MAIN_DS);
        const double held = in_passage(br.DOWNSTREAM_HEAD_LAYER_VOLUME);
        // The waterbody, with the water in passage through the head.
        ASSERT_NEAR(arm + main + held - total0, (jc.inflow - jc.outflow) * t, tol) << when;
        ASSERT_NEAR(br.VOLUME_INFLOW(1), jc.inflow * t, tol) << when;
        ASSERT_NEAR(br.VOLUME_OUTFLOW(2), -jc.outflow * t, tol) << when;
        // Each branch by what crossed its own boundaries.
        ASSERT_NEAR(arm - arm0, br.VOLUME_INFLOW(1) + br.VOLUME_DOWNSTREAM_HEAD(1), tol) << when;
        ASSERT_NEAR(main - main0, br.VOLUME_INFLOW(2) + br.VOLUME_DOWNSTREAM_HEAD(2) + br.VOLUME_OUTFLOW(2), tol)
            << when;
        // What the arm lost through the head, the basin has gained, but for
        // the last step's, which it gains in the next; and so for the heat.
        ASSERT_NEAR(br.VOLUME_DOWNSTREAM_HEAD(1) + br.VOLUME_DOWNSTREAM_HEAD(2), -held, tol) << when;
        ASSERT_NEAR(br.ENERGY_DOWNSTREAM_HEAD(1) + br.ENERGY_DOWNSTREAM_HEAD(2),
                    -in_passage(br.DOWNSTREAM_HEAD_TEMPERATURE_TRANSFER), 8.0 * tol)
            << when;
        for (int i = ARM_US; i <= MAIN_DS; ++i)
            if (i <= ARM_DS || i >= MAIN_US)
                for (int k = s.wb.KTWB(1); k <= s.seg.BOTTOM_LAYER(i); ++k) {
                    coldest = std::min(coldest, s.cell.T2(k, i));
                    warmest = std::max(warmest, s.cell.T2(k, i));
                }
        // The arm's boundary stands at the joined segment's surface of the
        // step's start.
        ASSERT_NEAR(s.seg.ELWS(ARM_DS + 1), joined_level, 1e-9) << when;
        if (day >= b.end_day - 1.0 - 1e-9) {
            // Settled, the arm's end stands at that level.
            EXPECT_NEAR(s.seg.ELWS(ARM_DS), s.seg.ELWS(ARM_DS + 1), 1e-3) << when;
            const double dt = (s.run.JDAY - day) * 86400.0;
            last_day += dt;
            head_face += face_flow(s, ARM_DS) * dt;
            above += face_flow(s, JUNCTION - 1) * dt;
            below += face_flow(s, JUNCTION) * dt;
        }
    }
    ASSERT_NEAR(s.run.JDAY, b.end_day, 2e-5);  // the last step ends a second after the last record
    EXPECT_EQ(s.wb.KTWB(1) - kt0, jc.surface_layers);
    // The faces carry what a surface rising or falling evenly over both
    // branches leaves them: the arm's face the inflow less the arm's
    // storage, the basin's face above the joined segment only what the
    // basin's closed end stores, the face below it the outflow and the
    // storage below.
    const double plan = WIDTH * LENGTH, rise = (jc.inflow - jc.outflow) / (22.0 * plan);
    const double q_tol = 0.1;  // m^3/s
    EXPECT_NEAR(head_face / last_day, jc.inflow - rise * 9.0 * plan, q_tol);
    EXPECT_NEAR(above / last_day, -rise * (JUNCTION - MAIN_US) * plan, q_tol);
    EXPECT_NEAR(below / last_day, jc.outflow + rise * (MAIN_DS - JUNCTION) * plan, q_tol);
    // The heat the head passed left the arm and entered the basin, at the
    // temperature of water between the basin's and the inflow's.
    for (int jb = 1; jb <= 2; ++jb)
        EXPECT_NEAR(br.ESBR(jb), br.ETBR(jb), 1e-9 * std::abs(br.ETBR(jb))) << "branch " << jb;
    // Without surface heat exchange no water is colder than the basin's
    // first water or warmer than the inflow: heat arrives with the water
    // that carries it (within the transport scheme's small overshoots).
    EXPECT_GT(coldest, 4.0 - 0.01);
    EXPECT_LT(warmest, 8.0 + 0.01);
    if (jc.inflow > 0.0) {
        const double passed_temperature = br.ENERGY_DOWNSTREAM_HEAD(2) / br.VOLUME_DOWNSTREAM_HEAD(2);
        EXPECT_GT(passed_temperature, 4.0);
        EXPECT_LT(passed_temperature, 8.0);
    }
    // Every segment of both branches stands at the level that the water of
    // the waterbody, less that in passage, fills.
    const double level = BED + (volume(s, ARM_US, ARM_DS) + volume(s, MAIN_US, MAIN_DS)) / (22.0 * plan);
    for (int i = ARM_US; i <= MAIN_DS; ++i)
        if (i <= ARM_DS || i >= MAIN_US) { EXPECT_NEAR(s.seg.ELWS(i), level, jc.level_spread) << "segment " << i; }
}

// The other way round: the river (branch 1, segments 2-10, closed at its
// downstream end) feeds a side arm (branch 2, segments 13-25) whose upstream
// end is an internal head on the river's segment 6.  The arm takes in a
// step's water through its upstream face at once; the river gives it up at
// the joined segment in the next step, so that for a step the water is
// counted in both.
struct SideArmCase {
    const char* name;
    double inflow, outflow;            // m^3/s, into the river's upstream end and out of the arm's outlet
    double river_surface, arm_surface;  // m, initial levels
    double level_spread;               // m, largest departure of a segment's level from the mean at the end
    // s: the arm's face is as wide as the river, and the river gives up
    // the arm's water a step late; with steps much longer a two-step
    // oscillation of the exchange grows slowly.
    double dlt_max;
    friend void PrintTo(const SideArmCase& c, std::ostream* os) { *os << c.name; }
};

class UpstreamHeadOnTheSide : public ::testing::TestWithParam<SideArmCase> {};

TEST_P(UpstreamHeadOnTheSide, TheArmTakesItsWaterFromTheJoinedSegment) {
    constexpr int RIVER_US = 2, RIVER_DS = 10, ARM_US = 13, ARM_DS = 25, JOINED = 6;
    const SideArmCase& sc = GetParam();
    BasinCase b;
    b.end_day = 4.0;
    b.dlt_max = sc.dlt_max;
    b.second_branch = ARM_US;
    b.upstream_junction_segment = JOINED;
    b.inflow = sc.inflow;
    b.outflow = sc.outflow;
    b.inflow_temperature = 8.0;
    b.constituents = false;
    b.surface = sc.river_surface;
    b.surface_of_segment = [&](int i) { return i <= RIVER_DS + 1 ? sc.river_surface : sc.arm_surface; };
    BasinRun run(b, std::string("side_arm_") + sc.name);
    run.set_up();
    ModelState& s = run.state();
    BranchArrays& br = s.branch;
    ASSERT_TRUE(br.UPSTREAM_INTERNAL_HEAD(2));
    ASSERT_EQ(br.UPSTREAM_HEAD_BRANCH(2), 1);
    ASSERT_EQ(br.UPSTREAM_HEAD_SEGMENT(2), JOINED);
    ASSERT_TRUE(br.UPSTREAM_FLOW_BOUNDARY(1) && br.DOWNSTREAM_FLOW_BOUNDARY(1));

    const double river0 = volume(s, RIVER_US, RIVER_DS), arm0 = volume(s, ARM_US, ARM_DS), total0 = river0 + arm0;
    const double tol = 1e-10 * total0;
    auto in_passage = [&](const Array2<Real>& x) {
        double v = 0.0;
        for (int k = s.wb.KTWB(1); k <= s.seg.BOTTOM_LAYER(ARM_US - 1); ++k) v += x(k, 2);
        return v;
    };
    double coldest = 1e30, warmest = -1e30;
    double head_face = 0.0, above = 0.0, below = 0.0, last_day = 0.0;
    bool backflow = false;
    while (!s.run.RUN_FINISHED) {
        const double day = s.run.JDAY;
        take_step(*run.model);
        const std::string when = "at day " + std::to_string(s.run.JDAY);
        const double t = (s.run.JDAY - 1.0) * 86400.0;
        const double river = volume(s, RIVER_US, RIVER_DS), arm = volume(s, ARM_US, ARM_DS);
        const double twice = in_passage(br.UPSTREAM_HEAD_LAYER_VOLUME);
        backflow = backflow || twice < 0.0;
        // The waterbody, less the water counted in both branches.
        ASSERT_NEAR(river + arm - twice - total0, (sc.inflow - sc.outflow) * t, tol) << when;
        ASSERT_NEAR(river - river0, br.VOLUME_INFLOW(1) + br.VOLUME_UPSTREAM_HEAD(1), tol) << when;
        ASSERT_NEAR(arm - arm0, br.VOLUME_UPSTREAM_HEAD(2) + br.VOLUME_OUTFLOW(2), tol) << when;
        // The river has given up what the arm took in, but for the last
        // step's; and so for the heat.
        ASSERT_NEAR(br.VOLUME_UPSTREAM_HEAD(1) + br.VOLUME_UPSTREAM_HEAD(2), twice, tol) << when;
        ASSERT_NEAR(br.ENERGY_UPSTREAM_HEAD(1) + br.ENERGY_UPSTREAM_HEAD(2),
                    in_passage(br.UPSTREAM_HEAD_TEMPERATURE_TRANSFER), 8.0 * tol)
            << when;
        // The arm's boundary stands at the joined segment's new surface (the
        // river is solved first).
        ASSERT_NEAR(s.seg.ELWS(ARM_US - 1), s.seg.ELWS(JOINED), 1e-9) << when;
        for (int i = RIVER_US; i <= ARM_DS; ++i)
            if (i <= RIVER_DS || i >= ARM_US)
                for (int k = s.wb.KTWB(1); k <= s.seg.BOTTOM_LAYER(i); ++k) {
                    coldest = std::min(coldest, s.cell.T2(k, i));
                    warmest = std::max(warmest, s.cell.T2(k, i));
                }
        if (day >= b.end_day - 1.0 - 1e-9) {
            const double dt = (s.run.JDAY - day) * 86400.0;
            last_day += dt;
            head_face += twice;
            above += face_flow(s, JOINED - 1) * dt;
            below += face_flow(s, JOINED) * dt;
        }
    }
    ASSERT_NEAR(s.run.JDAY, b.end_day, 2e-5);
    // The river's face above the joined segment carries the inflow less
    // the storage above it, the face below it only what the river's closed
    // end stores; the arm takes in its outflow and its storage.
    const double plan = WIDTH * LENGTH, rise = (sc.inflow - sc.outflow) / (22.0 * plan);
    EXPECT_NEAR(above / last_day, sc.inflow - rise * (JOINED - RIVER_US) * plan, 0.1);
    EXPECT_NEAR(below / last_day, rise * (RIVER_DS - JOINED) * plan, 0.1);
    EXPECT_NEAR(head_face / last_day, sc.outflow + rise * (ARM_DS - ARM_US + 1) * plan, 0.1);
    if (sc.arm_surface > sc.river_surface) { EXPECT_TRUE(backflow); }  // the arm drained back through its head
    EXPECT_GT(coldest, 4.0 - 0.01);
    EXPECT_LT(warmest, 8.0 + 0.01);
    for (int jb = 1; jb <= 2; ++jb)
        EXPECT_NEAR(br.ESBR(jb), br.ETBR(jb), 1e-9 * std::abs(br.ETBR(jb))) << "branch " << jb;
    const double level = BED + (volume(s, RIVER_US, RIVER_DS) + volume(s, ARM_US, ARM_DS)) / (22.0 * plan);
    for (int i = RIVER_US; i <= ARM_DS; ++i)
        if (i <= RIVER_DS || i >= ARM_US) { EXPECT_NEAR(s.seg.ELWS(i), level, sc.level_spread) << "segment " << i; }
}

INSTANTIATE_TEST_SUITE_P(Cases, UpstreamHeadOnTheSide,
                         ::testing::Values(SideArmCase{"filling", 10.0, 6.0, 140.2, 140.2, 0.01, 900.0},
                                           SideArmCase{"arm_above_river", 0.0, 0.0, 140.0, 140.3, 1e-5, 900.0}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Cases, TwoBranchWaterbody,
    ::testing::Values(
        // The surface rises through the top of the surface layer's upper
        // neighbour (a layer added) and falls well into the surface layer (a
        // layer removed); an arm standing 0.3 m above a closed basin drains
        // into it until both stand at one level.
        JunctionCase{"filling", 10.0, 6.0, 140.2, 140.2, -1, 0.01},
        JunctionCase{"draining", 2.0, 22.0, 135.9, 135.9, 1, 0.01},
        JunctionCase{"arm_above_basin", 0.0, 0.0, 140.0, 140.3, 0, 1e-5}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hs::testing
