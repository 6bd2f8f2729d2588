// The run display in whole runs: the program started on a pseudo-terminal
// leaves its run window with the end message on the screen and its graph
// images in the case directory; with standard output not a terminal it
// prints its summary line alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../driver/basin_case.hpp"
#include "display/graph_image.hpp"
#include "display/run_display.hpp"
#include "display_fixture.hpp"
#include "pty_run.hpp"
#include "terminal_screen.hpp"

namespace hs {
namespace {

using namespace display_testing;

const std::filesystem::path RESERVOIR = std::filesystem::path(HS_SOURCE_DIR) / "examples" / "reservoir";

// The example reservoir, run for its first two days, in a scratch directory.
void copy_short_reservoir(const std::filesystem::path& dir) {
    for (const auto& e : std::filesystem::directory_iterator(RESERVOIR))
        if (e.path().extension() == ".npt") std::filesystem::copy_file(e.path(), dir / e.path().filename());
    std::ifstream in(dir / "hs_con.npt");
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    std::string s = text.str();
    const std::string year = "TIME       1.000 366.000    2021";
    const std::size_t at = s.find(year);
    ASSERT_NE(at, std::string::npos);
    s.replace(at, year.size(), "TIME       1.000   3.000    2021");
    std::ofstream(dir / "hs_con.npt", std::ios::binary) << s;
}

TEST(RunDisplayTerminal, TheScreenLeftOnTheTerminalShowsTheRunWindowAndItsEndMessage) {
    TempDir dir;
    copy_short_reservoir(dir.path);
    const PtyResult r = run_in_pty({HS_EXECUTABLE, dir.path.string()}, 50, 120);
    ASSERT_EQ(r.exit_status, 0) << r.output;

    TerminalScreen term(50, 120);
    term.feed(r.output);
    const int title = term.find_row("HYDROSTRAT V3.1 - Run parameters for waterbody 1");
    ASSERT_EQ(title, 1);
    EXPECT_EQ(term.row(2).substr(0, 16), " Time Parameters");
    EXPECT_NE(term.row(4).find("Start   =  "), std::string::npos);
    EXPECT_NE(term.row(5).find("End     =  "), std::string::npos);
    EXPECT_NE(term.row(5).find("[JDAY]   =     3 days  0."), std::string::npos);  // the last refresh, day 3
    const int message = term.find_row(" Normal termination");
    EXPECT_EQ(message, 1 + 19);  // one empty row below the lists [QIN], [TIN], [QOUT]
    EXPECT_NE(term.row(1 + 17).find("[QOUT] ="), std::string::npos);
    EXPECT_EQ(term.at(2, 2).bg, 104);  // white on blue
    EXPECT_EQ(term.at(2, 2).fg, 97);
    // The summary line follows the window.
    const int summary = term.find_row("days simulated");
    EXPECT_GT(summary, message);

    for (const char* image : {"graph_01_Horizontal_velocity.png", "graph_02_Temperature.png",
                              "graph_03_Dissolved_oxygen.png"})
        EXPECT_TRUE(std::filesystem::exists(dir.path / image)) << image;
}

TEST(RunDisplayTerminal, AFatalStopLeavesTheAbnormalEndMessageAboveTheError) {
    // A basin drained faster than the shortest timestep allows.
    testing::BasinCase b;
    b.dlt_max = 3600.0;
    b.dlt_floor = 3600.0;
    b.outflow = 20000.0;
    b.constituents = false;
    TempDir dir;
    testing::write_basin_case(b, dir.path);
    const PtyResult r = run_in_pty({HS_EXECUTABLE, dir.path.string()}, 50, 120);
    ASSERT_EQ(r.exit_status, 1) << r.output;

    TerminalScreen term(50, 120);
    term.feed(r.output);
    EXPECT_EQ(term.find_row("HYDROSTRAT V3.1 - Run parameters for waterbody 1"), 1);
    const int message = term.find_row(" Abnormal termination - see the file hs.err for more information");
    EXPECT_EQ(message, 1 + 19);
    EXPECT_NE(term.row(5).find("End     =  "), std::string::npos);
    EXPECT_GT(term.find_row("hydrostrat: error: Unstable water surface elevation"), message);
}

TEST(RunDisplayTerminal, WithoutATerminalOnlyTheSummaryLineIsPrinted) {
    TempDir dir;
    copy_short_reservoir(dir.path);
    const std::string cmd = std::string(HS_EXECUTABLE) + " '" + dir.path.string() + "' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ASSERT_EQ(pclose(p), 0) << out;
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
    EXPECT_EQ(out.rfind("hydrostrat: ", 0), 0u) << out;
    EXPECT_NE(out.find("hs_con.npt: 2.000 days simulated in "), std::string::npos) << out;
    EXPECT_EQ(out.find('\n'), out.size() - 1);  // one line
    EXPECT_TRUE(std::filesystem::exists(dir.path / "graph_02_Temperature.png"));
}

// Two days run in far less than the image interval, so every refresh after
// the start leaves its content waiting: the end of the run must write it, so
// that each image is the one drawn from the last content its graph took.
TEST(RunDisplayGraphs, AtTheEndOfARunEveryImageShowsTheLastRefresh) {
    TempDir dir;
    copy_short_reservoir(dir.path);
    Model model(dir.path);
    HYDROSTRAT(model);
    const ArrayViewerLibrary& viewers = model.display.viewers;
    ASSERT_EQ(viewers.viewer_count(), 3);
    EXPECT_FALSE(viewers.images_waiting());
    for (Integer h = 1; h <= viewers.viewer_count(); ++h) {
        const ArrayViewer& v = *viewers.viewer(h);
        EXPECT_NE(v.name.find("Julian day = 3.000"), std::string::npos) << v.name;  // the last refresh
        const std::filesystem::path again = dir.path / "again.png";
        ASSERT_TRUE(write_graph_image(v, v.taken, again));
        std::ifstream a(v.image, std::ios::binary), b(again, std::ios::binary);
        const std::string written((std::istreambuf_iterator<char>(a)), {}), drawn((std::istreambuf_iterator<char>(b)), {});
        EXPECT_FALSE(written.empty());
        EXPECT_EQ(written, drawn) << v.image;
    }
}

// A fatal stop, like the end of a run, writes the content a graph took last.
TEST(RunDisplayGraphs, AFatalStopWritesTheImagesOfTheLastRefresh) {
    CaseSpec c = branches_case(1);
    SetupCase setup(c);
    ModelState& s = setup.s();
    s.out.SCREEN_ON(1) = true;
    s.out.HYDRODYNAMIC_GRAPH_ON(4) = true;
    s.out.HYDRODYNAMIC_GRAPH_MAX(4) = 1000.0;
    s.wb.KTWB(1) = 2;
    s.branch.CUS(1) = s.branch.BRANCH_UPSTREAM_SEGMENT(1);
    for (int i = 1; i <= s.dims.NSEGMENTS; ++i) s.seg.BOTTOM_LAYER(i) = 5;
    TempDir dir;
    RunDisplay display(dir.path);
    OPEN_RUN_WINDOWS(s, display);
    ASSERT_EQ(display.viewers.viewer_count(), 1);
    // A refresh right after the start: its content waits for the clock.
    s.cell.TEMPERATURE(3, 2) = 900.0;
    s.run.JDAY = 2.25;
    s.run.IWATERBODY = 1;
    s.run.GRAPH_UPDATE_DUE = true;
    display.screen.UPDATE_SCREEN(s);

    FINISH_SCREENS_ABNORMALLY(s, display);
    EXPECT_FALSE(display.viewers.images_waiting());
    const ArrayViewer& v = *display.viewers.viewer(1);
    const std::filesystem::path again = dir.path / "again.png";
    ASSERT_TRUE(write_graph_image(v, v.taken, again));
    std::ifstream a(v.image, std::ios::binary), b(again, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(a)), {}), drawn((std::istreambuf_iterator<char>(b)), {});
    EXPECT_FALSE(written.empty());
    EXPECT_EQ(written, drawn);
    EXPECT_EQ(v.taken(3, 2), 900.0);
}

TEST(RunDisplayWindows, OnlyWaterbodiesWithTheSwitchOnGetAWindowAndTheFatalMessage) {
    CaseSpec c = branches_case(3);
    c.waterbodies = {{1, 1}, {2, 2}, {3, 3}};
    SetupCase setup(c);
    ModelState& s = setup.s();
    s.out.SCREEN_ON(2) = true;
    s.out.SCREEN_ON(3) = true;
    TempDir dir;
    RunDisplay display(dir.path);
    OPEN_RUN_WINDOWS(s, display);
    EXPECT_EQ(display.windows.units(), (std::vector<int>{2, 3}));
    EXPECT_FALSE(s.run.GRAPH_WINDOWS_PENDING);  // the first window created the graphs
    EXPECT_EQ(display.graph.GRAPH_HANDLE.extent(1), 15 + s.dims.NCONSTITUENTS + 23);
    EXPECT_EQ(display.windows.frame().width, 800);
    EXPECT_EQ(display.windows.frame().height, 600);
    EXPECT_EQ(display.windows.frame().type, PLACEMENT_EXPLICIT);

    FINISH_SCREENS_ABNORMALLY(s, display);
    for (int unit : {2, 3}) {
        const TextWindow& w = *display.windows.window(unit);
        EXPECT_EQ(w.text(19, 1, 66), "  Abnormal termination - see the file hs.err for more information ");
        EXPECT_EQ(w.text(4, 60, 68), "End     =");
    }
}

TEST(RunDisplayWindows, TheStartUpHookPlacesTheFrameAndReturnsTrue) {
    WindowLibrary library;
    EXPECT_TRUE(library.start(INITIALSETTINGS));
    const FrameWindowSettings& f = library.frame();
    EXPECT_EQ(f.type, 4);
    EXPECT_EQ(f.x, 0);
    EXPECT_EQ(f.y, 0);
    EXPECT_EQ(f.width, 800);
    EXPECT_EQ(f.height, 600);
}

}  // namespace
}  // namespace hs
