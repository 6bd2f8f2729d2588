/*
 * Compares the snapshot, its layer-by-segment tables and the closing run statistics with the exact
 * text expected. A test sets only the state its lines depend on, runs WRITE_SNAPSHOT, OUTPUT or
 * another writer on a file, and looks at whole lines, line counts or the full text. Column
 * positions matter throughout, so blanks in the expected strings are part of the check. OUTPUT is
 * also called directly, in which case the test sets IWATERBODY first and passes the segment count
 * and deepest layer itself.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "output_fixture.hpp"

namespace hs {
namespace {

using namespace output_testing;

CaseSpec two_waterbodies() {
    CaseSpec c;
    c.nsegments = 10;
    // Waterbody 2 consists of branch 2 alone, whose downstream segment is 8. That is why the
    // meteorology test sets its expected values at segment 8.
    c.branches = {{2, 4}, {6, 8}};
    c.waterbodies = {{1, 1}, {2, 2}};
    return c;
}

int count_lines_starting(const std::string& t, const std::string& head) {
    int n = 0;
    // rfind with position 0 can match only at the start of the line, so the same text further
    // along is not counted; the comparison adds 0 or 1.
    for (const auto& l : lines_of(t)) n += l.rfind(head, 0) == 0;
    return n;
}

TEST(Snapshot, TimeBlockAndTheWaterbodysOwnMeteorology) {
    OutputCase c(two_waterbodies());
    auto& s = c.s();
    auto& r = s.run;
    // The time steps are cut to whole seconds, not rounded: 59.9 prints as 59, 12.5 as 12 and 44.4
    // as 44.
    r.DLT_DISPLAYED = 59.9;
    r.KLOC = 3, r.ILOC = 7, r.KMIN = 4, r.IMIN = 6;
    r.MINDLT = 12.5;
    // The fraction of the day is printed as hours: 0.25 x 24 = 6.00.
    r.JDMIN = 100.25;
    r.DLTAV = 44.4;
    r.NIT = 1234;
    r.NV = 5;
    // Each waterbody prints the equilibrium temperature and exchange
    // coefficient of the downstream segment of its own first branch.
    s.seg.ET(4) = 11.0;
    // Segment 8 ends the branch of waterbody 2, so 22.5 must appear; the 11.0 of segment 4 would
    // show that waterbody 1 had been read.
    s.seg.ET(8) = 22.5;
    s.seg.CSHE(8) = 3.5e-7;
    s.wb.TAIR(2) = -1.25;
    s.wb.SRON(2) = 250.0;
    s.out.SNAPSHOT_SEGMENT_COUNT(2) = 1;
    s.out.SNAPSHOT_SEGMENT(1, 2) = 7;
    const std::string t = c.text_of([&](OutputFile& f) { WRITE_SNAPSHOT(s, f, 2); });
    const auto l = lines_of(t);
    // Stops the test before the fixed indices below could run past the end of a short snapshot.
    ASSERT_GT(l.size(), 40u);
    EXPECT_EQ(l[0], "HYDROSTRAT");
    EXPECT_EQ(l[1].substr(0, 8), " Title 1");
    // One leading blank and a title padded to 72 characters.
    EXPECT_EQ(l[1].size(), 73u);
    const std::vector<std::string> time = {
        "",
        " Time Parameters",
        "   Gregorian date      [GDAY] =              April 10, 2026",
        "   Julian date         [JDAY] =       100 days 12.00 hours",
        "   Elapsed time      [ELTMJD] =         0 days 12.00 hours",
        "   Timestep             [DLT] =        59 sec",
        "     at location  [KLOC,ILOC] = (3,7)",
        "   Minimum timestep  [MINDLT] =        12 sec ",
        "     at Julian day    [JDMIN] =       100 days  6.00 hours",
        "     at location  [KMIN,IMIN] = (4,6)",
        "   Average timestep   [DLTAV] =        44 sec",
        "   Number of iterations [NIT] =      1234",
        "   Number of violations  [NV] =         5",
        "",
        " Meteorological Parameters",
        "   Input",
        "     Air temperature          [TAIR] =    -1.25 \xf8" "C",
    };
    // The program name and eleven titles take indices 0 to 11, so the time block starts at 12. The
    // message counts lines from 1.
    for (std::size_t n = 0; n < time.size(); ++n) EXPECT_EQ(l[12 + n], time[n]) << "line " << 13 + n;
    const auto has = [&](const std::string& x) { return std::find(l.begin(), l.end(), x) != l.end(); };
    // The literal is split after \xf8 because C is a hexadecimal digit and would otherwise be read
    // as part of the escape.
    EXPECT_TRUE(has("       Equilibrium temperature    [ET] =    22.50 \xf8" "C"));
    EXPECT_TRUE(has("       Surface heat exchange    [CSHE] = 0.35E-06 m/sec"));
    EXPECT_TRUE(has("       Net short wave radiation [SRON] = 0.25E+03 W/m^2"));
}

TEST(Snapshot, ABalanceWithAZeroDivisorPrintsZeroPercent) {
    OutputCase c;
    auto& s = c.s();
    s.wb.VOLUME_BALANCE_ON(1) = true;
    s.wb.ENERGY_BALANCE_ON(1) = true;
    s.branch.VOLSBR(1) = 0.0;
    s.branch.VOLTBR(1) = 5.0;
    // An earlier, nonzero percentage must not show through.
    s.run.VOLUME_BALANCE_PERCENT_ERROR = 0.5;
    s.run.ENERGY_BALANCE_PERCENT_ERROR = 0.5;
    s.out.SNAPSHOT_SEGMENT_COUNT(1) = 1;
    s.out.SNAPSHOT_SEGMENT(1, 1) = 4;
    const std::string t = c.text_of([&](OutputFile& f) { WRITE_SNAPSHOT(s, f, 1); });
    // The two label forms differ in the blanks before the equals sign, so neither count takes in
    // lines of the other form.
    EXPECT_EQ(count_lines_starting(t, "     Percent error            =  0.00000000E+00 %"), 2);
    EXPECT_EQ(count_lines_starting(t, "     Percent error                       =  0.00000000E+00 %"), 2);
    // Only the percentage is forced to zero; the volume change still prints its own 5.0.
    EXPECT_NE(t.find("     Temporal change [VOLTBR] =  0.50000000E+01 m^3"), std::string::npos);
}

// The expected lengths leave out the newline: setup is for the separate setup line, before and
// after for the two escape lines inside a snapshot.
struct PrinterCase {
    const char* name;
    int type;  // 2, 3, 4 or 0 for none
    std::size_t setup, before, after;
};

class PrinterLines : public ::testing::TestWithParam<PrinterCase> {};

TEST_P(PrinterLines, HaveTheirLengths) {
    const PrinterCase& p = GetParam();
    OutputCase c;
    auto& s = c.s();
    s.run.PRINTER_TYPE_II = p.type == 2;
    s.run.PRINTER_TYPE_III = p.type == 3;
    s.run.PRINTER_TYPE_IV = p.type == 4;
    const std::string setup = c.text_of([&](OutputFile& f) { WRITE_PRINTER_SETUP_LINE(s, f); });
    // Empty output is handled apart because size() - 1 would wrap around to a huge unsigned
    // number.
    EXPECT_EQ(setup.empty() ? 0 : setup.size() - 1, p.setup);
    s.out.SNAPSHOT_SEGMENT_COUNT(1) = 1;
    s.out.SNAPSHOT_SEGMENT(1, 1) = 4;
    const std::string t = c.text_of([&](OutputFile& f) { WRITE_SNAPSHOT(s, f, 1); });
    // Collects the lengths of the lines that begin with the escape character, in file order, so
    // the first is compared with before and the second with after.
    std::vector<std::size_t> esc;
    for (const auto& l : lines_of(t))
        if (!l.empty() && l[0] == '\x1b') esc.push_back(l.size());
    if (p.type == 0) {
        EXPECT_TRUE(esc.empty());
    } else {
        // Must be an ASSERT: the two elements are indexed right after it.
        ASSERT_EQ(esc.size(), 2u);
        EXPECT_EQ(esc[0], p.before);
        EXPECT_EQ(esc[1], p.after);
    }
}

INSTANTIATE_TEST_SUITE_P(Types, PrinterLines,
                         ::testing::Values(PrinterCase{"II", 2, 27, 14, 26}, PrinterCase{"III", 3, 46, 16, 45},
                                           PrinterCase{"IV", 4, 42, 16, 42}, PrinterCase{"none", 0, 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A grid of `nlayers` layers with every hydrodynamic table selected but the
// first `ntables`: how many page heads the snapshot writes.
int page_heads(int nlayers, int ntables) {
    CaseSpec spec;
    spec.nlayers = nlayers;
    OutputCase c(spec);
    auto& s = c.s();
    s.wb.KTWB(1) = 2;
    s.out.SNAPSHOT_SEGMENT_COUNT(1) = 2;
    s.out.SNAPSHOT_SEGMENT(1, 1) = 3;
    s.out.SNAPSHOT_SEGMENT(2, 1) = 4;
    s.out.SNAPSHOT_DEEPEST_LAYER(1) = 3;
    // Switches on tables 1 to ntables and switches off the rest up to 15, so ntables = 0 selects
    // none.
    for (int j = 1; j <= 15; ++j) {
        s.out.HYDRODYNAMIC_OUTPUT(j, 1) = j <= ntables;
        s.out.HYDRODYNAMIC_GRAPH_FORMAT(j) = Text<9>("(F10.3)");
    }
    OutputFile f;
    const auto path = c.dir.path / "grid";
    f.create(path, "grid");
    s.run.IWATERBODY = 1;
    Integer first = 0, skipped = 0;
    OUTPUT(s, f, s.run.JDAY, first, 2, 3, skipped);
    // The file is closed before it is read back, so that text still held in a buffer is not
    // missed.
    f.close();
    // The 1 in front of the title is the Fortran carriage control for a new page; the other title
    // lines start with a blank, so one match means one page head.
    return count_lines_starting(OutputCase::read(path), "1Title 1");
}

TEST(GridTables, PagesHoldTwoTablesOrOne) {
    // NLAYERS - KT = 20: the first table brings the count to 60, the second to 86.
    EXPECT_EQ(page_heads(22, 4), 2);
    // Four tables fill two pages, so a fifth needs a third page even though it stands there alone.
    EXPECT_EQ(page_heads(22, 5), 3);
    // NLAYERS - KT = 27: every table starts its own page.
    EXPECT_EQ(page_heads(29, 4), 4);
    // No table selected: surface rows only, no page head.
    EXPECT_EQ(page_heads(22, 0), 0);
}

TEST(GridTables, SurfaceRowsAndOneTableByteForByte) {
    OutputCase c;
    auto& s = c.s();
    s.wb.KTWB(1) = 2;
    s.branch.CUS(1) = 3;  // segment 2 lies upstream of the current upstream segment
    s.out.SNAPSHOT_SEGMENT_COUNT(1) = 3;
    s.out.SNAPSHOT_SEGMENT(1, 1) = 2;
    s.out.SNAPSHOT_SEGMENT(2, 1) = 4;
    s.out.SNAPSHOT_SEGMENT(3, 1) = 5;
    s.out.SNAPSHOT_DEEPEST_LAYER(1) = 3;
    s.seg.BOTTOM_LAYER(4) = 3;
    s.seg.BOTTOM_LAYER(5) = 2;
    for (int i : {4, 5}) {
        // The water surface is the top of layer KTWB less Z, as Z counts downwards: 106.0 - 0.5 =
        // 105.5.
        s.cell.LAYER_TOP_ELEVATION(2, i) = 106.0;
        s.seg.Z(i) = 0.5;
    }
    // The Depth column is taken from segment 7, which is not among the printed segments; without
    // these two values the rows would not show 0.25 and 1.00.
    s.cell.DEPTH_TO_LAYER_MIDDLE(2, 7) = 0.25;
    s.cell.DEPTH_TO_LAYER_MIDDLE(3, 7) = 1.0;
    s.out.HYDRODYNAMIC_OUTPUT(4, 1) = true;
    s.out.HYDRODYNAMIC_GRAPH_FORMAT(4) = Text<9>("(F10.2)");
    s.out.HYDRODYNAMIC_GRAPH_LABEL(4) = Text<43>("Temperature, C");
    s.cell.TEMPERATURE(2, 4) = 20.0;
    s.cell.TEMPERATURE(3, 4) = 18.0;
    s.cell.TEMPERATURE(2, 5) = 21.0;
    // Text another writer left in the shared buffer below segment 5's bottom.
    s.out.GRID_PRINT_TEXT(3, 2) = Text<10>("leftover");
    s.run.IWATERBODY = 1;
    Integer first = 0, skipped = 0;
    const std::string t = c.text_of([&](OutputFile& f) { OUTPUT(s, f, s.run.JDAY, first, 3, 3, skipped); });
    // first is a position in the snapshot's segment list, not a segment number: entry 1 (segment
    // 2) is skipped, so printing starts at entry 2, which is segment 4.
    EXPECT_EQ(first, 2);
    EXPECT_EQ(skipped, 1);
    std::string title;
    title += "1Title 1" + std::string(72 - 7, ' ') + "\n";
    // Titles are padded to 72 characters; 10 and 11 have one digit more and so one blank fewer.
    for (int n = 2; n <= 11; ++n)
        title += " Title " + std::to_string(n) + std::string(72 - 6 - (n >= 10 ? 2 : 1), ' ') + "\n";
    const std::string expected =
        "\n"
        "          Water Surface, m\n"
        "\n"
        "           4         5\n"
        "     105.500   105.500\n"
        "\n"
        "\n"
        "          Water Surface Deviation (positive downwards), m\n"
        "\n"
        "           4         5\n"
        "      0.5000    0.5000\n"
        "\n" +
        title +
        "\n"
        "\n"
        "     April 10, 2026    Julian day =  100 days 12.00 hours   Temperature, C" + std::string(43 - 14, ' ') + "\n"
        "\n"
        " Layer  Depth         4         5\n"
        "    2    0.25     20.00     21.00\n"
        "    3    1.00     18.00          \n";
    // The last row ends in ten blanks for segment 5, whose bottom is layer 2; the "leftover" put
    // into the buffer must have been cleared there.
    EXPECT_EQ(t, expected);
}

TEST(RunStatistics, ByteForByteAndNoStepsTaken) {
    OutputCase c;
    auto& s = c.s();
    auto& r = s.run;
    // Time and date arrive as packed digits. 161530.250 prints as 16:15:30 without the fraction,
    // and 20261226 as 12/26/26 with a two-digit year.
    r.RUN_TIME_TEXT = Text<10>("161530.250");
    r.RUN_DATE_TEXT = Text<8>("20261226");
    r.ACTIVE_CELLS_MAX = 30;
    r.ACTIVE_CELLS_MIN = 24;
    r.SEGMENT_LENGTH_MIN = 1000.0, r.SEGMENT_LENGTH_MAX = 1250.04;
    r.LAYER_HEIGHT_MIN = 1.0, r.LAYER_HEIGHT_MAX = 1.5;
    // 3 violations in 400 iterations give 0.75 percent.
    r.NIT = 400, r.NV = 3;
    r.DLTAV = 216.9;
    // Whole days and hours are split: 2.75 gives 2 days and 0.75 x 24 = 18.00 hours.
    r.ELTM = 2.75;
    // The difference of 90 s is printed in minutes, 1.50.
    r.CPU_TIME_START = 1.0, r.CPU_TIME_END = 91.0;
    // A lambda, so that the statistics are written afresh from the current state; the second call
    // below sees the changed NIT.
    const auto stats = [&] { return c.text_of([&](OutputFile& f) { WRITE_RUN_STATISTICS(s, f); }); };
    EXPECT_EQ(stats(),
              "\n"
              "Normal termination at 16:15:30 on 12/26/26\n"
              "\n"
              "Runtime statistics\n"
              "  Grid                 = 8 x 8\n"
              "  Maximum active cells = 30\n"
              "  Minimum active cells = 24\n"
              "  Segment lengths, m   = 1000.0-1250.0\n"
              "  Layer heights, m     = 1.0-1.5\n"
              "  Timestep\n"
              "    Total iterations   = 400\n"
              "    # of violations    = 3\n"
              "    % violations       = 0.75\n"
              "    Average timestep   = 216 sec\n"
              "  Simulation time      = 2 days 18.00 hours\n"
              "  Total cpu runtime    = 1.50 min\n");
    // NIT divides the violation percentage. NV is still 3 here, so without a guard the result
    // would be infinite rather than 0.00.
    r.NIT = 0;
    EXPECT_NE(stats().find("    % violations       = 0.00\n"), std::string::npos);
}

}  // namespace
}  // namespace hs

namespace hs {
namespace {

void one_withdrawal(Dimensions& d) { d.NWITHDRAWALS = 1; }
void withdrawal_at_5(ModelState& s) { s.rel.IWD(1) = 5; }

TEST(Snapshot, NoTributaryThisStepAndAWithdrawalWithoutFlow) {
    OutputCase c(CaseSpec{}, one_withdrawal, withdrawal_at_5);
    auto& s = c.s();
    s.run.TRIBUTARIES_PRESENT = true;
    // Tributaries are on for the run but none is active in this step, so their block has nothing
    // to list and shrinks to empty lines.
    s.run.NTRIBUTARIES_THIS_STEP = 0;
    s.run.WITHDRAWALS_PRESENT = true;
    s.run.NWITHDRAWALS_THIS_STEP = 1;
    // A withdrawal with zero flow is still listed, but its layer line stays empty and a single
    // 0.00 stands for the layer flows.
    s.rel.QWD(1) = 0.0;
    s.rel.WITHDRAWAL_BRANCH(1) = 1;
    s.branch.CUS(1) = 2;
    s.out.SNAPSHOT_SEGMENT_COUNT(1) = 1;
    s.out.SNAPSHOT_SEGMENT(1, 1) = 4;
    const std::string t = c.text_of([&](OutputFile& f) { WRITE_SNAPSHOT(s, f, 1); });
    // After the inflows four empty lines stand for the tributaries, then an
    // empty line opens the outflows.
    EXPECT_NE(t.find(" [TIN] =    0.00 \xf8" "C\n\n\n\n\n\n Outflows\n"), std::string::npos) << t;
    EXPECT_NE(t.find("     Withdrawals\n"
                     "       Segment            [IWD] =      5\n"
                     "       Outflow (m^3/sec)  [QWD] =   0.00\n"
                     "       Layer              [KWD] =\n"
                     "       Outflow (m^3/sec)  [QSW] =   0.00\n"),
              std::string::npos)
        << t;
}

}  // namespace
}  // namespace hs
