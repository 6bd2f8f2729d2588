// Whole runs of the program on cases whose outputs would meet their inputs
// or each other: every such case is refused with status 2 at the line of the
// control file that names the clash, before any file is written or changed;
// restart files are named after the day their output was scheduled for, one
// day one file; and output schedules hold from the start of a run and after a
// restart.

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "basin_case.hpp"
#include "case_cards.hpp"
#include "case_text.hpp"
#include "driver/hydrostrat.hpp"

namespace fs = std::filesystem;

namespace hs::testing {
namespace {

std::string label_of(const std::string& label) {
    std::string key = label;
    key.resize(8, ' ');
    return key;
}

// Line (1-based) of the data record of the control-file card labelled
// `label`: the second line with that label.
int card_line(const fs::path& dir, const std::string& label) {
    const auto lines = read_lines(dir / "hs_con.npt");
    int seen = 0;
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (lines[k].substr(0, 8) == label_of(label) && ++seen == 2) return static_cast<int>(k + 1);
    ADD_FAILURE() << "no card " << label;
    return 0;
}

// Field n of that record, right-justified; n = 0 sets the file name.
void set_card(const fs::path& dir, const std::string& label, int n, const std::string& value) {
    auto lines = read_lines(dir / "hs_con.npt");
    std::string& l = lines[static_cast<std::size_t>(card_line(dir, label) - 1)];
    if (n == 0) {
        l = label_of(label) + value;
    } else {
        if (l.size() < static_cast<std::size_t>(8 * n + 8)) l.resize(static_cast<std::size_t>(8 * n + 8), ' ');
        l.replace(static_cast<std::size_t>(8 * n), 8, std::string(8 - value.size(), ' ') + value);
    }
    write_lines(dir / "hs_con.npt", lines);
}

// The restart schedule of a case: its dates and frequencies, all on one record each.
void set_restarts(const fs::path& dir, const std::vector<std::string>& dates, const std::vector<std::string>& freqs) {
    set_card(dir, "RESTART", 1, "ON");
    set_card(dir, "RESTART", 2, std::to_string(dates.size()));
    for (std::size_t i = 0; i < dates.size(); ++i) {
        set_card(dir, "RSO DATE", static_cast<int>(i + 1), dates[i]);
        set_card(dir, "RSO FREQ", static_cast<int>(i + 1), freqs[i]);
    }
}

struct ProgramRun {
    int status;
    std::string err;
};

ProgramRun run_program(const fs::path& dir) {
    std::string path = dir.string();
    char program[] = "hydrostrat";
    char* argv[] = {program, path.data(), nullptr};
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    const int status = run_main(2, argv);
    ::testing::internal::GetCapturedStdout();
    return {status, ::testing::internal::GetCapturedStderr()};
}

// Every entry of a directory: a link by its target, a file by its bytes.
std::map<std::string, std::string> contents(const fs::path& dir) {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string name = fs::relative(e.path(), dir).string();
        if (fs::is_symlink(e.symlink_status()))
            m[name] = "link to " + fs::read_symlink(e.path()).string();
        else if (fs::is_regular_file(e.status()))
            m[name] = text_of(e.path());
    }
    return m;
}

// A three-day basin run whose outputs all lie in its directory.
void write_case(const fs::path& dir, double end_day = 3.0) {
    BasinCase c;
    c.end_day = end_day;
    write_basin_case(c, dir);
}

struct Clash {
    const char* name;
    // Spoils the case in `dir`.
    std::function<void(const fs::path&)> spoil;
    const char* card;   // label of the record the refusal names
    const char* field;  // the field it names
};

void PrintTo(const Clash& c, std::ostream* os) { *os << c.name; }

const Clash CLASHES[] = {
    {"snapshot_named_by_the_absolute_path_of_the_control_file",
     [](const fs::path& d) { set_card(d, "SNP FILE", 0, fs::absolute(d / "hs_con.npt").string()); }, "SNP FILE",
     "SNAPSHOT_FILE"},
    {"snapshot_through_a_link_to_the_control_file",
     [](const fs::path& d) {
         fs::create_symlink("hs_con.npt", d / "snp_link.opt");
         set_card(d, "SNP FILE", 0, "snp_link.opt");
     },
     "SNP FILE", "SNAPSHOT_FILE"},
    {"profile_through_a_linked_directory_to_the_bathymetry",
     [](const fs::path& d) {
         fs::create_directory_symlink(".", d / "here");
         set_card(d, "PRF FILE", 0, "here/bth_wb1.npt");
     },
     "PRF FILE", "PROFILE_FILE"},
    {"column_table_hard_linked_to_the_meteorology",
     [](const fs::path& d) {
         fs::create_hard_link(d / "met.npt", d / "table_link.opt");
         set_card(d, "TBL FILE", 0, "table_link.opt");
     },
     "TBL FILE", "TABLE_FILE"},
    {"vector_plot_through_a_link_to_the_contour_file_not_yet_written",
     [](const fs::path& d) {
         fs::create_symlink("cpl.opt", d / "vpl_link.opt");
         set_card(d, "VPL FILE", 0, "vpl_link.opt");
     },
     "CPL FILE", "CONTOUR_FILE"},
    {"snapshot_named_like_the_restart_file_of_day_2",
     [](const fs::path& d) {
         set_restarts(d, {"2.000"}, {"365.0"});
         set_card(d, "SNP FILE", 0, "rso2.opt");
     },
     "RSO DATE", "RESTART_DATE"},
    {"two_restart_dates_on_one_day", [](const fs::path& d) { set_restarts(d, {"1.500", "1.900"}, {"365.0", "365.0"}); },
     "RSO DATE", "RESTART_DATE"},
    {"restart_frequency_of_half_a_day", [](const fs::path& d) { set_restarts(d, {"1.500"}, {"0.500"}); }, "RSO FREQ",
     "RESTART_FREQUENCY"},
    {"restart_day_too_long_for_its_file_name",
     [](const fs::path& d) {
         set_card(d, "TIME", 1, "99999.5");
         set_card(d, "TIME", 2, "100002.");
         set_restarts(d, {"100001.5"}, {"365.0"});
     },
     "RSO DATE", "RESTART_DATE"},
};

class OutputClash : public ::testing::TestWithParam<Clash> {};

TEST_P(OutputClash, IsRefusedAtItsLineBeforeAnythingIsWritten) {
    const Clash& c = GetParam();
    ScratchDirectory dir(std::string("clash_") + c.name);
    write_case(dir.path);
    c.spoil(dir.path);
    const int line = card_line(dir.path, c.card);
    const auto before = contents(dir.path);

    const ProgramRun run = run_program(dir.path);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("hs_con.npt:" + std::to_string(line) + ":"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("field " + std::string(c.field)), std::string::npos) << run.err;
    EXPECT_EQ(contents(dir.path), before) << "a file was written or changed";
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputClash, ::testing::ValuesIn(CLASHES),
                         [](const auto& info) { return std::string(info.param.name); });

// The day of a restart file (the first value of its third line).
double restart_day(const fs::path& p) {
    const auto lines = read_lines(p);
    return lines.size() > 2 ? std::stod(lines[2]) : -1.0;
}

// A restart file takes the day its output was scheduled for, even when the
// step that writes it ends after midnight; restart outputs on different days
// keep their own files.
TEST(RestartFileNames, FollowTheScheduledDayOneFilePerDay) {
    ScratchDirectory dir("restart_names");
    write_case(dir.path, 3.5);
    set_restarts(dir.path, {"1.500", "2.99999"}, {"365.0", "365.0"});
    const ProgramRun run = run_program(dir.path);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(fs::exists(dir.path / "rso1.opt"));
    ASSERT_TRUE(fs::exists(dir.path / "rso2.opt"));
    EXPECT_FALSE(fs::exists(dir.path / "rso3.opt"));
    EXPECT_GE(restart_day(dir.path / "rso1.opt"), 1.5);
    EXPECT_GE(restart_day(dir.path / "rso2.opt"), 2.99999);
    // The step that reached the second date ended past midnight.
    EXPECT_GE(restart_day(dir.path / "rso2.opt"), 3.0);
}

// The days of the rows of a withdrawal-output file (after its 3 header lines).
std::vector<double> row_days(const fs::path& p) {
    std::vector<double> days;
    const auto lines = read_lines(p);
    for (std::size_t k = 3; k < lines.size(); ++k) days.push_back(std::stod(lines[k].substr(0, 8)));
    return days;
}

// A withdrawal-output date before the start is raised to it, like every
// other schedule's: one row a day, from the first step on.
TEST(OutputSchedules, WithdrawalOutputsBeforeTheStartBeginAtTheStart) {
    ScratchDirectory dir("withdrawal_dates");
    write_case(dir.path, 3.5);
    set_card(dir.path, "WDO DATE", 1, "0.500");
    set_card(dir.path, "WDO FREQ", 1, "1.000");
    const ProgramRun run = run_program(dir.path);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto days = row_days(dir.path / "qwo_25.opt");
    ASSERT_EQ(days.size(), 3u);
    EXPECT_LT(days[0], 1.1);
    for (std::size_t k = 1; k < days.size(); ++k) EXPECT_GE(days[k] - days[k - 1], 0.9) << "row " << k;
}

// A run continued from a restart file with a restart date of its own after
// the restart day writes it; one whose new date falls on the restart day
// would write over the file it continues from, and is refused.
TEST(ContinuedRun, TakesUpANewRestartDateAndNeverWritesOverItsRestartFile) {
    ScratchDirectory first("continued_first");
    write_case(first.path, 2.0);
    set_restarts(first.path, {"2.000"}, {"365.0"});
    ASSERT_EQ(run_program(first.path).status, 0);
    ASSERT_TRUE(fs::exists(first.path / "rso2.opt"));

    struct Case {
        const char* date;
        int status;
    };
    for (const Case& c : {Case{"3.000", 0}, Case{"2.500", 2}}) {
        SCOPED_TRACE(c.date);
        ScratchDirectory dir("continued_run");
        for (const auto& e : fs::directory_iterator(first.path)) fs::copy_file(e.path(), dir.path / e.path().filename());
        set_card(dir.path, "TIME", 2, "3.500");
        set_card(dir.path, "RESTART", 3, "ON");
        set_card(dir.path, "RSI FILE", 0, "rso2.opt");
        set_card(dir.path, "RSO DATE", 1, c.date);
        const auto before = contents(dir.path);
        const ProgramRun run = run_program(dir.path);
        ASSERT_EQ(run.status, c.status) << run.err;
        if (c.status == 0) {
            ASSERT_TRUE(fs::exists(dir.path / "rso3.opt"));
            EXPECT_GE(restart_day(dir.path / "rso3.opt"), 3.0);
            EXPECT_LT(restart_day(dir.path / "rso3.opt"), 3.1);
            EXPECT_EQ(text_of(dir.path / "rso2.opt"), text_of(first.path / "rso2.opt"));
        } else {
            EXPECT_NE(run.err.find("hs_con.npt:" + std::to_string(card_line(dir.path, "RSO DATE")) + ":"),
                      std::string::npos)
                << run.err;
            EXPECT_NE(run.err.find("field RESTART_DATE"), std::string::npos) << run.err;
            EXPECT_EQ(contents(dir.path), before);
        }
    }
}

}  // namespace
}  // namespace hs::testing
