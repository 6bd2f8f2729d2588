// The run windows drawn on a terminal: stacked, or the focused one when the
// terminal is too small; white on blue; drawn over in place.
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

TEST(TerminalRenderer, ATerminalTooSmallForTheStackShowsTheFocusedWindow) {
    DisplayCase d(two_windows());
    d.open(1);
    d.open(2);
    d.screen.FINISH_SCREEN(1, " Normal termination");
    TerminalScreen term(20, 60);
    term.feed(TerminalRenderer::frame(d.windows, {20, 60}, true));
    EXPECT_NE(term.row(1).find("waterbody 1"), std::string::npos);
    EXPECT_EQ(term.find_row("waterbody 2"), 0);
    EXPECT_EQ(term.row(20).substr(0, 20), "  Normal termination");
    EXPECT_EQ(term.row(2).size(), 60u);  // clipped to the terminal's width
}

TEST(TerminalRenderer, EachDrawingReplacesTheOneBefore) {
    DisplayCase d(two_windows());
    d.open(1);
    d.open(2);
    TerminalScreen term(60, 120);
    term.feed(TerminalRenderer::frame(d.windows, {60, 120}, true));
    d.s().run.IWATERBODY = 1;
    d.s().run.NIT = 7;
    d.screen.UPDATE_SCREEN(d.s());
    // The same windows drawn on a terminal now too small for both.
    term.feed(TerminalRenderer::frame(d.windows, {30, 120}, false));
    EXPECT_EQ(term.row(11).substr(0, 18), " [NIT]    =     7 ");
    EXPECT_EQ(term.find_row("waterbody 2"), 0);  // nothing left of the longer drawing
}

}  // namespace
}  // namespace hs
