/*
 * Checks how output files are opened, continued and finished, by running the real routines on a
 * small model in its own temporary directory. The tests prepare old files, set the switches and
 * file names in the model's state, call OPEN_OUTPUT_FILES and compare the text left on disk. On a
 * restart, JDAY decides which dated rows stay; without one, the withdrawal files start again from
 * their headers. The remaining tests cover a failed creation, a failed write and which run files
 * END_OF_RUN leaves.
 */
#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "output_fixture.hpp"

namespace hs {
namespace {

using namespace output_testing;

// The temporary stream closes at the end of the statement, so the text is on disk before the code
// under test opens the file. Binary mode keeps the line ends byte for byte.
void write(const std::filesystem::path& p, const std::string& t) { std::ofstream(p, std::ios::binary) << t; }

// A column-table row of day `d` (the day in columns 39-48).
std::string table_row(const char* day) { return "Temperature" + std::string(27, ' ') + day + "    -0.250\n"; }

TEST(OpenOutputFiles, ARestartCutsTheContinuedFilesAfterTheRestartDay) {
    OutputCase c;
    auto& s = c.s();
    auto& r = s.run;
    r.RESTART_INPUT_ON = true;
    r.JDAY = 100.0;
    s.out.TABLE_ON(1) = true;
    s.files.TABLE_FILE(1) = Text<72>("tbl.opt");
    s.out.SNAPSHOT_ON(1) = true;
    s.files.SNAPSHOT_FILE(1) = Text<72>("snp.opt");
    r.TIME_SERIES_ON = true;
    r.NTIME_SERIES_SEGMENTS = 1;
    r.TIME_SERIES_FILE = Text<72>("tsr.opt");
    s.out.TIME_SERIES_SEGMENT.allocate("TIME_SERIES_SEGMENT", 1);
    // The file name does not take this segment number: series 1 at segment 4 goes to tsr_1.opt.
    // The withdrawal files do carry theirs, as in qwo_7.opt.
    s.out.TIME_SERIES_SEGMENT(1) = 4;
    const std::string header = "Constituent                           Julian_day     Depth\n";
    write(c.dir.path / "tbl.opt", header + table_row("    99.000") + table_row("   100.000") + table_row("   101.000"));
    // A time series whose last row lies before the restart day keeps every row.
    std::string series;
    for (int n = 0; n < 12; ++n) series += "header\n";
    series += "    98.000  rest\n    99.500  rest\n";
    write(c.dir.path / "tsr_1.opt", series);
    write(c.dir.path / "snp.opt", "old snapshot\n");

    OPEN_OUTPUT_FILES(*c.model);
    // The added line shows where writing resumes: it must directly follow the row of day 100, with
    // day 101 gone.
    c.model->outputs.table[0].line("continued");
    c.model->outputs.time_series[0].line("continued");
    // Closing flushes buffered text, which the comparisons below need.
    c.model->outputs.table[0].close();
    c.model->outputs.time_series[0].close();
    c.model->outputs.snapshot[0].close();
    // The row of the restart day was written with the restart file and stays.
    EXPECT_EQ(OutputCase::read(c.dir.path / "tbl.opt"),
              header + table_row("    99.000") + table_row("   100.000") + "continued\n");
    EXPECT_EQ(OutputCase::read(c.dir.path / "tsr_1.opt"), series + "continued\n");
    // No second header or printer line in an appended file.
    EXPECT_EQ(OutputCase::read(c.dir.path / "snp.opt"), "old snapshot\n");
}

TEST(OpenOutputFiles, WithdrawalOutputsContinueAfterARestart) {
    OutputCase c;
    auto& s = c.s();
    auto& r = s.run;
    r.RESTART_INPUT_ON = true;
    r.JDAY = 100.0;
    r.WITHDRAWAL_OUTPUT_ON = true;
    r.NWITHDRAWAL_OUTPUT_SEGMENTS = 1;
    s.out.WITHDRAWAL_OUTPUT_SEGMENT.allocate("WITHDRAWAL_OUTPUT_SEGMENT", 1);
    s.out.WITHDRAWAL_OUTPUT_SEGMENT(1) = 7;
    // The rows lie on either side of day 100, so 99 must stay and 101 must go.
    const std::string old = "Flow file for segment 7\n\n    JDAY     QWD\n  99.000    1.00\n 101.000    2.00\n";
    write(c.dir.path / "qwo_7.opt", old);
    write(c.dir.path / "two_7.opt", "Temperature file for segment 7\n\n    JDAY       T\n  99.000    5.00\n");
    OPEN_OUTPUT_FILES(*c.model);
    for (auto& f : c.model->outputs.withdrawal[0]) f.close();
    EXPECT_EQ(OutputCase::read(c.dir.path / "qwo_7.opt"), "Flow file for segment 7\n\n    JDAY     QWD\n  99.000    1.00\n");
    // At a fresh start they are created anew with their headers.
    r.RESTART_INPUT_ON = false;
    OPEN_OUTPUT_FILES(*c.model);
    for (auto& f : c.model->outputs.withdrawal[0]) f.close();
    EXPECT_EQ(OutputCase::read(c.dir.path / "qwo_7.opt"), "Flow file for segment 7\n\n    JDAY     QWD\n");
}

TEST(OpenOutputFiles, AFileThatCannotBeCreatedEndsTheRunNamingIt) {
    OutputCase c;
    auto& s = c.s();
    s.out.SNAPSHOT_ON(1) = true;
    // Opening a file for writing does not create its parent folder, so this creation fails.
    s.files.SNAPSHOT_FILE(1) = Text<72>("no_such_folder/snp.opt");
    try {
        OPEN_OUTPUT_FILES(*c.model);
        ADD_FAILURE() << "opened";
    } catch (const ModelStop& e) {
        EXPECT_NE(std::string(e.what()).find("no_such_folder/snp.opt"), std::string::npos) << e.what();
    }
}

TEST(OpenOutputFiles, AFullDiskEndsTheRunNamingTheFile) {
    // This Linux device can be opened, but writes to it fail as if the disk were full.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    OutputFile f;
    // The message must contain the second argument, since the path itself has no "full.opt" in it.
    f.append("/dev/full", "full.opt");
    // This stands outside the try block, so the failure has to surface in check() and not here.
    f.line(std::string(100000, 'x'));
    try {
        f.check();
        ADD_FAILURE() << "written";
    } catch (const ModelStop& e) {
        EXPECT_NE(std::string(e.what()).find("full.opt"), std::string::npos) << e.what();
    }
}

TEST(EndOfRun, NoWarningLeavesNeitherRunFileBehindAndAWarningKeepsHsWrn) {
    for (const bool warned : {false, true}) {
        // A new case each round gives a new directory, so no file from the first round reaches the
        // second.
        OutputCase c;
        OPEN_WARNING_AND_ERROR_FILES(c.model->run_files, c.dir.path);
        // The test sets only the flag and writes no warning text itself.
        c.s().run.WARNING_WRITTEN = warned;
        OPEN_OUTPUT_FILES(*c.model);
        END_OF_RUN(*c.model);
        EXPECT_FALSE(std::filesystem::exists(c.dir.path / "hs.err"));
        EXPECT_EQ(std::filesystem::exists(c.dir.path / "hs.wrn"), warned);
    }
}

}  // namespace
}  // namespace hs
