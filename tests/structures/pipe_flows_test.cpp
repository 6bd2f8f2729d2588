// The unsteady culvert solver and the pipe flows around it.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "structure_fixture.hpp"
#include "structures/pipe_section.hpp"
#include "structures/structure_flows.hpp"

namespace hs {
namespace {

struct PipeCase {
    ModelState s;
    PipeFlows pipes;
    explicit PipeCase(const std::string& name) : pipes(test::scratch_dir(name)) {
        test::build_structure_state(s);
        pipes.OPEN_CHANNEL_INITIALIZE(s);
        pipes.PIPE_FLOW_INITIALIZE(s);
        pipes.current.CURRENT_PIPE_DIAMETER = s.struc.PIPE_DIAMETER(1);
        pipes.current.CURRENT_PIPE_LENGTH = s.struc.PIPE_LENGTH(1);
        pipes.current.CURRENT_PIPE_FRICTION = s.struc.PIPE_FRICTION(1);
        pipes.current.CURRENT_PIPE_MINOR_LOSS = s.struc.PIPE_MINOR_LOSS(1);
        pipes.current.CURRENT_PIPE_UPSTREAM_INVERT = s.struc.PIPE_UPSTREAM_INVERT(1);
        pipes.current.CURRENT_PIPE_DOWNSTREAM_INVERT = s.struc.PIPE_DOWNSTREAM_INVERT(1);
    }
    double solve(double el1, double el2, double dt) {
        double q = 0.0;
        pipes.culvert.OPEN_CHANNEL(s, pipes.flags, pipes.current, el1, el2, q, 1, dt, 100.5);
        return q;
    }
};

TEST(CulvertSolver, HorizontalPipeWithEqualLevelsCarriesNothing) {
    PipeCase c("equal_levels");
    c.pipes.current.CURRENT_PIPE_DOWNSTREAM_INVERT = c.pipes.current.CURRENT_PIPE_UPSTREAM_INVERT;
    for (int n = 0; n < 50; ++n) EXPECT_NEAR(c.solve(6.4, 6.4, 5.0), 0.0, 1e-15);  // round-off of the solve
    for (int i = 2; i <= 6; i += 2) EXPECT_NEAR(c.s.struc.PIPE_SOLUTION(i, 1), 0.4, 1e-14);
}

TEST(CulvertSolver, SteadyFullFlowSatisfiesTheDiscreteHeadLossRelation) {
    PipeCase c("steady_full");
    const CurrentPipe& p = c.pipes.current;
    const double el1 = 8.0, el2 = 7.5;  // both ends well above the crown
    double q = 0.0, q_before = 0.0;
    for (int n = 0; n < 4000; ++n) {
        q_before = q;
        q = c.solve(el1, el2, 2.0);
    }
    EXPECT_NEAR(q, q_before, 1e-12);  // at rest in time
    const double L = p.CURRENT_PIPE_LENGTH, D = p.CURRENT_PIPE_DIAMETER, dx = L / 3.0;
    const double s0 = (p.CURRENT_PIPE_UPSTREAM_INVERT - p.CURRENT_PIPE_DOWNSTREAM_INVERT) / L;
    const double th = std::asin(s0);
    const double du = (el1 - (p.CURRENT_PIPE_UPSTREAM_INVERT + s0 * dx / 2)) * std::cos(th);
    const double dd = (el2 - (p.CURRENT_PIPE_DOWNSTREAM_INVERT - s0 * dx / 2)) * std::cos(th);
    // At rest in time the four momentum rows add up, over the four spacings
    // between the boundary depths, to
    //   g cos(th) (DU - DD) + 4 dx g sin(th)
    //     = sum V_i (V_i - V_i-2) + dx sum (g n^2 / R^(4/3) + K / (2 L)) V_i^2
    // with upwind advection from rest upstream of the entrance.  A full pipe
    // has the hydraulic radius D / 4 at every node.
    const double R = std::pow(D / 4.0, 4.0 / 3.0);
    const double n = p.CURRENT_PIPE_FRICTION, K = p.CURRENT_PIPE_MINOR_LOSS;
    double loss = 0.0, upstream_v = 0.0;
    for (int i = 1; i <= 7; i += 2) {
        const double v = c.s.struc.PIPE_NODE_VELOCITY(i, 1);
        EXPECT_GT(v, 0.5);
        loss += v * (v - upstream_v) + dx * (9.81 * n * n / R + K / (2.0 * L)) * v * v;
        upstream_v = v;
    }
    const double drive = 9.81 * std::cos(th) * (du - dd) + 4.0 * dx * 9.81 * std::sin(th);
    EXPECT_NEAR(drive, loss, 1e-9 * drive);
    // The flow is that of the full section at the mean velocity.
    EXPECT_NEAR(q, c.s.struc.PIPE_NODE_VELOCITY(3, 1) * BAREA(D, D), 2e-3 * q);
}

TEST(CulvertSolver, FirstSubStepMovesWaterTowardsTheLowerEnd) {
    PipeCase c("first_step");
    EXPECT_GT(c.solve(6.8, 6.3, 1.0), 0.0);
    PipeCase r("first_step_reverse");
    EXPECT_LT(r.solve(6.3, 6.8, 1.0), 0.0);
}

TEST(CulvertSolver, NonPositiveDepthsAreSmoothedAndWarnedInThisRunsFile) {
    const std::filesystem::path dir = test::scratch_dir("culvert_warning");
    {
        std::ofstream old(dir / "culvert.wrn");
        old << "a warning of an earlier run\n";
    }
    PipeFlows pipes(dir);
    ModelState s;
    test::build_structure_state(s);
    pipes.OPEN_CHANNEL_INITIALIZE(s);
    pipes.PIPE_FLOW_INITIALIZE(s);
    // A file of an earlier run never passes for this run's.
    EXPECT_FALSE(std::filesystem::exists(dir / "culvert.wrn"));

    pipes.current = {1.0, 30.0, 0.015, 0.5, 6.0, 5.8};
    double q = 0.0;
    // A shallow film with a strong fall, solved with one long sub-step,
    // overshoots to a negative depth.
    int calls = 0;
    while (pipes.culvert.warnings_written() == 0 && calls < 200) {
        pipes.culvert.OPEN_CHANNEL(s, pipes.flags, pipes.current, 6.9, 5.801, q, 1, 120.0, 123.25);
        ++calls;
    }
    ASSERT_EQ(pipes.culvert.warnings_written(), 1);
    for (int i = 2; i <= 6; i += 2) EXPECT_GT(s.struc.PIPE_SOLUTION(i, 1), 0.0);
    std::ifstream in(dir / "culvert.wrn");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "water levels for culvert   1 on Julian Day   123.2500 are <= 0 - predictions have been smoothed");

    // A day too wide for its ten columns keeps them in the exponent form.
    calls = 0;
    while (pipes.culvert.warnings_written() == 1 && calls < 200) {
        pipes.culvert.OPEN_CHANNEL(s, pipes.flags, pipes.current, 6.9, 5.801, q, 1, 120.0, 123456.25);
        ++calls;
    }
    ASSERT_EQ(pipes.culvert.warnings_written(), 2);
    std::ifstream again(dir / "culvert.wrn");
    std::getline(again, line);
    std::getline(again, line);
    EXPECT_EQ(line, "water levels for culvert   1 on Julian Day 0.1235E+06 are <= 0 - predictions have been smoothed");
}

TEST(PipeSubStep, VelocityLimitedSequence) {
    // Spacing and velocity that give 40 s sub-steps.
    const double spacing = 10.0, v = 0.2;
    struct Case {
        double remaining, expected;
    };
    const Case cases[] = {{200.0, 40.0}, {80.0, 40.0}, {60.0, 30.0}, {50.0, 25.0}, {30.0, 30.0}, {40.0, 20.0}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(pipe_substep(c.remaining, spacing, v), c.expected) << c.remaining;
    // 90 s left: 40, then 25 and 25.
    double left = 90.0;
    const double expected[] = {40.0, 25.0, 25.0};
    for (double e : expected) {
        const double dt = pipe_substep(left, spacing, v);
        EXPECT_DOUBLE_EQ(dt, e);
        left -= dt;
    }
    EXPECT_EQ(left, 0.0);
    // A pipe at rest takes what is left in one sub-step.
    EXPECT_EQ(pipe_substep(33.0, spacing, 0.0), 33.0);
}

TEST(PipeFlow, CutOffsAndFirstStepSubSteps) {
    struct Case {
        const char* name;
        double diameter, up, down;
        bool flows;
    };
    // Inverts 6.0 upstream and 5.8 downstream: the higher one is 6.0.
    const Case cases[] = {
        {"closed pipe", 0.0, 7.0, 6.5, false},
        {"both ends 0.0005 m above the higher invert", 1.0, 6.0005, 6.0005, false},
        {"head end 0.0199 m deep", 1.0, 6.0199, 5.5, false},
        {"head end 0.02 m deep", 1.0, 6.03, 5.5, true},
        {"equal levels: the downstream end is the head", 1.0, 6.3, 6.3, true},
        {"flowing", 1.0, 7.0, 6.2, true},
    };
    for (const Case& c : cases) {
        PipeCase p(std::string("cutoff"));
        p.s.struc.PIPE_DIAMETER(1) = c.diameter;
        test::set_level(p.s, 3, c.up);
        test::set_level(p.s, 6, c.down);
        p.pipes.PIPE_FLOW(p.s, 0, 100.0);
        if (c.flows) {
            EXPECT_NE(p.s.struc.PIPE_DISCHARGE(1), 0.0) << c.name;
            EXPECT_EQ(p.pipes.substeps_taken(1), 10) << c.name;  // ten tenths of the first step
        } else {
            EXPECT_EQ(p.s.struc.PIPE_DISCHARGE(1), 0.0) << c.name;
            EXPECT_EQ(p.pipes.substeps_taken(1), 0) << c.name;
            EXPECT_TRUE(p.pipes.flags.PIPE_RESTART(1)) << c.name;
        }
    }
}

TEST(PipeFlow, FreeOutfallDrainsOnlyDownstream) {
    PipeCase p("outfall");
    // Inverts below the old fixed outfall level of -1 m.
    p.s.struc.PIPE_DOWNSTREAM_SEGMENT(1) = 0;
    p.s.struc.PIPE_UPSTREAM_INVERT(1) = -3.0;
    p.s.struc.PIPE_DOWNSTREAM_INVERT(1) = -3.2;
    for (int k = 1; k <= 6; ++k) p.s.cell.LAYER_TOP_ELEVATION(k, 3) = -2.0 - (k - 1);
    p.s.seg.Z(3) = 2.0;  // level -5 m: below the upstream invert
    p.pipes.PIPE_FLOW(p.s, 0, 100.0);
    EXPECT_EQ(p.s.struc.PIPE_DISCHARGE(1), 0.0);
    p.s.seg.Z(3) = -0.5;  // level -2.5 m
    for (int n = 0; n < 5; ++n) {
        p.pipes.PIPE_FLOW(p.s, n, 100.0 + n);
        EXPECT_GT(p.s.struc.PIPE_DISCHARGE(1), 0.0);
    }
}

TEST(PipeFlow, RepeatedAttemptStartsLikeTheFirst) {
    PipeCase p("repeat");
    test::set_level(p.s, 3, 7.0);
    test::set_level(p.s, 6, 6.2);
    // A first attempt and its repeat, from the fresh state of a run.
    p.pipes.SAVE_PIPE_STATE(p.s);
    p.pipes.PIPE_FLOW(p.s, 0, 100.0);
    const double first = p.s.struc.PIPE_DISCHARGE(1);
    p.pipes.RESTORE_PIPE_STATE(p.s);
    p.pipes.PIPE_FLOW(p.s, 0, 100.0);
    EXPECT_EQ(p.s.struc.PIPE_DISCHARGE(1), first);
    // Later steps: a rejected attempt with a shorter timestep repeats from
    // the saved state, and its result equals that of a run that took the
    // shorter step at once.
    PipeCase q("repeat_reference");
    test::set_level(q.s, 3, 7.0);
    test::set_level(q.s, 6, 6.2);
    q.pipes.PIPE_FLOW(q.s, 0, 100.0);
    for (int nit = 1; nit <= 3; ++nit) {
        p.pipes.SAVE_PIPE_STATE(p.s);
        p.s.run.DLT = 60.0;
        p.pipes.PIPE_FLOW(p.s, nit, 100.0);
        p.pipes.RESTORE_PIPE_STATE(p.s);
        p.s.run.DLT = 25.0;
        p.pipes.PIPE_FLOW(p.s, nit, 100.0);
        q.s.run.DLT = 25.0;
        q.pipes.PIPE_FLOW(q.s, nit, 100.0);
        EXPECT_EQ(p.s.struc.PIPE_DISCHARGE(1), q.s.struc.PIPE_DISCHARGE(1)) << nit;
        EXPECT_TRUE(std::isfinite(p.s.struc.PIPE_DISCHARGE(1)));
    }
}

}  // namespace
}  // namespace hs

namespace hs {
namespace {

// A steep pipe (inverts 7.5 m and 5.0 m, 1.5 m across) whose tail stands 1.0
// to 1.2 m deep at the downstream end, above the critical depth of its flow
// (about 0.93 m): the tail level itself is the pipe's downstream boundary, so
// each tail level gives a flow of its own.  Measured from the other end's
// invert the tail would look dry, and critical depth would fix the boundary
// (and the flow) whatever the tail level.
TEST(PipeFlow, TailDepthIsMeasuredAtTheTailsOwnInvert) {
    std::vector<double> flows;
    for (double tail : {6.0, 6.1, 6.2}) {
        ModelState s;
        test::build_structure_state(s);
        PipeFlows pipes(test::scratch_dir("pipe_tail"));
        pipes.OPEN_CHANNEL_INITIALIZE(s);
        pipes.PIPE_FLOW_INITIALIZE(s);
        s.struc.PIPE_DIAMETER(1) = 1.5;
        s.struc.PIPE_UPSTREAM_INVERT(1) = 7.5;
        s.struc.PIPE_DOWNSTREAM_INVERT(1) = 5.0;
        test::set_level(s, 3, 8.5);
        test::set_level(s, 6, tail);
        for (int n = 1; n <= 100; ++n) pipes.PIPE_FLOW(s, n, 100.0);
        flows.push_back(s.struc.PIPE_DISCHARGE(1));
    }
    EXPECT_GT(flows[0], 0.0);
    EXPECT_GT(std::fabs(flows[0] - flows[1]), 1e-3 * flows[0]);
    EXPECT_GT(std::fabs(flows[1] - flows[2]), 1e-3 * flows[1]);
}

}  // namespace
}  // namespace hs
