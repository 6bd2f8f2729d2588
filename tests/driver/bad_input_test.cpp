// Damaged input never crashes the program or runs on with garbage: each
// damaged copy of a real case either runs through set-up or is refused with
// an InputError (or an allocation refusal for an absurd count).  Run under
// the sanitizers, this also catches reads outside arrays and records.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/array.hpp"
#include "core/errors.hpp"
#include "driver/hydrostrat.hpp"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> read_lines(const fs::path& p) {
    std::ifstream in(p);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

void write_lines(const fs::path& p, const std::vector<std::string>& lines, std::size_t count) {
    std::ofstream out(p, std::ios::trunc);
    for (std::size_t i = 0; i < count && i < lines.size(); ++i) out << lines[i] << '\n';
}

enum class Outcome { ran, refused };

// Runs set-up on the case.  Bad input must be refused with one InputError
// that names a file of the case and the line to mend; anything else (an
// allocation failure, a non-finite value, any other exception) fails the
// test.
Outcome run_case(const fs::path& dir, const std::string& what) {
    auto model = std::make_unique<hs::Model>(dir);
    model->set_up_only = true;
    try {
        hs::HYDROSTRAT(*model);
        return Outcome::ran;
    } catch (const hs::InputError& e) {
        const fs::path named(e.file());
        EXPECT_EQ(named.parent_path(), dir) << what << ": " << e.what();
        EXPECT_TRUE(fs::exists(named)) << what << ": " << e.what();
        EXPECT_GT(e.line(), 0) << what << ": " << e.what();
        return Outcome::refused;
    } catch (const std::exception& e) {
        ADD_FAILURE() << what << ": " << e.what();
        return Outcome::refused;
    }
}

class DamagedInput : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() /
                   (std::string("hs_damaged_") + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const auto& e : fs::directory_iterator(fs::path(HS_SOURCE_DIR) / "examples" / "river_reservoir"))
            if (e.path().extension() == ".npt") fs::copy_file(e.path(), dir / e.path().filename());
    }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(DamagedInput, EveryTruncationOfTheInputFilesIsRefused) {
    ASSERT_EQ(run_case(dir, "undamaged case"), Outcome::ran);
    for (const char* name : {"hs_con.npt", "bth_wb1.npt", "bth_wb2.npt", "graph.npt", "vpr_wb2.npt",
                             "qin_br1.npt", "met_wb2.npt"}) {
        const auto original = read_lines(dir / name);
        ASSERT_FALSE(original.empty()) << name;
        for (std::size_t keep = 0; keep < original.size(); ++keep) {
            write_lines(dir / name, original, keep);
            const std::string what = std::string(name) + " cut to " + std::to_string(keep) + " lines";
            EXPECT_EQ(run_case(dir, what), Outcome::refused) << what;
        }
        write_lines(dir / name, original, original.size());
    }
}

TEST_F(DamagedInput, DamagedFieldsAreRefusedOrRunCleanly) {
    const char* damage[] = {"    abcd", "-9999999", " 9999999", "       0", "      -1", "  1.5e99", "     2.5"};
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (const char* name : {"hs_con.npt", "bth_wb1.npt", "graph.npt"}) {
        const auto original = read_lines(dir / name);
        ASSERT_FALSE(original.empty()) << name;
        for (int trial = 0; trial < 150; ++trial) {
            auto lines = original;
            const std::size_t line = next() % lines.size();
            const int field = static_cast<int>(next() % 10);  // columns 1-80
            const char* text = damage[next() % (sizeof damage / sizeof *damage)];
            std::string& l = lines[line];
            if (l.size() < static_cast<std::size_t>(8 * field + 8)) l.resize(static_cast<std::size_t>(8 * field + 8), ' ');
            l.replace(static_cast<std::size_t>(8 * field), 8, text);
            write_lines(dir / name, lines, lines.size());
            run_case(dir, std::string(name) + " line " + std::to_string(line + 1) + " field " +
                              std::to_string(field) + " = \"" + text + "\"");
        }
        write_lines(dir / name, original, original.size());
    }
}

// Refusals made at set-up, after the control file is closed, name the file
// as the readers do (with the case directory) and the line to mend: for a
// file that is missing or unnamed, the line of hs_con.npt that names it.
TEST_F(DamagedInput, SetUpRefusalsNameTheFileAndTheLine) {
    struct Case {
        const char* what;
        const char* file;        // changed
        int line;                // changed line (1-based)
        const char* text;        // its new text, or nullptr to remove the file
        const char* named_file;  // in the refusal
        int named_line;
        const char* field;
    };
    const Case cases[] = {
        {"sloped water surface below the grid bottom", "bth_wb1.npt", 8,
         " 139.500 139.500 100.000 138.500 138.000 137.500 137.000 136.500 136.000 135.500", "bth_wb1.npt", 8,
         "ELWS"},
        {"missing inflow file", "qin_br1.npt", 0, nullptr, "hs_con.npt", 764, "QIN_FILE"},
        {"missing meteorology file", "met_wb1.npt", 0, nullptr, "hs_con.npt", 748, "METEOROLOGY_FILE"},
        {"missing vertical profile file", "vpr_wb2.npt", 0, nullptr, "hs_con.npt", 757, "VERTICAL_PROFILE_FILE"},
        {"unnamed vertical profile file", "hs_con.npt", 757, "VPR FILE", "hs_con.npt", 757,
         "VERTICAL_PROFILE_FILE"},
        {"unnamed shade file", "hs_con.npt", 741, "SHD FILE", "hs_con.npt", 741, "SHADE_FILE"},
        {"shade file cut short", "shd.npt", 5, "", "shd.npt", 5, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto original = read_lines(dir / c.file);
        if (!c.text) {
            fs::remove(dir / c.file);
        } else {
            auto lines = original;
            ASSERT_GE(lines.size(), static_cast<std::size_t>(c.line));
            lines[static_cast<std::size_t>(c.line - 1)] = c.text;
            // An empty text cuts the file at that line.
            write_lines(dir / c.file, lines, *c.text ? lines.size() : static_cast<std::size_t>(c.line - 1));
        }
        auto model = std::make_unique<hs::Model>(dir);
        try {
            hs::HYDROSTRAT(*model);
            ADD_FAILURE() << "not refused";
        } catch (const hs::InputError& e) {
            EXPECT_EQ(fs::path(e.file()), dir / c.named_file) << e.what();
            EXPECT_EQ(e.line(), c.named_line) << e.what();
            if (*c.field) { EXPECT_EQ(e.field(), c.field) << e.what(); }
        }
        write_lines(dir / c.file, original, original.size());
    }
}

// The every-kind case (tests/driver/every_kind: one structure of every kind,
// a file of every kind the boundary data reads), damaged file by file: cut
// short at spread-out lines and with fields overwritten.  Each damage is
// refused naming a file of the case and a line, or sets up cleanly.
class DamagedEveryKind : public ::testing::TestWithParam<const char*> {
protected:
    fs::path dir;
    void SetUp() override {
        std::string file = GetParam();
        for (char& c : file)
            if (c == '.') c = '_';
        dir = fs::temp_directory_path() / ("hs_every_kind_" + std::to_string(::getpid()) + "_" + file);
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const auto& e : fs::directory_iterator(fs::path(HS_SOURCE_DIR) / "tests" / "driver" / "every_kind"))
            if (e.path().extension() == ".npt") fs::copy_file(e.path(), dir / e.path().filename());
    }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_P(DamagedEveryKind, EachDamageIsRefusedWhereItStandsOrRunsCleanly) {
    const std::string name = GetParam();
    ASSERT_EQ(run_case(dir, "undamaged every-kind case"), Outcome::ran);
    const auto original = read_lines(dir / name);
    ASSERT_FALSE(original.empty()) << name;

    // Cut short at a dozen lines spread over the file, the first and the
    // last among them.
    const std::size_t n = original.size();
    for (std::size_t c = 0; c < 12; ++c) {
        const std::size_t keep = c * (n - 1) / 11;
        write_lines(dir / name, original, keep);
        const std::string what = name + " cut to " + std::to_string(keep) + " lines";
        EXPECT_EQ(run_case(dir, what), Outcome::refused) << what;
    }

    // Fields overwritten with letters, huge or tiny numbers, zeros, signs,
    // control characters.
    const std::string damage[] = {"    abcd", "-9999999", " 9999999", "       0", "      -1", "  1.5e99",
                                  "     2.5", " 1.0E-99", "-1.0E+30", "  -0.001", std::string("\0\t   1.0", 8)};
    std::uint32_t seed = 2026u + static_cast<std::uint32_t>(name.size()) * 7919u;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int trial = 0; trial < 30; ++trial) {
        auto lines = original;
        const std::size_t line = next() % lines.size();
        const int field = static_cast<int>(next() % 10);  // columns 1-80
        const std::string& text = damage[next() % (sizeof damage / sizeof *damage)];
        std::string& l = lines[line];
        if (l.size() < static_cast<std::size_t>(8 * field + 8)) l.resize(static_cast<std::size_t>(8 * field + 8), ' ');
        l.replace(static_cast<std::size_t>(8 * field), 8, text);
        write_lines(dir / name, lines, lines.size());
        run_case(dir, name + " line " + std::to_string(line + 1) + " field " + std::to_string(field) + " = \"" +
                          text + "\"");
    }
    write_lines(dir / name, original, original.size());
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedEveryKind,
    ::testing::Values("hs_con.npt", "graph.npt", "bth_wb1.npt", "bth_wb2.npt", "vpr_wb2.npt", "lpr_wb1.npt",
                      "met_wb1.npt", "met_wb2.npt", "wsc.npt", "shd.npt", "ext_wb1.npt", "ext_wb2.npt", "gate.npt",
                      "qwd.npt", "qot_br2.npt", "qtr_tr1.npt", "ttr_tr1.npt", "ctr_tr1.npt", "qdt_br2.npt",
                      "tdt_br2.npt", "cdt_br2.npt", "pre_br2.npt", "tpr_br2.npt", "cpr_br2.npt", "euh_br1.npt",
                      "tuh_br1.npt", "cuh_br1.npt"),
    [](const ::testing::TestParamInfo<const char*>& info) {
        std::string n = info.param;
        for (char& c : n)
            if (c == '.') c = '_';
        return n;
    });

TEST_F(DamagedInput, InputRefusedLateInSetUpLeavesNoWarningOrErrorFile) {
    // The meteorology is opened at the end of set-up, after hs.err and
    // hs.wrn have been created.
    fs::remove(dir / "met_wb2.npt");
    const std::string cmd = std::string(HS_EXECUTABLE) + " " + dir.string() + " >/dev/null 2>&1";
    const int rc = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 2);
    EXPECT_FALSE(fs::exists(dir / "hs.err"));
    EXPECT_FALSE(fs::exists(dir / "hs.wrn"));
}

}  // namespace
