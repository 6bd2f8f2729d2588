// A run that stops where its numbers break down says why, when the cause is
// plain from the input: a withdrawal within its bounds but larger than its
// segment can give drains the segment, and the message names it; a head
// below the bottom of the grid is refused where its file is read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "basin_case.hpp"
#include "case_text.hpp"

namespace hs::testing {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct Outcome {
    int status;
    std::string err;  // standard error
};

Outcome run_in(const fs::path& dir) {
    std::string arg0 = "hydrostrat", arg1 = dir.string();
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    const int status = run_main(2, argv);
    ::testing::internal::GetCapturedStdout();
    return {status, ::testing::internal::GetCapturedStderr()};
}

// The every-kind case (two waterbodies, every structure and input file) with
// its withdrawal from segment 22 raised from 5 to 100 000 m^3/s, well within
// the bounds of a withdrawal flow: the segment, about 7e5 m^3, is emptied in
// seconds, and the run stops where the numbers break down.  The message
// names the segment and the withdrawals that drain it.
TEST(StopCauses, AWithdrawalThatDrainsItsSegmentIsNamed) {
    ScratchDirectory dir("stop_cause_withdrawal");
    for (const auto& e : fs::directory_iterator(fs::path(HS_SOURCE_DIR) / "tests" / "driver" / "every_kind"))
        if (e.path().extension() == ".npt") fs::copy_file(e.path(), dir.path / e.path().filename());
    auto q = read_lines(dir.path / "qwd.npt");
    ASSERT_GE(q.size(), 5u);
    for (std::size_t l : {3u, 4u}) q[l].replace(8, 8, "  1.0E+5");
    write_lines(dir.path / "qwd.npt", q);

    const Outcome o = run_in(dir.path);
    EXPECT_EQ(o.status, 1) << o.err;
    const std::string message = read_file(dir.path / "hs.err");
    const auto cause = message.find("\nCause: the withdrawals of ");
    ASSERT_NE(cause, std::string::npos) << message;
    const std::string line = message.substr(cause + 1, message.find('\n', cause + 1) - cause - 1);
    EXPECT_NE(line.find(" m^3/s from segment 22 take "), std::string::npos) << line;
    EXPECT_NE(line.find(" m^3 of water the segment holds: they drain the segment"), std::string::npos) << line;
    // Only segment 22 is named: the small releases elsewhere drain nothing.
    EXPECT_EQ(message.find("Cause:", cause + 2), std::string::npos) << message;
    // The same on standard error.
    EXPECT_NE(o.err.find(line), std::string::npos) << o.err;
}

// A downstream head below the bottom of the grid (the basin's bed is at
// 130 m in the last segment, 25): its boundary column would hold no water.
// It is refused at the first record that has it, before the run starts; a
// head just above the bed is read.
TEST(StopCauses, AHeadBelowTheBottomOfTheGridIsRefusedWhereItIsRead) {
    const struct {
        double head;
        bool refused;
        const char* says;
    } cases[] = {
        {120.0, true,
         "edh1.npt:4: field ELDH: the water-surface elevation of the downstream head 120.000 m does not lie above "
         "the bottom of the grid in segment 25, 130.000 m: the boundary column would hold no water"},
        {130.0, true, "downstream head 130.000 m does not lie above the bottom of the grid in segment 25, 130.000 m"},
        {130.5, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head);
        BasinCase b;
        b.end_day = 1.05;
        b.constituents = false;
        b.downstream_head = c.head;
        ScratchDirectory dir("stop_cause_head");
        write_basin_case(b, dir.path);
        const Outcome o = run_in(dir.path);
        if (!c.refused) {
            EXPECT_NE(o.status, 2) << o.err;
            EXPECT_EQ(o.err.find("does not lie above"), std::string::npos) << o.err;
            continue;
        }
        EXPECT_EQ(o.status, 2) << o.err;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
        EXPECT_FALSE(fs::exists(dir.path / "hs.err"));
    }
}

}  // namespace
}  // namespace hs::testing
