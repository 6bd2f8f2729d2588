// Every fatal stop leaves its message in hs.err and ends with status 1: the
// model's own conditions as they are, any other exception (an index outside
// an array in a checked build) as an internal error; hs.wrn is kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "basin_case.hpp"
#include "core/array.hpp"
#include "core/errors.hpp"

namespace hs::testing {
namespace {

// A file that cannot be opened reads as an empty string, so a missing hs.err shows up as a text
// mismatch.
std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The name also becomes part of the scratch directory and of the test name, so it must be unique
// and made of letters, digits and underscores.
struct StopCase {
    const char* name;
    std::function<void(Model&)> stop;  // throws
    bool set_up;                       // hs.err is open
    const char* in_error_file;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name in place of the
// raw bytes of the struct.
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class FatalStopReport : public ::testing::TestWithParam<StopCase> {};

TEST_P(FatalStopReport, LeavesItsMessageInTheErrorFile) {
    const StopCase& c = GetParam();
    BasinCase b;
    b.constituents = false;
    BasinRun run(b, std::string("fatal_report_") + c.name);
    // Without set-up, hs.err has not been opened by the time of the stop, so the expected text can
    // be there only if the reporting call opens the file itself.
    if (c.set_up) run.set_up();
    // Starting from 0 makes the later check for 1 fail as well when nothing is thrown.
    int status = 0;
    ::testing::internal::CaptureStderr();
    try {
        c.stop(*run.model);
        ADD_FAILURE() << "nothing thrown";
    } catch (const std::exception& e) {
        status = REPORT_FATAL_STOP(*run.model, e);
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    // Closing flushes buffered text; read before that, the file could still lack the message. The
    // comparison covers the whole file, so set-up must not have written to it either.
    run.model->run_files.error.close();
    EXPECT_EQ(read_file(run.dir.path / "hs.err"), c.in_error_file) << err;
    if (c.set_up) {
        EXPECT_TRUE(std::filesystem::exists(run.dir.path / "hs.wrn"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FatalStopReport,
    ::testing::Values(
        StopCase{"model_stop", [](Model&) { throw ModelStop("Fatal error - insufficient segments in branch 1"); },
                 true, "Fatal error - insufficient segments in branch 1\n"},
        StopCase{"index_outside_an_array",
                 [](Model&) { throw IndexError("CELL_WIDTH: index 0 of dimension 1 outside 1 .. 32"); }, true,
                 "Internal error: CELL_WIDTH: index 0 of dimension 1 outside 1 .. 32\n"},
        StopCase{"other_exception_before_the_error_file_is_open",
                 [](Model&) { throw std::runtime_error("something else"); }, false,
                 "Internal error: something else\n"}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hs::testing
