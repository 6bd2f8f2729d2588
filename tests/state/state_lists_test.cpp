// The parameter, release, structure, file-and-schedule and output arrays:
// extents from the counts (empty for a count of 0), the release-list sums,
// the output-unit views, the arrays left to later readers, and the zeroing of
// the tributary and date lists.
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "state/dimensions.hpp"
#include "state/state_files.hpp"
#include "state/state_outputs.hpp"
#include "state/state_parameters.hpp"
#include "state/state_releases.hpp"
#include "state/state_structures.hpp"

namespace hs {
namespace {

// The default case mixes filled and empty lists: spillways, pipes and epiphyton are 0, the other
// counts are not. A test copies it and changes the counts it is about.
struct Counts {
    Integer waterbodies = 2, branches = 3, segments = 12, layers = 8;
    Integer tributaries = 2, outlets = 2, weirs = 1, withdrawals = 1;
    Integer gates = 1, spillways = 0, pipes = 0, pumps = 2;
    Integer generic = 1, solids = 1, algae = 2, epiphyton = 0, cbod = 1;
    Integer list_entries = 5;
};

Dimensions make_dimensions(const Counts& c) {
    Dimensions d;
    d.NWATERBODIES = c.waterbodies;
    d.NBRANCHES = c.branches;
    d.NSEGMENTS = c.segments;
    d.NLAYERS = c.layers;
    d.NTRIBUTARIES = c.tributaries;
    d.NOUTLETS_MAX = c.outlets;
    d.NINTERNAL_WEIRS = c.weirs;
    d.NWITHDRAWALS = c.withdrawals;
    d.NGATES = c.gates;
    d.NSPILLWAYS = c.spillways;
    d.NPIPES = c.pipes;
    d.NPUMPS = c.pumps;
    d.NGENERIC_CONSTITUENTS = c.generic;
    d.NSUSPENDED_SOLIDS = c.solids;
    d.NALGAE = c.algae;
    d.NEPIPHYTON = c.epiphyton;
    d.NCBOD = c.cbod;
    d.NLIST_ENTRIES_MAX = c.list_entries;
    // This comes after the group counts, since it derives the slots, and with them NCONSTITUENTS,
    // from those counts.
    LAYOUT_CONSTITUENT_SLOTS(d);
    return d;
}

// The five blocks without the rest of the model state, so that their extents can be tested from
// the counts alone. The constructor allocates all of them.
struct Lists {
    Dimensions d;
    ConstituentParameters param;
    ReleaseArrays rel;
    StructureArrays struc;
    FilesAndSchedules files;
    OutputSettings out;

    explicit Lists(const Counts& c) : d(make_dimensions(c)) {
        files.allocate(d);
        // The views refer to columns of OUTPUT_UNIT, so they can be bound only once that array is
        // allocated.
        files.bind_views(d);
        param.allocate(d);
        rel.allocate(d);
        struc.allocate(d);
        out.allocate(d);
    }
    template <class F>
    void for_each_array(F&& f) {
        // f is passed on as an lvalue, not forwarded, because the same callable has to see all
        // five blocks and may keep counts between them.
        param.for_each_array(f);
        rel.for_each_array(f);
        struc.for_each_array(f);
        files.for_each_array(f);
        out.for_each_array(f);
    }
};

// The extents of an array of any rank as a vector, for a comparison in one step. Dimensions are
// numbered from 1, and the rank comes from the type.
template <class A>
std::vector<int> extents(const A& a) {
    std::vector<int> e;
    for (int k = 1; k <= std::decay_t<A>::rank; ++k) e.push_back(a.extent(k));
    return e;
}

using E = std::vector<int>;

// ---------------------------------------------------------------------------

TEST(StateLists, ExtentsFollowTheCounts) {
    Lists s{Counts{}};
    // 14 slots exist without any group, as the zero-count test shows; 14 + 1 + 1 + 1 + 2 makes the
    // 19 asserted below.
    const Dimensions& d = s.d;
    // 1 generic, 1 solids, 1 CBOD, 2 algae: 19 slots.  Three structures of
    // their own (1 gate, 2 pumps) come on top of each list's entries.
    ASSERT_EQ(d.NCONSTITUENTS, 19);
    ASSERT_EQ(d.NTRIBUTARY_ENTRIES, 2 + 3);
    ASSERT_EQ(d.NWITHDRAWAL_ENTRIES, 1 + 3);

    struct Case {
        const char* name;
        E got, want;
    };
    // Extents are listed in index order, such as layer, segment, group. A structure count of 0
    // gives an extent of 0, so PIPE_SOLUTION is 19 by 0, while epiphyton arrays keep one entry for
    // no groups.
    const std::vector<Case> cases = {
        {"CBOD_DECAY_COEFFICIENT", extents(s.param.CBOD_DECAY_COEFFICIENT), {1}},
        {"ALGAL_MAX_GROWTH_RATE", extents(s.param.ALGAL_MAX_GROWTH_RATE), {2}},
        {"EPIPHYTON_MAX_GROWTH_RATE (no groups, one entry)", extents(s.param.EPIPHYTON_MAX_GROWTH_RATE), {1}},
        {"CONSTITUENT_SWITCH", extents(s.param.CONSTITUENT_SWITCH), {19}},
        {"INFLOW_CONSTITUENT_LIST (slot, branch)", extents(s.param.INFLOW_CONSTITUENT_LIST), {19, 3}},
        {"PRECIPITATION_CONSTITUENT_LIST", extents(s.param.PRECIPITATION_CONSTITUENT_LIST), {19, 3}},
        {"DERIVED_CONSTITUENT_NAME", extents(s.param.DERIVED_CONSTITUENT_NAME), {23}},
        {"TRIBUTARY_CONSTITUENT_LIST", extents(s.rel.TRIBUTARY_CONSTITUENT_LIST), {19, 2}},
        {"STRUCTURE_ELEVATION_INPUT", extents(s.rel.STRUCTURE_ELEVATION_INPUT), {2, 3}},
        {"QWD", extents(s.rel.QWD), {4}},
        {"QTR", extents(s.rel.QTR), {5}},
        {"QSW (layer, withdrawal entry)", extents(s.rel.QSW), {8, 4}},
        {"TRIBUTARY_LAYER_FRACTION", extents(s.rel.TRIBUTARY_LAYER_FRACTION), {8, 5}},
        {"CTR (slot, tributary entry)", extents(s.rel.CTR), {19, 5}},
        {"INTERNAL_WEIR_SEGMENT", extents(s.rel.INTERNAL_WEIR_SEGMENT), {1}},
        {"GATE_DISCHARGE", extents(s.struc.GATE_DISCHARGE), {1}},
        {"PUMP_DISCHARGE", extents(s.struc.PUMP_DISCHARGE), {2}},
        {"SPILLWAY_DISCHARGE (no spillways)", extents(s.struc.SPILLWAY_DISCHARGE), {0}},
        {"PIPE_SOLUTION (no pipes)", extents(s.struc.PIPE_SOLUTION), {19, 0}},
        {"GATE_GAS_RELEASE", extents(s.struc.GATE_GAS_RELEASE), {4, 1}},
        {"SPILLWAY_GAS_RELEASE", extents(s.struc.SPILLWAY_GAS_RELEASE), {4, 0}},
        {"OUTPUT_UNIT", extents(s.files.OUTPUT_UNIT), {2, 7}},
        {"SNAPSHOT_UNIT", extents(s.files.SNAPSHOT_UNIT), {2}},
        {"SNAPSHOT_DATE (entry, waterbody)", extents(s.files.SNAPSHOT_DATE), {5, 2}},
        {"DLT_MAXIMUM", extents(s.files.DLT_MAXIMUM), {5}},
        {"QIN_FILE", extents(s.files.QIN_FILE), {3}},
        {"CTR_FILE", extents(s.files.CTR_FILE), {2}},
        {"FLUX_OUTPUT_LIST", extents(s.out.FLUX_OUTPUT_LIST), {73, 2}},
        {"HYDRODYNAMIC_GRAPH_FORMAT", extents(s.out.HYDRODYNAMIC_GRAPH_FORMAT), {15}},
        {"GRAPH_NAME_LENGTH (15 + slots + 23)", extents(s.out.GRAPH_NAME_LENGTH), {15 + 19 + 23}},
        {"SNAPSHOT_SEGMENT", extents(s.out.SNAPSHOT_SEGMENT), {12, 2}},
        {"GRID_PRINT_TEXT", extents(s.out.GRID_PRINT_TEXT), {8, 12}},
        {"ALGAL_LIMIT_TEXT", extents(s.out.ALGAL_LIMIT_TEXT), {8, 12, 2}},
        {"EPIPHYTON_LIMIT_TEXT", extents(s.out.EPIPHYTON_LIMIT_TEXT), {8, 12, 1}},
        {"EPIPHYTON_OUTPUT (waterbody, group)", extents(s.out.EPIPHYTON_OUTPUT), {2, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

// With no structures the lists are exactly the control file's entries; with
// no tributaries and one pump the tributary list has the pump's entry alone.
TEST(StateLists, ZeroCountsGiveEmptyArraysAndListSums) {
    struct Case {
        Integer tributaries, withdrawals, gates, spillways, pipes, pumps;
        int tributary_entries, withdrawal_entries;
    };
    // In the third row the 4 structures give 0 + 4 = 4 tributary and 2 + 4 = 6 withdrawal entries.
    // In the last row both lists are empty.
    for (const Case& c : std::vector<Case>{{2, 3, 0, 0, 0, 0, 2, 3},
                                           {0, 0, 0, 0, 0, 1, 1, 1},
                                           {0, 2, 1, 1, 1, 1, 4, 6},
                                           {0, 0, 0, 0, 0, 0, 0, 0}}) {
        Counts k;
        k.tributaries = c.tributaries;
        k.withdrawals = c.withdrawals;
        k.gates = c.gates;
        k.spillways = c.spillways;
        k.pipes = c.pipes;
        k.pumps = c.pumps;
        // The remaining group counts go to 0, epiphyton being 0 already, which leaves the 14 fixed
        // slots expected below.
        k.weirs = 0;
        k.algae = 0;
        k.cbod = 0;
        k.generic = 0;
        k.solids = 0;
        Lists s{k};
        SCOPED_TRACE(testing::Message() << "tributary entries " << c.tributary_entries);
        EXPECT_EQ(s.d.NTRIBUTARY_ENTRIES, c.tributary_entries);
        EXPECT_EQ(s.d.NWITHDRAWAL_ENTRIES, c.withdrawal_entries);
        EXPECT_EQ(s.rel.ITR.size(), std::size_t(c.tributary_entries));
        // A list of length 0 empties the array but keeps the other extent: the last row gives 14
        // by 0.
        EXPECT_EQ(extents(s.rel.CTR), (E{14, c.tributary_entries}));
        EXPECT_EQ(extents(s.rel.QSW), (E{8, c.withdrawal_entries}));
        // The interpolation flags have entries only for the control file's own tributaries and
        // withdrawals, 0 and 2 in the third row, and none for the structures.
        EXPECT_EQ(s.rel.TRIBUTARY_INTERPOLATION_ON.size(), std::size_t(c.tributaries));
        EXPECT_EQ(s.rel.WITHDRAWAL_INTERPOLATION_ON.size(), std::size_t(c.withdrawals));
        EXPECT_EQ(s.struc.GATE_POSITION.size(), std::size_t(c.gates));
        EXPECT_EQ(s.struc.SPILLWAY_CREST_ELEVATION.size(), std::size_t(c.spillways));
        // The 19 is a fixed extent per pipe; it is not the constituent count, which is 14 in this
        // test.
        EXPECT_EQ(s.struc.PIPE_NODE_VELOCITY_PREVIOUS.size(), std::size_t(19 * c.pipes));
        EXPECT_EQ(s.struc.PUMP_ELEVATION.size(), std::size_t(c.pumps));
        EXPECT_TRUE(s.rel.INTERNAL_WEIR_TOP_LAYER.empty());
        EXPECT_TRUE(s.param.ALGAL_CHLOROPHYLL_RATIO.empty());
        EXPECT_TRUE(s.param.CBOD_OXYGEN_RATIO.empty());
        EXPECT_TRUE(s.param.GENERIC_SETTLING_VELOCITY.empty());
        EXPECT_TRUE(s.param.SUSPENDED_SOLIDS_SETTLING_VELOCITY.empty());
        EXPECT_TRUE(s.out.ALGAL_LIMIT_TEXT.empty());
        EXPECT_EQ(s.param.ACTIVE_CONSTITUENT_LIST.size(), 14u);
    }
}

TEST(StateLists, NoListEntriesLeaveEveryScheduleEmpty) {
    Counts k;
    // A limit of 0 entries is allowed: the arrays are then empty but keep their waterbody extent,
    // as FLUX_DATE with 0 by 2 shows.
    k.list_entries = 0;
    Lists s{k};
    EXPECT_TRUE(s.files.RESTART_DATE.empty());
    EXPECT_TRUE(s.files.DLT_DATE.empty());
    EXPECT_TRUE(s.files.WITHDRAWAL_OUTPUT_FREQUENCY.empty());
    EXPECT_TRUE(s.files.FLUX_DATE.empty());
    EXPECT_EQ(s.files.FLUX_DATE.extent(2), 2);
    s.files.zero_tributary_and_date_lists();  // nothing to zero, nothing to fail
}

// Every owned array is allocated under a name of its own, except the ones
// whose size is known only later, which start empty.
TEST(StateLists, EveryArrayHasItsOwnNameExceptThoseSizedLater) {
    Lists s{Counts{}};
    std::set<std::string> names;
    int unnamed = 0, total = 0;
    // The walk has to reach every array of the five blocks, so an array that a block's
    // for_each_array leaves out shows up as a wrong total below.
    s.for_each_array([&](auto& a) {
        ++total;
        const std::string n = a.name();
        if (n.empty()) {
            ++unnamed;
            EXPECT_TRUE(a.empty());
        } else {
            // insert reports false for a name already in the set, which catches two arrays
            // allocated under one name.
            EXPECT_TRUE(names.insert(n).second) << "allocated twice under " << n;
        }
    });
    // Eight outlet arrays, two unit tables, three location lists and four
    // withdrawal-output results.
    EXPECT_EQ(unnamed, 8 + 2 + 3 + 4);
    // 417 arrays over the five blocks; adding an array to a block or removing one means changing
    // this line.
    EXPECT_EQ(total, 78 + 51 + 124 + 80 + 84);
    EXPECT_TRUE(s.rel.QSTR.empty());
    EXPECT_TRUE(s.files.TIME_SERIES_UNIT.empty());
    EXPECT_TRUE(s.out.TIME_SERIES_SEGMENT.empty());
    EXPECT_TRUE(s.out.WITHDRAWAL_OUTPUT_CONCENTRATION.empty());
}

// ---------------------------------------------------------------------------

TEST(StateLists, OutputUnitViewsAreTheColumnsOfOutputUnit) {
    Lists s{Counts{}};
    auto& f = s.files;
    // Entry j - 1 is the view of column j, so this order must match the columns of OUTPUT_UNIT.
    View1<Integer>* views[] = {&f.SNAPSHOT_UNIT, &f.PROFILE_UNIT, &f.VECTOR_PLOT_UNIT,
                               &f.CONTOUR_UNIT,  &f.TABLE_UNIT,   &f.FLUX_UNIT};
    for (int j = 1; j <= 6; ++j) {
        SCOPED_TRACE(j);
        (*views[j - 1])(2) = 100 + j;
        // The sharing is checked both ways: 100 + j written through the view shows in row 2 of the
        // array, and 200 + j written to the array shows in the view. Row 1 is still 0 in between,
        // so the first write went to row 2 alone.
        EXPECT_EQ(f.OUTPUT_UNIT(2, j), 100 + j);
        EXPECT_EQ(f.OUTPUT_UNIT(1, j), 0);
        f.OUTPUT_UNIT(1, j) = 200 + j;
        EXPECT_EQ((*views[j - 1])(1), 200 + j);
    }
    // Column 7 has no view and was not touched.
    EXPECT_EQ(f.OUTPUT_UNIT(1, 7), 0);
    EXPECT_EQ(f.OUTPUT_UNIT(2, 7), 0);
}

// ---------------------------------------------------------------------------

TEST(StateLists, ZeroingClearsTheTributaryEntriesAndTheDateLists) {
    Lists s{Counts{}};
    auto& r = s.rel;
    auto& f = s.files;
    auto fill = [](auto& a, auto v) { a.fill(v); };
    // Every array is given a nonzero value first, since freshly allocated ones may be zero already
    // and would then prove nothing.
    fill(r.ITR, 4);
    fill(r.TRIBUTARY_BRANCH, 2);
    fill(r.TRIBUTARY_TOP_LAYER, 3);
    fill(r.TRIBUTARY_BOTTOM_LAYER, 6);
    fill(r.QTR, 1.5);
    fill(r.TTR, 12.0);
    fill(r.CTR, 0.25);
    fill(r.TRIBUTARY_LAYER_FRACTION, 0.5);
    fill(r.TRIBUTARY_TOP_ELEVATION, 101.0);
    fill(r.TRIBUTARY_BOTTOM_ELEVATION, 95.0);
    r.TRIBUTARY_PLACEMENT(1) = " DENSITY";
    Array2<Real>* per_waterbody[] = {&f.SNAPSHOT_DATE, &f.SCREEN_DATE,  &f.PROFILE_DATE,
                                     &f.TABLE_DATE,    &f.CONTOUR_DATE, &f.VECTOR_PLOT_DATE,
                                     &f.FLUX_DATE};
    for (auto* a : per_waterbody) a->fill(200.0);
    f.TIME_SERIES_DATE.fill(201.0);
    f.WITHDRAWAL_OUTPUT_DATE.fill(202.0);
    f.RESTART_DATE.fill(203.0);
    // SNAPSHOT_FREQUENCY and DLT_DATE are filled only to show that the calls below leave them
    // alone, as is the placement keyword above.
    f.SNAPSHOT_FREQUENCY.fill(1.0);
    f.DLT_DATE.fill(204.0);

    // Two separate functions share this name: the releases clear the tributary entries, the files
    // block its date lists, and a caller needs both.
    r.zero_tributary_and_date_lists();
    f.zero_tributary_and_date_lists();

    // An empty array counts as a failure, so that a list which was not allocated cannot pass as
    // zeroed.
    auto all_zero = [](const auto& a) {
        for (const auto& v : a)
            if (v != 0) return false;
        return !a.empty();
    };
    EXPECT_TRUE(all_zero(r.ITR));
    EXPECT_TRUE(all_zero(r.TRIBUTARY_BRANCH));
    EXPECT_TRUE(all_zero(r.TRIBUTARY_TOP_LAYER));
    EXPECT_TRUE(all_zero(r.TRIBUTARY_BOTTOM_LAYER));
    EXPECT_TRUE(all_zero(r.QTR));
    EXPECT_TRUE(all_zero(r.TTR));
    EXPECT_TRUE(all_zero(r.CTR));
    EXPECT_TRUE(all_zero(r.TRIBUTARY_LAYER_FRACTION));
    EXPECT_TRUE(all_zero(r.TRIBUTARY_TOP_ELEVATION));
    EXPECT_TRUE(all_zero(r.TRIBUTARY_BOTTOM_ELEVATION));
    for (auto* a : per_waterbody) EXPECT_TRUE(all_zero(*a)) << a->name();
    EXPECT_TRUE(all_zero(f.TIME_SERIES_DATE));
    EXPECT_TRUE(all_zero(f.WITHDRAWAL_OUTPUT_DATE));
    EXPECT_TRUE(all_zero(f.RESTART_DATE));
    // The placement keywords, frequency lists and timestep lists are kept.
    EXPECT_TRUE(r.TRIBUTARY_PLACEMENT(1) == " DENSITY");
    EXPECT_EQ(f.SNAPSHOT_FREQUENCY(5, 2), 1.0);
    EXPECT_EQ(f.DLT_DATE(1), 204.0);
}

// ---------------------------------------------------------------------------

TEST(StateLists, OutletArraysTakeTheEnlargedCountAndTheInputsGo) {
    Lists s{Counts{}};
    auto& r = s.rel;
    r.STRUCTURE_ELEVATION_INPUT(2, 3) = 88.0;
    r.STRUCTURE_INTERPOLATION_ON(2, 3) = true;
    s.d.NOUTLETS_MAX += 3;  // three releases that may leave at a downstream end
    // The outlet arrays are sized here and not in allocate, since the outlet count is final only
    // after the structures have been located: 2 + 3 = 5 for each of the 3 branches.
    r.allocate_outlet_arrays(s.d);
    EXPECT_EQ(extents(r.QSTR), (E{5, 3}));
    EXPECT_EQ(extents(r.STRUCTURE_POINT_SINK), (E{5, 3}));
    EXPECT_EQ(extents(r.STRUCTURE_SINK_TYPE), (E{5, 3}));
    EXPECT_EQ(extents(r.STRUCTURE_LAYER_FLOW), (E{8}));
    for (Real q : r.QSTR) EXPECT_EQ(q, 0.0);
    // The control file's arrays keep their extent until they are released.
    EXPECT_EQ(extents(r.STRUCTURE_ELEVATION_INPUT), (E{2, 3}));
    // Values still needed from the input arrays have to be copied out before this call.
    r.release_outlet_input_arrays();
    EXPECT_TRUE(r.STRUCTURE_ELEVATION_INPUT.empty());
    EXPECT_TRUE(r.STRUCTURE_WIDTH_INPUT.empty());
    EXPECT_TRUE(r.STRUCTURE_TOP_LAYER_LIMIT_INPUT.empty());
    EXPECT_TRUE(r.STRUCTURE_BOTTOM_LAYER_LIMIT_INPUT.empty());
    EXPECT_TRUE(r.STRUCTURE_SINK_TYPE_INPUT.empty());
    // This one is not among the released arrays, so the value set before both calls is still
    // there.
    EXPECT_TRUE(r.STRUCTURE_INTERPOLATION_ON(2, 3));
}

TEST(StateLists, OutputUnitTablesTakeTheLocationCounts) {
    Lists s{Counts{}};
    // 3 time-series and 2 withdrawal-output locations. The time series take one unit for each
    // location, the withdrawal outputs a row of 4.
    s.files.allocate_output_unit_tables(3, 2);
    EXPECT_EQ(extents(s.files.TIME_SERIES_UNIT), (E{3}));
    EXPECT_EQ(extents(s.files.WITHDRAWAL_OUTPUT_UNIT), (E{2, 4}));
}

}  // namespace
}  // namespace hs
