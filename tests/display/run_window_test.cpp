// The run windows' character grid: labels, values, lists and final messages
// at their columns and rows, at their lengths, white on bright blue.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/number_format.hpp"
#include "display_fixture.hpp"

namespace hs {
namespace {

using namespace display_testing;

// The tests open run windows through a DisplayCase, set values in the model state, call
// UPDATE_SCREEN or FINISH_SCREEN, and read the characters back with `at(unit, column, row,
// length)`, where columns and rows count from 1. Opening a window writes the labels from the
// set-up counts, so a test sets the counts and switches that decide them before it calls `open`. A
// refresh writes values beside the labels, and the lists below them may take more rows than set-up
// gave them. SCREEN_LIST_ROW carries the row reached by set-up or by a refresh, and the end
// message goes on the row after it.
const std::string DEG = "\xF8";  // degree sign of code page 437

// A row of `width` blanks with each text placed at its column.
std::string placed(const std::vector<std::pair<int, std::string>>& items, int width = 100) {
    // Replacing exactly as many characters as are inserted keeps the row at `width`, provided each
    // text ends inside it. Column 36 becomes index 35. The degree sign is a single byte here, so
    // it takes one column like any other character.
    std::string row(static_cast<std::size_t>(width), ' ');
    for (const auto& [column, text] : items) row.replace(static_cast<std::size_t>(column - 1), text.size(), text);
    return row;
}

// Whole rows are compared, blanks included, so a stray character between two labels fails as
// surely as a label one column off.
TEST(RunWindowLayout, InitialScreenPlacesEveryLabelAtItsColumnAndLength) {
    DisplayCase d(branches_case(1));
    d.open();
    const TextWindow& w = d.window(1);
    EXPECT_EQ(w.title, "HYDROSTRAT V3.1 - Run parameters for waterbody 1");
    EXPECT_EQ(w.state, WINDOW_MAXIMIZED);
    EXPECT_EQ(w.file_name, "user");
    EXPECT_EQ(w.columns(), 100);  // the 800-pixel frame in 8-pixel cells
    EXPECT_EQ(w.rows(), 37);

    // The element at index r is window row r + 1, so an empty `placed({})` holds the place of a
    // blank row and cannot be dropped: rows 2, 12, 14 and 18. The start time is the rightmost
    // text: 8 characters from column 71 end at column 78, the width checked below.
    const std::vector<std::string> expected = {
        placed({{2, "Time Parameters"}, {36, "Meteorology"}, {60, "Run times"}}),
        placed({}),
        placed({{2, "[GDAY]   =             ,"}, {36, "[TAIR] =          " + DEG + "C"}, {60, "Start   ="}, {71, "12:34:56"}}),
        placed({{2, "[JDAY]   ="}, {36, "[TDEW] =          " + DEG + "C"}, {60, "Current ="}}),
        placed({{2, "[ELTM]   ="}, {36, "[WIND] =          m/s"}}),
        placed({{2, "[DLT]    =         sec"}, {36, "[PHI]  =          rad"}, {60, "Water surface"}}),
        placed({{2, "[MINDLT] =         sec"}, {36, "[CLOUD]="}}),
        placed({{2, "   at    ="}, {36, "[ET]   =          " + DEG + "C"}, {60, "[KT]   ="}}),
        placed({{2, "[DLTAV]  =       sec"}, {36, "[CSHE] =          m/s"}, {60, "[ELKT] =          m"}}),
        placed({{2, "[NIT]    ="}, {36, "[SRO]  =          W/m^2"}, {60, "[ZMIN] =          m"}}),
        placed({{2, "[NV]     =       ="}, {60, "[IZMIN]="}}),
        placed({}),
        placed({{2, "Inflow/Outflow (m^3/s)"}}),
        placed({}),
        placed({{2, "[QIN]  ="}}),
        placed({{2, "[TIN]  ="}}),
        placed({{2, "[QOUT] ="}}),
        placed({}),
    };
    for (std::size_t r = 0; r < expected.size(); ++r)
        EXPECT_EQ(w.text(static_cast<int>(r) + 1, 1, 100), expected[r]) << "row " << r + 1;

    // The label texts are written at their full lengths: the blank tail of
    // "[JDAY]   =" reaches column 25, and no label row holds text past it.
    EXPECT_EQ(w.used_columns(), 78);
    // With one branch each of the three lists takes one row from row 15 on, which leaves 18 as the
    // next row.
    EXPECT_EQ(d.screen.SCREEN_LIST_ROW, 18);
    // White on bright blue over the whole drawing area, written or not.
    for (int r : {1, 3, 20, 37})
        for (int c : {1, 12, 50, 100}) {
            EXPECT_EQ(w.cell(c, r).background, COLOUR_BRIGHT_BLUE) << c << "," << r;
        }
    EXPECT_EQ(w.cell(2, 1).colour, COLOUR_BRIGHT_WHITE);
    EXPECT_EQ(d.windows.exit_behaviour(), EXIT_PERSIST);
    // `rfind` with position 0 can match only at the start, so this checks a prefix and leaves the
    // rest of the text free.
    EXPECT_EQ(d.windows.about_text().rfind("HYDROSTRAT V3.1", 0), 0u);
}

// The windows are opened in the order 3, 1, so a title numbered by order of opening would fail.
// The focus goes to the window opened last.
TEST(RunWindowLayout, TitleCarriesTheWaterbodyNumberWithoutBlanks) {
    CaseSpec c = branches_case(3);
    c.waterbodies = {{1, 1}, {2, 2}, {3, 3}};
    DisplayCase d(c);
    d.open(3);
    d.open(1);
    EXPECT_EQ(d.window(3).title, "HYDROSTRAT V3.1 - Run parameters for waterbody 3");
    EXPECT_EQ(d.window(1).title, "HYDROSTRAT V3.1 - Run parameters for waterbody 1");
    EXPECT_EQ(d.windows.focused_unit(), 1);
}

// The label rows of the lists, from the set-up counts.
struct ListLabelCase {
    // Entries per list. Twelve fit in a row, so a list of n entries takes ceil(n / 12) rows, and
    // one with no entries still keeps one row.
    int branches, tributaries;
    // Each switch adds its own labels: [QTR] and [TTR], [QDTR] and [TDTR], and [QWD].
    bool tributaries_present, distributed, withdrawals_present;
    std::vector<std::pair<int, std::string>> labels;  // row, label
    // SCREEN_LIST_ROW as set-up leaves it, before any refresh.
    int list_row_after;
};

class ListLabels : public ::testing::TestWithParam<ListLabelCase> {};

// The row of each label follows from the lengths of the lists above it. With 13 branches a list
// needs two rows, so [QIN] stands on 15, [TIN] on 17 and [QOUT] on 19.
TEST_P(ListLabels, SecondListOfAPairStandsRRowsBelowTheFirst) {
    const ListLabelCase& p = GetParam();
    DisplayCase d(branches_case(p.branches));
    // Counts and switches are changed before `open`, because the labels are placed then and a
    // later refresh does not move them.
    d.s().dims.NTRIBUTARIES = p.tributaries;
    d.s().run.TRIBUTARIES_PRESENT = p.tributaries_present;
    d.s().run.WITHDRAWALS_PRESENT = p.withdrawals_present;
    // Only the last branch gets the switch, so with two branches the flag checked below must come
    // from a look at more than the first.
    if (p.distributed) d.s().branch.DISTRIBUTED_TRIBUTARY_ON(p.branches) = true;
    d.open();
    EXPECT_EQ(static_cast<bool>(d.screen.DISTRIBUTED_TRIBUTARIES_PRESENT), p.distributed);
    // Rows without an expected label must be blank over the label's 8 columns, so a surplus or
    // misplaced label fails too. The range starts one row above the first list and ends well below
    // the last.
    for (int row = 14; row <= 30; ++row) {
        std::string want(8, ' ');
        for (const auto& [r, label] : p.labels)
            if (r == row) want = label;
        EXPECT_EQ(d.at(1, 2, row, 8), want) << "row " << row;
    }
    // Without withdrawals this is the first row below the [QOUT] list: for 13 branches 19 + 2 =
    // 21. With them it stays on the [QWD] row itself, 20 in the fourth case, and only a refresh
    // moves it past that row.
    EXPECT_EQ(d.screen.SCREEN_LIST_ROW, p.list_row_after);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, ListLabels,
    ::testing::Values(
        ListLabelCase{12, 0, false, false, false, {{15, "[QIN]  ="}, {16, "[TIN]  ="}, {17, "[QOUT] ="}}, 18},
        ListLabelCase{13, 0, false, false, false, {{15, "[QIN]  ="}, {17, "[TIN]  ="}, {19, "[QOUT] ="}}, 21},
        ListLabelCase{25, 0, false, false, false, {{15, "[QIN]  ="}, {18, "[TIN]  ="}, {21, "[QOUT] ="}}, 24},
        // Only structure releases: the tributary labels one row apart.
        ListLabelCase{1, 0, true, false, true,
                      {{15, "[QIN]  ="}, {16, "[TIN]  ="}, {17, "[QTR]  ="}, {18, "[TTR]  ="}, {19, "[QOUT] ="},
                       {20, "[QWD]  ="}},
                      20},
        ListLabelCase{2, 13, true, true, true,
                      {{15, "[QIN]  ="}, {16, "[TIN]  ="}, {17, "[QTR]  ="}, {19, "[TTR]  ="}, {21, "[QDTR] ="},
                       {22, "[TDTR] ="}, {23, "[QOUT] ="}, {24, "[QWD]  ="}},
                      24}));

// Values of one refresh, written in their print fields.
TEST(RunWindowRefresh, ValuesStandInTheirFieldsOverTheLabels) {
    DisplayCase d(branches_case(1));
    ModelState& s = d.s();
    d.open();
    // The name is right-justified in its nine characters, which is why blanks stand before "May"
    // in the expected row.
    s.run.MONTH_NAME = Text<9>("      May");
    s.run.GDAY = 30;
    s.run.CALENDAR_YEAR = 2026;
    // Day values are split into whole days and hours: 150.75 gives 150 days and 0.75 * 24 = 18.00
    // hrs. ELTM and JDMIN are shown the same way.
    s.run.JDAY = 150.75;
    s.run.ELTM = 0.5;
    // Seconds are cut to whole numbers, not rounded: 59.9 shows as 59, and below 7.99 as 7 and
    // 33.7 as 33.
    s.run.DLT_DISPLAYED = 59.9;
    s.run.DLT = 30.0;  // a repeated attempt does not change the displayed timestep
    // The cell is shown as layer first, then segment: (5,12) here and (4,9) for the smallest
    // timestep.
    s.run.KLOC = 5;
    s.run.ILOC = 12;
    s.run.MINDLT = 7.99;
    s.run.KMIN = 4;
    s.run.IMIN = 9;
    s.run.JDMIN = 150.5;
    s.run.DLTAV = 33.7;
    // NV is shown with its share of NIT: 100 * 1 / 4 = 25.0 %.
    s.run.NIT = 4;
    s.run.NV = 1;
    s.run.KT = 3;
    // Values with two decimals are rounded, unlike the seconds: 123.456 shows as 123.46 and
    // 812.345 as 812.35.
    s.wb.ELKT(1) = 123.456;
    s.wb.ZMIN(1) = -0.25;
    s.wb.IZMIN(1) = 7;
    s.wb.TAIR(1) = 21.5;
    s.wb.TDEW(1) = -3.25;
    s.wb.WIND(1) = 4.0;
    s.wb.PHI(1) = 3.14159;
    s.wb.CLOUD(1) = 10.0;
    s.wb.SRON(1) = 812.345;
    s.seg.ET(3) = 18.5;
    // The exponent form has one digit after the point and a mantissa below one, so 1.0e-7 reads
    // 0.1E-06.
    s.seg.CSHE(3) = 1.0e-7;
    // Changed after `open`, so the refresh must show this time beside "Current =" while "Start
    // =" keeps the time of opening.
    d.clock_text = "13:00:05";
    d.screen.UPDATE_SCREEN(s);

    // The compared lengths reach past the values, so characters left over behind a shorter value
    // would show.
    EXPECT_EQ(d.at(1, 2, 3, 34), "[GDAY]   =          May 30, 2026  ");
    EXPECT_EQ(d.at(1, 2, 4, 34), "[JDAY]   =   150 days 18.00  hrs  ");
    EXPECT_EQ(d.at(1, 2, 5, 34), "[ELTM]   =     0 days 12.00  hrs  ");
    EXPECT_EQ(d.at(1, 2, 6, 34), "[DLT]    =    59 sec at (5,12)    ");
    EXPECT_EQ(d.at(1, 2, 7, 34), "[MINDLT] =     7 sec at (4,9)     ");
    EXPECT_EQ(d.at(1, 2, 8, 34), "   at    =   150 days 12.00  hrs  ");
    EXPECT_EQ(d.at(1, 2, 9, 22), "[DLTAV]  =    33 sec  ");
    EXPECT_EQ(d.at(1, 2, 10, 16), "[NIT]    =     4");
    EXPECT_EQ(d.at(1, 2, 11, 30), "[NV]     =     1 = 25.0 %     ");
    EXPECT_EQ(d.at(1, 36, 3, 20), "[TAIR] =    21.50 " + DEG + "C");
    EXPECT_EQ(d.at(1, 36, 4, 20), "[TDEW] =    -3.25 " + DEG + "C");
    EXPECT_EQ(d.at(1, 36, 5, 21), "[WIND] =     4.00 m/s");
    EXPECT_EQ(d.at(1, 36, 6, 21), "[PHI]  =     3.14 rad");
    EXPECT_EQ(d.at(1, 36, 7, 17), "[CLOUD]=    10.00");
    EXPECT_EQ(d.at(1, 36, 8, 20), "[ET]   =    18.50 " + DEG + "C");
    EXPECT_EQ(d.at(1, 36, 9, 21), "[CSHE] =  0.1E-06 m/s");
    EXPECT_EQ(d.at(1, 36, 10, 23), "[SRO]  =   812.35 W/m^2");
    EXPECT_EQ(d.at(1, 60, 4, 19), "Current =  13:00:05");
    EXPECT_EQ(d.at(1, 60, 3, 19), "Start   =  12:34:56");
    EXPECT_EQ(d.at(1, 60, 8, 17), "[KT]   =        3");
    EXPECT_EQ(d.at(1, 60, 9, 19), "[ELKT] =   123.46 m");
    EXPECT_EQ(d.at(1, 60, 10, 19), "[ZMIN] =    -0.25 m");
    EXPECT_EQ(d.at(1, 60, 11, 17), "[IZMIN]=        7");
}

TEST(RunWindowRefresh, OverflowKeepsTheNumberInItsWidthAndLongTextsKeepTheirLength) {
    DisplayCase d(branches_case(1));
    ModelState& s = d.s();
    d.open();
    s.run.NIT = 1;
    s.run.NV = 100;               // 10000 % needs 7 characters
    s.wb.ELKT(1) = 123456.0;      // too wide for F7.2
    // In F7.2 this would be "-1000.00", 8 characters for 7 places, so it falls back to the
    // exponent form.
    s.wb.TAIR(1) = -1000.0;
    s.run.DLT_DISPLAYED = 1.0e7;  // too wide for I6
    s.run.KLOC = 12345;
    s.run.ILOC = 678;             // 8 digits of cell: the text is cut at 24
    s.seg.CSHE(3) = -1.0e-6;      // the sign takes the place of the leading zero
    d.screen.UPDATE_SCREEN(s);
    EXPECT_EQ(d.at(1, 21, 11, 12), "****** %    ");
    // A fixed field too narrow for its value shows the exponent form of its
    // width; the integer fields keep their asterisks.
    EXPECT_EQ(d.at(1, 70, 9, 7), "0.1E+06");
    EXPECT_EQ(d.at(1, 46, 3, 7), "-.1E+04");
    EXPECT_EQ(d.at(1, 46, 9, 7), "-.1E-05");
    // Columns 12 to 35 hold these 24 characters. The closing bracket is lost, and the meteorology
    // label at column 36 stays whole.
    EXPECT_EQ(d.at(1, 12, 6, 24), "****** sec at (12345,678");
    EXPECT_EQ(d.at(1, 36, 6, 8), "[PHI]  =");  // the next label is untouched

    // The percentage is trimmed: 1 of 3 steps rejected.
    s.run.NIT = 3;
    s.run.NV = 1;
    d.screen.UPDATE_SCREEN(s);
    // The shorter percentage starts at the same column and is padded with blanks, so nothing of
    // the asterisks from the refresh before remains.
    EXPECT_EQ(d.at(1, 21, 11, 10), "33.3 %    ");
}

// List rows: 12 values of F8.2 to a 96-character row at column 11.
class ListRows : public ::testing::TestWithParam<int> {};

TEST_P(ListRows, BranchListsTakeCeilOfNOverTwelveRows) {
    const int n = GetParam();
    DisplayCase d(branches_case(n));
    ModelState& s = d.s();
    d.open();
    for (int jb = 1; jb <= n; ++jb) {
        s.branch.QIN(jb) = jb + 0.5;
        s.branch.TIN(jb) = 10.0 + jb;
        // Negative values make the outflow list differ from the other two, so a list written on
        // the wrong rows is noticed.
        s.branch.TOTAL_OUTFLOW(jb) = -jb;
    }
    s.run.NIT = 1;
    d.screen.UPDATE_SCREEN(s);
    // Integer form of ceil(n / 12): 12 gives 23 / 12 = 1, 13 gives 24 / 12 = 2 and 25 gives 36 /
    // 12 = 3.
    const int rows = (n + 11) / 12;
    // Builds row r of a list from entries 12 * (r - 1) + 1 up to 12 * r or n, whichever is
    // smaller. The last row is padded to 96 characters, since the window writes blanks for the
    // missing entries: for n = 13, row 2 holds entry 13 alone.
    auto expected_row = [&](auto value, int r) {
        std::string t;
        for (int j = 12 * (r - 1) + 1; j <= std::min(12 * r, n); ++j) t += format_fixed(value(j), 8, 2);
        t.resize(96, ' ');
        return t;
    };
    for (int r = 1; r <= rows; ++r) {
        EXPECT_EQ(d.at(1, 11, 14 + r, 96), expected_row([](int j) { return j + 0.5; }, r)) << "QIN row " << r;
        EXPECT_EQ(d.at(1, 11, 14 + rows + r, 96), expected_row([](int j) { return 10.0 + j; }, r)) << "TIN row " << r;
        EXPECT_EQ(d.at(1, 11, 14 + 2 * rows + r, 96), expected_row([](int j) { return -1.0 * j; }, r));
    }
    // Three lists start at row 15, so 13 branches end at 15 + 3 * 2 = 21.
    EXPECT_EQ(d.screen.SCREEN_LIST_ROW, 15 + 3 * rows);
    if (n == 13) {
        EXPECT_EQ(d.at(1, 11, 16, 16), "   13.50        ");
    }
    // A list row runs from column 11 to 11 + 96 - 1 = 106, past the 100 columns of the drawing
    // area, and its padding counts as used even when few entries fill it.
    EXPECT_EQ(d.window(1).used_columns(), 106);
}

// A row exactly full, one entry in a second row, and one entry in a third.
INSTANTIATE_TEST_SUITE_P(Counts, ListRows, ::testing::Values(12, 13, 25));

TEST(RunWindowRefresh, TributaryListsWithoutEntriesAreOneBlankRowEach) {
    DisplayCase d(branches_case(1));
    ModelState& s = d.s();
    s.run.TRIBUTARIES_PRESENT = true;
    s.run.WITHDRAWALS_PRESENT = true;
    d.open();
    s.branch.TOTAL_OUTFLOW(1) = 4.25;
    d.screen.UPDATE_SCREEN(s);
    // No tributary entries this step: each tributary list is one blank row.
    EXPECT_EQ(d.at(1, 11, 17, 96), std::string(96, ' '));
    EXPECT_EQ(d.at(1, 11, 18, 96), std::string(96, ' '));
    EXPECT_EQ(d.at(1, 2, 19, 17), "[QOUT] =     4.25");
    // The lists take rows 15 to 20, one each with the withdrawals last, so the next row is 21.
    // Skipping the empty tributary lists would pull [QOUT] up beside the wrong label.
    EXPECT_EQ(d.screen.SCREEN_LIST_ROW, 21);
}

TEST(RunWindowRefresh, ExtraReleaseRowsMoveTheLaterListsDown) {
    // Thirteen gates are asked for while the case is built, and the size check below stops the
    // test before it writes 13 entries into a shorter QTR.
    DisplayCase d(branches_case(1), [](Dimensions& dims) { dims.NGATES = 13; });
    ModelState& s = d.s();
    s.run.TRIBUTARIES_PRESENT = true;
    s.run.WITHDRAWALS_PRESENT = true;
    // Set-up counts no tributaries, so [QTR], [TTR] and [QOUT] get rows 17, 18 and 19.
    s.dims.NTRIBUTARIES = 0;
    d.open();
    // Structure releases made 13 tributary entries in this step.
    ASSERT_GE(s.rel.QTR.size(), 13u);
    // A refresh sizes the tributary lists by this count, not by NTRIBUTARIES: 13 entries take two
    // rows, so QTR fills rows 17 and 18, TTR 19 and 20, QOUT 21 and QWD 22.
    s.run.NTRIBUTARIES_THIS_STEP = 13;
    for (int jt = 1; jt <= 13; ++jt) s.rel.QTR(jt) = jt;
    s.run.NWITHDRAWALS_THIS_STEP = 1;
    s.rel.QWD(1) = 0.75;
    s.branch.TOTAL_OUTFLOW(1) = 4.25;
    d.screen.UPDATE_SCREEN(s);
    EXPECT_EQ(d.at(1, 11, 17, 16), "    1.00    2.00");  // QTR, two rows
    EXPECT_EQ(d.at(1, 11, 18, 16), "   13.00        ");
    EXPECT_EQ(d.at(1, 11, 19, 16), "    0.00    0.00");  // TTR, two rows
    EXPECT_EQ(d.at(1, 11, 21, 8), "    4.25");          // QOUT two rows lower than its label
    EXPECT_EQ(d.at(1, 2, 19, 8), "[QOUT] =");            // labels stay where set-up put them
    EXPECT_EQ(d.at(1, 11, 22, 8), "    0.75");
    EXPECT_EQ(d.screen.SCREEN_LIST_ROW, 23);
}

TEST(RunWindowFinish, BeforeAnyRefreshTheMessageStandsBelowTheSetUpRows) {
    DisplayCase d(branches_case(1));
    d.open();
    d.clock_text = "23:59:58";
    const std::string message = " Abnormal termination - see the file hs.err for more information";
    ASSERT_EQ(message.size(), 64u);
    d.screen.FINISH_SCREEN(1, message);
    // "End     =" has the same nine characters as "Current =" and replaces it in place, with the
    // clock read again at the finish.
    EXPECT_EQ(d.at(1, 60, 4, 19), "End     =  23:59:58");
    EXPECT_EQ(d.at(1, 60, 3, 19), "Start   =  12:34:56");
    // The message is written behind one more blank than it carries itself, and the compared length
    // of 1 + 64 + 2 also covers two blanks after it.
    EXPECT_EQ(d.at(1, 1, 19, 67), " " + message + "  ");  // SCREEN_LIST_ROW 18 from set-up, message on 19
    EXPECT_EQ(d.window(1).text_row, 20);  // written as one line
}

// Window 1 is refreshed and window 2 is not, yet both messages land on row 19: set-up and a
// refresh with two branches both leave SCREEN_LIST_ROW at 18. The windows are finished in reverse
// order to show that the first finish does not move the row for the second.
TEST(RunWindowFinish, AfterARefreshOneEmptyRowSeparatesListsAndMessage) {
    CaseSpec c = branches_case(2);
    c.waterbodies = {{1, 1}, {2, 2}};
    DisplayCase d(c);
    d.open(1);
    d.open(2);
    d.s().run.IWATERBODY = 1;
    d.screen.UPDATE_SCREEN(d.s());
    d.screen.FINISH_SCREEN(2, " Normal termination");
    d.screen.FINISH_SCREEN(1, " Normal termination");
    for (int unit : {1, 2}) {
        EXPECT_EQ(d.at(unit, 2, 17, 8), "[QOUT] =");
        EXPECT_EQ(d.at(unit, 1, 18, 30), std::string(30, ' '));
        EXPECT_EQ(d.at(unit, 1, 19, 21), "  Normal termination ");
        EXPECT_EQ(d.at(unit, 60, 4, 9), "End     =");
    }
}

// Waterbody 2 has no window, so its refresh and finish must leave window 1 as opened: still
// "Current =", no NIT value, and the [QOUT] label on row 17 as the last row in use.
TEST(RunWindowFinish, AWaterbodyWithoutAWindowWritesIntoNoOtherWindow) {
    CaseSpec c = branches_case(2);
    c.waterbodies = {{1, 1}, {2, 2}};
    DisplayCase d(c);
    d.open(1);
    d.s().run.IWATERBODY = 2;
    d.s().run.NIT = 9;
    d.screen.UPDATE_SCREEN(d.s());
    d.screen.FINISH_SCREEN(2, " Normal termination");
    EXPECT_EQ(d.windows.units(), (std::vector<int>{1}));
    EXPECT_EQ(d.at(1, 60, 4, 9), "Current =");
    EXPECT_EQ(d.at(1, 12, 10, 6), "      ");
    EXPECT_EQ(d.window(1).used_rows(), 17);
}

TEST(RunWindowRefresh, EachWindowShowsItsOwnWaterbodyAndTheSameLists) {
    CaseSpec c = branches_case(2);
    c.waterbodies = {{1, 1}, {2, 2}};
    DisplayCase d(c);
    ModelState& s = d.s();
    d.open(1);
    d.open(2);
    s.wb.TAIR(1) = 1.0;
    s.wb.TAIR(2) = 2.0;
    s.seg.ET(3) = 9.5;  // downstream segment of branch 1
    s.seg.ET(7) = 7.5;
    s.branch.QIN(2) = 3.0;
    // IWATERBODY selects the window a refresh writes to, so it is set before each call, along with
    // the surface layer of that waterbody.
    for (int jw : {1, 2}) {
        s.run.IWATERBODY = jw;
        s.run.KT = s.wb.KTWB(jw);
        d.screen.UPDATE_SCREEN(s);
    }
    EXPECT_EQ(d.at(1, 46, 3, 7), "   1.00");
    EXPECT_EQ(d.at(2, 46, 3, 7), "   2.00");
    for (int unit : {1, 2}) {
        EXPECT_EQ(d.at(unit, 46, 8, 7), "   9.50");
        // Both branches appear in both windows, although each branch belongs to a different
        // waterbody: QIN(1) is still 0.00 and QIN(2) is 3.00.
        EXPECT_EQ(d.at(unit, 11, 15, 16), "    0.00    3.00");
    }
}

}  // namespace
}  // namespace hs
