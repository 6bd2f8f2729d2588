// Routing of structure releases and the pump decision.
#include <gtest/gtest.h>

#include <cmath>

#include "core/errors.hpp"
#include "structure_fixture.hpp"
#include "structures/selective_withdrawal.hpp"
#include "structures/structure_releases.hpp"

namespace hs {
namespace {

// Stand-ins for the selective withdrawal: an even split over the column of
// the segment the water leaves.
ReleaseServices even_split() {
    ReleaseServices sv;
    // The split finds its place through run.IBRANCH, run.IDOWNSTREAM_SEGMENT and run.KT, so these
    // must be set before the call. With surface layer 2 and bottom layer 5, n is 4, and an outlet
    // flow of 4.0 puts 1.0 in each of layers 2 to 5.
    sv.outlet_layer_flows = [](ModelState& s, Integer js) {
        const Integer jb = s.run.IBRANCH, id = s.run.IDOWNSTREAM_SEGMENT;
        const int n = s.seg.BOTTOM_LAYER(id) - s.run.KT + 1;
        // The layer flows describe one outlet at a time and are cleared here, while QOUT below is
        // added to, so that several outlets of one branch sum up in it.
        s.rel.STRUCTURE_LAYER_FLOW.fill(0.0);
        for (Integer k = s.run.KT; k <= s.seg.BOTTOM_LAYER(id); ++k) {
            s.rel.STRUCTURE_LAYER_FLOW(k) = s.rel.QSTR(js, jb) / n;
            s.branch.QOUT(k, jb) += s.rel.STRUCTURE_LAYER_FLOW(k);
        }
    };
    // Fills only the zone limits and QSW, from run.ISEGMENT and run.KT. The cells'
    // SOURCE_SINK_FLOW is left to the routing, so taken() checks that the routing really books the
    // withdrawal.
    sv.withdrawal_layer_flows = [](ModelState& s, Integer jw) {
        const Integer i = s.run.ISEGMENT;
        s.rel.WITHDRAWAL_ZONE_TOP_LAYER(jw) = s.run.KT;
        s.rel.WITHDRAWAL_ZONE_BOTTOM_LAYER(jw) = s.seg.BOTTOM_LAYER(i);
        const int n = s.seg.BOTTOM_LAYER(i) - s.run.KT + 1;
        for (Integer k = s.run.KT; k <= s.seg.BOTTOM_LAYER(i); ++k) s.rel.QSW(k, jw) = s.rel.QWD(jw) / n;
    };
    return sv;
}

// One release attempt on the fixture's state, with its lists already reset. Water from different
// places can be told apart by its temperature and concentration, so a test can see from the
// delivered values which segment and layers were drawn.
struct RoutingCase {
    ModelState s;
    StructureReleases routing;
    Integer nwd = 0, ntr = 0;
    // The counters refer to nwd and ntr, which is how the tests read the list lengths after a
    // routing call. The two integers must therefore be declared before this member.
    ReleaseCounters counters{nwd, ntr};
    RoutingCase() {
        test::build_structure_state(s);
        // The single active constituent is number 2, so the concentrations below and the CTR
        // checks use index 2, not the position in the active list.
        s.param.NACTIVE_CONSTITUENTS = 1;
        s.param.ACTIVE_CONSTITUENT_LIST(1) = 2;
        for (int i = 1; i <= 8; ++i)
            for (int k = 1; k <= 6; ++k) {
                // The mean over layers 2 to 5 adds 0.1 times 3.5, giving 13.35 for segment 3 and
                // 17.35 for segment 7.
                s.cell.TEMPERATURE(k, i) = 10.0 + i + 0.1 * k;  // differs by segment and layer
                s.conc.CONCENTRATION(k, i, 2) = 100.0 * i + k;
            }
        routing.RESET_RELEASE_LISTS(s, counters);
    }
    // Builds a release of structure 1. Branches follow from the segments: up to 4 is branch 1,
    // above that branch 2, and ids = 0 stands for no downstream end, with branch 0. The two ends
    // get different placements, so a test can tell which end's settings were used.
    Release release(Release::Kind kind, double q, int ius, int ids, bool lateral) {
        Release r;
        r.kind = kind;
        r.structure = 1;
        r.q = q;
        r.jwu = r.jwd = 1;
        r.ius = ius;
        r.jbu = ius <= 4 ? 1 : 2;
        r.ids = ids;
        r.jbd = ids == 0 ? 0 : (ids <= 4 ? 1 : 2);
        r.lateral = lateral;
        r.down_placement = " DENSITY";
        r.up_placement = " SPECIFY";
        r.up_top = 8.0;
        r.up_bottom = 6.0;
        return r;
    }
    // Water taken out of the cells this attempt (withdrawals and outlets).
    double taken() const {
        // Withdrawals are negative in SOURCE_SINK_FLOW and outlet flows positive in QOUT, hence
        // the opposite signs. A release counted in both would show up as twice its flow.
        double q = 0.0;
        for (int i = 1; i <= 8; ++i)
            for (int k = 1; k <= 6; ++k) q -= s.cell.SOURCE_SINK_FLOW(k, i);
        for (int jb = 1; jb <= 2; ++jb)
            for (int k = 1; k <= 6; ++k) q += s.branch.QOUT(k, jb);
        return q;
    }
    // Water delivered (tributaries and internal inflows).
    double delivered() const {
        double q = 0.0;
        // Only the first ntr entries belong to this attempt; later ones are not part of the list.
        for (int jt = 1; jt <= ntr; ++jt) q += s.rel.QTR(jt);
        for (int jb = 1; jb <= 2; ++jb) q += s.branch.QIN_INTERNAL(jb);
        return q;
    }
};

// Checks which list takes each end of a release. An in-line release counts as an outlet only from
// the last segment of its branch, and an arrival at a branch's first segment becomes internal
// inflow instead of a tributary. Other exits are withdrawals.
TEST(StructureReleases, ExitsAndArrivals) {
    struct Case {
        const char* name;
        Release::Kind kind;
        double q;
        int ius, ids;
        bool lateral;
        int outlets, withdrawals, tributaries;
        bool internal;
    };
    const Case cases[] = {
        {"in-line spillway at the branch end: outlet", Release::SPILLWAY, 3.0, 3, 7, false, 1, 0, 1, false},
        {"lateral spillway: withdrawal", Release::SPILLWAY, 3.0, 3, 7, true, 0, 1, 1, false},
        {"in-line, not at the branch end: withdrawal", Release::SPILLWAY, 3.0, 2, 7, false, 0, 1, 1, false},
        {"into a branch's first segment: internal inflow", Release::PUMP, 1.5, 3, 6, true, 0, 1, 0, true},
        {"reversed gate: tributary up, withdrawal down", Release::GATE, -2.0, 3, 7, false, 0, 1, 1, false},
        {"out of the model", Release::PIPE, 0.7, 3, 0, true, 0, 1, 0, false},
        {"no flow", Release::GATE, 0.0, 3, 7, false, 0, 0, 0, false},
        {"reversed without a down end", Release::GATE, -2.0, 3, 0, false, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        // Counts and flows add up within an attempt, so each row starts from a fresh state.
        RoutingCase rc;
        rc.routing.ROUTE_RELEASE(rc.s, rc.release(c.kind, c.q, c.ius, c.ids, c.lateral), even_split(), rc.counters);
        EXPECT_EQ(rc.s.rel.OUTLET_COUNT_THIS_STEP(1), c.outlets) << c.name;
        EXPECT_EQ(rc.nwd, c.withdrawals) << c.name;
        EXPECT_EQ(rc.ntr, c.tributaries) << c.name;
        EXPECT_EQ(rc.s.branch.QIN_INTERNAL(2) != 0.0, c.internal) << c.name;
        // What leaves one end arrives at the other, unless it leaves the model.
        const double expected_taken = c.q == 0.0 || (c.q < 0.0 && c.ids == 0) ? 0.0 : std::abs(c.q);
        EXPECT_NEAR(rc.taken(), expected_taken, 1e-12) << c.name;
        // With ids = 0 nothing arrives, even where water was taken: the 0.7 of the outgoing pipe
        // is withdrawn but not delivered.
        EXPECT_NEAR(rc.delivered(), c.ids == 0 ? 0.0 : expected_taken, 1e-12) << c.name;
    }
}

// A pipe with its inverts at different levels in a stratified pool draws
// from around the invert of the end the water leaves: the upstream invert
// (7.5 m, layer 3) when it runs forward, the downstream one (5.5 m, layer 5)
// when it runs back.
TEST(StructureReleases, PipeDrawsAroundTheInvertOfTheEndTheWaterLeaves) {
    for (const double q : {0.7, -0.7}) {
        RoutingCase rc;
        ModelState& s = rc.s;
        s.struc.PIPE_UPSTREAM_INVERT(1) = 7.5;
        s.struc.PIPE_DOWNSTREAM_INVERT(1) = 5.5;
        s.struc.PIPE_DISCHARGE(1) = q;
        // Both ends may draw from the whole column, layers 2 to 5, so the layer limits cannot be
        // what puts the peak at the invert.
        s.struc.PIPE_UPSTREAM_TOP_LAYER_LIMIT(1) = s.struc.PIPE_DOWNSTREAM_TOP_LAYER_LIMIT(1) = 2;
        s.struc.PIPE_UPSTREAM_BOTTOM_LAYER_LIMIT(1) = s.struc.PIPE_DOWNSTREAM_BOTTOM_LAYER_LIMIT(1) = 5;
        for (int i = 1; i <= 8; ++i)
            for (int k = 1; k <= 6; ++k) s.cell.WATER_DENSITY(k, i) = 999.0 + 0.5 * k;
        // The even split would have no peak, so the real withdrawal calculation replaces it here.
        // It needs the density profile set above, which grows heavier downward.
        ReleaseServices sv = even_split();
        sv.withdrawal_layer_flows = [](ModelState& st, Integer j) { WITHDRAWAL_LAYER_FLOWS(st, j); };
        rc.routing.ROUTE_RELEASE(s, StructureReleases::pipe_release(s, 1), sv, rc.counters);
        ASSERT_EQ(rc.nwd, 1);
        const int from = q > 0.0 ? 3 : 6, invert_layer = q > 0.0 ? 3 : 5;
        EXPECT_EQ(s.rel.IWD(1), from) << q;
        int peak = 0;
        // The strict comparison keeps the upper layer on a tie, so an even distribution would give
        // layer 2 and fail for both directions.
        for (int k = 2; k <= 5; ++k)
            if (peak == 0 || s.rel.QSW(k, 1) > s.rel.QSW(peak, 1)) peak = k;
        EXPECT_EQ(peak, invert_layer) << q;
        EXPECT_LE(s.rel.WITHDRAWAL_ZONE_TOP_LAYER(1), invert_layer);
        EXPECT_GE(s.rel.WITHDRAWAL_ZONE_BOTTOM_LAYER(1), invert_layer);
    }
}

// A negative flow swaps the roles of the ends: segment 7 gives the water and segment 3 receives
// it. The lists hold the magnitude 2.0, and the arrival takes the up end's placement, here by
// elevation from 8.0 down.
TEST(StructureReleases, ReversedGateListsTributaryAtTheUpEnd) {
    RoutingCase rc;
    rc.routing.ROUTE_RELEASE(rc.s, rc.release(Release::GATE, -2.0, 3, 7, false), even_split(), rc.counters);
    EXPECT_EQ(rc.s.rel.ITR(1), 3);
    EXPECT_EQ(rc.s.rel.QTR(1), 2.0);
    EXPECT_TRUE(rc.s.rel.TRIBUTARY_PLACED_BY_ELEVATION(1));
    EXPECT_EQ(rc.s.rel.TRIBUTARY_TOP_ELEVATION(1), 8.0);
    EXPECT_EQ(rc.s.rel.IWD(1), 7);
    EXPECT_EQ(rc.s.rel.QWD(1), 2.0);
    // The water carries the mean temperature of the layers it left.
    double t = 0.0;
    // The even split weights the four layers equally, so the flow-weighted mean is the plain one:
    // 17.35 degrees, and 703.5 for the constituent.
    for (int k = 2; k <= 5; ++k) t += rc.s.cell.TEMPERATURE(k, 7) / 4.0;
    EXPECT_NEAR(rc.s.rel.TTR(1), t, 1e-12);
    EXPECT_NEAR(rc.s.rel.CTR(2, 1), 700.0 + 3.5, 1e-12);
}

TEST(StructureReleases, ReleaseIsValuedWhereTheWaterLeaves) {
    RoutingCase rc;
    // Segment 2 has dried up: branch 1 now starts at segment 3, so a release
    // at segment 2 is drawn from segment 3 and must carry segment 3's water.
    rc.s.branch.CUS(1) = 3;
    // Drawing from segment 3 gives 13.35 degrees; valuing the release at its nominal segment 2
    // would give 12.35.
    rc.routing.ROUTE_RELEASE(rc.s, rc.release(Release::PUMP, 1.0, 2, 7, true), even_split(), rc.counters);
    double t = 0.0;
    for (int k = 2; k <= 5; ++k) t += rc.s.cell.TEMPERATURE(k, 3) / 4.0;
    EXPECT_NEAR(rc.s.rel.TTR(1), t, 1e-12);
    for (int k = 2; k <= 5; ++k) {
        EXPECT_EQ(rc.s.cell.SOURCE_SINK_FLOW(k, 2), 0.0);
        EXPECT_EQ(rc.s.cell.SOURCE_SINK_FLOW(k, 3), -0.25);
    }
}

TEST(StructureReleases, InternalInflowIsAFlowWeightedMix) {
    RoutingCase rc;
    rc.s.branch.QIN_INTERNAL(2) = 1.0;
    rc.s.branch.TIN_INTERNAL(2) = 4.0;
    rc.routing.ROUTE_RELEASE(rc.s, rc.release(Release::PUMP, 3.0, 3, 6, true), even_split(), rc.counters);
    double t = 0.0;
    for (int k = 2; k <= 5; ++k) t += rc.s.cell.TEMPERATURE(k, 3) / 4.0;
    EXPECT_NEAR(rc.s.branch.QIN_INTERNAL(2), 4.0, 1e-14);
    EXPECT_NEAR(rc.s.branch.TIN_INTERNAL(2), (4.0 + 3.0 * t) / 4.0, 1e-12);
    EXPECT_EQ(rc.s.rel.RELEASE_WITHDRAWAL(1), 1);
}

TEST(StructureReleases, GasOfSpillwayAndGateReleasesOnly) {
    RoutingCase rc;
    rc.s.run.DISSOLVED_OXYGEN_ON = true;
    rc.s.param.NACTIVE_CONSTITUENTS = 2;
    // Oxygen is 6.0 everywhere, so a delivered value other than 6.0 can only come from the gas
    // service.
    rc.s.param.ACTIVE_CONSTITUENT_LIST(2) = rc.s.dims.DO_INDEX;
    for (int i = 1; i <= 8; ++i)
        for (int k = 1; k <= 6; ++k) rc.s.conc.CONCENTRATION(k, i, rc.s.dims.DO_INDEX) = 6.0;
    ReleaseServices sv = even_split();
    int calls = 0;
    // Returns 11.0 for kind 0 and 12.0 otherwise, so the result also shows which kind was asked
    // for. The lambda holds calls by reference.
    sv.total_dissolved_gas = [&](ModelState&, int kind, Integer, Real, Real, Real& oxygen) {
        ++calls;
        oxygen = kind == 0 ? 11.0 : 12.0;
    };
    Release sp = rc.release(Release::SPILLWAY, 2.0, 3, 7, true);
    sp.gas = true;
    rc.routing.ROUTE_RELEASE(rc.s, sp, sv, rc.counters);
    EXPECT_EQ(rc.s.rel.CTR(rc.s.dims.DO_INDEX, 1), 11.0);
    EXPECT_TRUE(rc.s.struc.SPILLWAY_GAS_RELEASE(1, 1));
    Release pipe = rc.release(Release::PIPE, 2.0, 3, 7, true);
    pipe.gas = true;  // pipes have no gas equation
    rc.routing.ROUTE_RELEASE(rc.s, pipe, sv, rc.counters);
    // The pipe is the second tributary and keeps the drawn 6.0 despite its gas flag; the call
    // count confirms that the service was not asked.
    EXPECT_EQ(rc.s.rel.CTR(rc.s.dims.DO_INDEX, 2), 6.0);
    EXPECT_EQ(calls, 1);

    // The next attempt reuses the appended entries: the flags of this
    // attempt's releases are cleared with the lists.
    rc.routing.RESET_RELEASE_LISTS(rc.s, rc.counters);
    EXPECT_EQ(rc.nwd, 0);
    EXPECT_FALSE(rc.s.struc.SPILLWAY_GAS_RELEASE(1, 1));
    // This gate takes withdrawal entry 1, which the spillway held before the reset. A flag left
    // over would mark the same entry for both structures. The gate is flagged even though its
    // water leaves the model and lists no tributary.
    Release gate = rc.release(Release::GATE, 1.0, 3, 0, true);
    gate.gas = true;
    rc.routing.ROUTE_RELEASE(rc.s, gate, sv, rc.counters);
    EXPECT_TRUE(rc.s.struc.GATE_GAS_RELEASE(1, 1));
    EXPECT_FALSE(rc.s.struc.SPILLWAY_GAS_RELEASE(1, 1));
}

// An in-line release at the branch end has to appear in the outlet list, in the branch's total
// outflow and outflow temperature, and in the arriving tributary, all with the same 13.35 degrees.
TEST(StructureReleases, OutletReleaseJoinsTheBranchOutflow) {
    RoutingCase rc;
    rc.routing.ROUTE_RELEASE(rc.s, rc.release(Release::SPILLWAY, 4.0, 3, 7, false), even_split(), rc.counters);
    EXPECT_EQ(rc.s.rel.QSTR(1, 1), 4.0);
    EXPECT_TRUE(rc.s.rel.STRUCTURE_POINT_SINK(1, 1));
    EXPECT_NEAR(rc.s.branch.TOTAL_OUTFLOW(1), 4.0, 1e-14);
    double t = 0.0;
    for (int k = 2; k <= 5; ++k) t += rc.s.cell.TEMPERATURE(k, 3) / 4.0;
    EXPECT_NEAR(rc.s.branch.OUTFLOW_TEMPERATURE(1), t, 1e-12);
    EXPECT_NEAR(rc.s.rel.TTR(1), t, 1e-12);
    // A second one would overflow the outlet list: it is refused clearly.
    rc.s.rel.OUTLET_COUNT_THIS_STEP(1) = 2;
    // The fixture allows NOUTLETS_MAX = 2 outlets, so a count of 2 leaves no free entry and the
    // routing must stop before writing past it.
    EXPECT_THROW(rc.routing.ROUTE_RELEASE(rc.s, rc.release(Release::SPILLWAY, 4.0, 3, 7, false), even_split(),
                                          rc.counters),
                 ModelStop);
}

// The window includes its start and excludes its end, and the on level itself is enough to run. A
// level between off and on does not start a pump in a freshly built state.
TEST(PumpDecision, WindowAndLevels) {
    struct Case {
        const char* name;
        double jday, level, discharge;
        bool runs;
    };
    // Window 100 .. 110, off at 7.0, on at 8.0.
    const Case cases[] = {
        {"above the on level", 105.0, 8.5, 2.0, true},
        {"at the on level", 105.0, 8.0, 2.0, true},
        {"between off and on", 105.0, 7.5, 2.0, false},
        {"at the off level", 105.0, 7.0, 2.0, false},
        {"before the window", 99.9, 8.5, 2.0, false},
        {"at the window's start", 100.0, 8.5, 2.0, true},
        {"at the window's end", 110.0, 8.5, 2.0, false},
        {"no flow", 105.0, 8.5, 0.0, false},
    };
    for (const Case& c : cases) {
        ModelState s;
        test::build_structure_state(s);
        s.struc.PUMP_START_JDAY(1) = 100.0;
        s.struc.PUMP_END_JDAY(1) = 110.0;
        s.struc.PUMP_OFF_ELEVATION(1) = 7.0;
        s.struc.PUMP_ON_ELEVATION(1) = 8.0;
        s.struc.PUMP_DISCHARGE(1) = c.discharge;
        s.run.JDAY = c.jday;
        // The level is set at segment 3, the pump's upstream end. It is stored as a depth below 9
        // m, so 8.5 becomes Z = 0.5.
        test::set_level(s, 3, c.level);
        EXPECT_EQ(StructureReleases::PUMP_RUNS(s, 1), c.runs) << c.name;
    }
}

TEST(StructureReleases, EveryKindInItsOrderWithTheWaterAccountedFor) {
    RoutingCase rc;
    ModelState& s = rc.s;
    // The fixture sizes the arrays but does not set these presence flags.
    s.run.PUMPS_PRESENT = s.run.PIPES_PRESENT = s.run.SPILLWAYS_PRESENT = s.run.GATES_PRESENT = true;
    s.struc.PUMP_START_JDAY(1) = 0.0;
    s.struc.PUMP_END_JDAY(1) = 1000.0;
    s.struc.PUMP_DISCHARGE(1) = 0.5;
    s.struc.PUMP_ON_ELEVATION(1) = 5.0;
    // The fixture's segment 6 is the first of branch 2 and would turn arrivals into internal
    // inflow. Moving all four structures to segment 7 makes them tributaries, which the count of 4
    // below relies on.
    s.struc.PUMP_DOWNSTREAM_SEGMENT(1) = 7;
    s.struc.PIPE_DOWNSTREAM_SEGMENT(1) = 7;
    s.struc.SPILLWAY_DOWNSTREAM_SEGMENT(1) = 7;
    s.struc.GATE_DOWNSTREAM_SEGMENT(1) = 7;
    s.struc.SPILLWAY_CREST_ELEVATION(1) = 7.5;
    s.struc.SPILLWAY_FREE_COEFFICIENT(1) = 10.0;
    s.struc.SPILLWAY_FREE_EXPONENT(1) = 1.5;
    s.struc.GATE_SILL_ELEVATION(1) = 6.5;
    s.struc.GATE_OPENING(1) = 0.4;
    s.struc.GATE_FREE_COEFFICIENT(1) = 3.0;
    s.struc.GATE_FREE_HEAD_EXPONENT(1) = 0.5;
    s.struc.GATE_FREE_OPENING_EXPONENT(1) = 1.0;
    // The pool stands 0.5 above the spillway crest and 1.5 above the gate sill, and 1.2 above the
    // level at segment 7, so water runs forward through the pipe.
    test::set_level(s, 3, 8.0);
    test::set_level(s, 7, 6.8);
    PipeFlows pipes(test::scratch_dir("every_kind"));
    // The pipe solver is initialized with the levels already in place, and before the releases are
    // computed, which run the pipes.
    pipes.OPEN_CHANNEL_INITIALIZE(s);
    pipes.PIPE_FLOW_INITIALIZE(s);
    rc.routing.COMPUTE_STRUCTURE_RELEASES(s, pipes, even_split(), rc.counters);
    // The fixture makes all four structures lateral, so each draws as a withdrawal even though
    // segment 3 ends its branch.
    EXPECT_EQ(rc.nwd, 4);
    EXPECT_EQ(rc.ntr, 4);
    // Pumps, pipes, spillways, gates: the withdrawal entries in that order.
    EXPECT_EQ(s.rel.QWD(1), 0.5);
    EXPECT_NEAR(s.rel.QWD(2), s.struc.PIPE_DISCHARGE(1), 1e-15);
    EXPECT_NEAR(s.rel.QWD(3), s.struc.SPILLWAY_DISCHARGE(1), 1e-15);
    EXPECT_NEAR(s.rel.QWD(4), s.struc.GATE_DISCHARGE(1), 1e-15);
    EXPECT_GT(s.struc.PIPE_DISCHARGE(1), 0.0);
    EXPECT_NEAR(rc.taken(), rc.delivered(), 1e-12);
    // The pipe state of the attempt was saved before the pipes ran.
    EXPECT_EQ(s.struc.PIPE_DISCHARGE_PREVIOUS_SAVED(1), 0.0);
}

}  // namespace
}  // namespace hs
