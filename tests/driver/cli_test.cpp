// The program as a user runs it: exit status and messages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A status of -1 stands for a program that could not be started or did not exit normally, for
// example one ended by a signal.
struct RunResult {
    int status;
    std::string output;  // standard output and standard error together
};

// The arguments pass through a shell unquoted, so a path with spaces would be split. Redirecting
// standard error into the pipe lets one search cover both streams.
RunResult run(const std::string& args) {
    const std::string cmd = std::string(HS_EXECUTABLE) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf{};
    while (p && std::fgets(buf.data(), buf.size(), p)) out += buf.data();
    // pclose waits for the program and yields its wait status, which has to be unpacked before it
    // can be compared with an exit code.
    const int rc = p ? pclose(p) : -1;
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, out};
}

std::string dimension_cards(const std::string& grid_record) {
    std::string s = "h1\nh2\nh3\n";
    for (int i = 0; i < 10; ++i) s += "        title line\n";
    s += "h\nh\n" + grid_record + "\n";
    s += "h\nh\nSTRUCTS        0       1       0       0       0       0       0       0\n";
    s += "h\nh\nCONSTIT        0       0       0       0       0\n";
    s += "h\nh\nLISTS         10\n";
    return s;
}

class CommandLine : public ::testing::Test {
protected:
    // One directory per test, so that tests run in parallel do not meet.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                (std::string("hs_cli_") + std::to_string(::getpid()) + "_" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the program is started.
    void control(const std::string& text) { std::ofstream(dir / "hs_con.npt") << text; }
};

TEST_F(CommandLine, HelpAndUsage) {
    const RunResult help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("usage: hydrostrat [CASE_DIR]"), std::string::npos);
    EXPECT_EQ(run("--bogus").status, 2);
    EXPECT_EQ(run((dir / "no-such-dir").string()).status, 2);
}

TEST_F(CommandLine, MissingControlFileIsAnInputError) {
    const RunResult r = run(dir.string());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("hydrostrat: error: " + (dir / "hs_con.npt").string()), std::string::npos);
}

// Each row spoils one grid field in its own way: trailing text in 2x, a negative count, and a
// decimal point in 1.0. The directory is shared by the rows, so an hs.err left by one would also
// fail the later ones.
TEST_F(CommandLine, BadDimensionFieldsNameFileLineAndField) {
    struct Case {
        const char* grid;
        const char* field;
    };
    const Case cases[] = {
        {"GRID           1       1      2x      10", "NSEGMENTS"},
        {"GRID           1      -1      20      10", "NBRANCHES"},
        {"GRID         1.0       1      20      10", "NWATERBODIES"},
    };
    for (const auto& c : cases) {
        control(dimension_cards(c.grid));
        const RunResult r = run(dir.string());
        EXPECT_EQ(r.status, 2) << c.grid;
        EXPECT_NE(r.output.find("hs_con.npt:16: card GRID DIMENSIONS: field " + std::string(c.field)),
                  std::string::npos)
            << r.output;
        EXPECT_FALSE(std::filesystem::exists(dir / "hs.err"));
    }
}

}  // namespace
