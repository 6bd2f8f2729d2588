// Structure locations and outlet arrays; the active-constituent and selection
// lists; the run stamp.
#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "setup/active_lists.hpp"
#include "setup/structure_locations.hpp"
#include "setup_fixture.hpp"

namespace hs::setup_testing {
namespace {

// The padding is part of each keyword: the switches are compared as fields of eight characters,
// with the text at the right end.
const Keyword ON("      ON");
const Keyword DOWN("    DOWN");

// Two waterbodies of one branch each: branch 1 segments 2..7, branch 2
// segments 10..14; one outlet structure at branch 1 in the control file.
SetupCase structure_case(void (*dims)(Dimensions&)) {
    CaseSpec spec;
    spec.nsegments = 16;
    spec.branches = {{2, 7}, {10, 14}};
    spec.waterbodies = {{1, 1}, {2, 2}};
    // The counts set by dims take effect before the constructor allocates, so NGATES and the like
    // must be set there; afterwards the structure arrays would have no entry to write to.
    SetupCase c(spec, dims);
    auto& rel = c.s().rel;
    // These writes go to outlet 1 of branch 1, so each caller has to set NOUTLETS_MAX to at least
    // 1 in its dims.
    rel.OUTLET_COUNT(1) = 1;
    rel.STRUCTURE_ELEVATION_INPUT(1, 1) = 102.5;
    rel.STRUCTURE_WIDTH_INPUT(1, 1) = 4.0;
    rel.STRUCTURE_TOP_LAYER_LIMIT_INPUT(1, 1) = 2;
    rel.STRUCTURE_BOTTOM_LAYER_LIMIT_INPUT(1, 1) = 7;
    rel.STRUCTURE_SINK_TYPE_INPUT(1, 1) = Keyword("   POINT");
    return c;
}

TEST(StructureLocations, EndsOutletSlotsAndPresenceFlags) {
    SetupCase c = structure_case([](Dimensions& d) {
        d.NOUTLETS_MAX = 1;
        d.NSPILLWAYS = 2;
        d.NGATES = 1;
        d.NPUMPS = 1;
    });
    auto& s = c.s();
    auto& st = s.struc;
    // Two in-line spillways at branch 1's last segment, into branch 2.
    for (int j = 1; j <= 2; ++j) {
        st.SPILLWAY_POSITION(j) = DOWN;
        st.SPILLWAY_UPSTREAM_SEGMENT(j) = 7;
        st.SPILLWAY_DOWNSTREAM_SEGMENT(j) = 10;
    }
    // An in-line gate in the middle of branch 2: no outlet slot.
    st.GATE_POSITION(1) = DOWN;
    st.GATE_UPSTREAM_SEGMENT(1) = 12;
    // A lateral pump with no downstream segment: a withdrawal only.
    st.PUMP_UPSTREAM_SEGMENT(1) = 5;
    // The position keywords become the lateral flags here. WITHDRAWALS_PRESENT is still false
    // afterwards, so its later value comes from LOCATE_STRUCTURES.
    RESET_STATE_AND_SET_FLAGS(s);
    EXPECT_FALSE(s.run.WITHDRAWALS_PRESENT);
    LOCATE_STRUCTURES(s);

    // The control file's 1 outlet and the 2 in-line spillways at segment 7 make 3. The gate at 12
    // is not at branch 2's last segment, 14, and the pump is lateral, so neither adds a slot.
    EXPECT_EQ(s.dims.NOUTLETS_MAX, 3);
    EXPECT_EQ(st.SPILLWAY_UPSTREAM_BRANCH(2), 1);
    EXPECT_EQ(st.SPILLWAY_UPSTREAM_WATERBODY(2), 1);
    EXPECT_EQ(st.SPILLWAY_DOWNSTREAM_BRANCH(1), 2);
    EXPECT_EQ(st.SPILLWAY_DOWNSTREAM_WATERBODY(1), 2);
    EXPECT_EQ(st.GATE_UPSTREAM_BRANCH(1), 2);
    EXPECT_EQ(st.GATE_DOWNSTREAM_BRANCH(1), 0);
    EXPECT_EQ(st.PUMP_UPSTREAM_BRANCH(1), 1);
    EXPECT_TRUE(s.run.WITHDRAWALS_PRESENT);
    // The spillways have a destination but are in line, and the lateral pump has none, so nothing
    // here counts as a tributary.
    EXPECT_FALSE(s.run.TRIBUTARIES_PRESENT);

    // The outlet arrays have the enlarged extent in every branch's column.
    const auto& rel = s.rel;
    EXPECT_EQ(rel.STRUCTURE_ELEVATION.extent(1), 3);
    EXPECT_EQ(rel.QSTR.extent(2), 2);
    EXPECT_DOUBLE_EQ(rel.STRUCTURE_ELEVATION(1, 1), 102.5);
    EXPECT_DOUBLE_EQ(rel.STRUCTURE_WIDTH(1, 1), 4.0);
    EXPECT_EQ(rel.STRUCTURE_BOTTOM_LAYER_LIMIT(1, 1), 7);
    EXPECT_TRUE(rel.STRUCTURE_POINT_SINK(1, 1));
    EXPECT_FALSE(rel.STRUCTURE_POINT_SINK(2, 1));
    for (const Real q : rel.QSTR) EXPECT_DOUBLE_EQ(q, 0.0);
    EXPECT_EQ(rel.STRUCTURE_ELEVATION_INPUT.size(), 0u);  // released
}

TEST(StructureLocations, LateralStructureWithADestinationIsATributaryToo) {
    SetupCase c = structure_case([](Dimensions& d) {
        d.NOUTLETS_MAX = 1;
        d.NPIPES = 1;
    });
    auto& s = c.s();
    // PIPE_POSITION is left unset, and anything but "    DOWN" is lateral. The outlet count
    // therefore stays 1, while the pipe is a withdrawal at 7 and a tributary at 11.
    s.struc.PIPE_UPSTREAM_SEGMENT(1) = 7;  // at the last segment, but lateral
    s.struc.PIPE_DOWNSTREAM_SEGMENT(1) = 11;
    RESET_STATE_AND_SET_FLAGS(s);
    LOCATE_STRUCTURES(s);
    EXPECT_EQ(s.dims.NOUTLETS_MAX, 1);
    EXPECT_TRUE(s.run.TRIBUTARIES_PRESENT);
    EXPECT_TRUE(s.run.WITHDRAWALS_PRESENT);
    EXPECT_EQ(s.struc.PIPE_DOWNSTREAM_WATERBODY(1), 2);
}

TEST(StructureLocations, AnEndInNoBranchIsRefused) {
    for (const int downstream : {0, 9}) {
        SetupCase c = structure_case([](Dimensions& d) {
            d.NOUTLETS_MAX = 1;
            d.NGATES = 1;
        });
        auto& s = c.s();
        // With downstream 0 the upstream end is the bad one: 8 is just past branch 1's last
        // segment. With downstream 9 the upstream end 4 is accepted, and 9 lies in the gap between
        // the branches.
        s.struc.GATE_UPSTREAM_SEGMENT(1) = downstream ? 4 : 8;  // 8: a boundary segment
        s.struc.GATE_DOWNSTREAM_SEGMENT(1) = downstream;
        RESET_STATE_AND_SET_FLAGS(s);
        try {
            LOCATE_STRUCTURES(s);
            ADD_FAILURE() << "no error";
        } catch (const InputError& e) {
            EXPECT_EQ(e.field(), downstream ? "GATE_DOWNSTREAM_SEGMENT" : "GATE_UPSTREAM_SEGMENT");
            EXPECT_NE(e.message().find("lies in no branch"), std::string::npos) << e.message();
        }
    }
}

TEST(ActiveLists, PerBranchListsFollowEachBranchsOwnSwitches) {
    CaseSpec spec;
    spec.nsegments = 16;
    spec.branches = {{2, 7}, {10, 14}};
    spec.waterbodies = {{1, 2}};
    SetupCase c(spec, [](Dimensions& d) { d.NTRIBUTARIES = 1; });
    auto& s = c.s();
    // BUILD_ACTIVE_LISTS gives zero counts without this flag. It is set directly, since the test
    // does not call DECODE_INITIAL_CONDITIONS, which would derive it from the keyword.
    s.run.CONSTITUENT_COMPUTATION_ON = true;
    s.param.CONSTITUENT_SWITCH(4) = ON;
    s.param.CONSTITUENT_SWITCH(9) = ON;
    s.branch.INFLOW_CONSTITUENT_SWITCH(4, 1) = ON;
    s.branch.INFLOW_CONSTITUENT_SWITCH(9, 1) = ON;
    // Constituent 2 is not switched on for the run, yet it enters branch 2's inflow list: that
    // list follows the branch's switches alone.
    s.branch.INFLOW_CONSTITUENT_SWITCH(2, 2) = ON;
    s.branch.PRECIPITATION_CONSTITUENT_SWITCH(9, 2) = ON;
    s.rel.TRIBUTARY_CONSTITUENT_SWITCH(9, 1) = ON;
    s.out.DERIVED_OUTPUT_SWITCH(3, 1) = ON;
    s.out.DERIVED_OUTPUT_SWITCH(20, 1) = ON;
    s.out.FLUX_OUTPUT_SWITCH(73, 1) = ON;
    RESET_STATE_AND_SET_FLAGS(s);
    BUILD_ACTIVE_LISTS(s);
    const auto& p = s.param;
    EXPECT_EQ(p.NACTIVE_CONSTITUENTS, 2);
    // Lists are packed from entry 1 in slot order, so slots 4 and 9 become entries 1 and 2.
    EXPECT_EQ(p.ACTIVE_CONSTITUENT_LIST(1), 4);
    EXPECT_EQ(p.ACTIVE_CONSTITUENT_LIST(2), 9);
    EXPECT_EQ(s.branch.NINFLOW_CONSTITUENTS(1), 2);
    EXPECT_EQ(p.INFLOW_CONSTITUENT_LIST(1, 1), 4);
    EXPECT_EQ(p.INFLOW_CONSTITUENT_LIST(2, 1), 9);
    EXPECT_EQ(s.branch.NINFLOW_CONSTITUENTS(2), 1);
    EXPECT_EQ(p.INFLOW_CONSTITUENT_LIST(1, 2), 2);  // branch 1's list is not overwritten
    EXPECT_EQ(s.branch.NPRECIPITATION_CONSTITUENTS(1), 0);
    EXPECT_EQ(p.PRECIPITATION_CONSTITUENT_LIST(1, 2), 9);
    EXPECT_EQ(s.rel.NTRIBUTARY_CONSTITUENTS(1), 1);
    EXPECT_EQ(s.rel.TRIBUTARY_CONSTITUENT_LIST(1, 1), 9);
    EXPECT_EQ(s.out.NSELECTED_DERIVED_CONSTITUENTS(1), 2);
    EXPECT_EQ(s.out.SELECTED_DERIVED_CONSTITUENT_LIST(2, 1), 20);
    EXPECT_EQ(s.out.FLUX_OUTPUT_COUNT(1), 1);
    EXPECT_EQ(s.out.FLUX_OUTPUT_LIST(1, 1), 73);
}

// CONSTITUENT_COMPUTATION_ON is left unset while three switches are on, so the zero counts come
// from that flag and not from empty switches.
TEST(ActiveLists, WithoutConstituentComputationEveryCountIsZero) {
    SetupCase c(CaseSpec{});
    auto& s = c.s();
    s.param.CONSTITUENT_SWITCH(4) = ON;
    s.branch.INFLOW_CONSTITUENT_SWITCH(4, 1) = ON;
    s.out.FLUX_OUTPUT_SWITCH(1, 1) = ON;
    RESET_STATE_AND_SET_FLAGS(s);
    BUILD_ACTIVE_LISTS(s);
    EXPECT_EQ(s.param.NACTIVE_CONSTITUENTS, 0);
    EXPECT_EQ(s.branch.NINFLOW_CONSTITUENTS(1), 0);
    EXPECT_EQ(s.out.FLUX_OUTPUT_COUNT(1), 0);
}

TEST(RunStamp, DateAndTimeOfTheRun) {
    // The last number of each time is milliseconds, printed with three digits: 5 gives .005. The
    // title's year keeps two digits, 2003 as 03.
    const struct {
        bool restart;
        LocalDateTime t;
        const char* stamp;
        const char* date;
        const char* time;
    } cases[] = {
        {false, {2003, 2, 3, 14, 5, 9, 250}, "Model run at 14:05:09 on 02/03/03", "20030203", "140509.250"},
        {false, {2010, 12, 31, 8, 7, 9, 0}, "Model run at 08:07:09 on 12/31/10", "20101231", "080709.000"},
        {true, {1999, 7, 4, 23, 59, 58, 5}, "Model restarted at 23:59:58 on 07/04/99", "19990704", "235958.005"},
    };
    for (const auto& t : cases) {
        SetupCase c(CaseSpec{});
        c.s().run.RESTART_INPUT_ON = t.restart;
        STAMP_RUN(c.s(), t.t);
        std::string stamp(t.stamp);
        stamp.resize(72, ' ');
        EXPECT_EQ(c.s().dims.RUN_TITLE[10].str(), stamp);
        EXPECT_EQ(c.s().run.RUN_DATE_TEXT.str(), t.date);
        EXPECT_EQ(c.s().run.RUN_TIME_TEXT.str(), t.time);
        // The literal is split because C is a hexadecimal digit and would otherwise be read as
        // part of the escape.
        EXPECT_EQ(c.s().run.DEGREES_C.str(), std::string("\xF8" "C"));
        EXPECT_EQ(c.s().run.ESCAPE_CHARACTER.str(), std::string(1, '\x1B'));
    }
}

}  // namespace
}  // namespace hs::setup_testing
