// The run windows drawn on a terminal: stacked, or, when the terminal is too
// small, every window still in view (side by side, or cut to its first rows
// and its end message); white on blue; drawn over in place.
#include <gtest/gtest.h>

#include "display/terminal_renderer.hpp"
#include "display_fixture.hpp"
#include "terminal_screen.hpp"

namespace hs {
namespace {

using namespace display_testing;

CaseSpec two_windows() {
    CaseSpec c = branches_case(2);
    c.waterbodies = {{1, 1}, {2, 2}};
    return c;
}

TEST(TerminalRenderer, StacksTheWindowsInUnitOrderWhiteOnBlue) {
    DisplayCase d(two_windows());
    d.open(2);
    d.open(1);
    TerminalScreen term(60, 120);
    int lines = 0;
    term.feed(TerminalRenderer::frame(d.windows, {60, 120}, true, &lines));
    EXPECT_EQ(lines, 2 * (1 + 17));  // a title line and the 17 rows of each window
    EXPECT_NE(term.row(1).find("Run parameters for waterbody 1"), std::string::npos);
    EXPECT_NE(term.row(19).find("Run parameters for waterbody 2"), std::string::npos);
    EXPECT_EQ(term.row(2).substr(0, 16), " Time Parameters");
    EXPECT_EQ(term.row(4).substr(35, 21), "[TAIR] =          °C");  // ° is two bytes
    EXPECT_EQ(term.at(2, 2).fg, 97);   // bright white
    EXPECT_EQ(term.at(2, 2).bg, 104);  // on bright blue
    EXPECT_EQ(term.at(100, 5).bg, 104);  // the whole drawing area is blue
    EXPECT_EQ(term.at(101, 5).bg, 49);   // and nothing past it
    EXPECT_EQ(term.find_row("[QOUT] ="), 18);
}

TEST(TerminalRenderer, ATerminalTooLowForTheStackKeepsEveryWindowInViewWithItsEndMessage) {
    DisplayCase d(two_windows());
    d.open(1);
    d.open(2);
    d.screen.FINISH_SCREEN(1, " Normal termination");
    d.screen.FINISH_SCREEN(2, " Normal termination");
    TerminalScreen term(20, 60);
    int lines = 0;
    term.feed(TerminalRenderer::frame(d.windows, {20, 60}, true, &lines));
    EXPECT_EQ(lines, 20);
    // Two bands of ten rows: the title, the first eight rows, the end message.
    EXPECT_NE(term.row(1).find("waterbody 1"), std::string::npos);
    EXPECT_EQ(term.row(2).substr(0, 16), " Time Parameters");
    EXPECT_EQ(term.row(10).substr(0, 20), "  Normal termination");
    EXPECT_NE(term.row(11).find("waterbody 2"), std::string::npos);
    EXPECT_EQ(term.row(12).substr(0, 16), " Time Parameters");
    EXPECT_EQ(term.row(20).substr(0, 20), "  Normal termination");
    EXPECT_EQ(term.row(2).size(), 60u);  // clipped to the terminal's width
}

TEST(TerminalRenderer, AWideTerminalPutsTheWindowsSideBySide) {
    DisplayCase d(two_windows());
    d.open(1);
    d.open(2);
    d.screen.FINISH_SCREEN(1, " Normal termination");
    d.screen.FINISH_SCREEN(2, " Abnormal termination - see the file hs.err for more information");
    TerminalScreen term(24, 210);
    int lines = 0;
    term.feed(TerminalRenderer::frame(d.windows, {24, 210}, true, &lines));
    EXPECT_EQ(lines, 20);  // one band: the title and the 19 rows of the finished windows
    EXPECT_EQ(term.find_row("waterbody 1"), 1);
    EXPECT_EQ(term.find_row("waterbody 2"), 1);
    // Window 2 starts one blank column to the right of window 1's 100.
    EXPECT_EQ(term.at(101, 2).bg, 49);
    EXPECT_EQ(term.at(102, 2).bg, 104);
    EXPECT_EQ(term.row(2).substr(101, 16), " Time Parameters");
    EXPECT_EQ(term.row(20).substr(0, 20), "  Normal termination");
    EXPECT_EQ(term.row(20).substr(101, 22), "  Abnormal termination");
}

TEST(TerminalRenderer, ManyWindowsOnASmallTerminalEachKeepTheirTitleAndEndMessage) {
    CaseSpec c = branches_case(4);
    c.waterbodies = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};
    DisplayCase d(c);
    for (int u = 1; u <= 4; ++u) d.open(u);
    for (int u = 1; u <= 4; ++u) d.screen.FINISH_SCREEN(u, " Normal termination");
    TerminalScreen term(24, 80);
    term.feed(TerminalRenderer::frame(d.windows, {24, 80}, true));
    // Four bands of six rows: the title, four rows, the end message.
    for (int u = 1; u <= 4; ++u) {
        const int top = 1 + 6 * (u - 1);
        EXPECT_NE(term.row(top).find("waterbody " + std::to_string(u)), std::string::npos) << u;
        EXPECT_EQ(term.row(top + 1).substr(0, 16), " Time Parameters") << u;
        EXPECT_EQ(term.row(top + 5).substr(0, 20), "  Normal termination") << u;
    }
}

TEST(TerminalRenderer, EachDrawingReplacesTheOneBefore) {
    DisplayCase d(two_windows());
    d.open(1);
    d.open(2);
    TerminalScreen term(60, 120);
    term.feed(TerminalRenderer::frame(d.windows, {60, 120}, true));
    EXPECT_EQ(term.find_row("waterbody 2"), 19);
    d.s().run.IWATERBODY = 1;
    d.s().run.NIT = 7;
    d.screen.UPDATE_SCREEN(d.s());
    // The same windows drawn on a terminal now too small for both: two
    // bands of 15 rows, window 2's title on row 16, and its old title line
    // (row 19) overwritten.
    term.feed(TerminalRenderer::frame(d.windows, {30, 120}, false));
    EXPECT_EQ(term.row(11).substr(0, 18), " [NIT]    =     7 ");
    EXPECT_EQ(term.find_row("waterbody 2"), 16);
    EXPECT_EQ(term.row(19).find("Run parameters"), std::string::npos);
}

}  // namespace
}  // namespace hs
