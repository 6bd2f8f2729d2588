// The control-file cards after the dimension cards, and the bathymetry:
// whole files of many shapes read to their last record with every value where
// it belongs; bad input refused naming the file, line and field.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "state/model_state.hpp"
#include "control/read_control_file.hpp"
#include "control/read_dimensions.hpp"
#include "control_file_writer.hpp"
#include "core/errors.hpp"
#include "core/records.hpp"

namespace hs {
namespace {

using testing::CaseFiles;
using testing::CaseSpec;
using testing::ScratchDirectory;
using testing::make_case;

// Keywords fill a whole eight-column field and are compared with their blanks, so this is six
// blanks and ON. The left-justified text "ON      " is a different value, as the keyword test near
// the end of the field rules shows.
const Keyword ON("      ON");

// Reads the whole case in `dir` as start-up does, and checks that the cards
// consumed the control file exactly.
void read_case(const std::filesystem::path& dir, ModelState& s) {
    // The first argument is the bare name that messages print, as in "hs_con.npt:16: ", while the
    // second is the path that is opened. The scratch directory therefore stays out of the text
    // that the tests compare.
    RecordFile control("hs_con.npt", (dir / "hs_con.npt").string());
    // The dimensions come first because the arrays of the state are sized from them. The same open
    // file is then handed on to the card reader, which goes on from the record after the dimension
    // cards, so nothing may read or reopen it in between.
    READ_TITLE_AND_DIMENSIONS(control, s.dims);
    ALLOCATE_MODEL_STATE(s);
    READ_CONTROL_CARDS(control, s);
    // A miscounted card can leave every later value plausible but shifted, or leave records
    // unread. Reaching the end exactly is what shows that the reader and the written file agree on
    // the number of records. The check does not stop the read, so the bathymetry is still tried.
    EXPECT_TRUE(control.at_end()) << "records left after the last card, line " << control.line();
    // The bathymetry has to be last: the names of its files are among the control cards, and its
    // lengths, thicknesses and widths go into arrays that were allocated from the dimensions.
    READ_BATHYMETRY(s, dir);
}

// ---------------------------------------------------------------------------
// Variants that read to the end.

struct Variant {
    // Serves both as the test name suffix and as part of the scratch directory name, so it must be
    // unique in the suite and hold letters, digits and underscores alone, which is what GoogleTest
    // accepts in a test name.
    const char* name;
    // Edits a default CaseSpec in place. It may also replace the whole spec, as the lists_of_
    // shapes do, in which case edits made before that assignment are lost.
    std::function<void(CaseSpec&)> shape;
};

// Gives every listed count the same length n, leaving the other counts at their defaults. Lengths
// 9, 10 and 11 matter because an 80-column record has room for a label and nine eight-column
// fields: where a card keeps to that layout, 9 fills one record and 10 is the first length that
// runs on to a second. Length 0 checks that a card without entries still keeps the reader in step.
CaseSpec list_counts(int n) {
    CaseSpec sp;
    sp.list_count = n;
    sp.segment_list_count = n;
    sp.time_series_points = n;
    sp.withdrawal_outputs = n;
    sp.outlets = n;
    sp.internal_weirs = n;
    sp.withdrawals = n;
    sp.tributaries = n;
    return sp;
}

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter of a
// failing test. Without it the struct, which holds a std::function, would be printed as raw bytes.
void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

// Has no state of its own; it only ties the Variant parameter to the TEST_P body below, which
// reaches it through GetParam().
class ControlFileVariant : public ::testing::TestWithParam<Variant> {};

// The case writer derives most values from the index of the entry and of its waterbody or branch,
// and the checks recompute them by the same formulas. Looking at the last entry of each list is
// enough to catch a wrong record count, since one record too many or too few moves everything
// after it. A change to a formula in the writer has to be repeated here.
TEST_P(ControlFileVariant, ReadsToTheEndAndLandsTheLastValues) {
    CaseSpec sp;
    GetParam().shape(sp);
    const CaseFiles c = make_case(sp);
    const ScratchDirectory scratch(std::string("variant_") + GetParam().name);
    const auto& dir = scratch.path;
    c.write(dir);

    ModelState s;
    // A fatal assertion, because after an exception the state is only partly filled and the
    // indexed checks below would read entries that were not set.
    ASSERT_NO_THROW(read_case(dir, s));

    const int nw = sp.waterbodies, nb = c.nbranches(), ns = c.nsegments(), nl = sp.layers;
    // With no epiphyton group nx is still 1: the initial-value table keeps one row, and the check
    // further down expects that row to be read even in the shapes that set the count to 0.
    const int nc = c.nconstituents(), n = sp.list_count, nx = std::max(sp.epiphyton, 1);
    // Branches are numbered through the whole grid, not afresh in each waterbody. With two
    // waterbodies of two branches this gives (2 - 1) * 2 + 1 = 3, the first branch of the second
    // waterbody.
    const int last_first_branch = (nw - 1) * sp.branches_per_waterbody + 1;

    // Timestep lists and every schedule: the last entry of each list.
    EXPECT_EQ(s.run.NDLT_DATES, std::max(n, 1));
    // A run needs at least one timestep entry, and the bad-input table has a count of 0 refused.
    // So the shape with lists of 0 still expects one entry here, with the value 100 + 1 = 101,
    // while a list of 11 ends with 111.
    EXPECT_DOUBLE_EQ(s.files.DLT_MAXIMUM(std::max(n, 1)), 100.0 + std::max(n, 1));
    // The arrays are indexed from 1, so an empty list has no last entry to look at.
    if (n > 0) {
        // Entry and waterbody carry different weights so that swapped indexes show. Entry 11 of
        // waterbody 1 is 11 + 0.5 = 11.5, whereas entry 1 of waterbody 11 would be 1 + 5.5 = 6.5.
        EXPECT_DOUBLE_EQ(s.files.SNAPSHOT_DATE(n, nw), n + 0.5 * nw);
        EXPECT_DOUBLE_EQ(s.files.FLUX_FREQUENCY(n, nw), 0.25 * n + nw);
        EXPECT_DOUBLE_EQ(s.files.RESTART_FREQUENCY(n), 30.0 + n);
        EXPECT_DOUBLE_EQ(s.files.WITHDRAWAL_OUTPUT_FREQUENCY(n), 0.125 * n);
        EXPECT_EQ(s.files.TABLE_DATE_COUNT(nw), n);
    }
    const int nsl = sp.segment_list_count;
    EXPECT_EQ(s.out.TABLE_SEGMENT_COUNT(nw), nsl);
    // The listed segments run on by one from the upstream segment of the last waterbody's first
    // branch. If that segment is 2, a list of 11 ends at 2 + 11 - 1 = 12. The braces keep the
    // assertion macro, which expands to an if-else, from pairing its else with the outer if.
    if (nsl > 0) { EXPECT_EQ(s.out.TABLE_SEGMENT(nsl, nw), c.branch_upstream_segment(last_first_branch) + nsl - 1); }

    // Structures and lists of the structure cards.
    EXPECT_EQ(s.rel.OUTLET_COUNT(nb), sp.outlets);
    // The outlet count is held per branch, so the last outlet of the last branch is addressed as
    // (outlet, branch). All outlets share the width 20, and only the elevation tells them apart:
    // the third of three lies at 105 + 3 = 108.
    if (sp.outlets > 0) {
        EXPECT_DOUBLE_EQ(s.rel.STRUCTURE_WIDTH_INPUT(sp.outlets, nb), 20.0);
        EXPECT_DOUBLE_EQ(s.rel.STRUCTURE_ELEVATION_INPUT(sp.outlets, nb), 105.0 + sp.outlets);
    }
    if (sp.withdrawals > 0) { EXPECT_DOUBLE_EQ(s.rel.WITHDRAWAL_ELEVATION(sp.withdrawals), 110.0 + sp.withdrawals); }
    if (sp.tributaries > 0) {
        EXPECT_DOUBLE_EQ(s.rel.TRIBUTARY_BOTTOM_ELEVATION(sp.tributaries), 1.0 * sp.tributaries);
    }
    if (sp.internal_weirs > 0) { EXPECT_EQ(s.rel.INTERNAL_WEIR_BOTTOM_LAYER(sp.internal_weirs), 4); }
    if (sp.pumps > 0) { EXPECT_DOUBLE_EQ(s.struc.PUMP_DISCHARGE(sp.pumps), 2.5); }
    // The position is compared as eight characters with its leading blanks. A value read one
    // column off would fail here although the word itself was found.
    if (sp.gates > 0) { EXPECT_TRUE(s.struc.GATE_POSITION(sp.gates) == "    DOWN"); }
    EXPECT_TRUE(s.branch.DISTRIBUTED_TRIBUTARY_SWITCH(nb) == "     OFF");

    // Locations: the result arrays of the withdrawal outputs have one entry
    // per location.
    EXPECT_EQ(s.run.NTIME_SERIES_SEGMENTS, sp.time_series_points);
    // The size must match the count exactly, 0 included. An array that was too large would still
    // pass the value check on its last used entry.
    EXPECT_EQ(static_cast<int>(s.out.TIME_SERIES_SEGMENT.size()), sp.time_series_points);
    if (sp.time_series_points > 0) {
        // Odd points are given a positive depth and even points a negative number, which names a
        // layer instead of a depth. A list of 9 therefore ends with 1.0 and a list of 10 with
        // -3.0, so both forms come up as last entries.
        EXPECT_DOUBLE_EQ(s.out.TIME_SERIES_DEPTH(sp.time_series_points), sp.time_series_points % 2 ? 1.0 : -3.0);
    }
    const int nwo = sp.withdrawal_outputs;
    // extent() counts dimensions from 1. Flow and temperature have the location as their first
    // dimension, while concentrations and derived constituents have the constituent first and the
    // location second.
    EXPECT_EQ(s.out.WITHDRAWAL_OUTPUT_FLOW.extent(1), nwo);
    EXPECT_EQ(s.out.WITHDRAWAL_OUTPUT_TEMPERATURE.extent(1), nwo);
    EXPECT_EQ(s.out.WITHDRAWAL_OUTPUT_CONCENTRATION.extent(1), nc);
    EXPECT_EQ(s.out.WITHDRAWAL_OUTPUT_CONCENTRATION.extent(2), nwo);
    EXPECT_EQ(s.out.WITHDRAWAL_OUTPUT_DERIVED.extent(2), nwo);
    if (nwo > 0) { EXPECT_EQ(s.out.WITHDRAWAL_OUTPUT_SEGMENT(nwo), c.branch_upstream_segment(1) + nwo - 1); }

    // Constituent cards: the last row of each table, for the last entity.
    const std::string cname = "C" + std::to_string(nc);
    // Names are right-justified in eight columns: C9 is preceded by six blanks and C21 by five.
    // str() gives the padded text, so the blanks are part of the comparison.
    EXPECT_EQ(s.param.CONSTITUENT_NAME(nc).str(), std::string(8 - cname.size(), ' ') + cname);
    EXPECT_TRUE(s.param.CONSTITUENT_SWITCH(nc) == ON);
    EXPECT_TRUE(s.param.DERIVED_CONSTITUENT_NAME(23) == "     D23");
    // The switches alternate with row plus waterbody so that a table read one row or column off
    // gives the opposite word. For waterbody 1 the sum is 24, even, hence OFF; for waterbody 2 it
    // is 25, hence ON.
    EXPECT_TRUE(s.out.DERIVED_OUTPUT_SWITCH(23, nw) == ((23 + nw) % 2 ? "      ON" : "     OFF"));
    // One flux switch in three is on. With waterbody 1 the sum 74 leaves a remainder of 2 and the
    // switch is OFF; with waterbody 2 the sum 75 divides by 3 and it is ON.
    EXPECT_TRUE(s.out.FLUX_OUTPUT_SWITCH(73, nw) == ((73 + nw) % 3 ? "     OFF" : "      ON"));
    // The constituent number is the whole part and the waterbody the hundredths, so constituent 5
    // of waterbody 2 would be 5.02 and a transposed table cannot match by chance.
    EXPECT_DOUBLE_EQ(s.wbset.CONSTITUENT_INITIAL_VALUE(nc, nw), nc + 0.01 * nw);
    EXPECT_TRUE(s.branch.PRECIPITATION_CONSTITUENT_SWITCH(nc, nb) == ((nc + nb) % 2 ? "      ON" : "     OFF"));
    if (sp.tributaries > 0) {
        EXPECT_TRUE(s.rel.TRIBUTARY_CONSTITUENT_SWITCH(nc, sp.tributaries) ==
                    ((nc + sp.tributaries) % 2 ? "      ON" : "     OFF"));
    }

    // Kinetic cards: epiphyton tables, sediment oxygen demand, reaeration
    // with its two implied decimals.
    EXPECT_DOUBLE_EQ(s.wbset.EPIPHYTON_INITIAL_VALUE(nw, nx), 0.1 * nx + nw);
    if (sp.algae > 0) { EXPECT_DOUBLE_EQ(s.param.ALGAL_OXYGEN_GROWTH_RATIO(sp.algae), 1.4); }
    if (sp.cbod > 0) { EXPECT_DOUBLE_EQ(s.param.CBOD_CARBON_FRACTION(sp.cbod), 0.32); }
    EXPECT_DOUBLE_EQ(s.run.OXYGEN_LIMIT, 0.1);
    EXPECT_DOUBLE_EQ(s.seg.SEDIMENT_OXYGEN_DEMAND(ns), 0.5 + 0.01 * ns);
    EXPECT_TRUE(s.wbset.REAERATION_TYPE(nw) == "    LAKE");
    EXPECT_EQ(s.wbset.REAERATION_EQUATION(nw), 6);
    EXPECT_DOUBLE_EQ(s.wbset.REAERATION_USER_COEFFICIENT_1(nw), 1.0);
    EXPECT_DOUBLE_EQ(s.wbset.REAERATION_USER_COEFFICIENT_2(nw), 1.5);
    // With two implied decimals the digits 401 stand for 4.01, which is the value expected for
    // waterbody 1; waterbody 12 gives 412 / 100 = 4.12. Reading the digits as a plain number would
    // give a result a hundred times too large.
    EXPECT_DOUBLE_EQ(s.wbset.REAERATION_USER_COEFFICIENT_4(nw), (400 + nw) / 100.0);

    // File names: the last of each kind and the last card.
    EXPECT_EQ(s.files.BATHYMETRY_FILE(nw).trimmed(), "bth_wb" + std::to_string(nw) + ".npt");
    EXPECT_EQ(s.files.DOWNSTREAM_HEAD_CONCENTRATION_FILE(nb).trimmed(), "dhcf" + std::to_string(nb) + ".npt");
    EXPECT_EQ(s.files.FLUX_FILE(nw).trimmed(), "kfl_wb" + std::to_string(nw) + ".opt");
    EXPECT_EQ(s.run.TIME_SERIES_FILE.trimmed(), "tsr.opt");
    // This name comes from the last card, so it arrives intact only if every card before it took
    // exactly its own records.
    EXPECT_EQ(s.run.SPARE_FILE_NAME.trimmed(), "spare_file_name_of_the_test_case.txt");

    // Bathymetry of the last waterbody.
    const int last_seg = ns, inner = ns - 1;
    EXPECT_DOUBLE_EQ(s.seg.SEGMENT_LENGTH(last_seg), 1000.0);
    // The surface follows the number of layers: 100 + 12 - 3.5 = 108.5 for twelve layers and 107.5
    // for eleven. A shape that changes the layer count thus checks that the elevations are still
    // found after lists of another length.
    EXPECT_DOUBLE_EQ(s.seg.ELWS(last_seg), 100.0 + nl - 3.5);
    EXPECT_DOUBLE_EQ(s.seg.BOTTOM_FRICTION(last_seg), 0.03);
    EXPECT_DOUBLE_EQ(s.wb.LAYER_THICKNESS(nl, nw), 1.0);
    EXPECT_DOUBLE_EQ(s.cell.CELL_WIDTH(nl - 1, inner), 110.0 + inner);
    // The lowest layer is a closed boundary and must have width 0, which the bad-input table
    // enforces. The layer above it is the deepest one that can be open, so the two checks together
    // pin down where the column ends.
    EXPECT_DOUBLE_EQ(s.cell.CELL_WIDTH(nl, inner), 0.0);
}

// Each shape starts from the default spec and changes just what its name tells; one_waterbody
// changes nothing and so checks the defaults themselves. The last argument turns the name into the
// test suffix, in place of a bare index.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ControlFileVariant,
    ::testing::Values(
        Variant{"lists_of_0", [](CaseSpec& sp) { sp = list_counts(0); }},
        Variant{"lists_of_1", [](CaseSpec& sp) { sp = list_counts(1); }},
        Variant{"lists_of_9", [](CaseSpec& sp) { sp = list_counts(9); }},
        Variant{"lists_of_10", [](CaseSpec& sp) { sp = list_counts(10); }},
        Variant{"lists_of_11", [](CaseSpec& sp) { sp = list_counts(11); }},
        Variant{"one_waterbody", [](CaseSpec&) {}},
        Variant{"two_waterbodies_of_two_branches",
                [](CaseSpec& sp) {
                    // The only shape with several branches in each of several waterbodies, so the
                    // only one where the last branch, the last waterbody and the first branch of
                    // the last waterbody have three different numbers: 4, 2 and 3.
                    sp.waterbodies = 2;
                    sp.branches_per_waterbody = 2;
                }},
        Variant{"ten_waterbodies", [](CaseSpec& sp) { sp.waterbodies = 10; }},
        Variant{"twelve_waterbodies", [](CaseSpec& sp) { sp.waterbodies = 12; }},
        Variant{"no_tributaries", [](CaseSpec& sp) { sp.tributaries = 0; }},
        Variant{"no_algae_or_epiphyton",
                [](CaseSpec& sp) {
                    // Both counts go to 0 together, so the algal check is skipped while the
                    // epiphyton check still looks at its first row.
                    sp.algae = 0;
                    sp.epiphyton = 0;
                }},
        Variant{"no_groups_of_any_kind",
                [](CaseSpec& sp) {
                    // The number of constituents depends on these groups, so this shape also
                    // shortens the constituent tables. The checks follow it through nc rather than
                    // through a fixed number.
                    sp.generic = sp.suspended_solids = sp.algae = sp.epiphyton = sp.cbod = 0;
                }},
        Variant{"every_structure_kind_twice",
                [](CaseSpec& sp) {
                    sp.gates = sp.spillways = sp.pipes = sp.pumps = 2;
                    sp.internal_weirs = sp.withdrawals = sp.tributaries = 2;
                    sp.outlets = 3;
                }},
        Variant{"no_structures",
                [](CaseSpec& sp) {
                    // With every structure count at 0 the guarded value checks are skipped. What
                    // remains is that the reader consumes the right number of records for empty
                    // cards and still finds the file names and bathymetry behind them.
                    sp.gates = sp.spillways = sp.pipes = sp.pumps = 0;
                    sp.internal_weirs = sp.withdrawals = sp.tributaries = sp.outlets = 0;
                }},
        Variant{"constituents_off", [](CaseSpec& sp) { sp.constituents = false; }},
        Variant{"eleven_layers", [](CaseSpec& sp) { sp.layers = 11; }},
        Variant{"ten_layers", [](CaseSpec& sp) { sp.layers = 10; }}),
    [](const ::testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Field rules that the Parts single out.

TEST(ControlFileFields, BranchSlopeHasThreeImpliedDecimals) {
    // A number without a decimal point has its last three digits taken as decimals, so 125 is
    // 0.125 and 2 is 0.002. A written point overrides this: 0.125 stays as it is, and 1.5E-3 is
    // 0.0015 with no further division by 1000.
    for (const auto& [text, slope] : std::vector<std::pair<std::string, double>>{
             {"125", 0.125}, {"0.125", 0.125}, {"0", 0.0}, {"2", 0.002}, {"1.5E-3", 0.0015}}) {
        CaseSpec sp;
        sp.branch_slope = text;
        const CaseFiles c = make_case(sp);
        const ScratchDirectory scratch("slope");
        const auto& dir = scratch.path;
        c.write(dir);
        ModelState s;
        ASSERT_NO_THROW(read_case(dir, s)) << text;
        EXPECT_DOUBLE_EQ(s.branch.BRANCH_SLOPE(1), slope) << text;
    }
}

// A layer limit of 0 has a meaning for a withdrawal zone (a top limit is
// the surface layer, a bottom limit the layer below it): every card that
// gives one accepts it.
TEST(ControlFileFields, LayerLimitOfZeroIsReadOnEveryWithdrawalZoneCard) {
    // Each pair is a card and the field on it that holds a limit. PUMP ENDS comes twice because
    // one record holds both the top limit, field 4, and the bottom limit, field 5.
    const std::vector<std::pair<std::string, int>> limits = {
        {"OUTLET TOP LAYERS #1", 1},  {"OUTLET BOTTOM LAYERS #1", 1}, {"WITHDRAWAL TOP LAYERS #1", 1},
        {"WITHDRAWAL BOTTOM LAYERS #1", 1}, {"PIPE UPSTREAM ENDS #1", 4}, {"PIPE DOWNSTREAM ENDS #1", 5},
        {"SPILLWAY UPSTREAM ENDS #1", 4}, {"GATE UPSTREAM ENDS #1", 4},  {"GATE DOWNSTREAM ENDS #1", 5},
        {"PUMP ENDS #1", 4},          {"PUMP ENDS #1", 5}};
    for (const auto& [tag, field] : limits) {
        // The case is built anew for each limit so that a single field is 0 at a time; a refusal
        // can then be traced to the card and field in the message.
        CaseFiles c = make_case(CaseSpec{});
        c.control.set_field(tag, field, "0");
        const ScratchDirectory scratch("layer_limit_zero");
        c.write(scratch.path);
        ModelState s;
        EXPECT_NO_THROW(read_case(scratch.path, s)) << tag << " field " << field;
    }
    // Being accepted is not enough: the 0 must reach the state as 0, so that later code can still
    // tell it from a layer number. This second part reads two of the limits back.
    CaseFiles c = make_case(CaseSpec{});
    c.control.set_field("PUMP ENDS #1", 5, "0");
    c.control.set_field("WITHDRAWAL TOP LAYERS #1", 1, "0");
    const ScratchDirectory scratch("layer_limit_zero_values");
    c.write(scratch.path);
    ModelState s;
    read_case(scratch.path, s);
    EXPECT_EQ(s.struc.PUMP_BOTTOM_LAYER_LIMIT(1), 0);
    EXPECT_EQ(s.rel.WITHDRAWAL_TOP_LAYER_LIMIT(1), 0);
}

// The derived-constituent withdrawal output is written only when some
// derived constituent is output: only then may its name not be an input's.
TEST(ControlFileFields, DerivedWithdrawalOutputNameIsReservedOnlyWhenDerivedConstituentsAreOn) {
    for (const bool derived_on : {false, true}) {
        CaseFiles c = make_case(CaseSpec{});
        // All 23 rows are set, because the written case has a pattern of ON and OFF of its own and
        // one row left on would spoil the first pass. In the second pass row 7 alone is on, which
        // shows that a single derived constituent is enough to reserve the name.
        for (int jd = 1; jd <= 23; ++jd)
            c.control.set_field("DERIVED CONSTITUENTS #" + std::to_string(jd), 1, jd == 7 && derived_on ? "      ON" : "     OFF");
        // Gives an input the name that the derived output of segment 3 would have. Only the
        // switches differ between the two passes, so the change from accepted to refused is due to
        // them.
        c.control.set_line("WITHDRAWAL FILE #1", "FILE    dwo_3.opt");
        const ScratchDirectory scratch("derived_output_name");
        c.write(scratch.path);
        ModelState s;
        if (derived_on) {
            EXPECT_THROW(read_case(scratch.path, s), InputError);
        } else {
            EXPECT_NO_THROW(read_case(scratch.path, s));
        }
    }
}

// An output that is off is never written: its schedule is not checked.
TEST(ControlFileFields, ScheduleOfAnOutputSwitchedOffIsNotChecked) {
    CaseFiles c = make_case(CaseSpec{});
    // On outputs that are on, a frequency of 0 and a date count of 0 are both refused, as the
    // bad-input table shows for the snapshot and profile cards. The same values must pass here.
    c.control.set_field("RUN WINDOW FREQUENCIES #1", 1, "0.0");
    c.control.set_field("RESTART #1", 2, "0");
    const ScratchDirectory scratch("schedule_off");
    c.write(scratch.path);
    ModelState s;
    EXPECT_NO_THROW(read_case(scratch.path, s));
}

// The gate record is longer than 80 columns: a label and ten fields make 88, with the position in
// columns 81 to 88. A file cut at column 80 must still be read, giving a blank position and
// leaving the other fields as they were.
TEST(ControlFileFields, GateRecordCutAtColumn80LeavesThePositionBlank) {
    CaseSpec sp;
    CaseFiles c = make_case(sp);
    // line() counts from 1, as editors and messages do, while the vector counts from 0. The
    // reference is needed because the record is shortened in place.
    std::string& gate = c.control.lines[static_cast<std::size_t>(c.control.line("GATES #1") - 1)];
    // Makes sure that cutting to 80 removes just the position field. If the record ever changes
    // length, the test stops here rather than testing a different cut.
    ASSERT_EQ(gate.size(), 88u);
    gate.resize(80);
    const ScratchDirectory scratch("gate80");
    const auto& dir = scratch.path;
    c.write(dir);
    ModelState s;
    ASSERT_NO_THROW(read_case(dir, s));
    EXPECT_TRUE(s.struc.GATE_POSITION(1).blank());
    EXPECT_DOUBLE_EQ(s.struc.GATE_SUBMERGED_OPENING_EXPONENT(1), 1.0);
}

// This card has no label: the name is in columns 1 to 8 and the switch in columns 9 to 16. A name
// typed after a label's width of blanks therefore lands in the switch, and the name stays blank.
// The reader keeps both as written and does not refuse them.
TEST(ControlFileFields, ConstituentNameShiftedByALabelBecomesTheSwitch) {
    CaseSpec sp;
    CaseFiles c = make_case(sp);
    c.control.set_line("CONSTITUENT NAMES #1", "             TDS");
    const ScratchDirectory scratch("shifted_name");
    const auto& dir = scratch.path;
    c.write(dir);
    ModelState s;
    ASSERT_NO_THROW(read_case(dir, s));
    EXPECT_TRUE(s.param.CONSTITUENT_NAME(1).blank());
    EXPECT_TRUE(s.param.CONSTITUENT_SWITCH(1) == "     TDS");
}

// A file name is columns 9-80: 72 characters used whole, blanks after
// column 80 and trailing blanks not part of it (a name that goes on past
// column 80 is refused).
TEST(ControlFileFields, FileNamesAreColumns9To80) {
    CaseSpec sp;
    CaseFiles c = make_case(sp);
    // Columns 9 to 80 are 80 - 8 = 72 characters, the longest name that fits.
    const std::string long_name(72, 'n');
    // The record is 8 + 72 + 8 = 88 columns long. The eight blanks past column 80 must be ignored,
    // in contrast to the bad-input row where four letters follow there and the name is refused.
    c.control.set_line("SPARE FILE NAME #1", "SPARE   " + long_name + "        ");
    c.control.set_line("METEOROLOGY FILES #1", "MET     met_wb1.npt        ");
    const ScratchDirectory scratch("names");
    const auto& dir = scratch.path;
    c.write(dir);
    ModelState s;
    ASSERT_NO_THROW(read_case(dir, s));
    EXPECT_EQ(s.run.SPARE_FILE_NAME.trimmed(), long_name);
    EXPECT_EQ(s.files.METEOROLOGY_FILE(1).trimmed(), "met_wb1.npt");
}

// A keyword written almost right keeps its meaning as written (it is not the
// keyword), and a word that is none of a field's keywords selects the field's
// default: each draws one warning naming file, line and field, the accepted
// words and what the field is taken as.  Accepted words and blanks draw none.
TEST(ControlFileFields, AlmostRightKeywordsWarnOnStandardError) {
    struct Case {
        const char* tag;
        // Counted from 1 after the label, so field n starts at offset 8 * n. Field 7 covers
        // columns 57 to 64.
        int field;
        // Must be exactly eight characters, blanks included, since it takes the place of a whole
        // field.
        const char* text;
        const char* name;
        const char* says;  // part of the warning, or nullptr for none
    };
    // The default depends on the field: only an exact ON turns the viscosity limit on, while only
    // an exact OFF turns the wind off, so a misspelt word gives OFF in one and ON in the other. A
    // left-justified OFF on the viscosity limit draws no warning, because the field is taken as
    // OFF either way.
    const Case cases[] = {
        {"TIMESTEP LIMITS #1", 1, "ON      ", "TIMESTEP_VISCOSITY_LIMIT_SWITCH", "it is taken as OFF"},
        {"TIMESTEP LIMITS #1", 1, "  ON    ", "TIMESTEP_VISCOSITY_LIMIT_SWITCH",
         "\"  ON    \" is not the keyword \"      ON\" (right-justified, upper case); it is taken as OFF"},
        {"FRICTION AND SEDIMENT HEAT #1", 7, "    mann", "FRICTION_TYPE", "it is taken as Chezy coefficients"},
        {"FORCING SWITCHES #1", 1, "     off", "WIND_SWITCH", "it is taken as ON (the wind stays on)"},
        {"TRANSPORT #1", 1, "  Upwind", "TRANSPORT_SCHEME", "it is taken as QUICKEST without limiter"},
        {"KINETIC FLUX #1", 1, "ASCII   ", "FLUX_FILE_FORMAT", "it is taken as OFF (no kinetic-flux file)"},
        {"REAERATION #1", 1, "   river", "REAERATION_TYPE", "\"   RIVER\""},
        {"PRINTER #1", 1, "IV      ", "PRINTER_TYPE", "it is taken as no printer"},
        {"PRINTER #1", 1, "    NONE", "PRINTER_TYPE",
         "\"    NONE\" is none of the keywords of this field (\"      II\", \"     III\", \"      IV\", "
         "right-justified); it is taken as no printer: the snapshot gets no printer control header"},
        {"INITIAL CONDITIONS #1", 3, "   SALTY", "WATER_TYPE",
         "(\"   FRESH\", \"    SALT\", right-justified); it is taken as neither: the density follows from "
         "temperature alone"},
        {"TIMESTEP LIMITS #1", 1, "     YES", "TIMESTEP_VISCOSITY_LIMIT_SWITCH",
         "(\"      ON\", \"     OFF\", right-justified); it is taken as OFF"},
        {"TIMESTEP LIMITS #1", 1, "     OFF", "TIMESTEP_VISCOSITY_LIMIT_SWITCH", nullptr},
        {"TIMESTEP LIMITS #1", 1, "OFF     ", "TIMESTEP_VISCOSITY_LIMIT_SWITCH", nullptr},
        {"TIMESTEP LIMITS #1", 1, "        ", "TIMESTEP_VISCOSITY_LIMIT_SWITCH", nullptr},
        {"FORCING SWITCHES #1", 1, "      ON", "WIND_SWITCH", nullptr},
        {"FRICTION AND SEDIMENT HEAT #1", 7, "   CHEZY", "FRICTION_TYPE", nullptr},
        {"TRANSPORT #1", 1, "QUICKEST", "TRANSPORT_SCHEME", nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        CaseSpec sp;
        CaseFiles c = make_case(sp);
        std::string& line = c.control.lines[static_cast<std::size_t>(c.control.line(k.tag) - 1)];
        // Eight columns are exchanged for eight characters, so the fields behind keep their
        // places. If the record were too short to reach the field, replace would throw
        // std::out_of_range.
        line.replace(static_cast<std::size_t>(8 * k.field), 8, k.text);
        const ScratchDirectory scratch("keyword");
        const auto& dir = scratch.path;
        c.write(dir);
        ModelState s;
        ::testing::internal::CaptureStderr();
        ASSERT_NO_THROW(read_case(dir, s)) << k.text;
        const std::string err = ::testing::internal::GetCapturedStderr();
        const std::string where = "hydrostrat: warning: hs_con.npt:" + std::to_string(c.control.line(k.tag)) +
                                  ": field " + k.name + ": ";
        if (k.says) {
            // rfind with start 0 finds the text only at the very beginning, so this is a test for
            // a prefix: the warning must open with program, file, line and field.
            EXPECT_EQ(err.rfind(where, 0), 0u) << k.text << "\n" << err;
            EXPECT_NE(err.find(k.says), std::string::npos) << err;
            // The first line break must also be the last character, which means exactly one line
            // was written.
            EXPECT_EQ(err.find('\n'), err.size() - 1) << "one warning line only\n" << err;
        } else {
            EXPECT_EQ(err, "") << k.text;
        }
    }
    // The meaning stays the one of the text as written.
    CaseSpec sp;
    CaseFiles c = make_case(sp);
    // After the eight-column label come "ON      " and "      ON": the same word left-justified in
    // the first field and right-justified in the second. Only the second equals the keyword, so
    // one record shows both outcomes.
    c.control.set_line("TIMESTEP LIMITS #1", "TSTEP   ON            ON");
    const ScratchDirectory scratch("keyword_meaning");
    const auto& dir = scratch.path;
    c.write(dir);
    ModelState s;
    ::testing::internal::CaptureStderr();
    ASSERT_NO_THROW(read_case(dir, s));
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(s.wbset.TIMESTEP_VISCOSITY_LIMIT_SWITCH(1) == "ON      ");
    EXPECT_FALSE(s.wbset.TIMESTEP_VISCOSITY_LIMIT_SWITCH(1) == ON);
    EXPECT_TRUE(s.wbset.TIMESTEP_WAVE_LIMIT_SWITCH(1) == ON);
}

// Coefficients that only the kinetics use are not tested while constituents
// are not computed.
TEST(ControlFileFields, KineticCoefficientsAreFreeWithoutConstituents) {
    CaseSpec sp;
    sp.constituents = false;
    CaseFiles c = make_case(sp);
    // This 0 and the reaeration equation 0 below are both refused in the bad-input table, where
    // constituents are computed. Here they must be accepted, and stored as 0 rather than replaced
    // by a default.
    c.control.set_field("ALGAL STOICHIOMETRY #1", 5, "0.");
    c.control.set_field("REAERATION #1", 2, "0");
    const ScratchDirectory scratch("no_kinetics");
    const auto& dir = scratch.path;
    c.write(dir);
    ModelState s;
    ASSERT_NO_THROW(read_case(dir, s));
    EXPECT_DOUBLE_EQ(s.param.ALGAL_CHLOROPHYLL_RATIO(1), 0.0);
    EXPECT_EQ(s.wbset.REAERATION_EQUATION(1), 0);
}

// ---------------------------------------------------------------------------
// Bad input.

struct BadInput {
    const char* name;
    std::function<void(CaseSpec&)> shape;        // the case before it is spoilt
    // Runs on the finished text of the files, after shape has settled their layout, and so can
    // write things that no CaseSpec would produce.
    std::function<void(CaseFiles&)> spoil;
    std::string file;                             // file named in the message
    // A function rather than a number, because the line depends on the shape of the case. It is
    // called with the spoilt case, which matters for files that end early: their error is expected
    // one line after the last line that is left.
    std::function<int(const CaseFiles&)> line;    // line named in the message
    std::string field;                            // field named ("" for a file that ends early)
};

void PrintTo(const BadInput& b, std::ostream* os) { *os << b.name; }

// The tag is captured by value, since the function is kept in the table and called long after the
// argument is gone. The same holds for the helpers below.
std::function<int(const CaseFiles&)> control_line(const std::string& tag) {
    return [tag](const CaseFiles& c) { return c.control.line(tag); };
}
// Looks in the file of the first waterbody, the same one that set_bathymetry spoils, so the two
// belong together in a row.
std::function<int(const CaseFiles&)> bathymetry_line(const std::string& tag) {
    return [tag](const CaseFiles& c) { return c.bathymetry[0].line(tag); };
}
// Changes field n, counted from 1 after the label, of the record with this tag and leaves the rest
// of the file alone.
std::function<void(CaseFiles&)> set_control(const std::string& tag, int n, const std::string& text) {
    return [=](CaseFiles& c) { c.control.set_field(tag, n, text); };
}
std::function<void(CaseFiles&)> set_bathymetry(const std::string& tag, int n, const std::string& text) {
    return [=](CaseFiles& c) { c.bathymetry[0].set_field(tag, n, text); };
}
// The label is padded to eight columns so that the name starts at column 9. The name is a
// std::string so that a row can hold a NUL; such rows give the length explicitly, 9 for
// "met\0x.npt", as the literal would otherwise end at the NUL.
std::function<void(CaseFiles&)> set_name(const std::string& tag, const std::string& name) {
    return [=](CaseFiles& c) { c.control.set_line(tag, "FILE    " + name); };
}
// For rows that need no special shape: the default case is spoilt as it stands.
void plain(CaseSpec&) {}

// Each row spoils a readable case and states where the error must point. Many values lie just past
// a limit: 13 is refused as a layer, 15 as a number of segments, and 169 is 12 * 14 + 1
// time-series points. When an output clashes with an input, the expected line is that of the
// output, even where the row changed the input's name. Names built from a segment number are
// reported at the segment card.
const BadInput BAD_INPUTS[] = {
    // Counts larger than the lists or arrays they fill.
    {"date_list_above_capacity", plain, set_control("TIMESTEP CONTROL #1", 1, "21"), "hs_con.npt",
     control_line("TIMESTEP CONTROL #1"), "NDLT_DATES"},
    {"negative_date_count", plain, set_control("TIMESTEP CONTROL #1", 1, "-1"), "hs_con.npt",
     control_line("TIMESTEP CONTROL #1"), "NDLT_DATES"},
    {"snapshot_dates_above_capacity", plain, set_control("SNAPSHOT #1", 2, "21"), "hs_con.npt",
     control_line("SNAPSHOT #1"), "SNAPSHOT_DATE_COUNT"},
    {"outlet_count_above_maximum", plain, set_control("OUTLET COUNTS #1", 1, "2"), "hs_con.npt",
     control_line("OUTLET COUNTS #1"), "OUTLET_COUNT"},
    {"more_snapshot_segments_than_segments", plain, set_control("SNAPSHOT #1", 3, "15"), "hs_con.npt",
     control_line("SNAPSHOT #1"), "SNAPSHOT_SEGMENT_COUNT"},
    {"more_time_series_points_than_cells", plain, set_control("TIME SERIES #1", 3, "169"), "hs_con.npt",
     control_line("TIME SERIES #1"), "NTIME_SERIES_SEGMENTS"},
    {"more_withdrawal_outputs_than_segments", plain, set_control("WITHDRAWAL OUTPUT #1", 3, "15"), "hs_con.npt",
     control_line("WITHDRAWAL OUTPUT #1"), "NWITHDRAWAL_OUTPUT_SEGMENTS"},
    // Segment, layer, branch numbers outside their ranges.
    {"withdrawal_in_a_boundary_segment", plain, set_control("WITHDRAWAL SEGMENTS #1", 1, "1"), "hs_con.npt",
     control_line("WITHDRAWAL SEGMENTS #1"), "IWD"},
    {"tributary_outside_the_grid", plain, set_control("TRIBUTARY SEGMENTS #1", 1, "999"), "hs_con.npt",
     control_line("TRIBUTARY SEGMENTS #1"), "ITR"},
    {"pipe_into_no_branch", plain, set_control("PIPES #1", 2, "14"), "hs_con.npt", control_line("PIPES #1"),
     "PIPE_DOWNSTREAM_SEGMENT"},
    {"pipe_inverts_drop_more_than_its_length", plain, set_control("PIPES #1", 4, "-95.0"), "hs_con.npt",
     control_line("PIPES #1"), "PIPE_DOWNSTREAM_INVERT"},
    {"open_pipe_without_length", plain, set_control("PIPES #1", 6, "0.0"), "hs_con.npt", control_line("PIPES #1"),
     "PIPE_LENGTH"},
    {"pump_outside_the_grid", plain, set_control("PUMPS #1", 1, "-3"), "hs_con.npt", control_line("PUMPS #1"),
     "PUMP_UPSTREAM_SEGMENT"},
    {"outlet_layer_below_the_grid", plain, set_control("OUTLET BOTTOM LAYERS #1", 1, "13"), "hs_con.npt",
     control_line("OUTLET BOTTOM LAYERS #1"), "STRUCTURE_BOTTOM_LAYER_LIMIT_INPUT"},
    {"gate_layer_limit_negative", plain, set_control("GATE UPSTREAM ENDS #1", 4, "-1"), "hs_con.npt",
     control_line("GATE UPSTREAM ENDS #1"), "GATE_UPSTREAM_TOP_LAYER_LIMIT"},
    {"weir_layer_outside", plain, set_control("INTERNAL WEIR TOP LAYERS #1", 1, "40"), "hs_con.npt",
     control_line("INTERNAL WEIR TOP LAYERS #1"), "INTERNAL_WEIR_TOP_LAYER"},
    {"snapshot_of_a_boundary_segment", plain, set_control("SNAPSHOT SEGMENTS #1", 2, "1"), "hs_con.npt",
     control_line("SNAPSHOT SEGMENTS #1"), "SNAPSHOT_SEGMENT"},
    {"profile_segment_of_another_waterbody", [](CaseSpec& sp) { sp.waterbodies = 2; },
     set_control("PROFILE SEGMENTS #1", 1, "16"), "hs_con.npt", control_line("PROFILE SEGMENTS #1"),
     "PROFILE_SEGMENT"},
    {"time_series_depth_naming_no_layer", plain, set_control("TIME SERIES DEPTHS #1", 2, "-13"), "hs_con.npt",
     control_line("TIME SERIES DEPTHS #1"), "TIME_SERIES_DEPTH"},
    {"waterbody_branch_outside", plain, set_control("WATERBODIES #1", 5, "2"), "hs_con.npt",
     control_line("WATERBODIES #1"), "WATERBODY_LAST_BRANCH"},
    {"branch_without_upstream_boundary_segment", plain, set_control("BRANCHES #1", 1, "1"), "hs_con.npt",
     control_line("BRANCHES #1"), "BRANCH_UPSTREAM_SEGMENT"},
    {"branch_without_downstream_boundary_segment", plain, set_control("BRANCHES #1", 2, "14"), "hs_con.npt",
     control_line("BRANCHES #1"), "BRANCH_DOWNSTREAM_SEGMENT"},
    {"branches_sharing_a_boundary_segment", [](CaseSpec& sp) { sp.branches_per_waterbody = 2; },
     set_control("BRANCHES #2", 1, "15"), "hs_con.npt", control_line("BRANCHES #2"), "BRANCH_UPSTREAM_SEGMENT"},
    {"waterbodies_sharing_a_branch", [](CaseSpec& sp) { sp.waterbodies = 2; },
     set_control("WATERBODIES #2", 4, "1"), "hs_con.npt", control_line("WATERBODIES #2"),
     "WATERBODY_FIRST_BRANCH"},
    {"branch_in_no_waterbody", [](CaseSpec& sp) { sp.branches_per_waterbody = 2; },
     set_control("WATERBODIES #1", 5, "1"), "hs_con.npt", control_line("WATERBODIES #1"), "WATERBODY_LAST_BRANCH"},
    {"head_code_naming_no_segment", plain, set_control("BRANCHES #1", 4, "-999"), "hs_con.npt",
     control_line("BRANCHES #1"), "DOWNSTREAM_HEAD_SEGMENT"},
    {"reverse_flow_branch_outside", plain, set_control("REVERSED OUTLET FLOW #1", 1, "5"), "hs_con.npt",
     control_line("REVERSED OUTLET FLOW #1"), "REVERSE_FLOW_BRANCH"},
    {"withdrawal_layer_limit_below_the_grid", plain, set_control("WITHDRAWAL BOTTOM LAYERS #1", 1, "13"),
     "hs_con.npt", control_line("WITHDRAWAL BOTTOM LAYERS #1"), "WITHDRAWAL_BOTTOM_LAYER_LIMIT"},
    // Time limits.
    {"end_day_before_the_start_day", plain, set_control("TIME LIMITS #1", 2, "0.5"), "hs_con.npt",
     control_line("TIME LIMITS #1"), "END_JDAY"},
    {"start_day_beyond_any_calendar", plain, set_control("TIME LIMITS #1", 1, "1.0E+30"), "hs_con.npt",
     control_line("TIME LIMITS #1"), "START_JDAY"},
    {"end_day_beyond_any_calendar", plain, set_control("TIME LIMITS #1", 2, "2.0E+06"), "hs_con.npt",
     control_line("TIME LIMITS #1"), "END_JDAY"},
    // Initial-condition codes between -1 and 0 select no mode; values no
    // water body can have.
    {"temperature_code_between_minus_one_and_zero", plain, set_control("INITIAL CONDITIONS #1", 1, "-0.5"),
     "hs_con.npt", control_line("INITIAL CONDITIONS #1"), "TEMPERATURE_INITIAL_VALUE"},
    {"temperature_initial_value_of_1e300", plain, set_control("INITIAL CONDITIONS #1", 1, "1.0E+300"),
     "hs_con.npt", control_line("INITIAL CONDITIONS #1"), "TEMPERATURE_INITIAL_VALUE"},
    {"concentration_code_between_minus_one_and_zero", plain, set_control("INITIAL CONCENTRATIONS #1", 1, "-0.01"),
     "hs_con.npt", control_line("INITIAL CONCENTRATIONS #1"), "CONSTITUENT_INITIAL_VALUE"},
    {"concentration_initial_value_of_1e307", plain, set_control("INITIAL CONCENTRATIONS #3", 1, "1.0E+307"),
     "hs_con.npt", control_line("INITIAL CONCENTRATIONS #3"), "CONSTITUENT_INITIAL_VALUE"},
    {"sediment_code_between_minus_one_and_zero", plain, set_control("SEDIMENT #1", 3, "-0.5"), "hs_con.npt",
     control_line("SEDIMENT #1"), "SEDIMENT_INITIAL_VALUE"},
    {"epiphyton_code_between_minus_one_and_zero",
     plain,
     [](CaseFiles& c) {
         // Two edits, so that the faulty code belongs to a group that is switched on.
         c.control.set_field("EPIPHYTON SWITCHES #1", 1, "      ON");
         c.control.set_field("EPIPHYTON INITIAL VALUES #1", 1, "-0.5");
     },
     "hs_con.npt", control_line("EPIPHYTON INITIAL VALUES #1"), "EPIPHYTON_INITIAL_VALUE"},
    {"grid_bottom_beyond_any_elevation", plain, set_control("WATERBODIES #1", 3, "1.0E+200"), "hs_con.npt",
     control_line("WATERBODIES #1"), "BOTTOM_ELEVATION"},
    // Values later used as divisors or step controls.
    {"kinetics_interval_zero", plain, set_control("CONSTITUENT COMPUTATION #1", 3, "0"), "hs_con.npt",
     control_line("CONSTITUENT COMPUTATION #1"), "KINETICS_UPDATE_INTERVAL"},
    {"timestep_floor_zero", plain, set_control("TIMESTEP CONTROL #1", 2, "0."), "hs_con.npt",
     control_line("TIMESTEP CONTROL #1"), "DLT_FLOOR"},
    {"maximum_timestep_zero", plain, set_control("MAXIMUM TIMESTEPS #1", 2, "0"), "hs_con.npt",
     control_line("MAXIMUM TIMESTEPS #1"), "DLT_MAXIMUM"},
    {"timestep_fraction_above_one", plain, set_control("TIMESTEP FRACTIONS #1", 1, "1.5"), "hs_con.npt",
     control_line("TIMESTEP FRACTIONS #1"), "DLT_FRACTION"},
    {"timestep_fraction_zero", plain, set_control("TIMESTEP FRACTIONS #1", 2, "0.0"), "hs_con.npt",
     control_line("TIMESTEP FRACTIONS #1"), "DLT_FRACTION"},
    {"no_timestep_entry", plain, set_control("TIMESTEP CONTROL #1", 1, "0"), "hs_con.npt",
     control_line("TIMESTEP CONTROL #1"), "NDLT_DATES"},
    {"wind_height_zero", plain, set_control("HEAT EXCHANGE #1", 9, "0."), "hs_con.npt",
     control_line("HEAT EXCHANGE #1"), "WIND_HEIGHT"},
    {"wind_height_of_the_10_m_roughness", plain, set_control("HEAT EXCHANGE #1", 9, "0.01"), "hs_con.npt",
     control_line("HEAT EXCHANGE #1"), "WIND_HEIGHT"},
    {"chlorophyll_ratio_zero", plain, set_control("ALGAL STOICHIOMETRY #1", 5, "0."), "hs_con.npt",
     control_line("ALGAL STOICHIOMETRY #1"), "ALGAL_CHLOROPHYLL_RATIO"},
    {"lake_reaeration_equation_zero", plain, set_control("REAERATION #1", 2, "0"), "hs_con.npt",
     control_line("REAERATION #1"), "REAERATION_EQUATION"},
    {"river_reaeration_equation_eleven",
     plain,
     [](CaseFiles& c) {
         // The type is changed first so that equation 11 is judged as a river equation; both edits
         // fall on the same record, so the expected line is the same for either.
         c.control.set_field("REAERATION #1", 1, "   RIVER");
         c.control.set_field("REAERATION #1", 2, "11");
     },
     "hs_con.npt", control_line("REAERATION #1"), "REAERATION_EQUATION"},
    // Grids the model cannot hold water in (the dimension record is line 16).
    {"grid_of_two_layers", plain, set_control("GRID #1", 4, "2"), "hs_con.npt", control_line("GRID #1"),
     "NLAYERS"},
    {"grid_without_waterbodies", plain, set_control("GRID #1", 1, "0"), "hs_con.npt", control_line("GRID #1"),
     "NWATERBODIES"},
    // Fields that cannot be read.
    {"letter_in_a_real_field", plain, set_control("BRANCHES #1", 8, "0.1x"), "hs_con.npt",
     control_line("BRANCHES #1"), "BRANCH_SLOPE"},
    {"decimal_point_in_an_integer_field", plain, set_control("WITHDRAWAL SEGMENTS #1", 1, "4.0"), "hs_con.npt",
     control_line("WITHDRAWAL SEGMENTS #1"), "IWD"},
    {"letter_in_a_kinetic_coefficient", plain, set_control("REAERATION #1", 3, "1OO"), "hs_con.npt",
     control_line("REAERATION #1"), "REAERATION_USER_COEFFICIENT_1"},
    {"control_file_ends_early",
     plain,
     [](CaseFiles& c) { c.control.lines.resize(c.control.lines.size() - 1); },
     "hs_con.npt",
     [](const CaseFiles& c) { return static_cast<int>(c.control.lines.size()) + 1; },
     ""},
    // Output names.
    {"output_overwriting_an_input", plain, set_name("SNAPSHOT FILES #1", "mf1.npt"), "hs_con.npt",
     control_line("SNAPSHOT FILES #1"), "SNAPSHOT_FILE"},
    {"output_overwriting_the_bathymetry", plain, set_name("KINETIC FLUX FILES #1", "./bth_wb1.npt"), "hs_con.npt",
     control_line("KINETIC FLUX FILES #1"), "FLUX_FILE"},
    {"output_overwriting_the_control_file", plain, set_name("CONTOUR FILES #1", "hs_con.npt"), "hs_con.npt",
     control_line("CONTOUR FILES #1"), "CONTOUR_FILE"},
    {"output_named_twice", plain, set_name("COLUMN TABLE FILES #1", "snp_wb1.opt"), "hs_con.npt",
     control_line("COLUMN TABLE FILES #1"), "TABLE_FILE"},
    {"outputs_of_two_waterbodies_named_alike", [](CaseSpec& sp) { sp.waterbodies = 2; },
     set_name("SNAPSHOT FILES #2", "snp_wb1.opt"), "hs_con.npt", control_line("SNAPSHOT FILES #2"),
     "SNAPSHOT_FILE"},
    {"withdrawal_output_overwriting_an_input", plain, set_name("WITHDRAWAL FILE #1", "two_3.opt"), "hs_con.npt",
     control_line("WITHDRAWAL OUTPUT SEGMENTS #1"), "WITHDRAWAL_OUTPUT_SEGMENT"},
    {"time_series_overwriting_an_input", plain, set_name("SHADE FILE #1", "tsr_2.opt"), "hs_con.npt",
     control_line("TIME SERIES FILE #1"), "TIME_SERIES_FILE"},
    {"output_switched_on_without_a_name", plain, set_name("PROFILE FILES #1", ""), "hs_con.npt",
     control_line("PROFILE FILES #1"), "PROFILE_FILE"},
    {"output_named_like_the_warning_file", plain, set_name("SNAPSHOT FILES #1", "hs.wrn"), "hs_con.npt",
     control_line("SNAPSHOT FILES #1"), "SNAPSHOT_FILE"},
    {"input_named_like_the_error_file", plain, set_name("METEOROLOGY FILES #1", "hs.err"), "hs_con.npt",
     control_line("METEOROLOGY FILES #1"), "METEOROLOGY_FILE"},
    {"waterbody_without_a_bathymetry_name", [](CaseSpec& sp) { sp.waterbodies = 2; },
     set_name("BATHYMETRY FILES #1", ""), "hs_con.npt", control_line("BATHYMETRY FILES #1"), "BATHYMETRY_FILE"},
    {"file_name_holding_a_nul", plain, set_name("METEOROLOGY FILES #1", std::string("met\0x.npt", 9)),
     "hs_con.npt", control_line("METEOROLOGY FILES #1"), "METEOROLOGY_FILE"},
    {"file_name_holding_a_tab", plain, set_name("INFLOW FILES #1", "qin\tbr1.npt"), "hs_con.npt",
     control_line("INFLOW FILES #1"), "QIN_FILE"},
    {"output_name_holding_an_escape", plain, set_name("SNAPSHOT FILES #1", "snp\x1b[2J.opt"), "hs_con.npt",
     control_line("SNAPSHOT FILES #1"), "SNAPSHOT_FILE"},
    {"time_series_name_holding_a_nul", plain, set_name("TIME SERIES FILE #1", std::string("ts\0r.opt", 8)),
     "hs_con.npt", control_line("TIME SERIES FILE #1"), "TIME_SERIES_FILE"},
    {"file_name_past_column_80", plain, set_name("SNAPSHOT FILES #1", std::string(72, 's') + ".opt"), "hs_con.npt",
     control_line("SNAPSHOT FILES #1"), "SNAPSHOT_FILE"},
    // Output schedules that would write at every step.
    {"output_frequency_of_zero", plain, set_control("SNAPSHOT FREQUENCIES #1", 2, "0.0"), "hs_con.npt",
     control_line("SNAPSHOT FREQUENCIES #1"), "SNAPSHOT_FREQUENCY"},
    {"negative_time_series_frequency", plain, set_control("TIME SERIES FREQUENCIES #1", 1, "-0.5"), "hs_con.npt",
     control_line("TIME SERIES FREQUENCIES #1"), "TIME_SERIES_FREQUENCY"},
    {"kinetic_flux_frequency_of_zero", plain, set_control("KINETIC FLUX FREQUENCIES #1", 1, "0."), "hs_con.npt",
     control_line("KINETIC FLUX FREQUENCIES #1"), "FLUX_FREQUENCY"},
    {"output_switched_on_without_a_date", plain, set_control("PROFILE #1", 2, "0"), "hs_con.npt",
     control_line("PROFILE #1"), "PROFILE_DATE_COUNT"},
    {"withdrawal_output_switched_on_without_a_date", plain, set_control("WITHDRAWAL OUTPUT #1", 2, "0"),
     "hs_con.npt", control_line("WITHDRAWAL OUTPUT #1"), "NWITHDRAWAL_OUTPUT_DATES"},
    // Bathymetry.
    {"bathymetry_ends_early",
     plain,
     [](CaseFiles& c) { c.bathymetry[0].lines.resize(c.bathymetry[0].lines.size() - 1); },
     "bth_wb1.npt",
     [](const CaseFiles& c) { return static_cast<int>(c.bathymetry[0].lines.size()) + 1; },
     ""},
    {"bathymetry_letter_in_a_width", plain, set_bathymetry("CELL WIDTHS OF SEGMENT 5 #1", 3, "1O0.0"),
     "bth_wb1.npt", bathymetry_line("CELL WIDTHS OF SEGMENT 5 #1"), "CELL_WIDTH"},
    {"bathymetry_negative_width", plain, set_bathymetry("CELL WIDTHS OF SEGMENT 5 #1", 4, "-20."), "bth_wb1.npt",
     bathymetry_line("CELL WIDTHS OF SEGMENT 5 #1"), "CELL_WIDTH"},
    {"bathymetry_bottom_layer_open", plain, set_bathymetry("CELL WIDTHS OF SEGMENT 5 #2", 1, "50."), "bth_wb1.npt",
     bathymetry_line("CELL WIDTHS OF SEGMENT 5 #2"), "CELL_WIDTH"},
    {"bathymetry_surface_below_the_bottom", plain, set_bathymetry("WATER SURFACE ELEVATIONS #1", 2, "90."),
     "bth_wb1.npt", bathymetry_line("WATER SURFACE ELEVATIONS #1"), "ELWS"},
    {"bathymetry_layer_without_thickness", plain, set_bathymetry("LAYER THICKNESSES #1", 3, "0"), "bth_wb1.npt",
     bathymetry_line("LAYER THICKNESSES #1"), "LAYER_THICKNESS"},
    {"bathymetry_width_of_1e308", plain, set_bathymetry("CELL WIDTHS OF SEGMENT 5 #1", 3, "1E308"), "bth_wb1.npt",
     bathymetry_line("CELL WIDTHS OF SEGMENT 5 #1"), "CELL_WIDTH"},
    {"bathymetry_length_of_1e_minus_320", plain, set_bathymetry("SEGMENT LENGTHS #1", 4, "1.0E-320"),
     "bth_wb1.npt", bathymetry_line("SEGMENT LENGTHS #1"), "SEGMENT_LENGTH"},
    {"bathymetry_length_of_1e30", plain, set_bathymetry("SEGMENT LENGTHS #1", 1, "1.0E+30"), "bth_wb1.npt",
     bathymetry_line("SEGMENT LENGTHS #1"), "SEGMENT_LENGTH"},
    {"bathymetry_thickness_of_1e_minus_300", plain, set_bathymetry("LAYER THICKNESSES #1", 3, "1.0E-300"),
     "bth_wb1.npt", bathymetry_line("LAYER THICKNESSES #1"), "LAYER_THICKNESS"},
    {"bathymetry_thickness_of_1e300", plain, set_bathymetry("LAYER THICKNESSES #1", 2, "1.0E+300"), "bth_wb1.npt",
     bathymetry_line("LAYER THICKNESSES #1"), "LAYER_THICKNESS"},
    {"bathymetry_surface_of_1e300", plain, set_bathymetry("WATER SURFACE ELEVATIONS #1", 2, "1.0E+300"),
     "bth_wb1.npt", bathymetry_line("WATER SURFACE ELEVATIONS #1"), "ELWS"},
    {"bathymetry_segment_without_length", plain, set_bathymetry("SEGMENT LENGTHS #1", 4, "0."), "bth_wb1.npt",
     bathymetry_line("SEGMENT LENGTHS #1"), "SEGMENT_LENGTH"},
};

// Builds the spoilt case for the test below, which does the reading and compares the error.
class ControlFileBadInput : public ::testing::TestWithParam<BadInput> {
protected:
    // The case, spoilt, written to a fresh directory.
    CaseFiles write_case(const std::filesystem::path& dir) {
        // The order is fixed: shape edits the spec, make_case turns it into text, and spoil edits
        // that text. The spoilt case is returned because the expected line number is looked up in
        // it.
        CaseSpec sp;
        GetParam().shape(sp);
        CaseFiles c = make_case(sp);
        GetParam().spoil(c);
        c.write(dir);
        return c;
    }
};

TEST_P(ControlFileBadInput, RefusedNamingFileLineAndField) {
    const ScratchDirectory scratch(std::string("bad_") + GetParam().name);
    const auto& dir = scratch.path;
    const CaseFiles c = write_case(dir);
    ModelState s;
    try {
        read_case(dir, s);
        // FAIL leaves the test without throwing, so it does not end up in the handler below. An
        // exception of any other type is not caught here and is reported by GoogleTest as a
        // failure.
        FAIL() << "the input was accepted";
    } catch (const InputError& e) {
        // The error may carry a path, so only its last part is compared with the table.
        EXPECT_EQ(std::filesystem::path(e.file()).filename().string(), GetParam().file) << e.what();
        EXPECT_EQ(e.line(), GetParam().line(c)) << e.what();
        EXPECT_EQ(e.field(), GetParam().field) << e.what();
        // The card has to be named in every case, also for a file that ends early, where the field
        // is empty.
        EXPECT_FALSE(e.card().empty()) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ControlFileBadInput, ::testing::ValuesIn(BAD_INPUTS),
                         [](const ::testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

// The program itself, on every bad input of the table: status 2, one message
// naming file, line and field, and nothing written into the case.
TEST(ControlInputProgram, BadInputEndsWithStatus2AndWritesNothing) {
    // One test runs all rows, and the trace names the row in each failure. The non-fatal checks
    // let the loop go on to the next row; only a program that did not exit normally stops it.
    for (const BadInput& bad : BAD_INPUTS) {
        SCOPED_TRACE(bad.name);
        CaseSpec sp;
        bad.shape(sp);
        CaseFiles c = make_case(sp);
        bad.spoil(c);
        const ScratchDirectory scratch(std::string("run_") + bad.name);
        const auto& dir = scratch.path;
        c.write(dir);
        std::set<std::string> before;
        for (const auto& e : std::filesystem::directory_iterator(dir)) before.insert(e.path().filename().string());
        // The captured messages go to a directory of their own. Inside the case directory the file
        // would count as something the run had left behind.
        const ScratchDirectory err_dir("run_stderr");
        const auto err_file = err_dir.path / "stderr.txt";
        // The paths are in single quotes so that the shell takes blanks in them literally.
        // Standard error goes to the file that is read back below, and standard output is dropped.
        const std::string cmd = std::string("'") + HS_EXECUTABLE + "' '" + dir.string() + "' 2> '" +
                                err_file.string() + "' > /dev/null";
        // system() returns a wait status, not the exit code, so it is unpacked with WIFEXITED and
        // WEXITSTATUS. A program that the shell cannot find gives 127 and fails the comparison
        // with 2.
        const int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2);
        std::ifstream in(err_file);
        std::stringstream err;
        err << in.rdbuf();
        const std::string where = bad.file + ":" + std::to_string(bad.line(c)) + ": ";
        EXPECT_EQ(err.str().rfind("hydrostrat: error: ", 0), 0u) << err.str();
        EXPECT_NE(err.str().find(where), std::string::npos) << err.str();
        // A file that ends early has no field to name, so only file and line are looked for in
        // that case.
        if (!bad.field.empty()) {
            EXPECT_NE(err.str().find("field " + bad.field + ": "), std::string::npos) << err.str();
        }
        std::set<std::string> after;
        for (const auto& e : std::filesystem::directory_iterator(dir)) after.insert(e.path().filename().string());
        // The comparison is by name: it shows files that were added or removed, not changes inside
        // a file that was there before.
        EXPECT_EQ(before, after) << "the run left files behind";
    }
}


// ---------------------------------------------------------------------------
// The bundled example.

TEST(BundledExample, ReadsCompletely) {
    // Read straight from the source tree with the same steps as the written cases, so the example
    // must also end exactly at its last card.
    const std::filesystem::path dir = std::filesystem::path(HS_SOURCE_DIR) / "examples" / "reservoir";
    ModelState s;
    ::testing::internal::CaptureStderr();
    ASSERT_NO_THROW(read_case(dir, s));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the example draws no warning";

    const Dimensions& d = s.dims;
    EXPECT_EQ(d.NWATERBODIES, 1);
    EXPECT_EQ(d.NBRANCHES, 1);
    const Integer us = s.branch.BRANCH_UPSTREAM_SEGMENT(1), ds = s.branch.BRANCH_DOWNSTREAM_SEGMENT(1);
    // Both ends belong to the branch, hence the + 1: segments 2 to 21 would be 20 segments, the
    // smallest number accepted.
    EXPECT_GE(ds - us + 1, 20);
    EXPECT_GE(d.NLAYERS, 25);
    EXPECT_EQ(s.rel.OUTLET_COUNT(1), 1);
    EXPECT_DOUBLE_EQ(s.run.START_JDAY, 1.0);
    EXPECT_GE(s.run.END_JDAY - s.run.START_JDAY, 365.0);

    // Realistic segment lengths, and a bottom that rises upstream with widths
    // that narrow with depth and with distance from the dam.
    auto bottom_layer = [&](Integer i) {
        // Gives the deepest layer reached from layer 2 downwards without meeting a width of 0, or
        // 0 if layer 2 itself is closed. Widths 300, 200, 0 in layers 2, 3, 4 give 3. The layer
        // number is tested before the width is read, so the loop does not look past the last
        // layer.
        Integer kb = 0;
        for (Integer k = 2; k <= d.NLAYERS && s.cell.CELL_WIDTH(k, i) > 0.0; ++k) kb = k;
        return kb;
    };
    for (Integer i = us; i <= ds; ++i) {
        EXPECT_GE(s.seg.SEGMENT_LENGTH(i), 500.0);
        EXPECT_LE(s.seg.SEGMENT_LENGTH(i), 3000.0);
        // Layers are numbered downwards and segments towards the dam, so a bed that falls towards
        // the dam means that the bottom layer may stay or grow from one segment to the next, but
        // not shrink.
        if (i > us) { EXPECT_GE(bottom_layer(i), bottom_layer(i - 1)) << "segment " << i; }
        // Starts at 3 because each layer is compared with the one above it, and layer 2 is the
        // first that holds a width of interest.
        for (Integer k = 3; k <= bottom_layer(i); ++k) {
            EXPECT_LE(s.cell.CELL_WIDTH(k, i), s.cell.CELL_WIDTH(k - 1, i)) << "layer " << k << " segment " << i;
        }
        // The first segment has no neighbour upstream within the branch; the one before it is a
        // boundary segment and is left out of the comparison.
        if (i == us) continue;
        // Only layers open in the upstream neighbour are compared; below its bottom there is no
        // open width there to hold against this segment.
        for (Integer k = 2; k <= bottom_layer(i - 1); ++k) {
            EXPECT_GE(s.cell.CELL_WIDTH(k, i), s.cell.CELL_WIDTH(k, i - 1)) << "layer " << k << " segment " << i;
        }
    }
    // The dam end has to be at least 11 layers deeper than the upstream end: with a bottom layer
    // of 12 upstream, 22 would fail and 23 would pass.
    EXPECT_GT(bottom_layer(ds), bottom_layer(us) + 10);
}

}  // namespace
}  // namespace hs
