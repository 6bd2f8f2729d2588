// The named views of the cell and constituent fields, the constituent slot
// layout they follow, and the extents and start values of the per-cell,
// per-waterbody, per-branch and per-segment arrays.
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "state/dimensions.hpp"
#include "state/state_branch.hpp"
#include "state/state_cells.hpp"
#include "state/state_constituents.hpp"
#include "state/state_segment.hpp"
#include "state/state_waterbody.hpp"
#include "state/state_waterbody_settings.hpp"

namespace hs {
namespace {

// Layers and segments differ (4 and 5), and so do algae and epiphyton (1 and 3), so an array sized
// by the wrong count or with swapped extents shows up in the checks. The defaults are all
// positive, which the last test relies on when it expects no array to be empty. Tests that need a
// zero count overwrite that member before building Fields.
struct Counts {
    Integer layers = 4, segments = 5, waterbodies = 2, branches = 3;
    Integer generic = 2, solids = 1, cbod = 2, algae = 1, epiphyton = 3;
};

// Copies the counts first and lays out the slots last, because the slot positions follow from the
// group counts. NCONSTITUENTS is not set by hand here. For the default counts the tests expect 1 +
// 2 + 1 + 10 + 2 + 1 + 3 = 20.
Dimensions make_dimensions(const Counts& c) {
    Dimensions d;
    d.NLAYERS = c.layers;
    d.NSEGMENTS = c.segments;
    d.NWATERBODIES = c.waterbodies;
    d.NBRANCHES = c.branches;
    d.NGENERIC_CONSTITUENTS = c.generic;
    d.NSUSPENDED_SOLIDS = c.solids;
    d.NCBOD = c.cbod;
    d.NALGAE = c.algae;
    d.NEPIPHYTON = c.epiphyton;
    LAYOUT_CONSTITUENT_SLOTS(d);
    return d;
}

// The six state structs of this file, allocated and bound as start-up does.
struct Fields {
    // Declared first, so it is already filled when the constructor body passes it to the allocate
    // and bind calls.
    Dimensions d;
    CellFields cell;
    ConstituentFields conc;
    WaterbodySettings wbset;
    WaterbodyState wb;
    BranchArrays branch;
    SegmentArrays seg;

    // Each owner is allocated before its views are bound, since a view reaches elements in its
    // owner's storage. Only the cell and constituent structs have a bind step here. The other four
    // are just allocated.
    explicit Fields(const Counts& c) : d(make_dimensions(c)) {
        cell.allocate(d);
        conc.allocate(d);
        cell.bind_views(d);
        conc.bind_views(d);
        wbset.allocate(d);
        wb.allocate(d);
        branch.allocate(d);
        seg.allocate(d);
    }
    // Hands the same callable to all six structs as an lvalue and does not forward it, so state it
    // gathers, such as a set of names, carries over from one struct to the next.
    template <class F>
    void for_each_array(F&& f) {
        cell.for_each_array(f);
        conc.for_each_array(f);
        wbset.for_each_array(f);
        wb.for_each_array(f);
        branch.for_each_array(f);
        seg.for_each_array(f);
    }
};

// The visitors take their array as auto&, so decltype of the parameter is a reference type. It has
// no nested value_type until decay strips the reference and const.
template <class A>
using element_t = typename std::decay_t<A>::value_type;

// Non-zero reals in all the cell and constituent arrays.
long nonzero_cell_values(Fields& f) {
    // The counter sits outside the lambda and is captured by reference, so one total runs across
    // both structs. Arrays whose elements are not Real drop out at compile time through if
    // constexpr. Each comparison adds 0 or 1. The total of 1 expected after one write also needs
    // each element to be visited once, so a view listed beside its owner would be counted twice.
    long n = 0;
    auto count = [&n](auto& a) {
        if constexpr (std::is_same_v<element_t<decltype(a)>, Real>)
            for (Real v : a) n += v != 0.0;
    };
    f.cell.for_each_array(count);
    f.conc.for_each_array(count);
    return n;
}

// Overloads chosen by element type, so one generic visitor can test arrays of reals, integers,
// logicals and texts alike. A text counts as initial when it is blank, not when it is zero.
bool is_initial(Real v) { return v == 0.0; }
bool is_initial(Integer v) { return v == 0; }
bool is_initial(Logical v) { return !v; }
template <int N>
bool is_initial(const Text<N>& v) { return v.blank(); }

// ---------------------------------------------------------------------------
// A write through a view lands in its owner at the right index, nowhere else.
// With the default counts the slots are: 1 dissolved solids, 2-3 generic,
// 4 suspended solids, 5-14 PO4..RPOM, 15-16 CBOD, 17 algae, 18 DO, 19 TIC,
// 20 alkalinity.

struct ViewCase {
    const char* view;
    // Both accessors return a reference, so the test can write through one and read through the
    // other. The lambdas in the table therefore spell out Real& as return type; a plain lambda
    // would return a copy. They take the Fields as an argument, so the table can be built before
    // any Fields exists.
    std::function<Real&(Fields&)> through_view;
    std::function<Real&(Fields&)> in_owner;
};

// Each row pairs a view element with the owner element it must alias, all indices starting at 1.
// For a group view the owner slot is the block's offset plus the group number: CBOD starts at slot
// 15, so its group 2 is 14 + 2 = 16, and generic group 2 is 1 + 2 = 3. The algal and epiphyton
// rate arrays keep the group as third index and pick the rate with a fourth.
TEST(StateViews, WriteThroughViewReachesOnlyItsOwnerElement) {
    const std::vector<ViewCase> cases = {
        {"TIMESTEP_LIMIT_COUNT", [](Fields& f) -> Real& { return f.cell.TIMESTEP_LIMIT_COUNT(1, 1); },
         [](Fields& f) -> Real& { return f.cell.HYDRODYNAMIC_FIELDS(1, 1, 1); }},
        {"U", [](Fields& f) -> Real& { return f.cell.U(3, 4); },
         [](Fields& f) -> Real& { return f.cell.HYDRODYNAMIC_FIELDS(3, 4, 2); }},
        {"TEMPERATURE", [](Fields& f) -> Real& { return f.cell.TEMPERATURE(2, 5); },
         [](Fields& f) -> Real& { return f.cell.HYDRODYNAMIC_FIELDS(2, 5, 4); }},
        {"GRAVITY_SLOPE_TERM", [](Fields& f) -> Real& { return f.cell.GRAVITY_SLOPE_TERM(4, 5); },
         [](Fields& f) -> Real& { return f.cell.HYDRODYNAMIC_FIELDS(4, 5, 15); }},
        {"TOTAL_DISSOLVED_SOLIDS", [](Fields& f) -> Real& { return f.conc.TOTAL_DISSOLVED_SOLIDS(1, 2); },
         [](Fields& f) -> Real& { return f.conc.CONCENTRATION(1, 2, 1); }},
        {"NH4", [](Fields& f) -> Real& { return f.conc.NH4(2, 5); },
         [](Fields& f) -> Real& { return f.conc.CONCENTRATION(2, 5, 6); }},
        {"ALKALINITY", [](Fields& f) -> Real& { return f.conc.ALKALINITY(4, 1); },
         [](Fields& f) -> Real& { return f.conc.CONCENTRATION(4, 1, 20); }},
        {"GENERIC_CONSTITUENTS group 2", [](Fields& f) -> Real& { return f.conc.GENERIC_CONSTITUENTS(3, 3, 2); },
         [](Fields& f) -> Real& { return f.conc.CONCENTRATION(3, 3, 3); }},
        {"SUSPENDED_SOLIDS group 1", [](Fields& f) -> Real& { return f.conc.SUSPENDED_SOLIDS(1, 1, 1); },
         [](Fields& f) -> Real& { return f.conc.CONCENTRATION(1, 1, 4); }},
        {"CBOD group 2", [](Fields& f) -> Real& { return f.conc.CBOD(2, 2, 2); },
         [](Fields& f) -> Real& { return f.conc.CONCENTRATION(2, 2, 16); }},
        {"ALGAE group 1", [](Fields& f) -> Real& { return f.conc.ALGAE(4, 5, 1); },
         [](Fields& f) -> Real& { return f.conc.CONCENTRATION(4, 5, 17); }},
        {"PO4_KINETIC_SOURCE_SINK", [](Fields& f) -> Real& { return f.conc.PO4_KINETIC_SOURCE_SINK(2, 3); },
         [](Fields& f) -> Real& { return f.conc.CONSTITUENT_KINETIC_SOURCE_SINK(2, 3, 5); }},
        {"DO_KINETIC_SOURCE_SINK", [](Fields& f) -> Real& { return f.conc.DO_KINETIC_SOURCE_SINK(2, 3); },
         [](Fields& f) -> Real& { return f.conc.CONSTITUENT_KINETIC_SOURCE_SINK(2, 3, 18); }},
        {"CBOD_KINETIC_SOURCE_SINK group 1",
         [](Fields& f) -> Real& { return f.conc.CBOD_KINETIC_SOURCE_SINK(1, 4, 1); },
         [](Fields& f) -> Real& { return f.conc.CONSTITUENT_KINETIC_SOURCE_SINK(1, 4, 15); }},
        {"DERIVED_DISSOLVED_ORGANIC_CARBON",
         [](Fields& f) -> Real& { return f.conc.DERIVED_DISSOLVED_ORGANIC_CARBON(1, 1); },
         [](Fields& f) -> Real& { return f.conc.DERIVED_CONCENTRATION(1, 1, 1); }},
        {"DERIVED_PH", [](Fields& f) -> Real& { return f.conc.DERIVED_PH(3, 2); },
         [](Fields& f) -> Real& { return f.conc.DERIVED_CONCENTRATION(3, 2, 20); }},
        {"DERIVED_CARBONATE", [](Fields& f) -> Real& { return f.conc.DERIVED_CARBONATE(4, 5); },
         [](Fields& f) -> Real& { return f.conc.DERIVED_CONCENTRATION(4, 5, 23); }},
        {"FLUX_TISS_SETTLING_IN", [](Fields& f) -> Real& { return f.conc.FLUX_TISS_SETTLING_IN(1, 1); },
         [](Fields& f) -> Real& { return f.conc.KINETIC_FLUX_RATE(1, 1, 1); }},
        {"FLUX_DO_REAERATION", [](Fields& f) -> Real& { return f.conc.FLUX_DO_REAERATION(2, 4); },
         [](Fields& f) -> Real& { return f.conc.KINETIC_FLUX_RATE(2, 4, 64); }},
        {"FLUX_SOD_DECAY", [](Fields& f) -> Real& { return f.conc.FLUX_SOD_DECAY(4, 5); },
         [](Fields& f) -> Real& { return f.conc.KINETIC_FLUX_RATE(4, 5, 73); }},
        {"ALGAL_GROWTH_RATE", [](Fields& f) -> Real& { return f.conc.ALGAL_GROWTH_RATE(2, 2, 1); },
         [](Fields& f) -> Real& { return f.conc.ALGAL_RATES(2, 2, 1, 1); }},
        {"ALGAL_SETTLING_RATE", [](Fields& f) -> Real& { return f.conc.ALGAL_SETTLING_RATE(3, 1, 1); },
         [](Fields& f) -> Real& { return f.conc.ALGAL_RATES(3, 1, 1, 5); }},
        // More epiphyton groups than algal groups: each has its own rates.
        {"EPIPHYTON_GROWTH_RATE group 2",
         [](Fields& f) -> Real& { return f.conc.EPIPHYTON_GROWTH_RATE(1, 5, 2); },
         [](Fields& f) -> Real& { return f.conc.EPIPHYTON_RATES(1, 5, 2, 1); }},
        {"EPIPHYTON_BURIAL_RATE group 3",
         [](Fields& f) -> Real& { return f.conc.EPIPHYTON_BURIAL_RATE(4, 3, 3); },
         [](Fields& f) -> Real& { return f.conc.EPIPHYTON_RATES(4, 3, 3, 5); }},
    };
    Fields f{Counts{}};
    // The slot numbers in the table are literals that hold for 20 constituents. With another
    // layout the rows would mean nothing, so the test stops here.
    ASSERT_EQ(f.d.NCONSTITUENTS, 20);
    for (const ViewCase& c : cases) {
        SCOPED_TRACE(c.view);
        // The value 7.5 is exact in binary, so the check on the owner can compare for equality.
        c.through_view(f) = 7.5;
        EXPECT_EQ(c.in_owner(f), 7.5);
        // The owner check alone would miss a write that also changed another element. A total of 1
        // over all cell and constituent arrays rules that out.
        EXPECT_EQ(nonzero_cell_values(f), 1);
        // Clears the element so that the next row again starts from all zeros. If a view aliases
        // the wrong element, its 7.5 stays behind and the counts of later rows fail too, so the
        // first failing row is the one to look at.
        c.in_owner(f) = 0.0;
    }
}

// ---------------------------------------------------------------------------
// Slot layout for several group counts, seen through the views: each slot
// of CONCENTRATION is reached by exactly the view of its kind.

struct LayoutCase {
    // The epiphyton count is not varied, as epiphyton has no slot in the lists below. The expected
    // length is 1 + generic + solids + 10 + cbod + algae + 3, for example 1 + 2 + 1 + 10 + 2 + 3 +
    // 3 = 22 in the second case.
    Integer generic, solids, cbod, algae;
    const char* slots;  // kind of each slot 1..NCONSTITUENTS
};

// Splits at whitespace. Runs of blanks count as one separator, and an empty string gives an empty
// list.
std::vector<std::string> words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> w;
    for (std::string x; in >> x;) w.push_back(x);
    return w;
}

// Writes a distinct code through every named view of one owner at cell
// (1, 1) and returns, slot by slot, the kind whose code arrived there ("-"
// for an untouched slot).
std::vector<std::string> kinds_by_slot(
    const std::vector<std::pair<std::string, View2<Real>*>>& singles,
    const std::vector<std::pair<std::string, View3<Real>*>>& groups, const Array3<Real>& owner) {
    // The kind with code n sits at index n - 1. Codes are the list size after the push, so they
    // start at 1 and leave 0 to mean that nothing was written. The owner must therefore hold zeros
    // at cell (1, 1) on entry.
    std::vector<std::string> code_kind;
    for (const auto& [kind, v] : singles) {
        code_kind.push_back(kind);
        (*v)(1, 1) = static_cast<Real>(code_kind.size());
    }
    // A group view of extent 0 gives no codes, so its kind must be missing from the result.
    for (const auto& [kind, v] : groups)
        for (int g = 1; g <= v->extent(3); ++g) {
            // The kind is pushed before the write because the new size is the code. With 14 single
            // views the first generic group gets code 15 and the name GEN1. If two views shared a
            // slot, the later code would overwrite the earlier one, and the result would differ
            // from the expected list.
            code_kind.push_back(kind + std::to_string(g));
            (*v)(1, 1, g) = static_cast<Real>(code_kind.size());
        }
    std::vector<std::string> seen;
    // Walks all slots of the owner, not just those the views claim, so a slot that no view reaches
    // appears as "-".
    for (int j = 1; j <= owner.extent(3); ++j) {
        const Real code = owner(1, 1, j);
        // The codes are small whole numbers, which a Real holds exactly, so the cast back loses
        // nothing. A value that was never handed out as a code makes at() throw instead of giving
        // a wrong name.
        seen.push_back(code == 0.0 ? "-" : code_kind.at(static_cast<std::size_t>(code) - 1));
    }
    return seen;
}

TEST(StateViews, ConstituentSlotLayoutSeenThroughTheViews) {
    const std::vector<LayoutCase> cases = {
        // No groups at all: 1 solids, 2-11 PO4..RPOM, 12 DO, 13 TIC, 14 alkalinity.
        {0, 0, 0, 0, "TDS PO4 NH4 NO3 DSI PBSI FE LDOM RDOM LPOM RPOM DO TIC ALK"},
        {2, 1, 2, 3,
         "TDS GEN1 GEN2 SS1 PO4 NH4 NO3 DSI PBSI FE LDOM RDOM LPOM RPOM CBOD1 CBOD2 ALG1 ALG2 ALG3 DO TIC ALK"},
        {0, 0, 0, 1, "TDS PO4 NH4 NO3 DSI PBSI FE LDOM RDOM LPOM RPOM ALG1 DO TIC ALK"},
        {1, 0, 3, 0, "TDS GEN1 PO4 NH4 NO3 DSI PBSI FE LDOM RDOM LPOM RPOM CBOD1 CBOD2 CBOD3 DO TIC ALK"},
        {0, 2, 0, 0, "TDS SS1 SS2 PO4 NH4 NO3 DSI PBSI FE LDOM RDOM LPOM RPOM DO TIC ALK"},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.slots);
        // One layer and one segment are enough, since the codes go through cell (1, 1) alone.
        Counts counts;
        counts.layers = 1;
        counts.segments = 1;
        counts.generic = c.generic;
        counts.solids = c.solids;
        counts.cbod = c.cbod;
        counts.algae = c.algae;
        Fields f{counts};
        ConstituentFields& k = f.conc;
        const std::vector<std::string> expected = words(c.slots);
        // Checks the total before the slots, so a wrong count is reported as such and not as a
        // long list of mismatches.
        ASSERT_EQ(f.d.NCONSTITUENTS, static_cast<Integer>(expected.size()));

        // The order of the views in these lists is free, since the result is ordered by owner
        // slot. DO is written before the generic groups here yet must come out behind them.
        EXPECT_EQ(kinds_by_slot({{"TDS", &k.TOTAL_DISSOLVED_SOLIDS}, {"PO4", &k.PO4}, {"NH4", &k.NH4},
                                 {"NO3", &k.NO3}, {"DSI", &k.DSI}, {"PBSI", &k.PBSI}, {"FE", &k.FE},
                                 {"LDOM", &k.LDOM}, {"RDOM", &k.RDOM}, {"LPOM", &k.LPOM},
                                 {"RPOM", &k.RPOM}, {"DO", &k.DO}, {"TIC", &k.TIC},
                                 {"ALK", &k.ALKALINITY}},
                                {{"GEN", &k.GENERIC_CONSTITUENTS}, {"SS", &k.SUSPENDED_SOLIDS},
                                 {"CBOD", &k.CBOD}, {"ALG", &k.ALGAE}},
                                k.CONCENTRATION),
                  expected);

        // Kinetic sources: the same slots, but none for dissolved solids and alkalinity.
        std::vector<std::string> expected_sources = expected;
        // Front and back are the right slots because every case string starts with TDS and ends
        // with ALK.
        expected_sources.front() = "-";
        expected_sources.back() = "-";
        // This owner is separate from CONCENTRATION, so the codes written above do not disturb it.
        // Only 12 single views are listed, so the first group gets code 13, and the first and last
        // slots must stay untouched.
        EXPECT_EQ(kinds_by_slot({{"PO4", &k.PO4_KINETIC_SOURCE_SINK}, {"NH4", &k.NH4_KINETIC_SOURCE_SINK},
                                 {"NO3", &k.NO3_KINETIC_SOURCE_SINK}, {"DSI", &k.DSI_KINETIC_SOURCE_SINK},
                                 {"PBSI", &k.PBSI_KINETIC_SOURCE_SINK}, {"FE", &k.FE_KINETIC_SOURCE_SINK},
                                 {"LDOM", &k.LDOM_KINETIC_SOURCE_SINK}, {"RDOM", &k.RDOM_KINETIC_SOURCE_SINK},
                                 {"LPOM", &k.LPOM_KINETIC_SOURCE_SINK}, {"RPOM", &k.RPOM_KINETIC_SOURCE_SINK},
                                 {"DO", &k.DO_KINETIC_SOURCE_SINK}, {"TIC", &k.TIC_KINETIC_SOURCE_SINK}},
                                {{"GEN", &k.GENERIC_KINETIC_SOURCE_SINK},
                                 {"SS", &k.SUSPENDED_SOLIDS_KINETIC_SOURCE_SINK},
                                 {"CBOD", &k.CBOD_KINETIC_SOURCE_SINK}, {"ALG", &k.ALGAE_KINETIC_SOURCE_SINK}},
                                k.CONSTITUENT_KINETIC_SOURCE_SINK),
                  expected_sources);

        // A group of count 0 is an empty block with the cell extents.
        EXPECT_EQ(k.GENERIC_CONSTITUENTS.extent(3), c.generic);
        EXPECT_EQ(k.SUSPENDED_SOLIDS.extent(3), c.solids);
        EXPECT_EQ(k.CBOD.extent(3), c.cbod);
        EXPECT_EQ(k.ALGAE.extent(3), c.algae);
        // The algal rate views are cut from ALGAL_RATES, not from CONCENTRATION, but must follow
        // the same group count.
        EXPECT_EQ(k.ALGAL_GROWTH_RATE.extent(3), c.algae);
    }
}

// ---------------------------------------------------------------------------
// Extents that depend on a count being 0.

TEST(StateViews, ExtentsWithoutEpiphytonLayersOrSegments) {
    {
        // Each block builds its own Fields with a single count at 0, so an unexpected extent can
        // be traced to that count.
        Counts c;
        c.epiphyton = 0;
        Fields f{c};
        EXPECT_EQ(f.d.NEPIPHYTON_EXTENT, 1);
        // One epiphyton group is kept where the group extent is NEPIPHYTON_EXTENT ...
        EXPECT_EQ(f.conc.EPIPHYTON_RATES.extent(3), 1);
        EXPECT_EQ(f.conc.EPIPHYTON_BURIAL_RATE.extent(3), 1);
        EXPECT_EQ(f.conc.EPIPHYTON_CONCENTRATION.extent(3), 1);
        EXPECT_EQ(f.conc.EPIPHYTON_AREAL_DENSITY.extent(3), 1);
        // In the per-waterbody arrays the group is the second extent, not the third as in the cell
        // arrays.
        EXPECT_EQ(f.wb.EPIPHYTON_ON.extent(2), 1);
        EXPECT_EQ(f.wbset.EPIPHYTON_SWITCH.extent(2), 1);
        EXPECT_EQ(f.wbset.EPIPHYTON_INITIAL_VALUE.extent(2), 1);
        // ... and none where it is NEPIPHYTON itself.
        EXPECT_EQ(f.conc.EPIPHYTON_LIGHT_LIMIT.size(), 0u);
        EXPECT_EQ(f.conc.EPIPHYTON_SILICA_LIMIT.size(), 0u);
        EXPECT_EQ(f.wb.VERTICAL_PROFILE_EPIPHYTON.size(), 0u);
        // 4 layers times 5 segments times 1 group: the group that is kept has the full cell
        // extents.
        EXPECT_EQ(f.conc.EPIPHYTON_CONCENTRATION.size(), 4u * 5u);
    }
    {
        Counts c;
        // Allocating and binding must also work with empty owners. Arrays over cells become empty,
        // while an array by segment such as Z keeps its 5 entries.
        c.layers = 0;
        Fields f{c};
        EXPECT_EQ(f.cell.HYDRODYNAMIC_FIELDS.size(), 0u);
        EXPECT_EQ(f.cell.U.size(), 0u);
        EXPECT_EQ(f.conc.NH4.size(), 0u);
        EXPECT_EQ(f.conc.ALGAE.size(), 0u);
        EXPECT_EQ(f.seg.Z.extent(1), 5);
    }
    {
        Counts c;
        // The reverse case: segment arrays are empty, also in the branch struct, but the 18
        // entries of AZIMUTH_ANGLE and the 4 layers of the tridiagonal diagonal do not depend on
        // the segment count.
        c.segments = 0;
        Fields f{c};
        EXPECT_EQ(f.cell.CELL_WIDTH.size(), 0u);
        EXPECT_EQ(f.seg.TOPOGRAPHIC_ANGLE.size(), 0u);
        EXPECT_EQ(f.seg.AZIMUTH_ANGLE.extent(1), 18);
        EXPECT_EQ(f.branch.FETCH_FROM_UPSTREAM_END.size(), 0u);
        EXPECT_EQ(f.cell.VISCOSITY_TRIDIAGONAL_DIAGONAL.extent(1), 4);
    }
}

// ---------------------------------------------------------------------------
// Every array is allocated under its own name and starts at 0, false or blanks.

TEST(StateViews, EveryArrayAllocatedUnderItsNameAndInitial) {
    Fields f{Counts{}};
    // Shared by all six structs, so a name used twice is caught even when the two arrays live in
    // different structs.
    std::set<std::string> names;

    f.for_each_array([&](auto& a) {
        SCOPED_TRACE(a.name());
        EXPECT_GT(a.size(), 0u);  // every count of the fixture is positive
        EXPECT_TRUE(names.insert(a.name()).second);
        // Elements are counted and checked once per array, so a badly initialised array gives one
        // failure with its name and the number of wrong elements.
        long not_initial = 0;
        for (const auto& v : a) not_initial += !is_initial(v);
        EXPECT_EQ(not_initial, 0);
    });
    // Spot checks that the name is the member's own.
    EXPECT_STREQ(f.cell.CELL_WIDTH.name(), "CELL_WIDTH");
    // The set above proves that names are distinct, not that they are right: two swapped names
    // would pass it. These literals catch such a swap for the members listed.
    EXPECT_STREQ(f.branch.QOUT.name(), "QOUT");
    EXPECT_STREQ(f.conc.NH4.name(), "NH4");
    EXPECT_EQ(f.wbset.WIND_SWITCH(2), Keyword("        "));
}

}  // namespace
}  // namespace hs
