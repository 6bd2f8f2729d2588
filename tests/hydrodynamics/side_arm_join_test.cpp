// A side arm whose upstream end is an internal head on the side of a river
// segment takes in the water of a step at once, and the river gives it up
// at the joined segment in the next step.  At long timesteps that lag swings
// the exchange from one step to the next unless the step is kept short
// enough for the join: with the longest timestep allowed far above that, the
// arm's head flow settles all the same, to the flow that fills the arm at
// the rate the whole waterbody rises.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "../driver/basin_case.hpp"

namespace hs::testing {
namespace {

constexpr int RIVER_US = 2, RIVER_DS = 10, ARM_US = 13, ARM_DS = 25, JOINED = 6;
constexpr double LENGTH = 1200.0, RIVER_WIDTH = 200.0;

struct ArmCase {
    const char* name;
    double arm_width;  // m
    double dlt_max;    // s
    friend void PrintTo(const ArmCase& c, std::ostream* os) { *os << c.name; }
};

class SideArmJoin : public ::testing::TestWithParam<ArmCase> {};

TEST_P(SideArmJoin, HeadFlowSettlesAtTheTimestepTheModelPicks) {
    const ArmCase& c = GetParam();
    const double inflow = 10.0, outflow = 6.0;
    BasinCase b;
    b.end_day = 5.0;
    b.dlt_max = c.dlt_max;
    b.second_branch = ARM_US;
    b.upstream_junction_segment = JOINED;
    b.inflow = inflow;
    b.outflow = outflow;
    b.constituents = false;
    b.surface = 140.2;
    b.width_of_segment = [&](int i) { return i >= ARM_US ? c.arm_width : RIVER_WIDTH; };
    BasinRun run(b, std::string("side_arm_join_") + c.name);
    run.set_up();
    ModelState& s = run.state();
    BranchArrays& br = s.branch;
    ASSERT_TRUE(br.UPSTREAM_INTERNAL_HEAD(2));
    ASSERT_EQ(br.UPSTREAM_HEAD_SEGMENT(2), JOINED);
    auto head_flow = [&] {
        double q = 0.0;
        for (int k = s.wb.KTWB(1); k <= s.seg.BOTTOM_LAYER(ARM_US - 1); ++k) q += br.UPSTREAM_HEAD_LAYER_FLOW(k, 2);
        return q;
    };
    double lowest = 1e30, highest = -1e30, longest = 0.0;
    int steps = 0, rejected = 0;
    double last_dt = 0.0;
    int since_jolt = 0;
    while (!s.run.RUN_FINISHED) {
        const double day = s.run.JDAY;
        const int nv = take_step(*run.model);
        if (day >= b.end_day - 1.0) rejected += nv;
        // A step cut short (to meet a day's inputs, or the end of the run)
        // gives up the water that the join took in a full step before it in
        // its short time, a jolt that the join then damps over some steps;
        // the flows of the ten steps from such a jolt on are left out: those
        // of steps of the timestep the model picks are kept.
        const double dt = (s.run.JDAY - day) * 86400.0;
        since_jolt = std::fabs(dt - last_dt) < 0.05 * last_dt ? since_jolt + 1 : 0;
        last_dt = dt;
        if (day >= b.end_day - 1.0 && since_jolt >= 10) {
            const double q = head_flow();
            lowest = std::min(lowest, q);
            highest = std::max(highest, q);
            longest = std::max(longest, dt);
            ++steps;
        }
    }
    ASSERT_NEAR(s.run.JDAY, b.end_day, 2e-5);
    // The arm fills at the rate the whole waterbody rises, and passes on
    // its outflow.
    const double river_plan = RIVER_WIDTH * LENGTH * (RIVER_DS - RIVER_US + 1);
    const double arm_plan = c.arm_width * LENGTH * (ARM_DS - ARM_US + 1);
    const double steady = outflow + (inflow - outflow) * arm_plan / (river_plan + arm_plan);
    EXPECT_NEAR(lowest / steady, 1.0, 0.01) << "head flow " << lowest << " .. " << highest << ", " << steps
                                            << " steps of at most " << longest << " s";
    EXPECT_NEAR(highest / steady, 1.0, 0.01) << "head flow " << lowest << " .. " << highest << ", " << steps
                                             << " steps of at most " << longest << " s";
    EXPECT_LE(rejected, steps / 10 + 1) << steps << " steps";
    EXPECT_GT(steps, 10);
    ::testing::Test::RecordProperty("longest_step", std::to_string(longest));
}

INSTANTIATE_TEST_SUITE_P(Arms, SideArmJoin,
                         ::testing::Values(ArmCase{"as_wide_as_the_river", 200.0, 2500.0},
                                           ArmCase{"as_wide_long_steps", 200.0, 3600.0},
                                           ArmCase{"narrow", 50.0, 2500.0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hs::testing
