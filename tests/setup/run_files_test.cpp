// hs.err and hs.wrn are created anew; the per-location output units.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "core/errors.hpp"
#include "setup/run_files.hpp"
#include "setup_fixture.hpp"

namespace hs::setup_testing {
namespace {

// Checks that opening the warning and error files empties what an earlier run left, and that
// output units are handed out as one gapless run of numbers. The file tests read back from disk
// through a second stream, which gives an empty string for an empty file and for one that cannot
// be opened.
std::string contents(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(RunFiles, ALeftoverFileOfAnEarlierRunIsEmptiedAtOnce) {
    TempDir dir;
    dir.write("hs.err", "fatal: negative surface-layer thickness (an earlier run)\n");
    dir.write("hs.wrn", "warning of an earlier run\n");
    RunFiles files;
    OPEN_WARNING_AND_ERROR_FILES(files, dir.path);
    EXPECT_EQ(contents(dir.path / "hs.err"), "");
    EXPECT_EQ(contents(dir.path / "hs.wrn"), "");
    // The text sits in the stream's buffer until the flush, and the separate reader below could
    // miss it without one.
    files.warning << "a warning of this run\n";
    files.warning.flush();
    EXPECT_EQ(contents(files.warning_path), "a warning of this run\n");
}

TEST(RunFiles, AnUnwritableDirectoryIsAnInputError) {
    RunFiles files;
    EXPECT_THROW(OPEN_WARNING_AND_ERROR_FILES(files, "/nonexistent/case"), InputError);
}

TEST(OutputUnits, TimeSeriesThenFourPerWithdrawalOutputLocation) {
    SetupCase c(CaseSpec{});
    auto& s = c.s();
    s.run.NTIME_SERIES_SEGMENTS = 2;
    s.run.NWITHDRAWAL_OUTPUT_SEGMENTS = 2;
    // The unit tables are sized before HAND_OUT_OUTPUT_UNITS fills them.
    s.files.allocate_output_unit_tables(2, 2);
    HAND_OUT_OUTPUT_UNITS(s);  // from 40 + 10 x one waterbody
    EXPECT_EQ(s.files.TIME_SERIES_UNIT(1), 50);
    EXPECT_EQ(s.files.TIME_SERIES_UNIT(2), 51);
    EXPECT_EQ(s.files.WITHDRAWAL_OUTPUT_UNIT(1, 1), 52);
    EXPECT_EQ(s.files.WITHDRAWAL_OUTPUT_UNIT(1, 4), 55);
    EXPECT_EQ(s.files.WITHDRAWAL_OUTPUT_UNIT(2, 1), 56);
    EXPECT_EQ(s.files.WITHDRAWAL_OUTPUT_UNIT(2, 4), 59);
    // 50 + 2 time series + 2 x 4 withdrawal units = 60, the first number not handed out.
    EXPECT_EQ(s.run.NEXT_FREE_UNIT, 60);
}

}  // namespace
}  // namespace hs::setup_testing
