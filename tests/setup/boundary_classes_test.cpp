// Boundary classes of branch ends for every kind of head code, the
// per-waterbody summaries, the ice season and the internal-weir cells.
#include <gtest/gtest.h>

#include "setup/boundary_classes.hpp"
#include "setup_fixture.hpp"

namespace hs::setup_testing {
namespace {

// Branch 1 spans segments 2..7, branch 2 segments 10..14; the case sets
// branch 2's upstream code and branch 1's downstream code.
struct UpstreamCase {
    const char* name;
    int uhs2;  // upstream code of branch 2
    int dhs1;  // downstream code of branch 1
    bool flow, head, internal, external, linked, from_branch, from_branch_input;
    int uhs2_after;
    int receiving1;  // OUTFLOW_RECEIVING_BRANCH of branch 1
};

// The case's name, also the last part of its test name.
void PrintTo(const UpstreamCase& c, std::ostream* os) { *os << c.name; }

class UpstreamClasses : public ::testing::TestWithParam<UpstreamCase> {};

TEST_P(UpstreamClasses, FollowTheCode) {
    const UpstreamCase u = GetParam();
    CaseSpec spec;
    spec.nsegments = 16;
    spec.branches = {{2, 7, 0, u.dhs1}, {10, 14, u.uhs2, 0}};
    spec.waterbodies = {{1, 2}};
    SetupCase c(spec);
    c.flags_and_classes();
    const auto& b = c.s().branch;
    EXPECT_EQ(bool(b.UPSTREAM_FLOW_BOUNDARY(2)), u.flow);
    EXPECT_EQ(bool(b.UPSTREAM_HEAD_BOUNDARY(2)), u.head);
    EXPECT_EQ(bool(b.UPSTREAM_INTERNAL_HEAD(2)), u.internal);
    EXPECT_EQ(bool(b.UPSTREAM_EXTERNAL_HEAD(2)), u.external);
    EXPECT_EQ(bool(b.UPSTREAM_LINKED_HEADS(2)), u.linked);
    EXPECT_EQ(bool(b.UPSTREAM_FLOW_FROM_BRANCH(2)), u.from_branch);
    EXPECT_EQ(bool(b.UPSTREAM_FLOW_FROM_BRANCH_INPUT(2)), u.from_branch_input);
    EXPECT_EQ(b.UPSTREAM_HEAD_SEGMENT(2), u.uhs2_after);
    EXPECT_EQ(b.OUTFLOW_RECEIVING_BRANCH(1), u.receiving1);
    EXPECT_EQ(b.CURRENT_DOWNSTREAM_HEAD_SEGMENT(1), u.dhs1);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Codes, UpstreamClasses,
    ::testing::Values(
        //           name                    uhs2 dhs1  flow   head   int    ext    link   fromB  input  uhs   recv
        UpstreamCase{"flow",                    0,   0, true,  false, false, false, false, false, false,   0, 0},
        UpstreamCase{"external",               -1,   0, false, true,  false, true,  false, false, false,  -1, 0},
        UpstreamCase{"internal_side",           5,   0, false, true,  true,  false, false, false, false,   5, 0},
        UpstreamCase{"internal_end_unlinked",   7,   0, false, true,  true,  false, false, false, false,   7, 0},
        UpstreamCase{"linked_heads",            7,  10, true,  false, false, false, true,  true,  false,   7, 0},
        UpstreamCase{"fed_by_branch",          -7,   0, true,  false, false, false, false, true,  true,    7, 2},
        UpstreamCase{"fed_and_linked",         -7,  10, true,  false, false, false, true,  true,  true,    7, 2},
        UpstreamCase{"negative_mid_branch",    -3,   0, false, true,  false, false, false, false, false,  -3, 0},
        UpstreamCase{"negative_in_no_branch", -20,   0, false, true,  false, false, false, false, false, -20, 0}));
// clang-format on

TEST(DownstreamClasses, FollowTheCodeAlone) {
    CaseSpec spec;
    spec.nsegments = 20;
    spec.branches = {{2, 7, 0, 0}, {10, 14, 0, -1}, {16, 18, 0, 4}};
    spec.waterbodies = {{1, 3}};
    SetupCase c(spec);
    c.flags_and_classes();
    const auto& b = c.s().branch;
    EXPECT_TRUE(b.DOWNSTREAM_FLOW_BOUNDARY(1));
    EXPECT_FALSE(b.DOWNSTREAM_HEAD_BOUNDARY(1));
    EXPECT_TRUE(b.DOWNSTREAM_HEAD_BOUNDARY(2));
    EXPECT_TRUE(b.DOWNSTREAM_EXTERNAL_HEAD(2));
    EXPECT_FALSE(b.DOWNSTREAM_INTERNAL_HEAD(2));
    EXPECT_TRUE(b.DOWNSTREAM_HEAD_BOUNDARY(3));
    EXPECT_TRUE(b.DOWNSTREAM_INTERNAL_HEAD(3));
    EXPECT_FALSE(b.DOWNSTREAM_EXTERNAL_HEAD(3));
    EXPECT_TRUE(c.s().wb.EXTERNAL_HEAD_IN_WATERBODY(1));
}

TEST(WaterbodySummaries, HorizontalOnlyWhenEveryBranchIsLevel) {
    CaseSpec spec;
    spec.nsegments = 16;
    spec.branches = {{2, 7}, {10, 14, 7, 0, 0.001}};
    spec.waterbodies = {{1, 1}, {2, 2}};
    SetupCase c(spec);
    c.flags_and_classes();
    EXPECT_TRUE(c.s().wb.HORIZONTAL_WATERBODY(1));
    EXPECT_FALSE(c.s().wb.HORIZONTAL_WATERBODY(2));
    EXPECT_FALSE(c.s().wb.EXTERNAL_HEAD_IN_WATERBODY(1));
}

// The day is judged within its calendar year, as the step judges it: day
// 450 of a run whose day 1 is 1 January of a 365-day year is 26 March.
TEST(IceSeason, StrictLimitsOnTheStartDayAndTheRestoredDayOfTheYear) {
    const struct {
        bool restart;
        Real start, jday;
        bool season;
        Integer year = 2021;
    } cases[] = {
        {false, 20.0, 0.0, true}, {false, 300.5, 0.0, true}, {false, 40.0, 0.0, false},
        {false, 300.0, 0.0, false}, {true, 100.0, 400.0, true}, {true, 20.0, 100.0, false},
        {false, 450.0, 0.0, false}, {false, 85.0, 0.0, false}, {false, 665.5, 0.0, true},
        {false, 365.0 + 40.0, 0.0, false}, {false, 365.0 + 39.5, 0.0, true},
        // After a leap year the next year starts one day later.
        {false, 366.0 + 39.5, 0.0, true, 2024}, {false, 365.0 + 40.0, 0.0, true, 2024},
        {true, 100.0, 450.0, false},
    };
    for (const auto& t : cases) {
        SetupCase c(CaseSpec{});
        c.s().run.RESTART_INPUT_ON = t.restart;
        c.s().run.START_JDAY = t.start;
        c.s().run.JDAY = t.jday;
        c.s().run.CALENDAR_YEAR = t.year;
        c.s().run.LEAP_YEAR_FLAG = t.year % 4 == 0;
        SET_ICE_SEASON(c.s());
        EXPECT_EQ(bool(c.s().run.ICE_SEASON), t.season) << t.start << " " << t.jday;
    }
}

TEST(InternalWeirs, CloseFromTheLayerAboveTheTopDownToTheBottom) {
    CaseSpec spec;
    spec.nlayers = 12;
    spec.nsegments = 14;
    spec.branches = {{2, 13}};
    SetupCase c(spec, [](Dimensions& d) { d.NINTERNAL_WEIRS = 2; });
    auto& rel = c.s().rel;
    rel.INTERNAL_WEIR_SEGMENT(1) = 10;
    rel.INTERNAL_WEIR_TOP_LAYER(1) = 5;
    rel.INTERNAL_WEIR_BOTTOM_LAYER(1) = 8;
    rel.INTERNAL_WEIR_SEGMENT(2) = 13;  // NSEGMENTS - 1: closes nothing
    rel.INTERNAL_WEIR_TOP_LAYER(2) = 2;
    rel.INTERNAL_WEIR_BOTTOM_LAYER(2) = 11;
    RESET_STATE_AND_SET_FLAGS(c.s());
    const auto& w = c.s().cell.INTERNAL_WEIR_CELL;
    int closed = 0;
    for (int i = 1; i <= 14; ++i)
        for (int k = 1; k <= 12; ++k) closed += w(k, i) ? 1 : 0;
    EXPECT_EQ(closed, 5);
    for (int k = 4; k <= 8; ++k) EXPECT_TRUE(w(k, 10)) << k;
}

}  // namespace
}  // namespace hs::setup_testing
