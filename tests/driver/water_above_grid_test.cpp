// Water rising above the top of the grid: the run stops with status 1 and a
// message in hs.err that names the segment and the day, before the surface
// layer search or the velocities read anything above layer 1.  A rise that
// stays in the grid runs on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <cstdio>

#include "basin_case.hpp"
#include "core/errors.hpp"

namespace hs::testing {
namespace {

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct FloodCase {
    const char* name;
    BasinCase basin;
    bool stops;            // the surface leaves the grid
    const char* where;     // in the message, when it stops
};

void PrintTo(const FloodCase& c, std::ostream* os) { *os << c.name; }

BasinCase flood(double inflow, double end_day) {
    BasinCase b;
    b.inflow = inflow;
    b.end_day = end_day;
    b.constituents = false;
    return b;
}

// The grid of the basin case ends at 146.5 m (the top of layer 1) over a
// 140 m surface: 24 segments of 1200 m by 200 m, 5.76 km^2.
FloodCase small_basin_flood() { return {"small_basin_flood", flood(1000.0, 3.0), true, " of branch 1 on day 1."}; }

// A branch of one computational segment (IU = ID = 2): the surface system is
// 1 x 1, and the boundary segments take its surface.
FloodCase single_segment_branch() {
    BasinCase b = flood(20.0, 3.0);
    b.segments = 3;
    return {"single_segment_branch", b, true, "in segment 2 of branch 1 on day 1."};
}

// A basin that starts with its surface in layer 1 (set-up puts the surface
// layer of every segment at layer 1): the flood climbs over the top of the
// grid from there, where the search for the surface layer would have looked
// for widths above layer 1.
FloodCase flood_from_layer_1() {
    BasinCase b = flood(1000.0, 2.0);
    b.surface = 145.5;
    return {"flood_from_a_surface_in_layer_1", b, true, " of branch 1 on day 1."};
}

// 6 m of rise in the basin: the surface climbs from layer 5 to layer 2 and
// into layer 1 (with the layer-2 warning) but stays below its top.
FloodCase legitimate_rise() { return {"legitimate_rise_within_the_grid", flood(300.0, 2.3), false, ""}; }

class WaterAboveTheGrid : public ::testing::TestWithParam<FloodCase> {};

TEST_P(WaterAboveTheGrid, StopsBeforeTheSurfaceLeavesTheGrid) {
    const FloodCase& c = GetParam();
    ScratchDirectory dir(std::string("above_grid_") + c.name);
    write_basin_case(c.basin, dir.path);
    std::string arg0 = "hydrostrat", arg1 = dir.path.string();
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    const int status = run_main(2, argv);
    ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (!c.stops) {
        EXPECT_EQ(status, 0) << err;
        EXPECT_FALSE(std::filesystem::exists(dir.path / "hs.err"));
        EXPECT_NE(read_file(dir.path / "hs.wrn").find("Water surface is above the top of layer 2"), std::string::npos);
        return;
    }
    EXPECT_EQ(status, 1) << err;
    const std::string message = read_file(dir.path / "hs.err");
    EXPECT_EQ(message.rfind("Water surface above the top of the grid in ", 0), 0u) << message;
    EXPECT_NE(message.find(c.where), std::string::npos) << message;
    EXPECT_NE(message.find(" on day "), std::string::npos) << message;
    // The two elevations are written with the digits that tell them apart.
    const auto number_after = [&](const std::string& key) {
        const auto at = message.find(key);
        if (at == std::string::npos) return std::string();
        const auto from = at + key.size();
        return message.substr(from, message.find(' ', from) - from);
    };
    const std::string elevation = number_after(": elevation "), top = number_after("top of layer 1 ");
    ASSERT_FALSE(elevation.empty()) << message;
    ASSERT_FALSE(top.empty()) << message;
    EXPECT_NE(elevation, top) << message;
    EXPECT_EQ(std::stod(top), 146.5) << message;
    EXPECT_GT(std::stod(elevation), 146.5) << message;
    // The flood drains nothing: no withdrawal is named as a cause.
    EXPECT_EQ(message.find("Cause:"), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(Cases, WaterAboveTheGrid,
                         ::testing::Values(small_basin_flood(), single_segment_branch(), flood_from_layer_1(),
                                           legitimate_rise()),
                         [](const ::testing::TestParamInfo<FloodCase>& info) { return std::string(info.param.name); });

// Stepped by hand: the step that would carry the surface over the top stops
// with the surfaces of the previous step still inside the grid, so nothing
// of that step was derived from water above it.
TEST(WaterAboveTheGridByStep, TheLastCompletedStepLiesInsideTheGrid) {
    BasinRun run(flood(1000.0, 3.0), "above_grid_stepped");
    run.set_up();
    ModelState& s = run.state();
    double highest = -1e30;
    try {
        while (!s.run.RUN_FINISHED) {
            take_step(*run.model);
            for (int i = 1; i <= s.dims.NSEGMENTS; ++i)
                if (s.seg.BOTTOM_LAYER(i) > 0)
                    highest = std::max(highest, s.cell.LAYER_TOP_ELEVATION(s.wb.KTWB(1), i) - s.seg.Z(i));
        }
        FAIL() << "the flood ran to the end";
    } catch (const ModelStop& e) {
        EXPECT_NE(std::string(e.what()).find("above the top of the grid"), std::string::npos) << e.what();
    }
    EXPECT_EQ(s.wb.KTWB(1), 2);
    EXPECT_GT(highest, 145.0);   // the surface did rise into layer 1
    EXPECT_LE(highest, 146.5);   // but no completed step left the grid
}

}  // namespace
}  // namespace hs::testing

namespace hs::testing {
namespace {

// A starting surface above the top of the grid is refused where it is read,
// with the digits that show how far above it lies.
TEST(WaterAboveTheGridAtTheStart, IsRefusedNamingTheBathymetryLine) {
    const struct {
        double surface;
        const char* says;
    } cases[] = {
        {146.6, "the water surface 146.600 m lies above the top of the grid, 146.500 m"},
        {146.5001, "the water surface 146.5001 m lies above the top of the grid, 146.5000 m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.surface);
        BasinCase b = flood(0.0, 2.0);
        ScratchDirectory dir("above_grid_at_start");
        write_basin_case(b, dir.path);
        // The first surface of the bathymetry file (segment 1, line 9),
        // written with the digits it needs; the grid ends at 146.5 m.
        {
            std::vector<std::string> lines;
            std::ifstream in(dir.path / "bth_wb1.npt");
            for (std::string l; std::getline(in, l);) lines.push_back(l);
            in.close();
            char text[16];
            std::snprintf(text, sizeof text, "%8.4f", c.surface);
            lines.at(8).replace(0, 8, text);
            std::ofstream out(dir.path / "bth_wb1.npt");
            for (const auto& l : lines) out << l << "\n";
        }
        std::string arg0 = "hydrostrat", arg1 = dir.path.string();
        char* argv[] = {arg0.data(), arg1.data(), nullptr};
        ::testing::internal::CaptureStderr();
        const int status = run_main(2, argv);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 2) << err;
        EXPECT_NE(err.find("bth_wb1.npt:9: card WATER SURFACE ELEVATIONS: field ELWS: segment 1: the water surface"),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
}

}  // namespace
}  // namespace hs::testing
